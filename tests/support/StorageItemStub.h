// An item that answers every member with a neutral value, for tests of code that
// only reads a few members (the foundation's texts and paths). Its factories answer
// null: never hand it to code that runs requests. Header-only, so tests below the
// storage library can use it.
#pragma once

#include "storage/StorageItem.h"

namespace testsupport {

class StorageItemStub : public StorageItem {
public:
    bool isFolder() const override { return false; }
    std::string name() const override { return displayName(); }
    std::string displayName() const override { return {}; }
    std::optional<std::uint64_t> size() const override { return std::nullopt; }
    std::optional<Date> date() const override { return std::nullopt; }
    std::shared_ptr<StorageItem> parent() const override { return nullptr; }
    std::optional<Children> children() const override { return std::nullopt; }
    StorageItemState state() const override { return StorageItemState::normal; }
    std::optional<double> uploadProgress() const override { return std::nullopt; }
    std::optional<StoragePermission> permission() const override { return std::nullopt; }
    StorageCapability capabilities() const override { return {}; }
    bool canUpload() const override { return false; }
    bool canCreateFolder() const override { return false; }
    bool canDelete() const override { return false; }
    bool canRename() const override { return false; }
    std::optional<FolderOption> folderOption() const override { return std::nullopt; }
    void addDelegate(const std::shared_ptr<StorageItemDelegate>&) override {}
    void removeDelegate(const StorageItemDelegate*) override {}
    std::shared_ptr<StorageRequest> enumChildrenRequest() override { return nullptr; }
    void clearChildren() override {}
    std::shared_ptr<StorageRequest> downloadRequest(const std::optional<std::string>&, std::shared_ptr<StorageWriteStream>,
                                                    const std::string&, bool) override
    {
        return nullptr;
    }
    std::shared_ptr<StorageRequest> uploadRequest(std::shared_ptr<StorageReadStream>, const std::string&,
                                                  const std::string&, bool) override
    {
        return nullptr;
    }
    std::shared_ptr<StorageRequest> createFolderRequest(const std::string&,
                                                        const std::optional<std::vector<FolderOption::Value>>&) override
    {
        return nullptr;
    }
    std::shared_ptr<StorageRequest> deleteRequest(bool) override { return nullptr; }
    std::shared_ptr<StorageRequest> deleteIfEmptyRequest(bool) override { return nullptr; }
    std::shared_ptr<StorageRequest> renameRequest(const std::string&) override { return nullptr; }
    std::shared_ptr<StorageRequest> getPermissionRequest() override { return nullptr; }
    std::shared_ptr<StorageRequest> setPermissionRequest(StoragePermission) override { return nullptr; }
    std::string publicURL(bool) const override { return {}; }
};

}  // namespace testsupport
