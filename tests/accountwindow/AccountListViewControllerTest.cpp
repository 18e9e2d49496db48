#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "accountwindow/AccountListViewController.h"
#include "accountwindow/AccountWindowSupport.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/Window.h"
#include "platform/Dispatch.h"
#include "support/RowFadeSupport.h"
#include "support/Sheets.h"
#include "support/TestSupport.h"

using namespace accountwindow;

namespace {

using Mode = AccountListViewController::Mode;

constexpr int WIDTH = 360;
constexpr int HEIGHT = 420;

QString text(StringID id, Language language = Language::en)
{
    return QString::fromStdString(StringManager::shared().string(language, id));
}

std::shared_ptr<Account> makeAccount(const std::string& name)
{
    auto account = std::make_shared<AmazonS3Account>("ID-" + name);
    account->setAccountName(name);
    return account;
}

std::shared_ptr<History> makeEntry(const std::string& accountID)
{
    return std::make_shared<History>(std::nullopt, History::Action::message, accountID, std::nullopt,
                                     std::chrono::system_clock::now(), std::nullopt, History::Message{"Hello", "Hello"},
                                     std::nullopt);
}

using testsupport::sheets;

// Runs everything queued on the main queue so far.
void drainMainQueue()
{
    bool reached = false;
    platform::DispatchQueue::main()->async([&reached] { reached = true; });
    ASSERT_TRUE(testsupport::pumpUntil([&reached] { return reached; }));
}

// A controller whose closed flag the test can set.
class ClosableController : public AccountListViewController {
public:
    using AccountListViewController::AccountListViewController;
    void markClosed() { m_closed = true; }
};

class AccountListViewControllerTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        SystemInfos::setLanguage(Language::en);
        TestForm::registerForm();
        build();
    }

    // A fresh shell and window, shown and active.
    void build()
    {
        testers.clear();
        host.reset();
        shell = std::make_shared<RecordingShell>();
        shell->list = {makeAccount("Alpha"), makeAccount("Beta")};
        shell->entries = {makeEntry("ID-Alpha"), makeEntry("ID-Beta")};
        host = std::make_unique<QWidget>();
        host->resize(WIDTH, HEIGHT);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        controller = new ClosableController(shell, shell);
        layout->addWidget(controller);
        shell->announce = [this](const std::string& what, int row) {
            if (what == "inserted")
                controller->accountInserted(row);
            else
                controller->accountUpdated(row);
        };
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        for (TableViewBaseCore* list : lists())
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                list->tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    void TearDown() override
    {
        for (QMessageBox* box : sheets(host.get()))
            box->reject();
        testers.clear();
        host.reset();
        SystemInfos::setLanguage(Language::system);
    }

    std::vector<TableViewBaseCore*> lists() const
    {
        return {controller->accountListView(), controller->historyListView(), controller->newAccountListView()};
    }
    int contentWidth() const { return controller->contentView()->width(); }

    // Reaches the mode the way the window's users do.
    void enter(Mode mode)
    {
        switch (mode) {
        case Mode::account:
            break;
        case Mode::history:
            controller->setMode(Mode::history);
            break;
        case Mode::newAccount:
            controller->setMode(Mode::newAccount);
            break;
        case Mode::createAccount:
            controller->setMode(Mode::newAccount);
            controller->beginCreateAccount(creator);
            break;
        case Mode::editAccount:
            controller->showEditView(shell->list[0]);
            break;
        }
        ASSERT_EQ(controller->mode(), mode);
    }

    TestForm* testForm() const { return dynamic_cast<TestForm*>(controller->accountEditView()); }

    std::unique_ptr<QWidget> host;
    std::shared_ptr<RecordingShell> shell;
    ClosableController* controller = nullptr;
    std::shared_ptr<TestCreator> creator = std::make_shared<TestCreator>();
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

struct ModeCase {
    Mode mode;
    int accountX, historyX, newAccountX;
    std::optional<int> formX;  // in units of the content width
    bool segments, title, add, cancel, removeAll;
    int segment;
    std::optional<StringID> title_;
};

// Each view's place, the shown controls, the segment and the title once a switch ended.
TEST_F(AccountListViewControllerTest, EachModeShowsItsViewAndControls)
{
    const ModeCase cases[] = {
        {Mode::account, 0, 1, 1, std::nullopt, true, false, true, false, false, 0, std::nullopt},
        {Mode::history, -1, 0, 1, std::nullopt, true, false, false, false, true, 1, std::nullopt},
        {Mode::newAccount, -1, 1, 0, std::nullopt, false, true, false, true, false, 0, StringID::newAccountTitle},
        {Mode::createAccount, -1, 1, 1, 0, false, true, false, true, false, 0, StringID::newAccountTitle},
        {Mode::editAccount, -1, 1, 1, 0, false, true, false, true, false, 0, StringID::editAccountTitle},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(int(c.mode));
        build();
        enter(c.mode);
        const int w = contentWidth();
        EXPECT_EQ(controller->accountListView()->geometry(), QRect(c.accountX * w, 0, w, controller->contentView()->height()));
        EXPECT_EQ(controller->historyListView()->x(), c.historyX * w);
        EXPECT_EQ(controller->newAccountListView()->x(), c.newAccountX * w);
        for (TableViewBaseCore* list : lists())
            EXPECT_EQ(list->size(), controller->contentView()->size());
        ASSERT_EQ(controller->accountEditView() != nullptr, c.formX.has_value());
        if (c.formX) {
            EXPECT_EQ(controller->accountEditView()->geometry(), controller->contentView()->rect());
            EXPECT_TRUE(controller->accountEditView()->isVisible());
        }
        EXPECT_EQ(controller->accountHistorySegmentedControl()->isVisible(), c.segments);
        EXPECT_EQ(controller->titleTextField()->isVisible(), c.title);
        EXPECT_EQ(controller->addButton()->isVisible(), c.add);
        EXPECT_EQ(controller->cancelButton()->isVisible(), c.cancel);
        EXPECT_EQ(controller->removeAllButton()->isVisible(), c.removeAll);
        // Two entries: enabled exactly in history mode.
        EXPECT_EQ(controller->removeAllButton()->isEnabled(), c.mode == Mode::history);
        EXPECT_TRUE(controller->segment(c.segment)->isChecked());
        EXPECT_EQ(controller->titleTextField()->text(), c.title_ ? text(*c.title_) : QString());
        EXPECT_EQ(shell->locks, c.formX ? 1 : 0);
        EXPECT_EQ(shell->unlocks, 0);

        // Asking for the same mode again changes nothing.
        std::vector<QRect> places;
        for (QWidget* child : controller->contentView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            places.push_back(child->geometry());
        QWidget* focused = QApplication::focusWidget();
        controller->setMode(c.mode);
        std::vector<QRect> after;
        for (QWidget* child : controller->contentView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            after.push_back(child->geometry());
        EXPECT_EQ(after, places);
        EXPECT_EQ(QApplication::focusWidget(), focused);
        EXPECT_EQ(shell->locks, c.formX ? 1 : 0);
        EXPECT_EQ(controller->mode(), c.mode);
    }
}

TEST_F(AccountListViewControllerTest, BarClicksSwitchOnlyWhereTheyApply)
{
    QTest::mouseClick(controller->addButton(), Qt::LeftButton);
    EXPECT_EQ(controller->mode(), Mode::newAccount);
    // The segments are not there to press; a click that reaches them anyway is ignored.
    controller->segment(1)->click();
    EXPECT_EQ(controller->mode(), Mode::newAccount);
    controller->addButton()->click();
    EXPECT_EQ(controller->mode(), Mode::newAccount);
    QTest::mouseClick(controller->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(controller->mode(), Mode::account);
    controller->cancelButton()->click();
    EXPECT_EQ(controller->mode(), Mode::account);

    QTest::mouseClick(controller->segment(1), Qt::LeftButton);
    EXPECT_EQ(controller->mode(), Mode::history);
    controller->addButton()->click();
    controller->cancelButton()->click();
    EXPECT_EQ(controller->mode(), Mode::history);
    QTest::mouseClick(controller->segment(0), Qt::LeftButton);
    EXPECT_EQ(controller->mode(), Mode::account);
    EXPECT_TRUE(controller->segment(0)->isChecked());
    EXPECT_TRUE(controller->addButton()->isVisible());
    EXPECT_FALSE(controller->removeAllButton()->isVisible());
    EXPECT_FALSE(controller->removeAllButton()->isEnabled());
    EXPECT_EQ(shell->locks + shell->unlocks, 0);
}

// What the content area shows at its first row: the history list's selected row in
// history mode, the account list's unselected one after coming back.
TEST_F(AccountListViewControllerTest, ContentAreaShowsTheListOfTheMode)
{
    const auto firstRowColour = [this] {
        const QImage image = controller->contentView()->grab().toImage();
        return image.pixelColor(image.width() - 3, 3);
    };
    QTest::mouseClick(controller->segment(1), Qt::LeftButton);
    controller->historyListView()->tableView()->selectRowIndexes({0}, false);
    EXPECT_EQ(QApplication::focusWidget(), controller->historyListView()->tableView());
    EXPECT_EQ(firstRowColour(), controller->historyListView()->tableView()->palette().color(QPalette::Active, QPalette::Highlight));
    QTest::mouseClick(controller->segment(0), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), controller->accountListView()->tableView());
    EXPECT_EQ(firstRowColour(), controller->accountListView()->tableView()->palette().color(QPalette::Base));
}

TEST_F(AccountListViewControllerTest, CancelInANewFormGoesBackToTheKindsAndUnlocksOnce)
{
    enter(Mode::createAccount);
    const QPointer<AccountEditView> form = controller->accountEditView();
    EXPECT_EQ(QApplication::focusWidget(), testForm()->field);
    QTest::mouseClick(controller->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(controller->mode(), Mode::newAccount);
    EXPECT_EQ(controller->newAccountListView()->x(), 0);
    EXPECT_EQ(controller->accountEditView(), nullptr);
    EXPECT_EQ(shell->locks, 1);
    EXPECT_EQ(shell->unlocks, 1);
    QTRY_VERIFY(form.isNull());
    EXPECT_EQ(controller->titleTextField()->text(), text(StringID::newAccountTitle));
    EXPECT_TRUE(controller->cancelButton()->isVisible());
}

TEST_F(AccountListViewControllerTest, AddedAccountEndsTheFormAfterTheApplicationTookIt)
{
    enter(Mode::createAccount);
    const QPointer<AccountEditView> form = controller->accountEditView();
    testForm()->ok();
    // The application has the account; the form's answer is still queued.
    EXPECT_EQ(shell->calls, std::vector<std::string>{"create ID-New"});
    EXPECT_TRUE(testForm()->isConnecting());
    EXPECT_EQ(controller->mode(), Mode::createAccount);
    EXPECT_EQ(shell->unlocks, 0);

    QTRY_COMPARE(controller->mode(), Mode::account);
    EXPECT_EQ(shell->locks, 1);
    EXPECT_EQ(shell->unlocks, 1);
    EXPECT_EQ(controller->accountEditView(), nullptr);
    QTRY_VERIFY(form.isNull());
    EXPECT_EQ(controller->accountListView()->tableView()->numberOfRows(), 3);
    EXPECT_TRUE(controller->accountListView()->isAccountSelected(*shell->list[2]));
    EXPECT_EQ(controller->accountListView()->x(), 0);
    EXPECT_EQ(controller->newAccountListView()->x(), contentWidth());
    EXPECT_TRUE(controller->accountHistorySegmentedControl()->isVisible());
    EXPECT_TRUE(controller->addButton()->isVisible());
    EXPECT_FALSE(controller->titleTextField()->isVisible());
    EXPECT_FALSE(controller->cancelButton()->isVisible());
}

TEST_F(AccountListViewControllerTest, EditFormLocksAndUnlocksOnceForCancelAndForSave)
{
    for (bool save : {false, true}) {
        SCOPED_TRACE(save);
        build();
        enter(Mode::editAccount);
        EXPECT_EQ(controller->titleTextField()->text(), text(StringID::editAccountTitle));
        const QPointer<AccountEditView> form = controller->accountEditView();
        if (save) {
            // The S3 form as the account makes it: commit through the accessor as its OK does.
            controller->updateAccount(makeAccount("Alpha"), [this, form](bool ok) {
                if (ok)
                    controller->editDidFinish(form);
            });
            QTRY_COMPARE(controller->mode(), Mode::account);
            EXPECT_TRUE(controller->accountListView()->isAccountSelected(*shell->list[0]));
        } else {
            QTest::mouseClick(controller->cancelButton(), Qt::LeftButton);
        }
        EXPECT_EQ(controller->mode(), Mode::account);
        EXPECT_EQ(shell->locks, 1);
        EXPECT_EQ(shell->unlocks, 1);
        QTRY_VERIFY(form.isNull());
        EXPECT_EQ(controller->accountListView()->x(), 0);
        EXPECT_TRUE(controller->addButton()->isVisible());
        EXPECT_FALSE(controller->cancelButton()->isVisible());
    }
}

TEST_F(AccountListViewControllerTest, ConnectedAccountAlertComesOnceAfterTheSwitch)
{
    const struct {
        AccountState state;
        bool alert;
    } cases[] = {{AccountState::disconnected, false}, {AccountState::connecting, true}, {AccountState::connected, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        build();
        shell->states[shell->list[0]->id()] = c.state;
        EXPECT_EQ(controller->isAccountConnected(*shell->list[0]), c.alert);
        controller->showEditView(shell->list[0]);
        ASSERT_EQ(controller->mode(), Mode::editAccount);
        EXPECT_EQ(controller->accountEditView()->editConnectedAccount(), c.alert);
        EXPECT_TRUE(sheets(host.get()).empty());
        drainMainQueue();
        const auto shown = sheets(host.get());
        ASSERT_EQ(shown.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(shown[0]->informativeText(), text(StringID::alertConnectedAccount));
        }
    }
}

TEST_F(AccountListViewControllerTest, FormsOpenOnlyFromTheirOwnList)
{
    controller->beginCreateAccount(creator);
    EXPECT_EQ(controller->mode(), Mode::account);
    controller->setMode(Mode::history);
    controller->showEditView(shell->list[0]);
    EXPECT_EQ(controller->mode(), Mode::history);
    EXPECT_EQ(controller->accountEditView(), nullptr);
    controller->setMode(Mode::account);
    controller->setMode(Mode::newAccount);
    controller->beginCreateAccount(creator);
    controller->beginCreateAccount(creator);
    EXPECT_EQ(controller->contentView()->findChildren<AccountEditView*>().size(), 1);
    EXPECT_EQ(shell->locks, 1);
}

TEST_F(AccountListViewControllerTest, ResizeInANewFormPutsTheKindsBeneathTheForm)
{
    enter(Mode::createAccount);
    host->resize(WIDTH + 80, HEIGHT + 40);
    QTRY_COMPARE(controller->contentView()->width(), WIDTH + 80);
    EXPECT_EQ(controller->newAccountListView()->geometry(), controller->contentView()->rect());
    EXPECT_EQ(controller->accountEditView()->geometry(), controller->contentView()->rect());
    EXPECT_EQ(controller->accountListView()->x(), -(WIDTH + 80));
    EXPECT_EQ(controller->historyListView()->x(), WIDTH + 80);
    // The form covers the list beneath it: the area looks as the form alone does.
    // Below the form's field, where the kinds' rows would show through (and no cursor blinks).
    const QRect below(0, 40, contentWidth(), 160);
    const auto part = [below](QWidget* widget) {
        return widget->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(below);
    };
    EXPECT_EQ(part(controller->contentView()), part(controller->accountEditView()));
    EXPECT_NE(part(controller->contentView()), part(controller->newAccountListView()));
    const QPoint middle = controller->contentView()->rect().center();
    QWidget* hit = controller->contentView()->childAt(middle);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == controller->accountEditView() || controller->accountEditView()->isAncestorOf(hit));
}

TEST_F(AccountListViewControllerTest, RemoveAllAsksInHistoryModeOnly)
{
    const struct {
        int key;
        std::vector<std::string> calls;
    } answers[] = {{Qt::Key_Return, {"removeAllHistories"}}, {Qt::Key_Escape, {}}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.key);
        build();
        controller->setMode(Mode::history);
        QTest::mouseClick(controller->removeAllButton(), Qt::LeftButton);
        QTRY_COMPARE(sheets(host.get()).size(), 1u);
        QMessageBox* box = sheets(host.get())[0];
        EXPECT_EQ(box->informativeText(), text(StringID::confirmRemoveAllHistoies));
        QTest::keyClick(box, Qt::Key(answer.key));
        QTRY_VERIFY(sheets(host.get()).empty());
        EXPECT_EQ(shell->calls, answer.calls);
    }

    // No entries: shown but disabled.
    build();
    shell->entries.clear();
    controller->setMode(Mode::history);
    EXPECT_TRUE(controller->removeAllButton()->isVisible());
    EXPECT_FALSE(controller->removeAllButton()->isEnabled());
    shell->entries = {makeEntry("ID-Alpha")};
    controller->updateRemoveAllButton();
    EXPECT_TRUE(controller->removeAllButton()->isEnabled());

    // A closed window asks nothing.
    controller->markClosed();
    controller->removeAllButton()->click();
    controller->showAlert(StringID::alertConnectedAccount);
    drainMainQueue();
    EXPECT_TRUE(sheets(host.get()).empty());
    EXPECT_TRUE(shell->calls.empty());
}

TEST_F(AccountListViewControllerTest, ActionMenuItemsReachTheApplication)
{
    const QList<QAction*> items = controller->actionMenu()->actions();
    ASSERT_EQ(items.size(), 5);
    const QString titles[] = {text(StringID::accountViewMenuPreferences), text(StringID::accountViewMenuViewLogFile),
                              text(StringID::accountViewMenuAboutQuillmere), text(StringID::accountViewMenuFeedback),
                              text(StringID::accountViewMenuQuitQuillmere)};
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(items[index]->text(), titles[index]);
    EXPECT_EQ(controller->actionButton()->menu(), controller->actionMenu());

    items[0]->trigger();
    items[2]->trigger();
    items[4]->trigger();
    EXPECT_EQ(shell->calls, (std::vector<std::string>{"preferences", "about", "terminate"}));
}

TEST_F(AccountListViewControllerTest, LogFileOpensOrIsShownInItsCreatedFolder)
{
    const std::string folder = SystemInfos::applicationDataPath() + "/log";
    ASSERT_EQ(folder.rfind(home.dataHome().string(), 0), 0u);
    const std::string file = folder + "/quillmere.log";
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        std::filesystem::remove_all(folder);
        RecordingWorkspace::calls.clear();
        Workspace::setShared(std::make_unique<RecordingWorkspace>(opens));
        controller->actionMenu()->actions()[1]->trigger();
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        std::vector<std::string> expected{"open " + file};
        if (!opens)
            expected.push_back("select " + file + " in " + folder);
        EXPECT_EQ(RecordingWorkspace::calls, expected);
    }
    Workspace::setShared(nullptr);
}

TEST_F(AccountListViewControllerTest, FeedbackWindowIsMadeOnceWhileOpen)
{
    // Nothing registered: the item does nothing.
    Window::registerWindow("FeedbackWindow", [](QObject*) { return std::unique_ptr<QWidget>(); });
    QAction* feedback = controller->actionMenu()->actions()[3];
    feedback->trigger();
    EXPECT_EQ(controller->feedbackWindow(), nullptr);

    Window::registerWindow("FeedbackWindow", [](QObject*) { return std::make_unique<TestFeedbackWindow>(); });
    TestFeedbackWindow::made = 0;
    feedback->trigger();
    QPointer<QWidget> first = controller->feedbackWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(static_cast<TestFeedbackWindow*>(first.data())->parent, controller->window());
    feedback->trigger();
    EXPECT_EQ(TestFeedbackWindow::made, 1);
    EXPECT_EQ(controller->feedbackWindow(), first);

    first->close();
    EXPECT_EQ(controller->feedbackWindow(), nullptr);
    QTRY_VERIFY(first.isNull());
    feedback->trigger();
    EXPECT_EQ(TestFeedbackWindow::made, 2);
    ASSERT_NE(controller->feedbackWindow(), nullptr);
    EXPECT_TRUE(controller->feedbackWindow()->isVisible());
    controller->feedbackWindow()->close();
}

TEST_F(AccountListViewControllerTest, LanguageSwitchRetitlesEverythingOpen)
{
    Window::registerWindow("FeedbackWindow", [](QObject*) { return std::make_unique<TestFeedbackWindow>(); });
    controller->actionMenu()->actions()[3]->trigger();
    auto* feedback = static_cast<TestFeedbackWindow*>(controller->feedbackWindow());
    enter(Mode::createAccount);
    const int formUpdates = testForm()->textUpdates;

    SystemInfos::setLanguage(Language::ja);
    controller->updateTexts();
    const Language ja = Language::ja;
    ASSERT_NE(text(StringID::accountViewAcountTitle, ja), text(StringID::accountViewAcountTitle));
    EXPECT_EQ(controller->segment(0)->text(), text(StringID::accountViewAcountTitle, ja));
    EXPECT_EQ(controller->segment(1)->text(), text(StringID::accountViewHistoryTitle, ja));
    EXPECT_EQ(controller->titleTextField()->text(), text(StringID::newAccountTitle, ja));
    EXPECT_EQ(controller->cancelButton()->text(), text(StringID::cancelButtonTitle, ja));
    EXPECT_EQ(controller->removeAllButton()->text(), text(StringID::removeAllButtonTitle, ja));
    EXPECT_EQ(controller->actionMenu()->actions()[4]->text(), text(StringID::accountViewMenuQuitQuillmere, ja));
    EXPECT_EQ(testForm()->textUpdates, formUpdates + 1);
    EXPECT_EQ(feedback->textUpdates, 1);
    feedback->close();
}

TEST_F(AccountListViewControllerTest, RowNoticesKeepTheAccountListInStep)
{
    TableViewBaseTableView* table = controller->accountListView()->tableView();
    ASSERT_EQ(table->numberOfRows(), 2);
    shell->list.push_back(makeAccount("Gamma"));
    controller->accountInserted(2);
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet{2});

    controller->accountUpdated(0);
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet{0});

    shell->list.erase(shell->list.begin() + 1);
    controller->accountRemoved(1);
    EXPECT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(controller->accountListView()->rows(), shell->list);

    // Rows below the visible ones are scrolled into view.
    const auto shown = [table](int row) {
        const int top = table->rowViewportPosition(row);
        return top >= 0 && top + table->rowHeight(row) <= table->viewport()->height();
    };
    for (int index = 0; index < 30; ++index)
        shell->list.push_back(makeAccount("More" + std::to_string(index)));
    table->reloadData();
    const int last = int(shell->list.size()) - 1;
    ASSERT_FALSE(shown(last));
    shell->list.push_back(makeAccount("Last"));
    controller->accountInserted(last + 1);
    EXPECT_TRUE(shown(last + 1));
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet{last + 1});
    controller->accountUpdated(0);
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(table->selectedRowIndexes(), IndexSet{0});
}

TEST_F(AccountListViewControllerTest, InsertedAndRemovedAccountsFadeAndAnUpdateDoesNot)
{
    struct Case {
        const char* what;
        std::function<void()> notice;
        int fadingIn;     // -1: none
        int pictureFrom;  // the removed row, whose top the picture starts at; -1: none
    };
    const Case cases[] = {
        {"inserted",
         [&] {
             shell->list.push_back(makeAccount("Gamma"));
             controller->accountInserted(2);
         },
         2, -1},
        {"removed",
         [&] {
             shell->list.erase(shell->list.begin());
             controller->accountRemoved(0);
         },
         -1, 0},
        {"updated", [&] { controller->accountUpdated(1); }, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        TableViewBaseTableView* table = controller->accountListView()->tableView();
        const int pictureTop = c.pictureFrom < 0 ? 0 : table->rowViewportPosition(c.pictureFrom);
        const QRect viewport = table->viewport()->rect();
        c.notice();
        const auto held = testsupport::holdRowFades(*table->rowFade(), 0);
        EXPECT_EQ(held.size(), c.fadingIn >= 0 || c.pictureFrom >= 0 ? 1u : 0u);
        if (c.fadingIn >= 0) {
            EXPECT_EQ(table->rowFade()->opacity(table->model()->index(c.fadingIn, 0)), 0.0);
            EXPECT_EQ(table->selectedRowIndexes(), IndexSet{c.fadingIn}) << "selectable while it fades in";
        }
        EXPECT_EQ(table->rowFade()->pictureRect(),
                  c.pictureFrom < 0 ? QRect() : QRect(0, pictureTop, viewport.width(), viewport.height() - pictureTop));
        EXPECT_EQ(controller->accountListView()->rows(), shell->list);
    }
}

TEST_F(AccountListViewControllerTest, FormSheetOpensOnTheAccountWindow)
{
    auto* sheet = new ViewControllerBase;
    const QPointer<ViewControllerBase> guard(sheet);
    controller->presentSheet(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), host.get());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->close();
    QTRY_VERIFY(guard.isNull());
}

TEST_F(AccountListViewControllerTest, ListRequestsPassToTheApplication)
{
    shell->states["ID-Beta"] = AccountState::connecting;
    EXPECT_EQ(controller->accounts(), shell->list);
    EXPECT_EQ(controller->accountState(*shell->list[1]), AccountState::connecting);
    EXPECT_EQ(controller->histories(), shell->entries);
    EXPECT_EQ(controller->accountOfHistory("ID-Beta"), shell->list[1]);
    EXPECT_EQ(controller->accountOfHistory("ID-Gone"), nullptr);
    controller->openAccount(shell->list[0]);
    controller->removeAccount(shell->list[1]);
    controller->reorderAccounts({shell->list[1], shell->list[0]});
    controller->openSignUpPage(ZephraAccountType::vellumcrate);
    EXPECT_EQ(shell->calls, (std::vector<std::string>{"open Alpha -", "remove Beta", "reorder BetaAlpha",
                                                      "signup vellumcrate"}));

    // Without the shell, nothing is reached and nothing breaks.
    shell.reset();
    EXPECT_TRUE(controller->accounts().empty());
    EXPECT_FALSE(controller->isAccountConnected(*makeAccount("Alpha")));
    controller->openAccount(makeAccount("Alpha"));
    controller->setMode(Mode::newAccount);
    controller->beginCreateAccount(creator);
    EXPECT_EQ(controller->mode(), Mode::createAccount);
}

}  // namespace
