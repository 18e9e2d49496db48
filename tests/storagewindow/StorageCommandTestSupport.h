// What the tests of the commands and of drag and drop share: storage items whose
// answers a test sets, and a controller that records the bodies left to the
// queued-request and sheet code.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "storagewindow/StorageWindowViewController.h"
#include "support/StorageItemStub.h"

namespace storagewindowtest {

inline std::string names(const StorageViewAccessor::Items& items)
{
    std::string joined;
    for (const auto& item : items)
        joined += (joined.empty() ? "" : ",") + item->name();
    return joined;
}

// What a test item can do.
struct Spec {
    std::string name = {};
    bool folder = false;
    bool upload = false;
    bool createFolder = false;
    bool deletable = false;
    bool renamable = false;
    StorageItemState state = StorageItemState::normal;
    std::optional<FolderOption> option = std::nullopt;
};

class TestItem final : public testsupport::StorageItemStub {
public:
    TestItem(Spec spec, std::shared_ptr<StorageItem> parent) : m_spec(std::move(spec)), m_parent(std::move(parent)) {}

    bool isFolder() const override { return m_spec.folder; }
    std::string displayName() const override { return m_spec.name; }
    std::shared_ptr<StorageItem> parent() const override { return m_parent; }
    StorageItemState state() const override { return m_spec.state; }
    bool canUpload() const override { return m_spec.upload; }
    bool canCreateFolder() const override { return m_spec.createFolder; }
    bool canDelete() const override { return m_spec.deletable; }
    bool canRename() const override { return m_spec.renamable; }
    std::optional<FolderOption> folderOption() const override { return m_spec.option; }

private:
    const Spec m_spec;
    const std::shared_ptr<StorageItem> m_parent;
};

// Test items found by their names; a name is given once.
class ItemTree {
public:
    using Items = StorageViewAccessor::Items;

    void add(Spec spec, const std::string& parent = {})
    {
        const std::string name = spec.name;
        m_items[name] = std::make_shared<TestItem>(std::move(spec), parent.empty() ? nullptr : m_items.at(parent));
    }
    // Null for the empty name.
    std::shared_ptr<StorageItem> operator[](const std::string& name) const
    {
        return name.empty() ? nullptr : m_items.at(name);
    }
    Items list(const std::vector<std::string>& names) const
    {
        Items items;
        for (const auto& name : names)
            items.push_back(m_items.at(name));
        return items;
    }

private:
    std::map<std::string, std::shared_ptr<StorageItem>> m_items;
};

// Records the bodies left to the queued-request and sheet code; a remove question
// keeps its answer for the test to give.
class RecordingCommands final : public StorageWindowViewController {
public:
    void downloadSelectedItemsToDesktop() override { calls.push_back("desktop"); }
    void chooseDestinationAndDownload() override { calls.push_back("chooseDownload"); }
    void chooseFilesAndUpload() override { calls.push_back("chooseUpload"); }
    void presentCreateFolderSheet(const std::shared_ptr<StorageItem>& item) override
    {
        calls.push_back("createFolder " + item->name());
    }
    void presentRenameSheet(const std::shared_ptr<StorageItem>& item) override { calls.push_back("rename " + item->name()); }
    void downloadItems(const Items& items, const std::string& folder) override
    {
        calls.push_back("downloadItems " + names(items) + " to " + folder);
    }
    void confirmRemove(const Items& items, std::function<void(bool)> completion) override
    {
        calls.push_back("confirmRemove " + names(items));
        answers.push_back(std::move(completion));
    }
    void removeItems(const Items& items) override { calls.push_back("removeItems " + names(items)); }
    void openSelected() override
    {
        calls.push_back("open");
        StorageWindowViewController::openSelected();
    }

    std::vector<std::string> calls;
    std::vector<std::function<void(bool)>> answers;
};

}  // namespace storagewindowtest
