// Turns a path back into a storage item when a queued request runs: an internal path
// ("/" + an account root's display name + "/" + the display names below it, a
// trailing "/" allowed), or with fromLocalFiles an absolute local-disk path, walked
// from a fresh local root. Names match when their NFC forms are equal; case is kept.
//
// Ownership: made and held by the request that resolves (it holds the accessor
// strongly). The caller must hold the root it is given as long as it uses the item:
// items hold their parents weakly, and a local root exists only through that
// reference. Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "storage/StorageError.h"

class InternalPathToStorageItemAccessor;
class StorageItem;
class StorageItemMover;

class InternalPathToStorageItem : public std::enable_shared_from_this<InternalPathToStorageItem> {
public:
    // The item and the root of its tree with no error, or neither with the error.
    using Completion = std::function<void(std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root,
                                          std::optional<StorageError> error)>;

    InternalPathToStorageItem(std::string path, bool fromLocalFiles,
                              std::shared_ptr<InternalPathToStorageItemAccessor> accessor);
    virtual ~InternalPathToStorageItem() = default;
    InternalPathToStorageItem(const InternalPathToStorageItem&) = delete;
    InternalPathToStorageItem& operator=(const InternalPathToStorageItem&) = delete;

    // The completion comes once, from a block on the main queue. An account that is
    // unknown or not connected, or a name missing on the way, gives
    // fileOrFolderRemoved with an empty message; a failed listing gives its own error.
    virtual void execute(Completion completion);
    // Stops the walk: cancels the listing under way, whose error then ends it.
    void cancel();
    // The walk; none before execute (and when no account matched).
    const std::shared_ptr<StorageItemMover>& mover() const { return m_mover; }

private:
    const std::string m_path;
    const bool m_fromLocalFiles;
    const std::shared_ptr<InternalPathToStorageItemAccessor> m_accessor;
    std::shared_ptr<StorageItemMover> m_mover;
};
