// The account window's own decisions: the pass code before an account's form, the
// confirmations before removals, opening history entries, and the history list
// following the store's notices, also with a real store over an in-memory storage.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "account/AccountPassCode.h"
#include "account/AmazonS3Account.h"
#include "account/PassCodeInputViewController.h"
#include "accountwindow/AccountListViewController.h"
#include "accountwindow/AccountWindowSupport.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "support/MemoryStorage.h"
#include "support/RowFadeSupport.h"
#include "support/Sheets.h"
#include "tests/accountwindow/AccountListsSupport.h"
#include "tests/accountwindow/HistoryTestSupport.h"

using namespace accountwindow;
using namespace accountlists;

namespace {

using Mode = AccountListViewController::Mode;
using testsupport::pumpUntil;

QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(Language::en, id));
}

std::shared_ptr<AmazonS3Account> makeAccount(const std::string& name)
{
    auto account = std::make_shared<AmazonS3Account>("ID-" + name);
    account->setAccountName(name);
    return account;
}

// An account whose stored pass-code text the test sets, none included; its form is
// the small test form.
class LockableAccount final : public S3AccountBase {
public:
    LockableAccount(std::string id, std::optional<std::string> stored) : S3AccountBase(std::move(id)), m_stored(std::move(stored)) {}

    std::optional<std::string> encodedPassCode() const override { return m_stored; }
    const char* accountType() const override { return "lockable"; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override
    {
        return AccountEditView::load<TestForm>(TestForm::NAME, accessor, this);
    }

protected:
    std::string serviceEndPoint() const override { return "http://127.0.0.1"; }
    StringID typeNameID() const override { return StringID::amazonS3AccountName; }
    ImageID imageID() const override { return ImageID::amazons3; }

private:
    std::optional<std::string> m_stored;
};

std::shared_ptr<History> makeEntry(const std::string& accountID, History::Action action = History::Action::message,
                                   std::optional<std::string> remotePath = std::nullopt,
                                   std::optional<std::string> localPath = std::nullopt)
{
    return std::make_shared<History>(std::nullopt, action, accountID, std::move(remotePath),
                                     std::chrono::system_clock::now(), std::nullopt,
                                     History::Message{"Hello", "Hello"}, std::move(localPath));
}

// The shell over a real history store, as the application wires it.
class StoreShell : public RecordingShell {
public:
    std::vector<std::shared_ptr<History>> histories() override { return store->histories(); }
    void removeHistories(const std::vector<std::string>& ids) override { store->removeHistories(ids); }
    void removeAllHistories() override { store->removeAll(); }

    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>();
};

class ClosableController : public AccountListViewController {
public:
    using AccountListViewController::AccountListViewController;
    void markClosed() { m_closed = true; }
};

using testsupport::sheets;

class AccountWindowServicesTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        SystemInfos::setLanguage(Language::en);
        TestForm::registerForm();
        build(std::make_shared<RecordingShell>());
    }

    void TearDown() override
    {
        for (QMessageBox* box : sheets(host.get()))
            box->reject();
        testers.clear();
        host.reset();
        Workspace::setShared(nullptr);
        SystemInfos::setLanguage(Language::system);
    }

    void build(std::shared_ptr<RecordingShell> newShell)
    {
        testers.clear();
        host.reset();
        shell = std::move(newShell);
        shell->list = {makeAccount("Alpha"), makeAccount("Beta")};
        host = std::make_unique<QWidget>();
        host->resize(360, 420);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        controller = new ClosableController(shell, shell);
        layout->addWidget(controller);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        for (TableViewBaseCore* list :
             {static_cast<TableViewBaseCore*>(controller->accountListView()), static_cast<TableViewBaseCore*>(controller->historyListView())})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                list->tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    PassCodeInputViewController* passCodeSheet() const
    {
        for (auto* sheet : host->findChildren<PassCodeInputViewController*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    void enterPassCode(const QString& code)
    {
        PassCodeInputViewController* sheet = passCodeSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->passCodeText->clear();
        QTest::keyClicks(sheet->passCodeText, code);
        QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    }

    // Answers the one confirmation sheet with the key; its text.
    QString answer(Qt::Key key)
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return sheets(host.get()).size() == 1; }));
        const auto shown = sheets(host.get());
        if (shown.size() != 1)
            return {};
        const QString informative = shown[0]->informativeText();
        QTest::keyClick(shown[0], key);
        EXPECT_TRUE(QTest::qWaitFor([this] { return sheets(host.get()).empty(); }));
        return informative;
    }

    TableViewBaseTableView* historyTable() const { return controller->historyListView()->tableView(); }

    // Every row the table shows draws the entry of the same row.
    void expectRowsInStep(const std::vector<std::shared_ptr<History>>& entries)
    {
        ASSERT_EQ(historyTable()->numberOfRows(), int(entries.size()));
        const auto shownCells = [this] {
            int shown = 0;
            for (int row = 0; row < historyTable()->numberOfRows(); ++row)
                shown += controller->historyListView()->cell(row) ? 1 : 0;
            return shown;
        };
        if (!entries.empty()) {
            ASSERT_TRUE(pumpUntil([&] { return shownCells() > 0; }));
        }
        for (int row = 0; row < historyTable()->numberOfRows(); ++row)
            if (HistoryListCellView* cell = controller->historyListView()->cell(row)) {
                EXPECT_EQ(cell->history(), entries[size_t(row)]) << row;
            }
    }

    std::unique_ptr<QWidget> host;
    std::shared_ptr<RecordingShell> shell;
    ClosableController* controller = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(AccountWindowServicesTest, AnAccountWithoutPassCodeOpensItsFormAtOnce)
{
    const std::string id = "ID-Open";
    const struct {
        const char* name;
        std::optional<std::string> stored;
    } cases[] = {{"nothing stored", std::nullopt}, {"the no-pass-code value", AccountPassCode::encode("", id)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(std::make_shared<RecordingShell>());
        controller->editAccount(std::make_shared<LockableAccount>(id, c.stored));
        EXPECT_EQ(passCodeSheet(), nullptr);
        EXPECT_EQ(controller->mode(), Mode::editAccount);
        ASSERT_NE(controller->accountEditView(), nullptr);
        EXPECT_TRUE(controller->accountEditView()->isVisible());
        EXPECT_EQ(shell->locks, 1);
    }
}

TEST_F(AccountWindowServicesTest, AWrongPassCodeKeepsTheSheetTheRightOneOpensTheForm)
{
    const auto account = std::make_shared<LockableAccount>("ID-Locked", AccountPassCode::encode("1234", "ID-Locked"));
    controller->editAccount(account);
    ASSERT_NE(passCodeSheet(), nullptr);
    const QPointer<PassCodeInputViewController> sheet = passCodeSheet();
    EXPECT_EQ(controller->mode(), Mode::account);

    enterPassCode("4321");
    EXPECT_EQ(answer(Qt::Key_Return), text(StringID::errorMessageInvalidPassCode));
    EXPECT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(controller->mode(), Mode::account);
    EXPECT_EQ(controller->accountEditView(), nullptr);

    enterPassCode("1234");
    QTRY_VERIFY(sheet.isNull());
    EXPECT_EQ(controller->mode(), Mode::editAccount);
    ASSERT_NE(controller->accountEditView(), nullptr);
    EXPECT_TRUE(controller->accountEditView()->isVisible());
    EXPECT_EQ(shell->locks, 1);
}

// Cancel, or a switch to history while the sheet is open (a clicked notification):
// no form, and the window stays usable.
TEST_F(AccountWindowServicesTest, NoFormAfterCancelOrOnceTheWindowLeftTheAccountList)
{
    const struct {
        const char* name;
        bool toHistory;
        Mode mode;
    } cases[] = {{"cancelled", false, Mode::account}, {"history shown meanwhile", true, Mode::history}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(std::make_shared<RecordingShell>());
        controller->editAccount(std::make_shared<LockableAccount>("ID-Locked", AccountPassCode::encode("1234", "ID-Locked")));
        const QPointer<PassCodeInputViewController> sheet = passCodeSheet();
        ASSERT_NE(sheet, nullptr);
        if (c.toHistory) {
            controller->setMode(Mode::history);
            enterPassCode("1234");
        } else {
            QTest::mouseClick(sheet->cancelButton, Qt::LeftButton);
        }
        QTRY_VERIFY(sheet.isNull());
        EXPECT_EQ(controller->mode(), c.mode);
        EXPECT_EQ(controller->accountEditView(), nullptr);
        EXPECT_TRUE(controller->contentView()->findChildren<AccountEditView*>().empty());
        EXPECT_EQ(shell->locks, 0);
        EXPECT_FALSE(controller->cancelButton()->isVisible());
        EXPECT_TRUE(controller->accountHistorySegmentedControl()->isVisible());
        QTest::mouseClick(controller->segment(c.toHistory ? 0 : 1), Qt::LeftButton);
        EXPECT_EQ(controller->mode(), c.toHistory ? Mode::account : Mode::history);
    }
}

TEST_F(AccountWindowServicesTest, RemovingAnAccountAsksWithItsKindAndName)
{
    const struct {
        const char* name;
        bool byKey;
        Qt::Key answer;
        std::vector<std::string> calls;
    } cases[] = {
        {"Ctrl+Delete, OK", true, Qt::Key_Return, {"remove Beta"}},
        {"Ctrl+Delete, Cancel", true, Qt::Key_Escape, {}},
        {"remove button, OK", false, Qt::Key_Return, {"remove Beta"}},
        {"remove button, Cancel", false, Qt::Key_Escape, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(std::make_shared<RecordingShell>());
        TableViewBaseTableView* table = controller->accountListView()->tableView();
        if (c.byKey) {
            table->selectRowIndexes({1}, false);
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
        } else {
            AccountListCellView* cell = controller->accountListView()->cell(1);
            ASSERT_NE(cell, nullptr);
            enter(cell);
            clickButton(cell->hoverButtons()[0]);
        }
        const QString asked = answer(c.answer);
        EXPECT_TRUE(asked.endsWith("\n" + text(StringID::amazonS3AccountName) + "\nBeta")) << asked.toStdString();
        EXPECT_FALSE(asked.contains("@ACCOUNT"));
        EXPECT_EQ(shell->calls, c.calls);
    }
}

TEST_F(AccountWindowServicesTest, AClosedWindowAsksNothingAndRemovesNothing)
{
    controller->markClosed();
    bool answered = false;
    controller->confirmRemoveAccount(shell->list[0], [&answered](bool) { answered = true; });
    controller->removeHistories({"H1"});
    // The closed window's own alert shows nothing either; a queued turn comes after all.
    bool reached = false;
    platform::DispatchQueue::main()->async([&reached] { reached = true; });
    ASSERT_TRUE(pumpUntil([&reached] { return reached; }));
    EXPECT_TRUE(sheets(host.get()).empty());
    EXPECT_FALSE(answered);
    EXPECT_TRUE(shell->calls.empty());
}

TEST_F(AccountWindowServicesTest, OpeningAnEntryFollowsItsAction)
{
    const struct {
        const char* name;
        std::shared_ptr<History> entry;
        std::vector<std::string> workspace;
        std::vector<std::string> shell;
    } cases[] = {
        {"download with a file", makeEntry("ID-Beta", History::Action::download, "/photos/a.jpg", "/home/u/Pictures/a.jpg"),
         {"select /home/u/Pictures/a.jpg in /home/u/Pictures"}, {}},
        {"download without a file", makeEntry("ID-Beta", History::Action::download, "/photos/a.jpg"), {}, {}},
        {"upload", makeEntry("ID-Beta", History::Action::upload, "/photos/b.jpg", "/home/u/b.jpg"), {}, {"open Beta /photos/b.jpg"}},
        {"upload without a remote path", makeEntry("ID-Beta", History::Action::upload), {}, {"open Beta -"}},
        {"delete", makeEntry("ID-Beta", History::Action::delete_, "/photos/c.jpg", "/home/u/c.jpg"), {}, {}},
        {"message", makeEntry("ID-Beta", History::Action::message, "/photos/d.jpg", "/home/u/d.jpg"), {}, {}},
        {"download of a removed account", makeEntry("ID-Gone", History::Action::download, "/a.jpg", "/home/u/a.jpg"), {}, {}},
        {"upload of a removed account", makeEntry("ID-Gone", History::Action::upload, "/b.jpg"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell->calls.clear();
        RecordingWorkspace::calls.clear();
        Workspace::setShared(std::make_unique<RecordingWorkspace>(true));
        controller->openHistory(c.entry);
        EXPECT_EQ(RecordingWorkspace::calls, c.workspace);
        EXPECT_EQ(shell->calls, c.shell);
    }
}

// The store's notices, sent as the store sends them, against the entries the shell
// answers with.
TEST_F(AccountWindowServicesTest, StoreNoticesKeepTheHistoryListInStep)
{
    HistoryStore store;
    const auto entries = [](int count) {
        std::vector<std::shared_ptr<History>> made;
        for (int index = 0; index < count; ++index)
            made.push_back(makeEntry("ID-Alpha", History::Action::download, "/f" + std::to_string(index) + ".jpg"));
        return made;
    };
    const auto without = [](std::vector<std::shared_ptr<History>> list, std::vector<int> indexes) {
        std::sort(indexes.rbegin(), indexes.rend());
        for (const int index : indexes)
            list.erase(list.begin() + index);
        return list;
    };
    const struct {
        const char* name;
        int before;
        std::function<std::vector<std::shared_ptr<History>>(const std::vector<std::shared_ptr<History>>&)> change;
        bool insert;
        std::vector<int> indexes;
        int pictureFrom;  // the first removed row in sight, whose top the picture starts at; -1: none
    } cases[] = {
        {"two new at the top", 3,
         [&](const auto& list) {
             auto changed = entries(2);
             changed.insert(changed.end(), list.begin(), list.end());
             return changed;
         },
         true, {0, 1}, -1},
        {"over the cap, out of sight", 1002, [&](const auto& list) { return without(list, {1000, 1001}); }, false,
         {1000, 1001}, -1},
        {"all, ascending", 5, [&](const auto& list) { return without(list, {0, 1, 2, 3, 4}); }, false, {0, 1, 2, 3, 4}, 0},
        {"descending, in runs", 7, [&](const auto& list) { return without(list, {5, 3, 2, 0}); }, false, {5, 3, 2, 0}, 0},
        {"one below the top", 4, [&](const auto& list) { return without(list, {2}); }, false, {2}, 2},
        {"nothing inserted", 2, [](const auto& list) { return list; }, true, {}, -1},
        {"nothing removed", 2, [](const auto& list) { return list; }, false, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(std::make_shared<RecordingShell>());
        controller->setMode(Mode::history);
        shell->entries = entries(c.before);
        controller->historyStoreDidReload(store);
        expectRowsInStep(shell->entries);
        // Set behind the window's back: the notice must set it again.
        controller->removeAllButton()->setEnabled(shell->entries.empty());

        const int pictureTop = c.pictureFrom < 0 ? 0 : historyTable()->rowViewportPosition(c.pictureFrom);
        // As it is before the notice: a scroll bar may go with the rows.
        const QRect viewport = historyTable()->viewport()->rect();

        shell->entries = c.change(shell->entries);
        if (c.insert)
            controller->historyStoreDidInsert(store, c.indexes);
        else
            controller->historyStoreDidRemove(store, c.indexes);
        expectRowsInStep(shell->entries);
        // Insertions fade in, removals in sight fade out: one fade for the notice.
        TableRowFade& fade = *historyTable()->rowFade();
        const bool fades = (c.insert && !c.indexes.empty()) || c.pictureFrom >= 0;
        EXPECT_EQ(testsupport::holdRowFades(fade, 0).size(), fades ? 1u : 0u);
        EXPECT_EQ(fade.pictureRect(), c.pictureFrom < 0 ? QRect()
                                                        : QRect(0, pictureTop, viewport.width(), viewport.height() - pictureTop));
        for (const int row : c.insert ? c.indexes : std::vector<int>{})
            EXPECT_EQ(fade.opacity(historyTable()->model()->index(row, 0)), 0.0) << row;
        fade.stop();
        EXPECT_EQ(controller->removeAllButton()->isEnabled(), !shell->entries.empty());
        // Rows scrolled into sight draw their entries too.
        historyTable()->scrollRowToVisible(historyTable()->numberOfRows() - 1);
        QApplication::processEvents();
        expectRowsInStep(shell->entries);
    }
}

TEST_F(AccountWindowServicesTest, AnUpdateRedrawsOnlyARowInSight)
{
    HistoryStore store;
    for (int index = 0; index < 50; ++index)
        shell->entries.push_back(makeEntry("ID-Alpha"));
    controller->setMode(Mode::history);
    controller->historyStoreDidReload(store);
    ASSERT_EQ(controller->historyListView()->cell(40), nullptr);
    const auto cells = controller->historyListView()->findChildren<HistoryListCellView*>().size();
    controller->historyStoreDidUpdate(store, shell->entries[40]);
    EXPECT_EQ(controller->historyListView()->cell(40), nullptr);
    EXPECT_EQ(controller->historyListView()->findChildren<HistoryListCellView*>().size(), cells);
}

// A real store over an in-memory storage, with the window as its delegate.
TEST_F(AccountWindowServicesTest, HistoryRemovalsGoThroughTheStore)
{
    using namespace historytest;
    auto storeShell = std::make_shared<StoreShell>();
    build(storeShell);
    const std::shared_ptr<HistoryStore> store = storeShell->store;
    auto storage = testsupport::MemoryStorage::make();
    auto accessor = std::make_shared<FakeAccessor>();
    accessor->roots["ID-Alpha"] = storage->makeRoot("Alpha");
    for (const char* name : {"a", "b", "c"}) {
        const std::string data = std::string("image ") + name;
        storage->putFile(std::string("/thumbs/") + name, StorageBytes(data.begin(), data.end()));
    }
    store->setAccessor(accessor);
    store->setDelegate(controller->historyStoreDelegate());
    controller->setMode(Mode::history);

    const auto added = store->addHistories(
        *shell->list[0], notifies({{.id = "a", .path = "/p/a.jpg", .thumbnailPath = "/thumbs/a"},
                                   {.id = "b", .path = "/p/b.jpg", .thumbnailPath = "/thumbs/b"},
                                   {.id = "c", .path = "/p/c.jpg", .thumbnailPath = "/thumbs/c"}}));
    ASSERT_EQ(added.size(), 3u);
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(added.begin(), added.end(),
                           [&](const auto& entry) { return fs::exists(thumbnailFile(home, entry->id())); });
    }));
    expectRowsInStep(store->histories());
    EXPECT_TRUE(controller->removeAllButton()->isEnabled());
    // Each row builds its image from its downloaded thumbnail.
    for (int row = 0; row < 3; ++row)
        QTRY_VERIFY(controller->historyListView()->cell(row)->image().has_value());

    // The middle row's remove button: Cancel keeps it, OK removes it with its file.
    const std::shared_ptr<History> middle = store->histories()[1];
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        HistoryListCellView* cell = controller->historyListView()->cell(1);
        enter(cell);
        clickButton(cell->hoverButtons()[0]);
        EXPECT_EQ(answer(key), text(StringID::confirmRemoveHistory));
        leave(cell);
    }
    expectRowsInStep(store->histories());
    ASSERT_EQ(store->histories().size(), 2u);
    EXPECT_NE(store->histories()[0], middle);
    EXPECT_NE(store->histories()[1], middle);
    EXPECT_FALSE(fs::exists(thumbnailFile(home, middle->id())));

    // Two selected: asked with the plural text; Cancel removes nothing.
    historyTable()->setFocus();
    historyTable()->selectRowIndexes({0, 1}, false);
    QTest::keyClick(historyTable(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answer(Qt::Key_Escape), text(StringID::confirmRemoveHistories));
    ASSERT_EQ(store->histories().size(), 2u);

    // The first alone, confirmed; the other is what the file keeps.
    const std::shared_ptr<History> first = store->histories()[0];
    const std::shared_ptr<History> kept = store->histories()[1];
    historyTable()->selectRowIndexes({0}, false);
    QTest::keyClick(historyTable(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answer(Qt::Key_Return), text(StringID::confirmRemoveHistory));
    expectRowsInStep(store->histories());
    EXPECT_EQ(store->histories(), std::vector<std::shared_ptr<History>>{kept});
    EXPECT_TRUE(controller->removeAllButton()->isEnabled());
    store->save();
    const std::string saved = readFile(historyFile(home));
    EXPECT_NE(saved.find("\"" + kept->id() + "\""), std::string::npos);
    for (const auto& removed : {first, middle})
        EXPECT_EQ(saved.find("\"" + removed->id() + "\""), std::string::npos);

    QTest::mouseClick(controller->removeAllButton(), Qt::LeftButton);
    EXPECT_EQ(answer(Qt::Key_Return), text(StringID::confirmRemoveAllHistoies));
    EXPECT_EQ(historyTable()->numberOfRows(), 0);
    EXPECT_FALSE(controller->removeAllButton()->isEnabled());
    EXPECT_TRUE(namesIn(thumbnailsFolder(home)).empty());
}

}  // namespace
