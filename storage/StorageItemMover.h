// The walk of a "/"-separated list of names down from a root item: each level is
// listed through the storage's own listing request, then the next name is looked for
// among the listed children (by display name or by name, NFC-equal, case kept).
//
// There is no cancel of its own: an owner cancels currentRequest(), whose error then
// ends the walk.
//
// Ownership: made and held by its owner (a path resolution, a window controller); it
// holds the root strongly, and the items below it reach their parents through it. A
// walk keeps itself alive until its completion. Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/StorageError.h"

class StorageItem;
class StorageRequest;

class StorageItemMover : public std::enable_shared_from_this<StorageItemMover> {
public:
    // The item reached and no error, or no item and the error.
    using Completion = std::function<void(std::shared_ptr<StorageItem>, std::optional<StorageError>)>;

    StorageItemMover(std::shared_ptr<StorageItem> root, const std::string& path, bool useDisplayName);
    virtual ~StorageItemMover() = default;
    StorageItemMover(const StorageItemMover&) = delete;
    StorageItemMover& operator=(const StorageItemMover&) = delete;

    // Starts the walk; the completion comes once, from a block on the main queue. A
    // path with no name after the leading "/" gives the root without any listing.
    void execute(Completion completion);
    // The listing of the level being walked (kept after it finished); none before.
    const std::shared_ptr<StorageRequest>& currentRequest() const { return m_currentRequest; }

protected:
    // Lists the item reached so far, or ends the walk when every name is matched.
    virtual void step();

private:
    void listed(const std::optional<StorageError>& error);
    void finish(std::shared_ptr<StorageItem> item, std::optional<StorageError> error);

    const std::shared_ptr<StorageItem> m_root;
    const std::vector<std::string> m_pathParts;
    const bool m_useDisplayName;
    std::size_t m_pathIndex = 1;  // part 0 is the empty text before the leading "/"
    std::shared_ptr<StorageItem> m_storageItem;
    std::shared_ptr<StorageRequest> m_currentRequest;
    std::function<void(std::shared_ptr<StorageItem>, std::optional<StorageError>)> m_completion;
};
