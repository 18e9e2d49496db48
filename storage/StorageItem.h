// One file, folder, bucket or storage root of any storage.
//
// Items are shared objects held by std::shared_ptr: a folder owns its listed
// children, the connected account owns the root, and an item's parent is a weak
// back-reference. Items live on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "storage/FolderOption.h"

class StorageItem {
public:
    virtual ~StorageItem() = default;

    // Folders, buckets and storage roots answer true; files false.
    virtual bool isFolder() const = 0;
    // The name shown to the user.
    virtual std::string displayName() const = 0;
    // The folder, bucket or root that holds the item; none for a root (or once the
    // parent is gone).
    virtual std::shared_ptr<StorageItem> parent() const = 0;
    // The create-folder dialog of this item, when it asks more than a name.
    virtual std::optional<FolderOption> folderOption() const = 0;

protected:
    StorageItem() = default;
    StorageItem(const StorageItem&) = default;
    StorageItem& operator=(const StorageItem&) = default;
};
