// One file, folder, bucket or storage root of any storage: the local disk, an S3
// account, the maker's service.
//
// Ownership: items are shared objects made with std::make_shared. A folder or bucket
// owns its listed children, the connected account's entry owns the root, and
// parent() is a weak back-reference. Items are recognised by identity, never by
// content. Observers are held weakly.
//
// Threads: items, their members and their observers live on the main thread; no
// locks guard them.
//
// Contract every backend keeps:
// - children() is none until the item has been listed and again after
//   clearChildren(); an empty list means listed and empty. After a successful
//   listing children() is present. A backend may show a listing as it grows: then
//   children() holds the entries read so far while the listing runs (observers hear
//   of each batch), and only the listing's completion tells that it is whole; a failed
//   listing leaves none again.
// - The request factories never fail and never start anything: an operation the
//   item cannot do answers an InvalidStorageRequest that completes, once executed,
//   with `networkError` and the native message "invalid request".
// - Requests complete as StorageRequest.h says.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/FolderOption.h"
#include "storage/StorageCapability.h"
#include "storage/StorageTypes.h"

class StorageItemDelegate;
class StorageReadStream;
class StorageRequest;
class StorageWriteStream;

class StorageItem : public std::enable_shared_from_this<StorageItem> {
public:
    using Date = std::chrono::system_clock::time_point;
    using Children = std::vector<std::shared_ptr<StorageItem>>;

    virtual ~StorageItem() = default;

    // Roots, buckets and folders answer true; files false.
    virtual bool isFolder() const = 0;
    // The item's own name in its storage (an object's key name, a bucket's name, a
    // local file name, an account's name for a root). Remote paths are built from it.
    virtual std::string name() const = 0;
    // The name shown to the user; equal to name() unless the storage shows another.
    // Path texts, sorting by name and the existing-name check of a copy use it.
    virtual std::string displayName() const = 0;
    // Length in bytes; none when the storage gives none (roots, buckets, most folders).
    virtual std::optional<std::uint64_t> size() const = 0;
    // Last modification; none when the storage gives none.
    virtual std::optional<Date> date() const = 0;
    // The folder, bucket or root that holds the item; none for a root (or once the
    // parent is gone).
    virtual std::shared_ptr<StorageItem> parent() const = 0;
    // The children as last listed, in the storage's order (see above).
    virtual std::optional<Children> children() const = 0;
    // What children() holds, read without copying it: a copy of a big folder's list takes
    // 100,000 reference counts, each in another item. The number of children, none when
    // children() is none.
    virtual std::optional<std::size_t> childCount() const
    {
        const auto listed = children();
        return listed ? std::optional(listed->size()) : std::nullopt;
    }
    // Calls `visit` with each of children() in order; false, calling nothing, when none.
    virtual bool forEachChild(const std::function<void(const StorageItem*)>& visit) const
    {
        const auto listed = children();
        if (!listed)
            return false;
        for (const auto& child : *listed)
            visit(child.get());
        return true;
    }
    // The operation running on the item.
    virtual StorageItemState state() const = 0;
    // Percent of the upload that creates this item; none unless state() is uploading.
    virtual std::optional<double> uploadProgress() const = 0;
    // The last known access; none until read, and for items that have none.
    virtual std::optional<StoragePermission> permission() const = 0;
    // What the storage allows for an item of this kind; empty for local items.
    virtual StorageCapability capabilities() const = 0;
    virtual bool canUpload() const = 0;
    virtual bool canCreateFolder() const = 0;
    virtual bool canDelete() const = 0;
    virtual bool canRename() const = 0;
    // The create-folder dialog of this item, when it asks more than a name.
    virtual std::optional<FolderOption> folderOption() const = 0;

    // Registers an observer of the tree the item belongs to (held weakly; registering
    // one twice keeps one entry). Local items ignore it.
    virtual void addDelegate(const std::shared_ptr<StorageItemDelegate>& delegate) = 0;
    // Unregisters an observer, by identity.
    virtual void removeDelegate(const StorageItemDelegate* delegate) = 0;

    // Lists the children into children(); the completion tells only success or error.
    virtual std::shared_ptr<StorageRequest> enumChildrenRequest() = 0;
    // Forgets the cached children, so the next listing loads them again.
    virtual void clearChildren() = 0;
    // Reads this file's bytes (no relative path) or those of the file at the path
    // below this item into `stream`, and ends the stream (close or cancel) before it
    // completes. A folder without a path gives an invalid request. `streamName` names
    // the destination in the title; `notifies` asks for a history record.
    virtual std::shared_ptr<StorageRequest> downloadRequest(const std::optional<std::string>& relativePath,
                                                            std::shared_ptr<StorageWriteStream> stream,
                                                            const std::string& streamName, bool notifies) = 0;
    // Stores the stream's bytes (size() of them) as the new file `name` inside this
    // folder. It never closes the stream. `streamName` names the source in the title.
    virtual std::shared_ptr<StorageRequest> uploadRequest(std::shared_ptr<StorageReadStream> stream,
                                                          const std::string& streamName, const std::string& name,
                                                          bool notifies) = 0;
    // Creates the folder `name` inside this item; `options` are the create-folder
    // dialog's values, one per parameter of folderOption() (none without a dialog).
    virtual std::shared_ptr<StorageRequest> createFolderRequest(
        const std::string& name, const std::optional<std::vector<FolderOption::Value>>& options) = 0;
    virtual std::shared_ptr<StorageRequest> deleteRequest(bool notifies) = 0;
    // Deletes this item only when nothing is inside it: a file, a link or an empty
    // folder goes; a folder that still holds anything stays and the request fails.
    // A move ends with it, so that nothing it did not copy is lost.
    virtual std::shared_ptr<StorageRequest> deleteIfEmptyRequest(bool notifies) = 0;
    virtual std::shared_ptr<StorageRequest> renameRequest(const std::string& newName) = 0;
    // Reads the object's access into permission().
    virtual std::shared_ptr<StorageRequest> getPermissionRequest() = 0;
    virtual std::shared_ptr<StorageRequest> setPermissionRequest(StoragePermission permission) = 0;

    // The object's web address ("https" when secure, else "http"); the empty text when
    // it has none (roots, local items).
    virtual std::string publicURL(bool secure) const = 0;

protected:
    StorageItem() = default;
    StorageItem(const StorageItem&) = delete;
    StorageItem& operator=(const StorageItem&) = delete;
};
