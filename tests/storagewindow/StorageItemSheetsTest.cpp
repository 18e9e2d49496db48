// The create-folder and rename sheets over items whose requests the test completes:
// texts, option rows and the values they hand over, the enabled controls in each state,
// errors, and every way of ending a sheet while its request runs.
#include <QComboBox>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/WindowBase.h"
#include "platform/Dispatch.h"
#include "storagewindow/CreateFolderViewController.h"
#include "storagewindow/RenameViewController.h"
#include "tests/storagewindow/StorageItemSheetTestSupport.h"

namespace {

using namespace storagewindowtest;
using testsupport::ManualStorageRequest;
using Code = StorageError::Code;
using sheettest::SheetHost;
using sheettest::text;

// An item that records the requests made of it and answers each with a request the
// test completes.
class SheetItem final : public testsupport::StorageItemStub {
public:
    // One createFolderRequest call as the sheet made it: the name, and the option values, which
    // are absent when the sheet passed none.
    struct Created {
        std::string name;
        std::optional<std::vector<FolderOption::Value>> options;
    };

    SheetItem(std::string name, bool folder, std::optional<FolderOption> option = std::nullopt,
              std::shared_ptr<StorageItem> parent = nullptr)
        : m_name(std::move(name)), m_folder(folder), m_option(std::move(option)), m_parent(std::move(parent))
    {
    }

    bool isFolder() const override { return m_folder; }
    std::string displayName() const override { return m_name; }
    std::shared_ptr<StorageItem> parent() const override { return m_parent; }
    // Folders accept create and refuse rename, and files do the reverse, so each test picks the
    // kind of item its sheet needs.
    bool canCreateFolder() const override { return m_folder; }
    bool canRename() const override { return !m_folder; }
    std::optional<FolderOption> folderOption() const override { return m_option; }
    // Records the arguments before handing back a fresh request, so a test sees the call even if
    // it never completes that request.
    std::shared_ptr<StorageRequest> createFolderRequest(
        const std::string& name, const std::optional<std::vector<FolderOption::Value>>& options) override
    {
        created.push_back({name, options});
        return next();
    }
    std::shared_ptr<StorageRequest> renameRequest(const std::string& newName) override
    {
        renamed.push_back(newName);
        return next();
    }

    // All three are kept in call order. requests[i] belongs to the i-th create or rename call,
    // whichever kind it was.
    std::vector<Created> created;
    std::vector<std::string> renamed;
    std::vector<std::shared_ptr<ManualStorageRequest>> requests;

private:
    // Each call gets its own request, set to complete as soon as it is cancelled. A test that
    // wants a late answer turns this off on the request it received.
    std::shared_ptr<StorageRequest> next()
    {
        requests.push_back(std::make_shared<ManualStorageRequest>());
        requests.back()->setCompleteOnCancel(true);
        return requests.back();
    }

    const std::string m_name;
    const bool m_folder;
    const std::optional<FolderOption> m_option;
    const std::shared_ptr<StorageItem> m_parent;
};

// A list parameter with the given label, entries and preselected index.
FolderOption::Parameter listParameter(const std::string& name, std::vector<std::string> items, int defaultIndex)
{
    return {FolderOption::Parameter::Type::list, name, FolderOption::Parameter::List{std::move(items), defaultIndex}};
}

// Folder option texts that the tests compare with the sheet's title and name label; the parameters
// become the rows the sheet shows.
FolderOption optionWith(std::vector<FolderOption::Parameter> parameters)
{
    FolderOption option;
    option.displayName = "Bucket";
    option.menuTitle = "New Bucket";
    option.title = "Make a bucket";
    option.folderNameTitle = "Bucket name:";
    option.parameters = std::move(parameters);
    return option;
}

// The value a list row hands over: its chosen index, or nullopt for a parameter that has no list.
FolderOption::Value valueOf(std::optional<int> index)
{
    return {FolderOption::Parameter::Type::list, index};
}

// Types text that QTest::keyClicks cannot spell (it takes ASCII only), one key per
// UTF-16 unit as an input method delivers combining marks.
void typeText(QWidget* field, const QString& text)
{
    // Iterates UTF-16 units, each event carrying one unit as its text. For the decomposed cafe
    // plus combining accent plus .txt this sends 9 events, with the e and the combining mark as
    // separate keys.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Runs what the main queue holds up to now: the marker goes in behind it.
void drainMainQueue()
{
    // The marker is queued behind everything already on the main queue, so once it has run, all
    // earlier work has run too.
    bool reached = false;
    platform::DispatchQueue::main()->async([&reached] { reached = true; });
    // An ASSERT in a void helper returns only from this function; the calling test goes on.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return reached; }));
}

// Base fixture: every test runs with the host shown and the language set to English, and TearDown
// closes any window a test left open.
class StorageItemSheetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sheets.setUp()); }
    void TearDown() override { sheets.tearDown(); }

    template <class Sheet>
    Sheet* present(const std::shared_ptr<StorageItem>& item)
    {
        return sheets.present<Sheet>(item);
    }

    // Copies the QList into a std::vector, so the tests can sort the rows and index them with
    // size_t.
    static std::vector<QComboBox*> popUps(const CreateFolderViewController* sheet)
    {
        const auto found = sheet->optionsView->findChildren<QComboBox*>();
        return {found.begin(), found.end()};
    }

    sheettest::SheetHost sheets;
};

TEST_F(StorageItemSheetTest, PlainFolderSheetTakesTheNameAsTypedOnceItIsNotEmpty)
{
    const auto folder = std::make_shared<SheetItem>("docs", true);
    QPointer sheet = present<CreateFolderViewController>(folder);
    ASSERT_TRUE(sheet);
    // The sheet is a window-modal child of the host, not a separate top-level window.
    EXPECT_EQ(sheet->parentWidget(), sheets.host.data());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->titleLabel->text(), text(StringID::createFolderTitle));
    EXPECT_EQ(sheet->folderNameLabel->text(), text(StringID::createFolderNameTitle));
    EXPECT_EQ(sheet->createButton->text(), text(StringID::createFolderCreateButtonTitle));
    EXPECT_EQ(sheet->cancelButton->text(), text(StringID::cancelButtonTitle));
    EXPECT_TRUE(popUps(sheet).empty());
    EXPECT_TRUE(sheet->folderNameTextField->text().isEmpty());
    EXPECT_TRUE(sheet->folderNameTextField->hasFocus());
    // With the field empty, create is off from the start.
    EXPECT_FALSE(sheet->createButton->isEnabled());

    QTest::keyClicks(sheet->folderNameTextField, "x");
    EXPECT_TRUE(sheet->createButton->isEnabled());
    QTest::keyClick(sheet->folderNameTextField, Qt::Key_Backspace);
    EXPECT_FALSE(sheet->createButton->isEnabled());
    // Return with the button disabled makes nothing.
    QTest::keyClick(sheet->folderNameTextField, Qt::Key_Return);
    // created is still empty, so the Return never reached createFolderRequest.
    EXPECT_TRUE(folder->created.empty());

    // Nothing is trimmed: a blank is a name, and Return creates it.
    QTest::keyClicks(sheet->folderNameTextField, " a ");
    ASSERT_TRUE(sheet->createButton->isEnabled());
    QTest::keyClick(sheet->folderNameTextField, Qt::Key_Return);
    // An ASSERT, so the indexing below cannot read past an empty list.
    ASSERT_EQ(folder->created.size(), 1u);
    EXPECT_EQ(folder->created[0].name, " a ");
    // With no folder option, the sheet passes no options at all rather than an empty list.
    EXPECT_FALSE(folder->created[0].options.has_value());
    // The sheet executes the request it was given exactly once.
    EXPECT_EQ(folder->requests[0]->executeCount(), 1);

    // finish with no error is a success, which closes the sheet; nothing is cancelled on that
    // path.
    folder->requests[0]->finish();
    EXPECT_TRUE(gone(sheet));
    EXPECT_EQ(folder->requests[0]->cancelCount(), 0);
}

TEST_F(StorageItemSheetTest, OptionRowsGoTopDownAndHandTheirChoicesInParameterOrder)
{
    // Each case gives the parameters and what should come out of them: the labels of the rows that
    // appear, their preselected indexes, and the values handed over once the top row is moved to
    // index 1.
    struct Case {
        const char* label;
        std::vector<FolderOption::Parameter> parameters;
        std::vector<QString> rowLabels;     // top-down
        std::vector<int> defaults;          // per row
        std::vector<FolderOption::Value> values;  // after index 1 is chosen in the top row
    };
    // In the third case the middle parameter has no list. It gets no row, so only two rows show,
    // yet it still hands over nullopt in its place. That keeps the values in parameter order: {1,
    // nullopt, 1}.
    const Case cases[] = {
        {"one parameter", {listParameter("Region:", {"r0", "r1", "r2"}, 2)}, {"Region:"}, {2}, {valueOf(1)}},
        {"two parameters",
         {listParameter("Region:", {"r0", "r1", "r2"}, 2), listParameter("Class:", {"c0", "c1", "c2", "c3"}, 3)},
         {"Region:", "Class:"},
         {2, 3},
         {valueOf(1), valueOf(3)}},
        {"one without a list",
         {listParameter("Region:", {"r0", "r1"}, 0), {FolderOption::Parameter::Type::list, "Nothing", std::nullopt},
          listParameter("Class:", {"c0", "c1"}, 1)},
         {"Region:", "Class:"},
         {0, 1},
         {valueOf(1), valueOf(std::nullopt), valueOf(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new item per case, so created starts empty every time.
        const auto root = std::make_shared<SheetItem>("root", true, optionWith(c.parameters));
        QPointer sheet = present<CreateFolderViewController>(root);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->titleLabel->text(), "Make a bucket");
        EXPECT_EQ(sheet->folderNameLabel->text(), "Bucket name:");
        EXPECT_EQ(sheet->createButton->text(), text(StringID::createFolderCreateButtonTitle));

        auto rows = popUps(sheet);
        ASSERT_EQ(rows.size(), c.rowLabels.size());
        // Sorted by y within optionsView, so that row i is the i-th from the top whatever order
        // findChildren returns.
        std::sort(rows.begin(), rows.end(), [&](QComboBox* a, QComboBox* b) {
            return a->mapTo(sheet->optionsView, QPoint()).y() < b->mapTo(sheet->optionsView, QPoint()).y();
        });
        // Starting from minus the spacing means the first check passes only for a row at y 0 in
        // its parent. After that, each row must start exactly one spacing below the previous row's
        // bottom.
        int previousBottom = -CreateFolderViewController::OPTION_ROW_SPACING;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QWidget* row = rows[i]->parentWidget();
            const auto* label = row->findChild<QLabel*>();
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), c.rowLabels[i]);
            // The label lies wholly to the left of its combo box, with no overlap.
            EXPECT_LT(label->geometry().right(), rows[i]->geometry().left());
            EXPECT_EQ(rows[i]->currentIndex(), c.defaults[i]);
            EXPECT_EQ(row->y() - previousBottom, CreateFolderViewController::OPTION_ROW_SPACING) << i;
            // bottom() is the last pixel row the widget covers, so adding 1 gives the first free
            // row below it.
            previousBottom = row->geometry().bottom() + 1;
        }
        // Below the last row, the options view leaves exactly one spacing.
        EXPECT_EQ(sheet->optionsView->height() - previousBottom, CreateFolderViewController::OPTION_ROW_SPACING);

        // Only the top row is changed and the others keep their defaults, which for the
        // two-parameter case gives {1, 3}.
        rows.front()->setCurrentIndex(1);
        QTest::keyClicks(sheet->folderNameTextField, "bk");
        QTest::mouseClick(sheet->createButton, Qt::LeftButton);
        ASSERT_EQ(root->created.size(), 1u);
        EXPECT_EQ(root->created[0].name, "bk");
        EXPECT_EQ(root->created[0].options, c.values);

        // The create request is left unfinished, and Cancel still closes the sheet; the next case
        // needs that before presenting its own.
        sheet->cancelButton->click();
        EXPECT_TRUE(gone(sheet));
    }
}

// Declared ahead of SheetDriver, so that open can take the fixture it presents through.
class StorageItemSheetRunTest;

// What both sheets look like to a test that drives them alike.
struct SheetDriver {
    const char* label;
    // Presents the sheet for a fresh item and leaves a name typed, ready to commit.
    std::function<StorageItemSheet*(StorageItemSheetRunTest&, std::shared_ptr<SheetItem>&)> open;
    // The accessors reach into the concrete sheet type, so one test body can drive either sheet.
    std::function<QLineEdit*(StorageItemSheet*)> field;
    std::function<QPushButton*(StorageItemSheet*)> commit;
    std::function<QPushButton*(StorageItemSheet*)> cancel;
    // The controls a running request disables besides the field and the commit button.
    std::function<std::vector<QWidget*>(StorageItemSheet*)> others;
};

class StorageItemSheetRunTest : public StorageItemSheetTest {
protected:
    // Two drivers, create folder first and rename second; the last run test indexes [1] to get
    // rename.
    static std::vector<SheetDriver> drivers()
    {
        // Each cast is applied only to a sheet that the same driver's open presented, so the
        // static type matches the object.
        const auto create = [](StorageItemSheet* sheet) { return static_cast<CreateFolderViewController*>(sheet); };
        const auto rename = [](StorageItemSheet* sheet) { return static_cast<RenameViewController*>(sheet); };
        return {
            {"create folder",
             [](StorageItemSheetRunTest& test, std::shared_ptr<SheetItem>& item) -> StorageItemSheet* {
                 // A root with two list parameters, so a running request has two combo boxes to
                 // disable. Their defaults are 1 and 0.
                 item = std::make_shared<SheetItem>(
                     "root", true,
                     optionWith({listParameter("A", {"a0", "a1"}, 1), listParameter("B", {"b0", "b1"}, 0)}));
                 auto* sheet = test.present<CreateFolderViewController>(item);
                 // If present fails, nothing is typed and the null sheet goes back for the
                 // caller's ASSERT.
                 if (sheet)
                     QTest::keyClicks(sheet->folderNameTextField, "new");
                 return sheet;
             },
             [create](StorageItemSheet* s) { return create(s)->folderNameTextField; },
             [create](StorageItemSheet* s) { return create(s)->createButton; },
             [create](StorageItemSheet* s) { return create(s)->cancelButton; },
             [create](StorageItemSheet* s) {
                 std::vector<QWidget*> widgets;
                 for (QComboBox* popup : popUps(create(s)))
                     widgets.push_back(popup);
                 return widgets;
             }},
            {"rename",
             [](StorageItemSheetRunTest& test, std::shared_ptr<SheetItem>& item) -> StorageItemSheet* {
                 // A file item opens the rename sheet on a.txt, and the typed text leaves the
                 // field different from that name. The rename sheet has no other controls for a
                 // request to lock.
                 item = std::make_shared<SheetItem>("a.txt", false);
                 auto* sheet = test.present<RenameViewController>(item);
                 if (sheet)
                     QTest::keyClicks(sheet->newNameTextField, "b.txt");
                 return sheet;
             },
             [rename](StorageItemSheet* s) { return rename(s)->newNameTextField; },
             [rename](StorageItemSheet* s) { return rename(s)->okButton; },
             [rename](StorageItemSheet* s) { return rename(s)->cancelButton; },
             [](StorageItemSheet*) { return std::vector<QWidget*>(); }},
        };
    }
};

TEST_F(StorageItemSheetRunTest, ARunningRequestLocksTheSheetAndAnErrorGivesItBack)
{
    for (const SheetDriver& d : drivers()) {
        SCOPED_TRACE(d.label);
        std::shared_ptr<SheetItem> item;
        QPointer<StorageItemSheet> sheet = d.open(*this, item);
        ASSERT_TRUE(sheet);
        QLineEdit* field = d.field(sheet);
        // Saved so the test can check that an error hands the field back with the same text.
        const QString typed = field->text();
        const auto others = d.others(sheet);
        ASSERT_TRUE(d.commit(sheet)->isEnabled());
        QTest::mouseClick(d.commit(sheet), Qt::LeftButton);
        ASSERT_EQ(item->requests.size(), 1u);
        // Locked: the field and the commit button are off, while cancel stays on so a running
        // request can still be abandoned.
        EXPECT_TRUE(sheet->isRunning());
        EXPECT_FALSE(field->isEnabled());
        EXPECT_FALSE(d.commit(sheet)->isEnabled());
        EXPECT_TRUE(d.cancel(sheet)->isEnabled());
        for (QWidget* other : others)
            EXPECT_FALSE(other->isEnabled());
        // Return in the locked field starts nothing more.
        QTest::keyClick(field, Qt::Key_Return);
        // Still one request: the Return in the disabled field was not acted on.
        EXPECT_EQ(item->requests.size(), 1u);

        // A failure with its own detail text. The alert should show the code's error text as its
        // main text and this string as its informative text.
        item->requests[0]->finish(StorageError(Code::duplicateNewName, "already there"));
        QMessageBox* box = nullptr;
        ASSERT_TRUE(testsupport::pumpUntil([&] { return (box = SheetHost::alertOn(sheet)) != nullptr; }));
        EXPECT_EQ(box->text().toStdString(), StringManager::shared().errorText(Code::duplicateNewName).value());
        EXPECT_EQ(box->informativeText(), "already there");
        // Still locked while the alert is up.
        EXPECT_FALSE(field->isEnabled());

        QTest::keyClick(box, Qt::Key_Return);
        // Re-enabling and focusing can land on later turns of the event loop, so each is waited
        // for separately.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return field->isEnabled(); }));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return field->hasFocus(); }));
        EXPECT_EQ(field->text(), typed);
        EXPECT_TRUE(d.commit(sheet)->isEnabled());
        for (QWidget* other : others)
            EXPECT_TRUE(other->isEnabled());
        EXPECT_FALSE(sheet->isRunning());

        // Another try that works ends the sheet.
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(item->requests.size(), 2u);
        item->requests[1]->finish();
        EXPECT_TRUE(gone(sheet));
    }
}

TEST_F(StorageItemSheetRunTest, AnErrorWithoutATextShowsNoAlertAndGivesTheSheetBack)
{
    for (const SheetDriver& d : drivers()) {
        SCOPED_TRACE(d.label);
        std::shared_ptr<SheetItem> item;
        QPointer<StorageItemSheet> sheet = d.open(*this, item);
        ASSERT_TRUE(sheet);
        QTest::mouseClick(d.commit(sheet), Qt::LeftButton);
        ASSERT_EQ(item->requests.size(), 1u);
        // Code::nothing with an empty message: no alert is expected, only the sheet unlocking.
        item->requests[0]->finish(StorageError(Code::nothing, ""));
        // Waits on the field rather than on an alert, since no alert should appear.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return d.field(sheet)->isEnabled(); }));
        EXPECT_EQ(SheetHost::alertOn(sheet), nullptr);
        // With no request running, close() ends the sheet directly.
        sheet->close();
        EXPECT_TRUE(gone(sheet));
    }
}

TEST_F(StorageItemSheetRunTest, EndingTheSheetWhileItRunsCancelsTheRequestAndItsLateAnswerShowsNothing)
{
    struct Ending {
        const char* label;
        std::function<void(const SheetDriver&, StorageItemSheet*)> end;
    };
    // Three ways out, each run for both sheets, which makes six runs.
    const Ending endings[] = {
        {"Cancel", [](const SheetDriver& d, StorageItemSheet* s) { QTest::mouseClick(d.cancel(s), Qt::LeftButton); }},
        {"Escape", [](const SheetDriver& d, StorageItemSheet* s) { QTest::keyClick(d.field(s), Qt::Key_Escape); }},
        {"window closed", [](const SheetDriver&, StorageItemSheet* s) { s->close(); }},
    };
    for (const SheetDriver& d : drivers()) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(d.label) + ", " + ending.label);
            std::shared_ptr<SheetItem> item;
            QPointer<StorageItemSheet> sheet = d.open(*this, item);
            ASSERT_TRUE(sheet);
            QTest::mouseClick(d.commit(sheet), Qt::LeftButton);
            ASSERT_EQ(item->requests.size(), 1u);
            const auto request = item->requests[0];
            // Its answer comes late, after the sheet has gone.
            request->setCompleteOnCancel(false);

            ending.end(d, sheet);
            // Every ending cancels the running request exactly once.
            EXPECT_EQ(request->cancelCount(), 1);
            EXPECT_TRUE(gone(sheet));
            // The late answer, canceled, arrives with no sheet left to show it.
            request->finish(StorageError(Code::canceled, ""));
            // Lets any main-queue work that the late answer queued run first, then checks that no
            // visible message box appeared anywhere.
            drainMainQueue();
            for (QWidget* widget : QApplication::topLevelWidgets())
                EXPECT_FALSE(widget->isVisible() && qobject_cast<QMessageBox*>(widget));
        }
    }
}

TEST_F(StorageItemSheetRunTest, CancelWhileARequestAnswersAtOnceClosesTheSheet)
{
    // A request that completes with canceled as soon as it is told.
    std::shared_ptr<SheetItem> item;
    // drivers()[1] is the rename driver. Its request still completes on cancel, as next() set it.
    QPointer<StorageItemSheet> sheet = drivers()[1].open(*this, item);
    ASSERT_TRUE(sheet);
    QTest::mouseClick(static_cast<RenameViewController*>(sheet.data())->okButton, Qt::LeftButton);
    // Cancel while the request runs: the request answers inside cancel(), and the sheet must still
    // close.
    static_cast<RenameViewController*>(sheet.data())->cancelButton->click();
    EXPECT_TRUE(gone(sheet));
    // Flushes whatever the immediate answer queued before counting cancels and looking for alerts.
    drainMainQueue();
    EXPECT_EQ(item->requests[0]->cancelCount(), 1);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible() && qobject_cast<QMessageBox*>(widget));
}

TEST_F(StorageItemSheetTest, RenameOffersOKOnlyForAnotherName)
{
    // The same name in two Unicode spellings, a precomposed e-acute and a plain e followed by a
    // combining acute.
    const QString composed = QString::fromUtf8("caf\u00e9.txt");
    const QString decomposed = QString::fromUtf8("cafe\u0301.txt");
    // The item's name is the composed spelling, so both fields start with it.
    const auto file = std::make_shared<SheetItem>(composed.toStdString(), false);
    QPointer sheet = present<RenameViewController>(file);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel->text(), text(StringID::renameTitle));
    EXPECT_EQ(sheet->currentNameLabel->text(), text(StringID::renameCurrentNameTitle));
    EXPECT_EQ(sheet->newNameLabel->text(), text(StringID::renameNewNameTitle));
    EXPECT_EQ(sheet->okButton->text(), text(StringID::renameButtonTitle));
    EXPECT_EQ(sheet->cancelButton->text(), text(StringID::cancelButtonTitle));
    EXPECT_EQ(sheet->currentNameTextField->text(), composed);
    EXPECT_EQ(sheet->newNameTextField->text(), composed);
    EXPECT_TRUE(sheet->currentNameTextField->isReadOnly());
    // Focus arrives after present returns, so it is waited for.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return sheet->newNameTextField->hasFocus(); }));
    // The name is unchanged, so OK is off.
    EXPECT_FALSE(sheet->okButton->isEnabled());

    QLineEdit* field = sheet->newNameTextField;
    struct Step {
        const char* label;
        std::function<void()> edit;
        QString expected;
        bool enabled;
    };
    // Applied in order, each on the text the previous step left, with the field text and whether
    // OK is on checked after each. The decomposed spelling leaves OK off, so it counts as the
    // current name, while a single blank turns OK on.
    const Step steps[] = {
        {"one character added", [&] { QTest::keyClick(field, Qt::Key_End); QTest::keyClicks(field, "x"); },
         composed + "x", true},
        {"changed back", [&] { QTest::keyClick(field, Qt::Key_Backspace); }, composed, false},
        {"one character replaced",
         [&] {
             // Home and then Delete remove the first character, and C replaces it. The name then
             // differs only in case and still counts as another name.
             QTest::keyClick(field, Qt::Key_Home);
             QTest::keyClick(field, Qt::Key_Delete);
             QTest::keyClicks(field, "C");
         },
         "C" + composed.mid(1), true},
        {"cleared", [&] { QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); QTest::keyClick(field, Qt::Key_Delete); },
         "", false},
        {"the decomposed spelling", [&] { typeText(field, decomposed); }, decomposed, false},
        {"a blank", [&] { QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); QTest::keyClicks(field, " "); }, " ",
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.edit();
        EXPECT_EQ(field->text(), step.expected);
        EXPECT_EQ(sheet->okButton->isEnabled(), step.enabled);
    }

    // Taken as typed.
    QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    // The blank is passed to renameRequest untrimmed, exactly as typed.
    EXPECT_EQ(file->renamed, std::vector<std::string>{" "});
    // Success closes the sheet.
    file->requests[0]->finish();
    EXPECT_TRUE(gone(sheet));
}

// The storage window opens the sheets from its commands.
class StorageWindowSheetsTest : public FakeViewsTest {
protected:
    // Opens an account window on the root, opens docs in it and shows it active, in English. The
    // window is held in a QPointer, so TearDown copes with it having already gone.
    void SetUp() override
    {
        FakeViewsTest::SetUp();
        previousLanguage = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
        controller = new StorageWindowViewController();
        window = makeAccountWindow(controller, app, account, root);
        controller->openFolder(docs);
        ASSERT_TRUE(showActive(window));
    }
    void TearDown() override
    {
        // Closes any other visible top-level window first, such as a sheet left open, and the
        // storage window last.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != window)
                widget->close();
        if (window)
            window->close();
        EXPECT_TRUE(gone(window));
        SystemInfos::setLanguage(previousLanguage);
        FakeViewsTest::TearDown();
    }

    // The view the controller shows, cast to the fake so tests can set its selection.
    FakeStorageView* shown() const { return dynamic_cast<FakeStorageView*>(controller->shownView()); }

    template <class Sheet>
    Sheet* activeSheet()
    {
        Sheet* sheet = nullptr;
        // Unlike SheetHost::present, this does not also wait for the sheet to become the active
        // window.
        testsupport::pumpUntil([&] { return (sheet = dynamic_cast<Sheet*>(QApplication::activeModalWidget())); });
        return sheet;
    }

    Language previousLanguage = Language::system;
    // docs sits under the root and a.txt under docs, so the window has a folder to create in and a
    // file to rename.
    const std::shared_ptr<SheetItem> root = std::make_shared<SheetItem>("alpha", true);
    const std::shared_ptr<SheetItem> docs = std::make_shared<SheetItem>("docs", true, std::nullopt, root);
    const std::shared_ptr<SheetItem> file = std::make_shared<SheetItem>("a.txt", false, std::nullopt, docs);
    std::shared_ptr<Account> account = amazonAccount("alpha");
    std::shared_ptr<RecordingApplication> app = std::make_shared<RecordingApplication>();
    QPointer<StorageWindow> window;
    QPointer<StorageWindowViewController> controller;
};

TEST_F(StorageWindowSheetsTest, CtrlNAndTheRenameCommandOpenTheirSheetsOnTheWindow)
{
    shown()->setFocus();
    // Sent to the focused view; the sheet that comes up should target the open folder, docs, and
    // not the root.
    QTest::keyClick(shown(), Qt::Key_N, Qt::ControlModifier);
    QPointer create = activeSheet<CreateFolderViewController>();
    ASSERT_TRUE(create);
    EXPECT_EQ(create->storageItem(), docs);
    EXPECT_EQ(create->parentWidget(), window.data());
    EXPECT_EQ(create->windowModality(), Qt::WindowModal);
    create->cancelButton->click();
    ASSERT_TRUE(gone(create));

    // The rename command acts on the selection, so the file is selected first.
    shown()->selected = {file};
    // The menu is owned here and deleted at the end of the scope.
    std::unique_ptr<QMenu> menu(controller->contextMenu());
    QAction* renameItem = nullptr;
    // Looks the action up by its English title; if several actions share it, the last match wins.
    for (QAction* action : menu->actions())
        if (action->text() == text(StringID::rename))
            renameItem = action;
    ASSERT_TRUE(renameItem);
    ASSERT_TRUE(renameItem->isEnabled());
    renameItem->trigger();
    QPointer rename = activeSheet<RenameViewController>();
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->storageItem(), file);
    EXPECT_EQ(rename->parentWidget(), window.data());
    // The rename sheet starts with the current name in the new-name field.
    EXPECT_EQ(rename->newNameTextField->text(), "a.txt");
    rename->cancelButton->click();
    EXPECT_TRUE(gone(rename));
}

}  // namespace
