// The steps the requests over a list of internal paths share (the copy or move and
// the delete of several paths): the list is reduced; every path is resolved to an
// item in turn, each resolution in a later turn of the main queue than the one
// before, and the request makes one sub-request per item before anything runs; then
// the sub-requests run in turn. A request inherits these steps and supplies what
// differs: the sub-request an item gives, and how the request ends.
//
// Ownership: a base of the request it serves; every queued block holds that request.
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/StorageError.h"

class InternalPathToStorageItem;
class InternalPathToStorageItemAccessor;
class StorageItem;
class StorageRequest;

class MultiStoragesRequestSteps {
protected:
    MultiStoragesRequestSteps(std::vector<std::string> paths, bool fromLocalFiles,
                              std::shared_ptr<InternalPathToStorageItemAccessor> accessor);
    virtual ~MultiStoragesRequestSteps() = default;
    MultiStoragesRequestSteps(const MultiStoragesRequestSteps&) = delete;
    MultiStoragesRequestSteps& operator=(const MultiStoragesRequestSteps&) = delete;

    // The request these steps serve, held by every block they queue.
    virtual std::shared_ptr<StorageRequest> stepsOwner() = 0;
    // Ends the request from a block on the main queue; no error is success.
    virtual void endLater(std::optional<StorageError> error) = 0;
    // A path was resolved: make its sub-request (not run yet) and keep `root`, which
    // holds the item's parents.
    virtual void addResolved(std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root) = 0;
    // A cancel that the next step must honour came.
    virtual bool canceled() const = 0;

    // Reduces m_paths. A list that named something and reduces to nothing ("/" or "")
    // ends the request as invalidPath, and the answer is false.
    bool reducePaths();
    // When canceled() ends the request as canceled; the answer is true.
    bool endIfCanceled();
    // One turn of the resolution: the path at m_pathIndex is resolved and handed to
    // addResolved, then in a later turn the index moves on and `next` runs. A path
    // that gives no item ends the request with the error. Past the last path,
    // `resolvedAll` runs in a later turn.
    void resolvePath(std::function<void()> next, std::function<void()> resolvedAll);
    // Runs one sub-request of the list. `ended` (may be empty) runs as it completes;
    // then an error ends the request, and without one `next` runs at once.
    void runInTurn(const std::shared_ptr<StorageRequest>& request, std::function<void()> ended,
                   std::function<void()> next);
    // Cancels a resolution under way.
    void cancelResolution();

    std::vector<std::string> m_paths;
    const bool m_fromLocalFiles;
    const std::shared_ptr<InternalPathToStorageItemAccessor> m_accessor;
    std::size_t m_pathIndex = 0;
    std::shared_ptr<InternalPathToStorageItem> m_internalPathToStorageItem;

private:
    std::shared_ptr<MultiStoragesRequestSteps> steps();
};
