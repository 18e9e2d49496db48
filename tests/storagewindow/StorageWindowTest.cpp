/*
 * Drives StorageWindow and its view controller through fake storage views, in-memory storages and
 * a recording application. That application hands out each account's root, keeps window states per
 * account and counts close notices. The fixture builds a small folder tree and registers the
 * roots. open() then builds a window the way the application does and clears the recorded calls,
 * so each test sees only its own commands. The tests follow history moves, account switches,
 * title-bar requests, the walk to an initial path and its alerts, and view switches. They also
 * cover keyboard shortcuts, the path menu and the queue panel, and most check window titles and
 * the title bar's state.
 */
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "platform/Dispatch.h"
#include "account/AccountFormControls.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "storagewindow/iconview/StorageIconCollectionView.h"
#include "storagewindow/iconview/StorageIconView.h"
#include "storagewindow/iconview/StorageIconViewModel.h"
#include "tests/storagewindow/StorageWindowTestSupport.h"

namespace {

using namespace storagewindowtest;
using testsupport::MemoryStorage;
using testsupport::pumpUntil;
using State = StorageWindowViewController::State;

std::string text(StringID id)
{
    // Localized in the same language the window uses, so expected alert texts match whatever the
    // system language is.
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), id);
}

// Whether the icon is one 16 x 16 image with something drawn in it.
bool isSmallDrawnIcon(const QIcon& icon)
{
    // Exactly one size, 16 x 16. An icon that also offers other sizes fails.
    if (icon.availableSizes() != QList<QSize>{QSize(16, 16)})
        return false;
    const QImage image = icon.pixmap(16, 16).toImage();
    // Any pixel with non-zero alpha counts as drawn, so a fully transparent image fails.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The text the key event carries, such as the control character a Ctrl+letter press produces,
    // or a plain letter when caps lock is on.
    const char* text;
    // The name the controller is expected to record for this key.
    const char* call;  // nullptr: nothing
};

class StorageWindowTest : public FakeViewsTest {
protected:
    void SetUp() override
    {
        FakeViewsTest::SetUp();
        // /A holds B, D and f.txt, and B holds C. This is the tree the history, initial-path and
        // grid tests walk.
        storage->putFolder("/A/B/C");
        storage->putFolder("/A/D");
        storage->putFile("/A/f.txt", StorageBytes{'x'});
        otherStorage->putFolder("/E");
        // The application gives these roots when an account is opened. An account missing from
        // this map has no root.
        app->roots[alpha->id()] = alphaRoot;
        app->roots[beta->id()] = betaRoot;
    }

    void TearDown() override
    {
        // Lets go of a storage that a test held with hold() before the window is closed.
        storage->release();
        // The window may already be gone when a test closed it. The QPointer is then null.
        if (window)
            window->close();
        EXPECT_TRUE(gone(window));
        FakeViewsTest::TearDown();
    }

    // A window as the application makes it, the account shown, the window active.
    void open(const std::shared_ptr<Account>& account, std::optional<std::string> initialPath = std::nullopt,
              bool closeIfInvalid = false)
    {
        // The same order as the application: the window is configured and given the account list
        // before openAccount, so the pop-up is filled when the account is shown.
        controller = new RecordingController();
        window = new StorageWindow(nullptr, controller);
        window->resize(800, 600);
        window->setAccessor(app);
        window->setDelegate(app);
        window->setInitialPath(initialPath);
        window->setCloseIfInvalidInitialPath(closeIfInvalid);
        window->setAccounts(accounts);
        controller->openAccount(account, initialPath, closeIfInvalid);
        window->show();
        // Activation is awaited because the key tests need keyboard focus inside this window.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Calls made while opening are dropped, so each test's expectations list only its own
        // commands.
        controller->calls.clear();
    }

    StorageWindowTitlebarAccessoryViewController& titlebar() { return *window->titlebarAccessory(); }
    // The key pressed and released in the focused widget reaches the command, or none.
    void expectCommand(QWidget* focused, const KeyCase& c)
    {
        SCOPED_TRACE(c.name);
        // Clearing first means one case's call cannot satisfy the next case's expectation.
        controller->calls.clear();
        focused->setFocus();
        // Press and release are sent as separate events, with the given text and modifiers, so a
        // shortcut is tested against the exact text its key produces.
        QTest::sendKeyEvent(QTest::Press, focused, c.key, QString::fromLatin1(c.text), c.modifiers);
        QTest::sendKeyEvent(QTest::Release, focused, c.key, QString::fromLatin1(c.text), c.modifiers);
        if (c.call)
            EXPECT_EQ(controller->calls, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(controller->calls.empty());
    }
    // Null when the shown view is not a fake, as in the test that uses the real icon view.
    FakeStorageView* shown() const { return dynamic_cast<FakeStorageView*>(controller->shownView()); }
    std::vector<std::string> historyNames() const
    {
        std::vector<std::string> names;
        // One display name per history entry, from the oldest to the newest.
        for (const auto& item : controller->storageItemHistory()->items())
            names.push_back(item->storageItem->displayName());
        return names;
    }

    std::shared_ptr<MemoryStorage> storage = MemoryStorage::make();
    std::shared_ptr<MemoryStorage> otherStorage = MemoryStorage::make();
    std::shared_ptr<StorageItem> alphaRoot = storage->makeRoot("alpha");
    std::shared_ptr<StorageItem> betaRoot = otherStorage->makeRoot("beta");
    std::shared_ptr<Account> alpha = amazonAccount("alpha");
    std::shared_ptr<Account> beta = compatibleAccount("beta");
    std::vector<std::shared_ptr<Account>> accounts{alpha, beta};
    std::shared_ptr<RecordingApplication> app = std::make_shared<RecordingApplication>();
    // Guarded pointers become null when the objects are destroyed. gone() and TearDown rely on
    // this.
    QPointer<StorageWindow> window;
    QPointer<RecordingController> controller;
};

TEST_F(StorageWindowTest, TheRegistryMakesAWindowWithItsListViewAndLogo)
{
    StorageWindow::registerWindow();
    // Built from the registered window name, not through open(), so it starts with no account.
    window = Window::loadWindow<StorageWindow>(StorageWindow::WINDOW_NAME, nullptr);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->viewController());
    EXPECT_EQ(window->centralWidget(), window->viewController());
    ASSERT_TRUE(window->titlebarAccessory());
    EXPECT_EQ(window->titlebarAccessory()->delegate(), window->viewController());
    auto* view = dynamic_cast<FakeStorageView*>(window->viewController()->shownView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->viewType(), StorageViewType::list);
    // Only one view was made, so loading the window did not build a view and then replace it.
    EXPECT_EQ(made.size(), 1u);
    // Segment 1 is the list view and segment 0 the icon view.
    EXPECT_EQ(window->titlebarAccessory()->viewTypeSegmentedControl->selectedSegment(), 1);
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_FALSE(window->documentIconButton()->icon().isNull());
    EXPECT_EQ(window->viewController()->queueFrameHeightConstraint->constant(), 0);
    EXPECT_EQ(window->viewController()->state(), State::normal);
}

TEST_F(StorageWindowTest, EnteringAndMovingKeepTheHistoryAndTheTitle)
{
    open(alpha);
    EXPECT_EQ(window->windowTitle(), "");
    EXPECT_FALSE(titlebar().backButton->isEnabled());
    EXPECT_FALSE(titlebar().forwardButton->isEnabled());
    const auto a = child(alphaRoot, "A");
    const auto b = child(a, "B");
    const auto c = child(b, "C");
    const auto d = child(a, "D");
    ASSERT_TRUE(a && b && c && d);

    // Root plus three folders gives four entries, so the position is 3, the last one.
    for (const auto& folder : {a, b, c})
        controller->openFolder(folder);
    EXPECT_EQ(controller->storageItemHistory()->position(), 3);
    EXPECT_EQ(window->windowTitle(), "C");
    QTest::mouseClick(titlebar().backButton, Qt::LeftButton);
    QTest::mouseClick(titlebar().backButton, Qt::LeftButton);
    EXPECT_EQ(controller->currentStorageItem(), a);
    // Opening a folder after going back drops the entries ahead: B and C go, and D follows A.
    controller->openFolder(d);
    EXPECT_EQ(historyNames(), (std::vector<std::string>{"alpha", "A", "D"}));
    EXPECT_EQ(controller->storageItemHistory()->position(), 2);
    EXPECT_TRUE(titlebar().backButton->isEnabled());
    EXPECT_FALSE(titlebar().forwardButton->isEnabled());
    EXPECT_EQ(shown()->shownFolders.back(), d);
    EXPECT_EQ(window->windowTitle(), "D");

    // The same folder twice: two entries.
    controller->openFolder(d);
    EXPECT_EQ(historyNames(), (std::vector<std::string>{"alpha", "A", "D", "D"}));

    // Back then forward: the same entry, with the state the view had when it was left.
    const auto entry = controller->storageItemHistory()->currentItem();
    QTest::mouseClick(titlebar().backButton, Qt::LeftButton);
    // The state the list view saved when it was left, which must come back on forward.
    const int leftState = shown()->saves.back();
    EXPECT_TRUE(titlebar().forwardButton->isEnabled());
    QTest::mouseClick(titlebar().forwardButton, Qt::LeftButton);
    EXPECT_EQ(controller->storageItemHistory()->currentItem(), entry);
    EXPECT_EQ(shown()->restores.back(), leftState);
    EXPECT_FALSE(titlebar().forwardButton->isEnabled());
    // Forward at the end does nothing.
    controller->goForward();
    EXPECT_EQ(controller->storageItemHistory()->currentItem(), entry);

    // The parent of the shown folder is entered as a new entry; at the root nothing.
    controller->openParentFolder();
    EXPECT_EQ(controller->currentStorageItem(), a);
    EXPECT_EQ(controller->storageItemHistory()->items().size(), 5u);
    // The first call reaches the root as a sixth entry. The second, at the root, adds nothing.
    controller->openParentFolder();
    controller->openParentFolder();
    EXPECT_EQ(controller->currentStorageItem(), alphaRoot);
    EXPECT_EQ(controller->storageItemHistory()->items().size(), 6u);
    EXPECT_EQ(window->windowTitle(), "");
}

TEST_F(StorageWindowTest, AccountsBringTheirLookAndTakeTheWindowsOne)
{
    // Set before opening, so the first view comes up with alpha's saved look.
    app->windowState(alpha)->type = StorageViewType::icon;
    app->windowState(alpha)->sort = StorageViewSortOrder::size;
    open(alpha);
    // The first account's saved look, written nowhere.
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->viewType(), StorageViewType::icon);
    EXPECT_EQ(shown()->sortOrder(), StorageViewSortOrder::size);
    EXPECT_EQ(controller->currentSortOrder(), StorageViewSortOrder::size);
    // Looking at alpha's state must not create one for beta.
    EXPECT_EQ(app->states.count(beta->id()), 0u);
    EXPECT_EQ(titlebar().viewTypeSegmentedControl->selectedSegment(), 0);
    controller->openFolder(child(alphaRoot, "A"));
    EXPECT_EQ(window->windowTitle(), "A");

    // The pop-up lists the accounts with 16 x 16 images of their 64 x 64 ones.
    QComboBox* popup = titlebar().accountButton;
    ASSERT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(popup->itemText(1), "beta");
    for (int i = 0; i < popup->count(); ++i)
        EXPECT_TRUE(isSmallDrawnIcon(popup->itemIcon(i))) << i;

    // The user picks beta: the window's look goes into beta's state, beta's root opens.
    popup->setFocus();
    // Arrow down in the focused pop-up moves to beta and activates it.
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(controller->account(), beta);
    // Beta's stored look now matches the window, not whatever beta had before.
    EXPECT_EQ(app->windowState(beta)->type, StorageViewType::icon);
    EXPECT_EQ(app->windowState(beta)->sort, StorageViewSortOrder::size);
    EXPECT_EQ(controller->currentStorageItem(), betaRoot);
    EXPECT_EQ(shown()->shownFolders.back(), betaRoot);
    // A new account starts a new history with only its root.
    EXPECT_EQ(controller->storageItemHistory()->items().size(), 1u);
    EXPECT_FALSE(titlebar().backButton->isEnabled());
    EXPECT_FALSE(titlebar().forwardButton->isEnabled());
    EXPECT_EQ(window->windowTitle(), "");
    EXPECT_EQ(popup->currentIndex(), 1);

    // The application announces the shown account again with a longer list: the pop-up only.
    const auto history = controller->storageItemHistory();
    const auto gamma = amazonAccount("gamma", "/E");
    app->roots[gamma->id()] = otherStorage->makeRoot("gamma");
    window->setAccounts({alpha, beta, gamma});
    // The shown account again: only the pop-up is refilled. The path and close flag are ignored,
    // the history object stays, and the walk does not start.
    controller->openAccount(beta, std::string("/E"), true);
    EXPECT_EQ(popup->count(), 3);
    EXPECT_EQ(popup->currentIndex(), 1);
    EXPECT_EQ(controller->storageItemHistory(), history);
    EXPECT_EQ(controller->state(), State::normal);
    EXPECT_EQ(controller->account(), beta);

    // Choosing the shown account or no item changes nothing.
    emit popup->activated(1);
    emit popup->activated(-1);
    EXPECT_EQ(controller->storageItemHistory(), history);
    // Another account without an initial path opens at its root.
    emit popup->activated(0);
    EXPECT_EQ(controller->account(), alpha);
    EXPECT_EQ(controller->currentStorageItem(), alphaRoot);
    EXPECT_EQ(controller->state(), State::normal);
}

TEST_F(StorageWindowTest, TheTitleBarsRequestsReachTheShownViewAndTheSavedLook)
{
    open(alpha);
    StorageWindowTitlebarAccessoryViewControllerDelegate& delegate = *titlebar().delegate();
    // The new order reaches the shown view and is written into alpha's saved state.
    delegate.changeSortOrder(titlebar(), StorageViewSortOrder::date);
    EXPECT_EQ(delegate.sortOrder(titlebar()), StorageViewSortOrder::date);
    EXPECT_EQ(shown()->sortOrder(), StorageViewSortOrder::date);
    EXPECT_EQ(app->windowState(alpha)->sort, StorageViewSortOrder::date);
    // The new view takes the window's order.
    delegate.changeViewType(titlebar(), StorageViewType::icon);
    ASSERT_EQ(shown()->viewType(), StorageViewType::icon);
    EXPECT_EQ(shown()->sortOrder(), StorageViewSortOrder::date);
    delegate.refresh(titlebar());
    EXPECT_EQ(shown()->reloads, 1);
    // With one entry there is nowhere to go.
    delegate.goBack(titlebar());
    delegate.goForward(titlebar());
    EXPECT_EQ(controller->storageItemHistory()->items().size(), 1u);
    EXPECT_EQ(controller->currentStorageItem(), alphaRoot);
    // Only these four requests are recorded as commands. The sort change is not.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"icon", "refresh", "back", "forward"}));
}

TEST_F(StorageWindowTest, AnAccountWithoutRootLeavesTheShownOne)
{
    open(alpha);
    const auto offline = amazonAccount("offline");
    window->setAccounts({alpha, beta, offline});
    // The offline account has no root in the application's map, so nothing is switched and the
    // pop-up stays on alpha.
    controller->openAccount(offline, std::nullopt, false);
    EXPECT_EQ(controller->account(), alpha);
    EXPECT_EQ(controller->currentStorageItem(), alphaRoot);
    EXPECT_EQ(titlebar().accountButton->currentIndex(), 0);
}

struct InitialPathCase {
    const char* name;
    const char* path;
    bool closeIfInvalid;
    const char* shownFolder;  // nullptr: none shown
    const char* selected;     // the file selected, if any
    // Expected informative text taken from the string table, when set.
    std::optional<StringID> informative;
    // When set, the expected text is the error text for a removed file or folder, not a string ID.
    bool usesErrorText;  // the informative text is the error code's text
};

TEST_F(StorageWindowTest, TheInitialPathIsWalkedAndItsMissesAlerted)
{
    // A folder path shows that folder, and a file path shows its parent with the file selected. An
    // unknown path shows the root with an alert when the window may stay open. When the window
    // must close, nothing is shown, and the alert carries the removed-item error text.
    const InitialPathCase cases[] = {
        {"folder", "/A/B", false, "B", nullptr, std::nullopt, false},
        {"file", "/A/f.txt", false, "A", "f.txt", std::nullopt, false},
        {"unknown", "/A/nothing", false, "alpha", nullptr, StringID::errorMessageInvalidInitialFolder, false},
        {"unknown, closing", "/A/nothing", true, nullptr, nullptr, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case, since the same application lives through every case.
        app->closeNotices = 0;
        open(alpha, std::string(c.path), c.closeIfInvalid);
        // The walk is asynchronous. The state returns to normal once it has ended.
        ASSERT_TRUE(pumpUntil([&] { return controller->state() == State::normal; }));
        if (c.shownFolder) {
            ASSERT_TRUE(controller->currentStorageItem());
            EXPECT_EQ(controller->currentStorageItem()->displayName(), c.shownFolder);
            EXPECT_EQ(shown()->shownFolders.back(), controller->currentStorageItem());
            // The walked folder is the only history entry. The folders passed on the way are not
            // kept.
            ASSERT_EQ(controller->storageItemHistory()->items().size(), 1u);
            EXPECT_EQ(controller->storageItemHistory()->currentItem()->storageItem, controller->currentStorageItem());
        } else {
            EXPECT_TRUE(shown()->shownFolders.empty());
        }
        EXPECT_EQ(shown()->selected.size(), c.selected ? 1u : 0u);
        if (c.selected && !shown()->selected.empty()) {
            EXPECT_EQ(shown()->selected[0]->displayName(), c.selected);
        }
        QMessageBox* alert = nullptr;
        if (c.informative || c.usesErrorText) {
            // The alert comes after the walk, so the events are pumped until it shows.
            ASSERT_TRUE(pumpUntil([&] { return (alert = alertOn(window)) != nullptr; }));
            const std::string expected = c.usesErrorText
                                             ? StringManager::shared().errorText(StorageError::Code::fileOrFolderRemoved).value()
                                             : text(*c.informative);
            EXPECT_EQ(alert->informativeText().toStdString(), expected);
            EXPECT_EQ(alert->text(), "");
            // Accepting the alert is what lets a window that must close go away.
            alert->accept();
        }
        if (c.closeIfInvalid) {
            // The window closes once the alert has ended.
            EXPECT_TRUE(gone(window));
            EXPECT_EQ(app->closeNotices, 1);
        } else {
            // Closed here so the next case's open() starts with a new window.
            window->close();
            ASSERT_TRUE(gone(window));
        }
    }
}

TEST_F(StorageWindowTest, ClosingDuringASlowWalkCancelsItQuietly)
{
    // Listings stay pending while the storage is held, so the walk is still running when the
    // window closes.
    storage->hold();
    open(alpha, std::string("/A/B"), true);
    const auto calls = [&] { return storage->calls(); };
    const auto has = [&](const std::string& call) {
        const auto all = calls();
        return std::find(all.begin(), all.end(), call) != all.end();
    };
    // The walk has started listing the root of /A/B.
    ASSERT_TRUE(pumpUntil([&] { return has("list /"); }));
    window->close();
    ASSERT_TRUE(gone(window));
    // A close during the walk still tells the application once.
    EXPECT_EQ(app->closeNotices, 1);
    // The walk's listing ends as cancelled while the store is still held.
    ASSERT_TRUE(pumpUntil([&] { return has("complete list /"); }));
    // The held listing was cancelled, not left to finish.
    EXPECT_TRUE(has("cancel list /"));
    // The walk's answer was queued with that completion; this runs after it.
    bool marked = false;
    platform::DispatchQueue::main()->async([&] { marked = true; });
    ASSERT_TRUE(pumpUntil([&] { return marked; }));
    // The cancelled walk's answer has been handled by now, and it raised no alert.
    EXPECT_FALSE(alertOn(nullptr));
}

// A root that keeps every registration, so a second one of a delegate would show.
class RecordingRoot final : public testsupport::StorageItemStub {
public:
    bool isFolder() const override { return true; }
    std::string displayName() const override { return "alpha"; }
    // Weak pointers let a delegate destroyed without removal show up as a null entry in live().
    void addDelegate(const std::shared_ptr<StorageItemDelegate>& delegate) override { delegates.push_back(delegate); }
    void removeDelegate(const StorageItemDelegate* delegate) override
    {
        // Only the first match is removed, so a delegate registered twice would still be listed
        // once.
        const auto found = std::find_if(delegates.begin(), delegates.end(),
                                        [&](const auto& weak) { return weak.lock().get() == delegate; });
        if (found != delegates.end())
            delegates.erase(found);
    }
    // One entry per registration, null for a delegate already destroyed, so both double
    // registration and stale entries are visible.
    std::vector<const StorageItemDelegate*> live() const
    {
        std::vector<const StorageItemDelegate*> result;
        for (const auto& weak : delegates)
            result.push_back(weak.lock().get());
        return result;
    }

    std::vector<std::weak_ptr<StorageItemDelegate>> delegates;
};

class ChildFolder final : public testsupport::StorageItemStub {
public:
    explicit ChildFolder(std::shared_ptr<StorageItem> parent) : m_parent(std::move(parent)) {}
    bool isFolder() const override { return true; }
    std::string displayName() const override { return "A"; }
    // Gives the folder a parent, so the root lies above it.
    std::shared_ptr<StorageItem> parent() const override { return m_parent; }

private:
    std::shared_ptr<StorageItem> m_parent;
};

TEST_F(StorageWindowTest, SwitchingViewsCarriesEachViewsStateAndOneRegistration)
{
    const auto root = std::make_shared<RecordingRoot>();
    const auto folder = std::make_shared<ChildFolder>(root);
    app->roots[alpha->id()] = root;
    open(alpha);
    controller->openFolder(folder);
    FakeStorageView* list0 = shown();
    ASSERT_TRUE(list0);
    // Exactly one registration on the root, owned by the list view that shows the folder.
    EXPECT_EQ(root->live(), std::vector<const StorageItemDelegate*>{list0->itemDelegate().get()});

    // Icon, list, icon: each new view shows the folder, gets the state its kind had there.
    std::map<StorageViewType, int> savedOnLeaving;
    QPointer<FakeStorageView> previous = list0;
    // The first icon view has no earlier state. The list view gets list0's, and the second icon
    // view gets the first icon view's.
    for (const StorageViewType type : {StorageViewType::icon, StorageViewType::list, StorageViewType::icon}) {
        const int segment = type == StorageViewType::icon ? 0 : 1;
        QTest::mouseClick(titlebar().viewTypeSegmentedControl->segment(segment), Qt::LeftButton);
        FakeStorageView* view = shown();
        ASSERT_TRUE(view);
        ASSERT_NE(view, previous.data());
        EXPECT_EQ(view->viewType(), type);
        savedOnLeaving[previous->viewType()] = previous->saves.back();
        EXPECT_EQ(view->shownFolders, std::vector<std::shared_ptr<StorageItem>>{folder});
        if (savedOnLeaving.count(type)) {
            EXPECT_EQ(view->restores, std::vector<int>{savedOnLeaving[type]});
        } else {
            EXPECT_TRUE(view->restores.empty());
        }
        // The old view's delegate is gone from the root, and the new one is registered once.
        EXPECT_EQ(root->live(), std::vector<const StorageItemDelegate*>{view->itemDelegate().get()});
        EXPECT_EQ(titlebar().viewTypeSegmentedControl->selectedSegment(), segment);
        // Each switch is written into the account's saved look.
        EXPECT_EQ(app->windowState(alpha)->type, type);
        EXPECT_TRUE(gone(previous)) << "the old view goes";
        previous = view;
    }
    // The same kind again switches nothing.
    controller->setViewType(StorageViewType::icon);
    EXPECT_EQ(shown(), previous.data());

    // Closing takes the view off the root.
    controller->close();
    EXPECT_TRUE(root->live().empty());
}

TEST_F(StorageWindowTest, CtrlShortcutsReachTheirCommandsByKeyCode)
{
    open(alpha);
    controller->openFolder(child(alphaRoot, "A"));
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // The command follows the key code, whatever text comes with it: control character, upper case
    // under caps lock, or lower case. The keypad modifier is allowed. An extra Shift, Alt or Meta
    // blocks the shortcut, as does a plain R. Ctrl+X has no command.
    const KeyCase cases[] = {
        {"Ctrl+1", Qt::Key_1, ctrl, "1", "icon"},
        {"Ctrl+2", Qt::Key_2, ctrl, "2", "list"},
        {"Ctrl+[", Qt::Key_BracketLeft, ctrl, "\x1b", "back"},
        {"Ctrl+]", Qt::Key_BracketRight, ctrl, "\x1d", "forward"},
        {"Ctrl+R", Qt::Key_R, ctrl, "\x12", "refresh"},
        {"Ctrl+R, caps lock", Qt::Key_R, ctrl, "R", "refresh"},
        {"Ctrl+r", Qt::Key_R, ctrl, "r", "refresh"},
        {"Ctrl+O", Qt::Key_O, ctrl, "\x0f", "open"},
        {"Ctrl+I, caps lock", Qt::Key_I, ctrl, "I", "information"},
        {"Ctrl+N", Qt::Key_N, ctrl, "\x0e", "newFolder"},
        {"Ctrl+Delete", Qt::Key_Delete, ctrl, "", "remove"},
        {"Ctrl+keypad 1", Qt::Key_1, ctrl | Qt::KeypadModifier, "1", "icon"},
        {"Ctrl+Shift+1", Qt::Key_1, ctrl | Qt::ShiftModifier, "!", nullptr},
        {"Ctrl+Alt+R", Qt::Key_R, ctrl | Qt::AltModifier, "\x12", nullptr},
        {"Meta+Ctrl+2", Qt::Key_2, ctrl | Qt::MetaModifier, "2", nullptr},
        {"R alone", Qt::Key_R, Qt::NoModifier, "r", nullptr},
        {"Ctrl+X", Qt::Key_X, ctrl, "\x18", nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(shown());
        expectCommand(shown(), c);
    }
    // Refresh lists the shown folder again.
    const int reloads = shown()->reloads;
    // Beyond being recorded, refresh makes the shown view reload once more.
    QTest::keyClick(shown(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(shown()->reloads, reloads + 1);
    // Back and forward move through the history.
    QTest::keyClick(shown(), Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(controller->currentStorageItem(), alphaRoot);
    QTest::keyClick(shown(), Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(controller->currentStorageItem()->displayName(), "A");

    // Ctrl+W closes the window; the application hears of it once.
    QTest::keyClick(shown(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(gone(window));
    EXPECT_EQ(app->closeNotices, 1);
}

TEST_F(StorageWindowTest, TheIconGridHandsExactlyCtrlShortcutsToTheWindow)
{
    // An empty maker for the icon kind, so the controller shows a real StorageIconView, as the
    // cast below requires.
    StorageViewFactory::setMaker(StorageViewType::icon, {});
    open(alpha);
    controller->setViewType(StorageViewType::icon);
    controller->openFolder(child(alphaRoot, "A"));
    auto* icons = dynamic_cast<StorageIconView*>(controller->shownView());
    ASSERT_TRUE(icons);
    // /A holds B, D and f.txt. The grid gets its three rows asynchronously.
    ASSERT_TRUE(pumpUntil([&] { return icons->model()->rowCount() == 3; }));
    StorageIconCollectionView* grid = icons->collectionView();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // The grid passes Ctrl shortcuts up to the window. Shift or Meta with Ctrl, Meta alone and a
    // plain R are not passed.
    const KeyCase cases[] = {
        {"Ctrl+R", Qt::Key_R, ctrl, "\x12", "refresh"},
        {"Ctrl+R, caps lock", Qt::Key_R, ctrl, "R", "refresh"},
        {"Ctrl+Delete", Qt::Key_Delete, ctrl, "", "remove"},
        {"Ctrl+O", Qt::Key_O, ctrl, "\x0f", "open"},
        {"Ctrl+I, caps lock", Qt::Key_I, ctrl, "I", "information"},
        {"Ctrl+N", Qt::Key_N, ctrl, "\x0e", "newFolder"},
        {"Ctrl+Shift+R", Qt::Key_R, ctrl | Qt::ShiftModifier, "\x12", nullptr},
        {"Meta+R", Qt::Key_R, Qt::MetaModifier, "r", nullptr},
        {"Ctrl+Meta+R", Qt::Key_R, ctrl | Qt::MetaModifier, "\x12", nullptr},
        {"R alone", Qt::Key_R, Qt::NoModifier, "r", nullptr},
        // Last: it leaves the folder.
        {"Ctrl+[", Qt::Key_BracketLeft, ctrl, "\x1b", "back"},
    };
    for (const auto& c : cases)
        expectCommand(grid, c);
    // Only the back shortcut moved the window, so it is now at the root.
    EXPECT_EQ(controller->currentStorageItem(), alphaRoot);
}

TEST_F(StorageWindowTest, ThePathMenuListsTheFoldersUpToTheAccount)
{
    open(alpha);
    const auto a = child(alphaRoot, "A");
    const auto b = child(a, "B");
    controller->openFolder(a);
    controller->openFolder(b);
    QMenu* menu = window->documentIconButton()->menu();
    ASSERT_TRUE(menu);
    // Opened twice to show that the menu is rebuilt on each showing, not added to.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        emit menu->aboutToShow();
        const auto actions = menu->actions();
        ASSERT_EQ(actions.size(), 3);
        // The shown folder comes first, then each parent up to the account's root.
        EXPECT_EQ(actions[0]->text(), "B");
        EXPECT_EQ(actions[1]->text(), "A");
        EXPECT_EQ(actions[2]->text(), "alpha");
        for (QAction* action : actions)
            EXPECT_TRUE(isSmallDrawnIcon(action->icon())) << action->text().toStdString();
    }
    // The parent chosen opens as a new entry.
    menu->actions()[1]->trigger();
    EXPECT_EQ(controller->currentStorageItem(), a);
    EXPECT_EQ(historyNames(), (std::vector<std::string>{"alpha", "A", "B", "A"}));
    EXPECT_EQ(controller->storageItemHistory()->position(), 3);
}

TEST_F(StorageWindowTest, TheQueuePanelReopensAtItsLastHeight)
{
    open(alpha);
    HeightConstraint& height = *controller->queueFrameHeightConstraint;
    const QIcon closedImage = controller->queueButton->icon();
    // The first opening uses the default height, since no earlier height exists.
    QTest::mouseClick(controller->queueButton, Qt::LeftButton);
    EXPECT_EQ(height.constant(), StorageWindowViewController::DEFAULT_QUEUE_HEIGHT);
    EXPECT_EQ(controller->queueFrameView->maximumHeight(), 120);
    EXPECT_NE(controller->queueButton->icon().cacheKey(), closedImage.cacheKey());
    // The user drags the strip to 200.
    height.setConstant(200);
    QTest::mouseClick(controller->queueButton, Qt::LeftButton);
    // Closing sets the height to zero and restores the closed icon.
    EXPECT_EQ(height.constant(), 0);
    EXPECT_EQ(controller->queueFrameView->maximumHeight(), 0);
    EXPECT_EQ(controller->queueButton->icon().cacheKey(), closedImage.cacheKey());
    // Reopening uses the last height, 200, not the default.
    QTest::mouseClick(controller->queueButton, Qt::LeftButton);
    EXPECT_EQ(height.constant(), 200);
    EXPECT_EQ(controller->queueHeight(), 200);
}

}  // namespace
