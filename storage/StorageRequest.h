// One operation on storage items: listing, download, upload, folder creation,
// deletion, rename, permission, or a composite copy or delete. Run directly by its
// owner or through an account's request queue.
//
// The contract every backend keeps and every caller relies on:
// - Requests are shared objects, made with std::make_shared by an item's factory or a
//   composite request; the factory starts nothing. A request is executed once.
// - title(), progress(), execute() and cancel() are called on the main thread only.
// - execute() starts the work and returns at once. The completion runs exactly once,
//   on the main thread, in a later turn of the main queue than the execute() call
//   (never inside it): with no error on success, with a StorageError otherwise.
// - A running request keeps itself alive until its completion has run, so an owner
//   may drop it after cancel().
// - cancel() asks a running request to stop; it may be called any number of times.
//   The request still completes once, as a rule with code `canceled`; one that
//   finished first completes as it would have. Before execute() and after the
//   completion, cancel() does nothing.
// - progress() is a percent from 0 to 100 and never goes down; polled, never pushed.
// - Results other than the error are read from the items afterwards (children,
//   permission).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "storage/StorageError.h"

class StorageRequest : public std::enable_shared_from_this<StorageRequest> {
public:
    using Completion = std::function<void(std::optional<StorageError>)>;

    virtual ~StorageRequest() = default;

    // The text of the queue's request column. May change while the request runs
    // (a composite request shows its running step).
    virtual std::string title() const = 0;
    // Percent done, 0 to 100.
    virtual double progress() const = 0;
    virtual void execute(Completion completion) = 0;
    virtual void cancel() = 0;

protected:
    StorageRequest() = default;
    StorageRequest(const StorageRequest&) = delete;
    StorageRequest& operator=(const StorageRequest&) = delete;
};
