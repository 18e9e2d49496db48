#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBuffer>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "accountwindow/AccountListsSupport.h"
#include "accountwindow/HistoryListView.h"
#include "accountwindow/HistoryTestSupport.h"
#include "lib/BundleIdentifier.h"
#include "lib/FileInfo.h"
#include "lib/SystemInfos.h"
#include "support/TestSupport.h"

using namespace accountlists;

namespace {

constexpr int WIDTH = 400;
constexpr int ROW = 64;
constexpr int SHOWN_ROWS = 5;
// Where every row image lies in a row, in widget coordinates.
const QRect IMAGE_AREA(8, 8, 48, 48);

struct Entry {
    std::string id;
    std::optional<std::string> remotePath = std::nullopt;
    std::optional<std::string> thumbnailPath = std::nullopt;
    std::string accountID = "ID-Mine";
    History::Message message = {"Downloaded", "ダウンロードしました"};
};

std::shared_ptr<History> makeHistory(const Entry& entry)
{
    const History plain(std::nullopt, History::Action::download, entry.accountID, entry.remotePath,
                        historytest::date("2017/05/01 10:00:00"), entry.thumbnailPath, entry.message, std::nullopt);
    return std::make_shared<HistoryStore::InternalHistory>(plain, entry.id);
}

// An owner over History objects that records every call.
class RecordingHistoryOwner : public HistoryListViewAccessor {
public:
    std::vector<std::shared_ptr<History>> histories() override { return list; }
    void removeHistories(const std::vector<std::string>& ids) override
    {
        std::string call = "remove";
        for (const auto& id : ids)
            call += " " + id;
        calls.push_back(call);
    }
    std::shared_ptr<Account> accountOfHistory(const std::string& accountID) override
    {
        const auto found = accounts.find(accountID);
        return found == accounts.end() ? nullptr : found->second;
    }
    void openHistory(std::shared_ptr<History> history) override { calls.push_back("open " + history->id()); }

    std::vector<std::shared_ptr<History>> list;
    std::map<std::string, std::shared_ptr<Account>> accounts;
    std::vector<std::string> calls;
};

// A PNG twice as wide as high: the left half red, the right half blue.
QByteArray redBluePng()
{
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 80; ++x)
            image.setPixelColor(x, y, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool near(const QColor& color, const QColor& expected)
{
    return std::abs(color.red() - expected.red()) < 24 && std::abs(color.green() - expected.green()) < 24 &&
           std::abs(color.blue() - expected.blue()) < 24;
}

class HistoryListViewTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        SystemInfos::setLanguage(Language::en);
        owner.accounts["ID-Mine"] = makeAccount("Mine");
        fill(8);
        host.resize(WIDTH, SHOWN_ROWS * ROW);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new HistoryListView(&owner);
        layout->addWidget(list);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        tester = std::make_unique<QAbstractItemModelTester>(table()->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void TearDown() override { SystemInfos::setLanguage(Language::system); }

    // Entries "id0" … without paths.
    void fill(int count)
    {
        owner.list.clear();
        for (int i = 0; i < count; ++i)
            owner.list.push_back(makeHistory({.id = "id" + std::to_string(i)}));
    }

    void show(std::vector<Entry> entries)
    {
        owner.list.clear();
        for (const Entry& entry : entries)
            owner.list.push_back(makeHistory(entry));
        table()->reloadData();
        QApplication::processEvents();
    }

    void writeThumbnail(const std::string& id, const QByteArray& bytes)
    {
        const auto path = historytest::thumbnailFile(home, id);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
    }

    void select(const std::vector<int>& rows)
    {
        table()->deselectAll();
        for (int row : rows)
            table()->selectRowIndexes({row}, true);
    }

    TableViewBaseTableView* table() const { return list->tableView(); }
    QWidget* viewport() const { return table()->viewport(); }
    QPoint at(int row) const { return {WIDTH / 3, table()->rowViewportPosition(row) + ROW / 2}; }
    QImage painted(int row) const { return paintedAlone(list->cell(row)).copy(IMAGE_AREA); }

    QWidget host;
    RecordingHistoryOwner owner;
    HistoryListView* list = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(HistoryListViewTest, RowsAreTheOwnersEntries)
{
    EXPECT_EQ(table()->numberOfRows(), 8);
    EXPECT_EQ(table()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list->DND_INTERNAL_TYPE, QString(applicationBundleIdentifier) + "-history_dnd_internal-clipboardtype");
    for (int row = 0; row < SHOWN_ROWS - 1; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table()->rowHeight(row), ROW);
        HistoryListCellView* cell = list->cell(row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->history(), owner.list[size_t(row)]);
        EXPECT_EQ(cell->account(), owner.accounts["ID-Mine"]);
        EXPECT_EQ(cell->tableView(), list);
        EXPECT_EQ(cell->hoverButtons().size(), 1u);
    }

    HistoryListView orphan(nullptr);
    EXPECT_EQ(orphan.tableView()->numberOfRows(), 0);
    orphan.removeSelectedHistories();
    EXPECT_FALSE(orphan.selectHistory("id0", true));
}

TEST_F(HistoryListViewTest, CtrlDeleteAsksToRemoveTheSelectedEntriesInListOrder)
{
    table()->setFocus();
    struct Case {
        const char* name;
        std::vector<int> selected;  // in the order they are selected
        Qt::KeyboardModifiers modifiers;
        Calls calls;
    };
    const Case cases[] = {
        {"three rows", {4, 0, 2}, Qt::ControlModifier, {"remove id0 id2 id4"}},
        {"one row", {3}, Qt::ControlModifier, {"remove id3"}},
        {"nothing selected", {}, Qt::ControlModifier, {}},
        {"Delete alone", {4, 0, 2}, Qt::NoModifier, {}},
        {"Ctrl+Shift+Delete", {4, 0, 2}, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {"Ctrl+Alt+Delete", {4, 0, 2}, Qt::ControlModifier | Qt::AltModifier, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.calls.clear();
        select(c.selected);
        QTest::keyClick(table(), Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(owner.calls, c.calls);
    }
}

TEST_F(HistoryListViewTest, DoubleClickOpensTheEntryOnlyWithOneRowSelected)
{
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, at(1));
    EXPECT_EQ(owner.calls, Calls{"open id1"});

    owner.calls.clear();
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(2));
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, at(3));
    EXPECT_EQ(table()->selectedRowIndexes(), (IndexSet{2, 3}));
    EXPECT_EQ(owner.calls, Calls{});
}

TEST_F(HistoryListViewTest, RemoveButtonActsOnTheSelectionItsRowBelongsTo)
{
    struct Case {
        const char* name;
        std::vector<int> selected;
        int buttonRow;
        Calls calls;
        IndexSet selectedAfter;
    };
    const Case cases[] = {
        {"an unselected row", {1, 3}, 2, {"remove id2"}, {2}},
        {"one of two selected rows", {1, 3}, 3, {"remove id1 id3"}, {1, 3}},
        {"nothing selected", {}, 0, {"remove id0"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.calls.clear();
        select(c.selected);
        HistoryListCellView* cell = list->cell(c.buttonRow);
        enter(cell);
        const auto buttons = cell->hoverButtons();
        ASSERT_EQ(buttons.size(), 1u);
        clickButton(buttons[0]);
        EXPECT_EQ(owner.calls, c.calls);
        EXPECT_EQ(table()->selectedRowIndexes(), c.selectedAfter);
        leave(cell);
    }

    // Released outside the button: the row is selected, nothing is asked.
    owner.calls.clear();
    select({1, 3});
    HistoryListCellView* cell = list->cell(0);
    enter(cell);
    clickButton(cell->hoverButtons()[0], false);
    EXPECT_EQ(owner.calls, Calls{});
    EXPECT_EQ(table()->selectedRowIndexes(), IndexSet{0});
}

TEST_F(HistoryListViewTest, DraggedRowsCarryTheirIdsAndOnlyTheDeleteEndRemovesThem)
{
    EXPECT_TRUE(table()->registeredDraggedTypes().isEmpty()) << "the list takes no drops";
    EXPECT_FALSE(viewport()->acceptDrops());

    std::unique_ptr<QMimeData> data(table()->writeRows({5, 2}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{mimeFormat(list->DND_INTERNAL_TYPE)});
    EXPECT_EQ(propertyList(*data, list->DND_INTERNAL_TYPE), (QStringList{"id2", "id5"}));

    auto payload = [&](const QByteArray& json) {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(mimeFormat(list->DND_INTERNAL_TYPE), json);
        return mime;
    };
    QMimeData empty;
    const auto numbers = payload("[1, 2]");
    const auto object = payload(R"({"ids": ["id2"]})");
    const auto notJson = payload("id2");
    struct Case {
        const char* name;
        const QMimeData* pasteboard;
        Qt::DropAction operation;
        Calls calls;
    };
    const Case cases[] = {
        {"on the Trash", data.get(), HistoryListView::DRAG_OPERATION_DELETE, {"remove id2 id5"}},
        {"copied elsewhere", data.get(), Qt::CopyAction, {}},
        {"moved elsewhere", data.get(), Qt::MoveAction, {}},
        {"linked elsewhere", data.get(), Qt::LinkAction, {}},
        {"dropped nowhere", data.get(), Qt::IgnoreAction, {}},
        {"no payload", &empty, HistoryListView::DRAG_OPERATION_DELETE, {}},
        {"numbers", numbers.get(), HistoryListView::DRAG_OPERATION_DELETE, {}},
        {"an object", object.get(), HistoryListView::DRAG_OPERATION_DELETE, {}},
        {"not JSON", notJson.get(), HistoryListView::DRAG_OPERATION_DELETE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.calls.clear();
        list->draggingSessionEnded(*c.pasteboard, c.operation);
        EXPECT_EQ(owner.calls, c.calls);
    }
}

TEST_F(HistoryListViewTest, SelectHistoryFindsTheEntryByIdAndScrollsItIntoView)
{
    fill(40);
    table()->reloadData();
    QApplication::processEvents();
    select({0, 1});

    EXPECT_TRUE(list->selectHistory("id35", true));
    EXPECT_EQ(table()->selectedRowIndexes(), IndexSet{35});
    const int top = table()->rowViewportPosition(35);
    EXPECT_GE(top, 0);
    EXPECT_LE(top + ROW, viewport()->height());
    EXPECT_TRUE(list->isHistorySelected(*owner.list[35]));
    EXPECT_FALSE(list->isHistorySelected(*owner.list[0]));

    EXPECT_FALSE(list->selectHistory("id40", true));
    EXPECT_FALSE(list->selectHistory("ID35", true));
    EXPECT_EQ(table()->selectedRowIndexes(), IndexSet{35});

    // A copy with the same id is not the entry itself.
    const auto copy = makeHistory({.id = "id35"});
    EXPECT_FALSE(list->isHistorySelected(*copy));
}

TEST_F(HistoryListViewTest, RefreshTouchesOnlyARowOnScreen)
{
    fill(40);
    table()->reloadData();
    QApplication::processEvents();
    ASSERT_EQ(list->cell(35), nullptr);
    const auto cells = list->findChildren<HistoryListCellView*>().size();

    list->refreshHistory(*owner.list[35]);
    list->refreshHistory(*makeHistory({.id = "id2"}));
    EXPECT_EQ(list->cell(35), nullptr);
    EXPECT_EQ(list->findChildren<HistoryListCellView*>().size(), cells);
}

TEST_F(HistoryListViewTest, ThumbnailIsBuiltOffTheMainThreadAndStretchedOverTheImage)
{
    writeThumbnail("thumb", redBluePng());
    show({{.id = "thumb", .remotePath = "a/photo.png", .thumbnailPath = "t/photo.png"}, {.id = "plain"}});
    HistoryListCellView* cell = list->cell(0);
    const QImage placeholder = painted(1);

    // The first drawing starts the build; drawings before its result start no other.
    EXPECT_EQ(painted(0), placeholder);
    const auto build = cell->buildingImageID();
    ASSERT_TRUE(build);
    EXPECT_EQ(painted(0), placeholder);
    EXPECT_EQ(cell->buildingImageID(), build);

    ASSERT_TRUE(testsupport::pumpUntil([&] { return cell->image().has_value(); }));
    const QImage built = painted(0);
    struct Probe {
        QPoint at;
        QColor colour;
    };
    const Probe probes[] = {
        {{0, 0}, Qt::red}, {{0, 47}, Qt::red}, {{20, 24}, Qt::red},
        {{47, 0}, Qt::blue}, {{47, 47}, Qt::blue}, {{28, 24}, Qt::blue},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(near(built.pixelColor(probe.at), probe.colour)) << probe.at.x() << "," << probe.at.y();
    EXPECT_EQ(cell->buildingImageID(), build) << "a finished row starts no build";

    // A refresh reads the file again.
    list->refreshHistory(*owner.list[0]);
    EXPECT_FALSE(cell->image());
    EXPECT_EQ(painted(0), placeholder);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return cell->image().has_value(); }));
    EXPECT_TRUE(near(painted(0).pixelColor(4, 24), Qt::red));
}

TEST_F(HistoryListViewTest, ResultOfAnOutdatedBuildIsDropped)
{
    writeThumbnail("thumb", redBluePng());
    show({{.id = "thumb", .thumbnailPath = "t/photo.png"}, {.id = "plain"}});
    QImage red(48, 48, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);

    struct Case {
        const char* name;
        std::function<void(HistoryListCellView*)> meanwhile;
    };
    const Case cases[] = {
        {"refreshed", [&](HistoryListCellView*) { list->refreshHistory(*owner.list[0]); }},
        {"given another entry", [&](HistoryListCellView* cell) {
             cell->set(list, makeHistory({.id = "other", .thumbnailPath = "t/other.png"}), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table()->reloadRows({0});
        HistoryListCellView* cell = list->cell(0);
        paintedAlone(cell);
        const auto build = cell->buildingImageID();
        ASSERT_TRUE(build);
        c.meanwhile(cell);
        EXPECT_FALSE(cell->buildingImageID());
        cell->didBuildImage(*build, red);
        EXPECT_FALSE(cell->image());
        EXPECT_FALSE(near(painted(0).pixelColor(24, 24), Qt::red));
    }
}

TEST_F(HistoryListViewTest, MissingOrBrokenThumbnailKeepsThePlaceholder)
{
    writeThumbnail("broken", "not an image");
    show({{.id = "missing", .thumbnailPath = "t/a.png"},
          {.id = "broken", .thumbnailPath = "t/b.png"},
          {.id = "../escape", .thumbnailPath = "t/c.png"},
          {.id = "plain"}});
    const QImage placeholder = painted(3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        HistoryListCellView* cell = list->cell(row);
        paintedAlone(cell);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return cell->image().has_value(); }));
        EXPECT_EQ(painted(row), placeholder);
    }
    EXPECT_FALSE(list->cell(2)->buildingImageID()) << "an id that names no file starts no build";
}

TEST_F(HistoryListViewTest, SelectedRowIsDrawnOnTheHighlight)
{
    select({1});
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        HistoryListCellView* cell = list->cell(row);
        const QColor background = cell->palette().color(row == 1 ? QPalette::Highlight : QPalette::Base);
        const QImage image = paintedAlone(cell);
        EXPECT_EQ(image.pixelColor(2, 2).rgb(), background.rgb());
        EXPECT_EQ(image.pixelColor(cell->width() - 3, ROW - 3).rgb(), background.rgb());
        EXPECT_GT(inkIn(image, QRect(60, ROW - 24, 200, 20), background), 20) << "the date and message";
    }
}

TEST_F(HistoryListViewTest, LinesShowNameAccountAndDatedMessage)
{
    const auto mine = owner.accounts["ID-Mine"];
    const std::string accountLine = mine->typeName() + " - Mine";
    struct Case {
        const char* name;
        Entry entry;
        Language language;
        std::string name_, account, message;  // the third line is the date, " " and the message
    };
    const Case cases[] = {
        {"a message", {.id = "m", .message = {"Hello", "こんにちは"}}, Language::en, "", accountLine, "Hello"},
        {"a message in Japanese", {.id = "m", .message = {"Hello", "こんにちは"}}, Language::ja, "", accountLine,
         "こんにちは"},
        {"a gone account", {.id = "g", .remotePath = "x", .accountID = "ID-Gone"}, Language::en, "x", " - ",
         "Downloaded"},
        {"a file in a folder", {.id = "f", .remotePath = "docs/report.pdf"}, Language::en, "report.pdf", accountLine,
         "Downloaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemInfos::setLanguage(c.language);
        const auto history = makeHistory(c.entry);
        const auto lines = HistoryListCellView::lineTexts(*history, owner.accountOfHistory(c.entry.accountID).get());
        EXPECT_EQ(lines[0].toStdString(), c.name_);
        EXPECT_EQ(lines[1].toStdString(), c.account);
        EXPECT_EQ(lines[2].toStdString(), FileInfo::dateText(history->date) + " " + c.message);
    }
}

TEST_F(HistoryListViewTest, FileWithoutThumbnailShowsItsTypeIconAtThePlaceholdersSize)
{
    show({{.id = "pdf", .remotePath = "docs/report.pdf"},
          {.id = "odd", .remotePath = "docs/noextension"},
          {.id = "plain"}});
    const QColor background = list->cell(0)->palette().color(QPalette::Base);
    const QImage placeholder = painted(2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        HistoryListCellView* cell = list->cell(row);
        EXPECT_NE(cell->buildImage().cacheKey(), HistoryListCellView::NO_THUMBNAIL_IMAGE().cacheKey());
        const QImage whole = paintedAlone(cell);
        EXPECT_NE(whole.copy(IMAGE_AREA), placeholder);
        EXPECT_GT(inkIn(whole, IMAGE_AREA, background), 300) << "drawn large";
        EXPECT_EQ(inkIn(whole, QRect(0, 0, 8, ROW), background), 0) << "nothing left of the image area";
        EXPECT_FALSE(cell->buildingImageID());
    }
    EXPECT_EQ(HistoryListCellView::imageSize(), QSize(48, 48));
}

TEST_F(HistoryListViewTest, ShownButtonShortensTheLinesToItsLeftEdge)
{
    const std::string longText(300, 'l');
    show({{.id = "long", .remotePath = longText, .accountID = "ID-Long", .message = {longText, longText}}});
    owner.accounts["ID-Long"] = makeAccount(longText);
    table()->reloadData();
    QApplication::processEvents();
    HistoryListCellView* cell = list->cell(0);
    const QColor background = cell->palette().color(QPalette::Base);
    const int buttonLeft = cell->width() - 8 - 24;
    leave(cell);
    const QImage hidden = paintedAlone(cell);
    enter(cell);
    const QImage shown = paintedAlone(cell);
    const int lineTops[3] = {ROW - 42 - 17, ROW - 24 - 14, ROW - 4 - 14};
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        const QRect underButton(buttonLeft, lineTops[line], cell->width() - 16 - buttonLeft, 12);
        EXPECT_GT(inkIn(hidden, underButton, background), 10) << "runs on to 16 points before the edge";
        EXPECT_EQ(inkIn(shown, underButton, background), 0) << "ends at the button";
        EXPECT_GT(inkIn(shown, QRect(buttonLeft - 30, lineTops[line], 30, 12), background), 10);
    }
    leave(cell);

    // The same arithmetic, y from the bottom edge, for a 300-wide row.
    struct Case {
        const char* name;
        QRectF buttons;
        double widths[3];
    };
    const Case cases[] = {
        {"hidden", {300, 0, 0, 0}, {224, 224, 224}},
        {"shown", {268, 0, 32, 44}, {208, 208, 208}},
        {"shown, clear of the lowest line", {268, 30, 32, 14}, {208, 208, 224}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = HistoryListCellView::layout({300, 64}, {48, 48}, c.buttons, {17, 14, 14});
        EXPECT_EQ(layout.image, QRectF(8, 8, 48, 48));
        const double bottoms[3] = {42, 24, 4};
        const double heights[3] = {17, 14, 14};
        for (int line = 0; line < 3; ++line)
            EXPECT_EQ(layout.lines[size_t(line)], QRectF(60, bottoms[line], c.widths[line], heights[line])) << line;
    }
}
