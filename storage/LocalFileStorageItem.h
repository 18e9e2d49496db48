// The local disk as storage items: one file or folder per item, the root being "/".
// Local items have no observers, no states and no permissions; each operation is a
// local request. Names that arrive from other storages are checked before they are
// joined onto a local path: "", ".", "..", or a name holding "/" or NUL would lead
// outside the chosen folder, so such a name is refused with fileCreationError.
//
// Ownership: a folder holds its listed children; children hold their parent weakly.
// Threads: main thread only.
#pragma once

#include "storage/StorageError.h"
#include "storage/StorageItem.h"

class LocalFileStorageItem : public StorageItem {
public:
    // The root: a folder without a parent, name, size or date.
    LocalFileStorageItem();
    // A child as a listing finds it.
    LocalFileStorageItem(const std::shared_ptr<LocalFileStorageItem>& parent, bool isFolder, std::string name,
                         std::optional<std::uint64_t> size, std::optional<Date> date);

    // "/" for the root, else "/" + the names from below the root down to this item.
    std::string localPath() const;
    // A single local file name that stays inside its folder.
    static bool isSafeName(const std::string& name);

    bool isFolder() const override { return m_isFolder; }
    std::string name() const override { return m_name; }
    std::string displayName() const override { return m_name; }
    std::optional<std::uint64_t> size() const override { return m_size; }
    std::optional<Date> date() const override { return m_date; }
    std::shared_ptr<StorageItem> parent() const override { return m_parent.lock(); }
    std::optional<Children> children() const override { return m_children; }
    StorageItemState state() const override { return StorageItemState::normal; }
    std::optional<double> uploadProgress() const override { return std::nullopt; }
    std::optional<StoragePermission> permission() const override { return std::nullopt; }
    StorageCapability capabilities() const override { return {}; }
    bool canUpload() const override { return m_isFolder; }
    bool canCreateFolder() const override { return m_isFolder; }
    bool canDelete() const override { return true; }
    bool canRename() const override { return false; }
    std::optional<FolderOption> folderOption() const override { return std::nullopt; }
    void addDelegate(const std::shared_ptr<StorageItemDelegate>&) override {}
    void removeDelegate(const StorageItemDelegate*) override {}
    // What a window shows: dot names hidden.
    std::shared_ptr<StorageRequest> enumChildrenRequest() override;
    // The listing that copies, moves, deletes and path lookups work from: a local
    // folder lists every entry, dot names included, so nothing is left behind or
    // missed; other storages list as always. Read its result with everyChildren():
    // children() takes only the entries a window shows.
    static std::shared_ptr<StorageRequest> enumEveryChildRequest(StorageItem& item);
    // Of a local folder, the entries of its last enumEveryChildRequest (none after a
    // window's listing or clearChildren()); of other storages, children().
    static std::optional<Children> everyChildren(const StorageItem& item);
    // A name a window does not show.
    static bool isHiddenName(const std::string& name) { return !name.empty() && name.front() == '.'; }
    void clearChildren() override
    {
        m_children.reset();
        m_everyChildren.reset();
    }
    std::shared_ptr<StorageRequest> downloadRequest(const std::optional<std::string>& relativePath,
                                                    std::shared_ptr<StorageWriteStream> stream,
                                                    const std::string& streamName, bool notifies) override;
    std::shared_ptr<StorageRequest> uploadRequest(std::shared_ptr<StorageReadStream> stream,
                                                  const std::string& streamName, const std::string& name,
                                                  bool notifies) override;
    std::shared_ptr<StorageRequest> createFolderRequest(
        const std::string& name, const std::optional<std::vector<FolderOption::Value>>& options) override;
    std::shared_ptr<StorageRequest> deleteRequest(bool notifies) override;
    std::shared_ptr<StorageRequest> deleteIfEmptyRequest(bool notifies) override;
    std::shared_ptr<StorageRequest> renameRequest(const std::string& newName) override;
    std::shared_ptr<StorageRequest> getPermissionRequest() override;
    std::shared_ptr<StorageRequest> setPermissionRequest(StoragePermission permission) override;
    std::string publicURL(bool) const override { return {}; }

    // Set by the listing, on the main thread. `everyEntry`: the listing holds dot names,
    // which stay out of children().
    void setChildren(Children children, bool everyEntry);

private:
    // A finished upload from another storage is a download for the source's account.
    static void uploadRequestDidComplete(bool notifies, const std::shared_ptr<StorageReadStream>& stream,
                                         const std::string& remotePath, const std::optional<StorageError>& error);

    const std::weak_ptr<LocalFileStorageItem> m_parent;
    const bool m_isFolder;
    const std::string m_name;
    const std::optional<std::uint64_t> m_size;
    const std::optional<Date> m_date;
    std::optional<Children> m_children;
    std::optional<Children> m_everyChildren;
};

// The root of the local disk, "/".
class LocalFileStorageRootItem final : public LocalFileStorageItem {
public:
    LocalFileStorageRootItem() = default;
};
