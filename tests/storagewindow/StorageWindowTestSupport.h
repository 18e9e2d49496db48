// What the storage window tests share: recording folder views put in place of the real
// ones, a recording application (accessor and close delegate), small storage trees and
// a shown, active window over them.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/AmazonS3Account.h"
#include "account/AmazonS3CompatibleAccount.h"
#include "lib/view/Window.h"
#include "storage/StorageRequestQueue.h"
#include "storagewindow/StorageView.h"
#include "storagewindow/StorageViewFactory.h"
#include "storagewindow/StorageWindow.h"
#include "storagewindow/StorageWindowState.h"
#include "storagewindow/StorageWindowViewController.h"
#include "support/MemoryStorage.h"
#include "support/StorageItemStub.h"
#include "support/StorageTestSupport.h"
#include "support/TestSupport.h"

namespace storagewindowtest {

// A saved look that tells which save made it.
class FakeState final : public StorageViewState {
public:
    explicit FakeState(int serial) : serial(serial) {}
    const int serial;
};

// A folder view that records what the controller asks of it and hears of the tree.
class FakeStorageView final : public StorageView {
public:
    FakeStorageView(StorageViewType type, QWidget* parent) : StorageView(parent), m_type(type)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

    StorageViewType viewType() const override { return m_type; }
    bool isFocused() const override { return window()->isActiveWindow() && hasFocus(); }
    void setRootItem(const std::shared_ptr<StorageItem>& item) override { shownFolders.push_back(item); }
    void selectItem(const std::shared_ptr<StorageItem>& item) override { selected.push_back(item); }
    void setSortOrder(StorageViewSortOrder order) override
    {
        if (order != m_sortOrder)
            m_sortOrder = order;
    }
    StorageViewSortOrder sortOrder() const override { return m_sortOrder; }
    std::vector<std::shared_ptr<StorageItem>> selectedItems() const override { return selected; }
    void reload() override { ++reloads; }
    std::shared_ptr<StorageViewState> saveState() const override
    {
        auto state = std::make_shared<FakeState>(++nextSerial());
        saves.push_back(state->serial);
        return state;
    }
    void restoreState(const StorageViewState& state) override
    {
        const auto* fake = dynamic_cast<const FakeState*>(&state);
        restores.push_back(fake ? fake->serial : -1);
    }

    void storageItemDidChange(const Item&) override { notices.push_back("change"); }
    void storageItemDidAddChild(const Item&, const Item& child) override { notices.push_back("add " + child->name()); }
    void storageItemDidRemoveChild(const Item&, const Item& child, std::size_t) override
    {
        notices.push_back("remove " + child->name());
    }
    void storageItemDidReplaceChild(const Item&, const Item&, const Item&) override { notices.push_back("replace"); }
    void storageItemDidRemoveChildren(const Item&, const std::vector<Item>&) override { notices.push_back("removeAll"); }

    static int& nextSerial()
    {
        static int serial = 0;
        return serial;
    }

    std::vector<std::shared_ptr<StorageItem>> shownFolders;
    std::vector<std::shared_ptr<StorageItem>> selected;
    int reloads = 0;
    mutable std::vector<int> saves;
    std::vector<int> restores;
    std::vector<std::string> notices;

private:
    const StorageViewType m_type;
    StorageViewSortOrder m_sortOrder = StorageViewSortOrder::none;
};

// The application's side: roots, queues and saved looks per account id, file
// information asked, close notices; closing takes the controller down as the shell does.
class RecordingApplication final : public StorageWindowAccesor, public StorageWindowDelegate {
public:
    std::shared_ptr<StorageItem> rootStorageItem(const std::shared_ptr<Account>& account) const override
    {
        const auto found = roots.find(account->id());
        return found == roots.end() ? nullptr : found->second;
    }
    std::shared_ptr<StorageRequestQueue> storageRequestQueue(const std::shared_ptr<Account>& account) const override
    {
        auto& queue = queues[account->id()];
        if (!queue)
            queue = std::make_shared<StorageRequestQueue>(2);
        return queue;
    }
    std::shared_ptr<StorageWindowState> windowState(const std::shared_ptr<Account>& account) const override
    {
        auto& state = states[account->id()];
        if (!state)
            state = std::make_shared<StorageWindowState>();
        return state;
    }
    void showFileInformation(const std::shared_ptr<StorageItem>& item, const std::shared_ptr<Account>& account) override
    {
        informationAsked.push_back(item);
        informationAccounts.push_back(account);
    }
    void storageWindowWillClose(StorageWindow& window) override
    {
        ++closeNotices;
        if (window.viewController())
            window.viewController()->close();
    }

    std::map<std::string, std::shared_ptr<StorageItem>> roots;
    mutable std::map<std::string, std::shared_ptr<StorageRequestQueue>> queues;
    mutable std::map<std::string, std::shared_ptr<StorageWindowState>> states;
    std::vector<std::shared_ptr<StorageItem>> informationAsked;
    std::vector<std::shared_ptr<Account>> informationAccounts;
    int closeNotices = 0;
};

inline std::shared_ptr<AmazonS3Account> amazonAccount(const std::string& name, const std::string& initialPath = {})
{
    auto account = std::make_shared<AmazonS3Account>(AccountBase::makeID());
    account->setAccountName(name);
    account->setInitialPath(initialPath);
    return account;
}

inline std::shared_ptr<AmazonS3CompatibleAccount> compatibleAccount(const std::string& name)
{
    auto account = std::make_shared<AmazonS3CompatibleAccount>(AccountBase::makeID());
    account->setAccountName(name);
    return account;
}

// The child of that display name, listing the folder first; null when it has none.
inline std::shared_ptr<StorageItem> child(const std::shared_ptr<StorageItem>& folder, const std::string& name)
{
    const auto outcome = testsupport::runRequest(folder->enumChildrenRequest());
    if (!outcome.completed() || outcome.error)
        return nullptr;
    for (const auto& item : folder->children().value_or(StorageItem::Children()))
        if (item->displayName() == name)
            return item;
    return nullptr;
}

// Waits until the object has deleted itself. A deleteLater made outside the event loop
// proper, which a test never enters, waits for it: deferred deletes are run here.
template <class T>
bool gone(const QPointer<T>& object)
{
    return testsupport::pumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

// A storage window as the application makes it, over `controller`, opened on the
// account whose root is `root`; not shown yet.
inline StorageWindow* makeAccountWindow(StorageWindowViewController* controller,
                                        const std::shared_ptr<RecordingApplication>& app,
                                        const std::shared_ptr<Account>& account,
                                        const std::shared_ptr<StorageItem>& root)
{
    app->roots[account->id()] = root;
    auto* window = new StorageWindow(nullptr, controller);
    window->resize(800, 600);
    window->setAccessor(app);
    window->setDelegate(app);
    window->setAccounts({account});
    controller->openAccount(account, std::nullopt, false);
    return window;
}

// Shows the window and makes it the active one; false when it never becomes active.
inline bool showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The alert or confirmation box shown on the window, if any.
inline QMessageBox* alertOn(QWidget* window)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && (!window || box->parentWidget() == window))
            return box;
    }
    return nullptr;
}

// Records the commands the window's keys and title bar reach, then runs them.
class RecordingController final : public StorageWindowViewController {
public:
    using StorageWindowViewController::goBack;
    using StorageWindowViewController::goForward;
    using StorageWindowViewController::refresh;

    void openSelected() override { calls.push_back("open"); }
    void showInformation() override { calls.push_back("information"); }
    void newFolder() override { calls.push_back("newFolder"); }
    void removeSelected() override { calls.push_back("remove"); }
    // The chooser would wait for the user.
    void chooseFilesAndUpload() override { calls.push_back("upload"); }
    void setViewType(StorageViewType type) override
    {
        calls.push_back(type == StorageViewType::icon ? "icon" : "list");
        StorageWindowViewController::setViewType(type);
    }
    void goBack() override
    {
        calls.push_back("back");
        StorageWindowViewController::goBack();
    }
    void goForward() override
    {
        calls.push_back("forward");
        StorageWindowViewController::goForward();
    }
    void refresh() override
    {
        calls.push_back("refresh");
        StorageWindowViewController::refresh();
    }

    std::vector<std::string> calls;
};

// Puts recording views in place of both kinds; every view made is listed.
class FakeViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const StorageViewType type : {StorageViewType::list, StorageViewType::icon}) {
            StorageViewFactory::setMaker(type, [this, type](QWidget* parent, StorageViewDelegate*, StorageViewAccessor*) {
                auto* view = new FakeStorageView(type, parent);
                made.push_back(view);
                return view;
            });
        }
    }
    void TearDown() override
    {
        StorageViewFactory::setMaker(StorageViewType::list, {});
        StorageViewFactory::setMaker(StorageViewType::icon, {});
    }

    // The last view made of that kind, while it lives.
    FakeStorageView* lastView(StorageViewType type) const
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (*it && (*it)->viewType() == type)
                return it->data();
        return nullptr;
    }

    std::vector<QPointer<FakeStorageView>> made;
};

}  // namespace storagewindowtest
