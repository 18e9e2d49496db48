#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "lib/Constants.h"
#include "lib/view/TableCellViewBase.h"
#include "lib/view/TableViewBase.h"
#include "support/TestSupport.h"

using testsupport::pumpUntil;

namespace {

constexpr int ROW_HEIGHT = 20;
const QString PRIVATE_TYPE = QString::fromStdString(PBOARD_TYPE_DND_INTERNAL);

class CountedCell : public TableSimpleCellViewBase {
public:
    CountedCell() { ++made; }
    static inline int made = 0;
    QString text;  // the item it was last filled with
};

struct Item {
    QString text;
    int value = 0;
    int height = ROW_HEIGHT;
};

// A list with recording hooks; its parent records the key presses that reach it.
class TestList : public TableViewBase<CountedCell> {
public:
    std::vector<Item> entries;
    int heightCalls = 0;
    int dataCalls = 0;
    int fillCalls = 0;
    bool keyAnswer = true;
    int keyDownCalls = 0;
    std::vector<int> doubleClicks;
    int menuCalls = 0;
    std::vector<std::string> dropCalls;
    std::optional<PasteboardItems> items;

    void setSourceTypes(std::optional<QStringList> types) { m_dndSourceTypes = std::move(types); }

    int numberOfRows() override { return int(entries.size()); }
    std::optional<double> rowHeight(int row) override
    {
        ++heightCalls;
        return entries[size_t(row)].height;
    }
    TableRowData rowData(int row) override
    {
        ++dataCalls;
        return {{entries[size_t(row)].text, entries[size_t(row)].value}};
    }
    void doubleClicked(int row) override { doubleClicks.push_back(row); }
    bool keyDown() override
    {
        ++keyDownCalls;
        return keyAnswer;
    }
    QMenu* menu(TableViewBaseTableView& table) override
    {
        ++menuCalls;
        return TableViewBase::menu(table);
    }
    std::optional<PasteboardItems> dragItems(const IndexSet&, const QStringList&) override { return items; }
    void draggingWillBegin(const IndexSet& rows) override { dragStarts.push_back(rows); }
    void draggingSessionEnded(const QMimeData& pasteboard, Qt::DropAction) override
    {
        dragEndFormats.push_back(pasteboard.formats());
    }
    std::vector<IndexSet> dragStarts;
    std::vector<QStringList> dragEndFormats;
    bool prepareForDragOperation(const QMimeData&, int row) override
    {
        dropCalls.push_back("prepare " + std::to_string(row));
        return true;
    }
    bool performDragOperation(const QMimeData&, int row) override
    {
        dropCalls.push_back("perform " + std::to_string(row));
        return true;
    }
    void concludeDragOperation(const QMimeData&, int row) override { dropCalls.push_back("conclude " + std::to_string(row)); }
    void draggingEnded(const QMimeData*, std::optional<int> row) override
    {
        dropCalls.push_back("ended " + (row ? std::to_string(*row) : std::string("none")));
    }

protected:
    void makeCellView(CountedCell& cell, int row, const TableColumn*) override
    {
        ++fillCalls;
        cell.text = entries[size_t(row)].text;
    }
};

class KeyRecorder : public QWidget {
public:
    std::vector<int> keys;

protected:
    // QTest presses the modifier keys on their own first: only Delete counts.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Delete)
            keys.push_back(event->key());
    }
};

class TableViewBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CountedCell::made = 0;
        parent.resize(300, 10 * ROW_HEIGHT + 4);
        list = new TestList;
        auto* layout = new QVBoxLayout(&parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    static Item item(int n) { return {QString("item %1").arg(n), n}; }

    void load(int rows)
    {
        list->entries.clear();
        for (int n = 0; n < rows; ++n)
            list->entries.push_back(item(n));
        table()->reloadData();
        QApplication::processEvents();
    }

    void resetCounts() { list->heightCalls = list->dataCalls = list->fillCalls = 0; }

    // Every row of the model holds its item's text, value and height.
    void checkRowsMatchItems() const
    {
        const QAbstractItemModel& model = *table()->model();
        ASSERT_EQ(model.rowCount(), int(list->entries.size()));
        for (int row = 0; row < model.rowCount(); ++row) {
            const Item& expected = list->entries[size_t(row)];
            const QModelIndex index = model.index(row, 0);
            EXPECT_EQ(index.data(Qt::DisplayRole).toString(), expected.text) << row;
            EXPECT_EQ(index.data(TableViewBaseModel::RAW_VALUE_ROLE).toInt(), expected.value) << row;
            EXPECT_EQ(table()->rowHeight(row), expected.height) << row;
        }
    }

    TableViewBaseTableView* table() const { return list->tableView(); }
    QWidget* viewport() const { return table()->viewport(); }
    QPoint centreOfRow(int row) const { return {50, table()->rowViewportPosition(row) + ROW_HEIGHT / 2}; }
    int rows() const { return int(list->entries.size()); }
    QPoint belowLastRow() const { return {50, table()->rowViewportPosition(rows() - 1) + ROW_HEIGHT + 5}; }

    // The rows whose cells are in sight, checked to be filled with their own item.
    int checkShownCells() const
    {
        int shown = 0;
        for (int row = 0; row < rows(); ++row) {
            CountedCell* cell = list->cell(row);
            if (!cell)
                continue;
            ++shown;
            EXPECT_EQ(cell->text, list->entries[size_t(row)].text) << row;
            EXPECT_TRUE(cell->isVisible()) << row;
        }
        return shown;
    }

    KeyRecorder parent;
    TestList* list = nullptr;
};

}  // namespace

TEST_F(TableViewBaseTest, BuildsCellsOnlyForTheRowsInSight)
{
    load(1000);
    const int visible = viewport()->height() / ROW_HEIGHT + 1;
    EXPECT_EQ(checkShownCells(), std::min(visible, 1000));
    for (int step = 0; step < 50; ++step) {
        table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->value() + ROW_HEIGHT * 7 + 3);
        QApplication::processEvents();
    }
    table()->scrollToBottom();
    QApplication::processEvents();
    ASSERT_NE(list->cell(999), nullptr);
    EXPECT_EQ(list->cell(0), nullptr);
    EXPECT_LE(checkShownCells(), visible + 1);
    EXPECT_LE(CountedCell::made, visible + 2);
    EXPECT_GE(CountedCell::made, visible - 1);
    EXPECT_EQ(list->cell(1000), nullptr);
}

TEST_F(TableViewBaseTest, NoRowsNoCells)
{
    load(0);
    EXPECT_EQ(CountedCell::made, 0);
    EXPECT_EQ(table()->numberOfRows(), 0);
    EXPECT_EQ(list->cell(0), nullptr);
}

TEST_F(TableViewBaseTest, ChangesAskOnlyTheRowsTheyName)
{
    QAbstractItemModelTester tester(table()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    resetCounts();
    load(1000);
    EXPECT_EQ(list->heightCalls, 1000);
    EXPECT_EQ(list->dataCalls, 1000);
    const int visible = checkShownCells();
    EXPECT_EQ(list->fillCalls, visible);

    // The data changes first; the table keeps its snapshot until it is told.
    list->entries.insert(list->entries.begin(), {Item{"new a", -1, 31}, Item{"new b", -2, 7}});
    EXPECT_EQ(table()->numberOfRows(), 1000);
    EXPECT_EQ(table()->model()->index(0, 0).data().toString(), "item 0");

    struct Step {
        const char* name;
        std::function<void()> change;  // changes the items and tells the table
        int asked;                     // heights and data asked
    };
    const Step steps[] = {
        {"insert two at the top", [&] { table()->insertRows(0, 2); }, 2},
        {"insert one in the middle",
         [&] {
             list->entries.insert(list->entries.begin() + 500, Item{"middle", 7, 45});
             table()->insertRows(500, 1);
         },
         1},
        {"insert one at the end",
         [&] {
             list->entries.push_back(Item{"last", 8, 12});
             table()->insertRows(rows() - 1, 1);
         },
         1},
        {"remove three",
         [&] {
             list->entries.erase(list->entries.begin() + 1, list->entries.begin() + 4);
             table()->removeRows(1, 3);
         },
         0},
        {"move down",
         [&] {
             std::rotate(list->entries.begin(), list->entries.begin() + 1, list->entries.begin() + 6);
             table()->moveRow(0, 5);
         },
         0},
        {"move up",
         [&] {
             std::rotate(list->entries.begin() + 2, list->entries.begin() + 498, list->entries.begin() + 499);
             table()->moveRow(498, 2);
         },
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        resetCounts();
        step.change();
        QApplication::processEvents();
        EXPECT_EQ(list->heightCalls, step.asked);
        EXPECT_EQ(list->dataCalls, step.asked);
        checkRowsMatchItems();
        // Rows that stay in sight keep their cells: only rows new to the view are filled.
        EXPECT_LE(list->fillCalls, step.asked + 6);
        EXPECT_GE(checkShownCells(), visible - 1);
    }
}

TEST_F(TableViewBaseTest, AnInsertAtTheTopFillsOnlyTheNewRow)
{
    load(100);
    const int visible = checkShownCells();
    resetCounts();
    for (int n = 0; n < 10; ++n) {
        list->entries.insert(list->entries.begin(), item(1000 + n));
        table()->insertRows(0, 1);
    }
    QApplication::processEvents();
    EXPECT_EQ(list->fillCalls, 10);
    EXPECT_EQ(checkShownCells(), visible);
    EXPECT_LE(CountedCell::made, visible + 2) << "the cells that scrolled out are reused";
}

TEST_F(TableViewBaseTest, ReloadedRowsAnnounceOnlyTheRolesThatChanged)
{
    load(5);
    QSignalSpy changed(table()->model(), &QAbstractItemModel::dataChanged);
    const int raw = TableViewBaseModel::RAW_VALUE_ROLE;
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<int> value;
        QList<int> roles;  // empty: no dataChanged
    };
    const Case cases[] = {
        {"text", "renamed", std::nullopt, {Qt::DisplayRole}},
        {"raw value", std::nullopt, 99, {raw}},
        {"both", "again", 100, {Qt::DisplayRole, raw}},
        {"nothing", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changed.clear();
        resetCounts();
        Item& item = list->entries[2];
        item.text = c.text.value_or(item.text);
        item.value = c.value.value_or(item.value);
        table()->reloadRows({2});
        EXPECT_EQ(list->dataCalls, 1);
        EXPECT_EQ(list->heightCalls, 0);
        if (c.roles.isEmpty()) {
            EXPECT_EQ(changed.count(), 0);
        } else {
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(changed[0][0].toModelIndex(), table()->model()->index(2, 0));
            EXPECT_EQ(changed[0][1].toModelIndex(), table()->model()->index(2, 0));
            EXPECT_EQ(changed[0][2].value<QList<int>>(), c.roles);
        }
        checkRowsMatchItems();
        EXPECT_EQ(list->cell(2)->text, item.text) << "the shown cell is filled again";
        QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(table())->tableInterface()->cellAt(2, 0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(QAccessible::Name), item.text) << "screen readers read the row's text";
    }
}

TEST_F(TableViewBaseTest, HeightsAreAskedAgainOnlyForTheNamedRows)
{
    load(20);
    resetCounts();
    list->entries[3].height = 50;
    list->entries[4].height = 9;
    table()->noteHeightOfRowsChanged({3, 4, 20});
    EXPECT_EQ(list->heightCalls, 2);
    EXPECT_EQ(list->dataCalls, 0);
    checkRowsMatchItems();
    EXPECT_EQ(table()->rowViewportPosition(5), 3 * ROW_HEIGHT + 50 + 9);
    QApplication::processEvents();
    EXPECT_EQ(list->cell(4)->height(), 9) << "shown cells follow the new height";

    resetCounts();
    table()->noteHeightOfRowsChanged();
    EXPECT_EQ(list->heightCalls, 20);
}

TEST_F(TableViewBaseTest, DoubleClickNeedsExactlyOneSelectedRow)
{
    load(10);
    table()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    struct Case {
        IndexSet selected;
        std::vector<int> calls;
    };
    for (const auto& c : {Case{{}, {}}, Case{{4}, {4}}, Case{{2, 5}, {}}}) {
        list->doubleClicks.clear();
        table()->selectRowIndexes(c.selected, false);
        list->doubleClickedTableView(*table());
        EXPECT_EQ(list->doubleClicks, c.calls);
    }
    // A real double click selects the row under the pointer and reports it.
    list->doubleClicks.clear();
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, centreOfRow(6));
    EXPECT_EQ(list->doubleClicks, std::vector<int>{6});
}

TEST_F(TableViewBaseTest, CtrlDeleteGoesToTheHookOnly)
{
    load(3);
    table()->setFocus();
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool hookAnswer;
        bool hookCalled;
        bool propagates;
    };
    const Case cases[] = {
        {"Ctrl+Delete", Qt::ControlModifier, true, true, false},
        {"Ctrl+Delete on the keypad", Qt::ControlModifier | Qt::KeypadModifier, true, true, false},
        {"Ctrl+Delete not handled", Qt::ControlModifier, false, true, true},
        {"Ctrl+Shift+Delete", Qt::ControlModifier | Qt::ShiftModifier, true, false, true},
        {"Alt+Delete", Qt::AltModifier, true, false, true},
        {"Ctrl+Meta+Delete", Qt::ControlModifier | Qt::MetaModifier, true, false, true},
        {"Delete alone", Qt::NoModifier, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->keyDownCalls = 0;
        list->keyAnswer = c.hookAnswer;
        parent.keys.clear();
        QTest::keyClick(table(), Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(list->keyDownCalls, c.hookCalled ? 1 : 0);
        EXPECT_EQ(parent.keys.size(), c.propagates ? 1u : 0u);
    }
}

TEST_F(TableViewBaseTest, RightPressSelectsAnUnselectedRowAlone)
{
    load(5);
    table()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    struct Case {
        const char* name;
        IndexSet before;
        std::optional<int> row;  // none: below the last row
        IndexSet after;
        int menuCalls;
    };
    const Case cases[] = {
        {"unselected row", {1, 3}, 2, {2}, 1},
        {"selected row of several", {1, 3}, 1, {1, 3}, 1},
        {"last selected row", {1, 3}, 3, {1, 3}, 1},
        {"below the last row", {1, 3}, std::nullopt, {1, 3}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table()->selectRowIndexes(c.before, false);
        list->menuCalls = 0;
        QTest::mousePress(viewport(), Qt::RightButton, {}, c.row ? centreOfRow(*c.row) : belowLastRow());
        QTest::mouseRelease(viewport(), Qt::RightButton, {}, c.row ? centreOfRow(*c.row) : belowLastRow());
        EXPECT_EQ(table()->selectedRowIndexes(), c.after);
        EXPECT_EQ(list->menuCalls, c.menuCalls);
    }
}

TEST_F(TableViewBaseTest, DragDataHoldsExactlyTheMapsTypes)
{
    load(3);
    // No source types: no drag, whatever the hook would give.
    list->items = PasteboardItems{{PRIVATE_TYPE, {"a"}}};
    EXPECT_EQ(table()->writeRows({0}), nullptr);

    list->setSourceTypes(QStringList{PRIVATE_TYPE, PBOARD_TYPE_FILENAMES});
    list->items = std::nullopt;
    EXPECT_EQ(table()->writeRows({0}), nullptr);

    const PasteboardItems items{
        {PRIVATE_TYPE, {"/bucket/a b", "ü/ß", ""}},
        {PBOARD_TYPE_FILENAMES, {"/tmp/one file.txt", "/tmp/zwei.txt"}},
    };
    list->items = items;
    std::unique_ptr<QMimeData> data(table()->writeRows({0, 2}));
    ASSERT_NE(data, nullptr);
    QStringList formats = data->formats();
    formats.sort();
    EXPECT_EQ(formats, (QStringList{"application/x-" + PRIVATE_TYPE, "text/uri-list"}));
    for (const auto& [type, texts] : items)
        EXPECT_EQ(propertyList(*data, type), texts) << type.toStdString();
    EXPECT_EQ(data->urls().front(), QUrl::fromLocalFile("/tmp/one file.txt"));
    EXPECT_EQ(propertyList(*data, "other-type"), std::nullopt);
}

TEST_F(TableViewBaseTest, DropsNeedARowUnderThePointer)
{
    load(3);
    table()->registerForDraggedTypes({PRIVATE_TYPE});
    struct Case {
        const char* name;
        QString type;
        std::optional<int> row;
        bool accepted;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"on a row", PRIVATE_TYPE, 1, true, {"prepare 1", "perform 1", "conclude 1", "ended 1"}},
        {"below the last row", PRIVATE_TYPE, std::nullopt, false, {"ended none"}},
        {"unregistered type", "other-type", 1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->dropCalls.clear();
        std::unique_ptr<QMimeData> data(makeMimeData({{c.type, {"x"}}}));
        const QPoint at = c.row ? centreOfRow(*c.row) : belowLastRow();
        // Qt delivers a drop only to the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        EXPECT_EQ(list->dropCalls, c.calls);
    }
}

TEST_F(TableViewBaseTest, RowViewsPaintSelectionAndSeparator)
{
    load(3);
    table()->selectRowIndexes({1}, false);
    struct Case {
        const char* name;
        bool bordered;
        int row;
        QPalette::ColorRole fill;
    };
    const Case cases[] = {
        {"bordered, unselected", true, 0, QPalette::Base},
        {"bordered, selected", true, 1, QPalette::Highlight},
        {"borderless, unselected", false, 2, QPalette::Base},
        {"borderless, selected", false, 1, QPalette::Highlight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table()->setBordered(c.bordered);
        auto* rowView = table()->rowViewAtRow(c.row, false);
        ASSERT_NE(rowView, nullptr);
        const QImage image = rowView->grab().toImage();
        const QColor fill = rowView->palette().color(c.fill);
        const int bottom = image.height() - 1;
        EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), fill);
        EXPECT_EQ(QColor(image.pixel(image.width() / 2, bottom)), c.bordered ? QColor(Qt::lightGray) : fill);
        // The line keeps twice the drawing margin from either end.
        EXPECT_EQ(QColor(image.pixel(2, bottom)), fill);
        EXPECT_EQ(QColor(image.pixel(image.width() - 3, bottom)), fill);
    }
}

TEST_F(TableViewBaseTest, DraggingRowsStartsADragOnlyWithData)
{
    load(5);
    struct Case {
        const char* name;
        std::optional<QStringList> types;
        std::optional<PasteboardItems> items;
        bool starts;
    };
    const Case cases[] = {
        {"no source types", std::nullopt, PasteboardItems{{PRIVATE_TYPE, {"a"}}}, false},
        {"no items", QStringList{PRIVATE_TYPE}, std::nullopt, false},
        {"types and items", QStringList{PRIVATE_TYPE}, PasteboardItems{{PRIVATE_TYPE, {"a"}}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->setSourceTypes(c.types);
        list->items = c.items;
        list->dragStarts.clear();
        list->dragEndFormats.clear();
        const QPoint from = centreOfRow(2);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport(), from + QPoint(QApplication::startDragDistance() + 5, 0));
        QTest::mouseMove(viewport(), from + QPoint(2 * QApplication::startDragDistance() + 10, 0));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, from + QPoint(2 * QApplication::startDragDistance() + 10, 0));
        if (c.starts) {
            EXPECT_EQ(list->dragStarts, std::vector<IndexSet>{{2}});
            EXPECT_EQ(list->dragEndFormats, std::vector<QStringList>{{mimeFormat(PRIVATE_TYPE)}});
        } else {
            EXPECT_TRUE(list->dragStarts.empty());
            EXPECT_TRUE(list->dragEndFormats.empty());
        }
    }
}
