#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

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
    int row = -1;
};

// A list with recording hooks; its parent records the key presses that reach it.
class TestList : public TableViewBase<CountedCell> {
public:
    int rows = 0;
    bool keyAnswer = true;
    int keyDownCalls = 0;
    std::vector<int> doubleClicks;
    int menuCalls = 0;
    std::vector<std::string> dropCalls;
    std::optional<PasteboardItems> items;

    void setSourceTypes(std::optional<QStringList> types) { m_dndSourceTypes = std::move(types); }

    int numberOfRows() override { return rows; }
    std::optional<double> rowHeight(int) override { return ROW_HEIGHT; }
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
    void makeCellView(CountedCell& cell, int row, const TableColumn*) override { cell.row = row; }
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

    void load(int rows)
    {
        list->rows = rows;
        table()->reloadData();
        QApplication::processEvents();
    }

    TableViewBaseTableView* table() const { return list->tableView(); }
    QWidget* viewport() const { return table()->viewport(); }
    QPoint centreOfRow(int row) const { return {50, table()->rowViewportPosition(row) + ROW_HEIGHT / 2}; }
    QPoint belowLastRow() const { return {50, table()->rowViewportPosition(list->rows - 1) + ROW_HEIGHT + 5}; }

    // The rows whose cells are in sight, checked to be filled for their own row.
    int checkShownCells() const
    {
        int shown = 0;
        for (int row = 0; row < list->rows; ++row) {
            CountedCell* cell = list->cell(row);
            if (!cell)
                continue;
            ++shown;
            EXPECT_EQ(cell->row, row);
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

TEST_F(TableViewBaseTest, RowCountChangesOnlyWhenTheTableIsTold)
{
    QAbstractItemModelTester tester(table()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    load(3);
    list->rows = 5;  // the data changed, the table has not been told yet
    EXPECT_EQ(table()->numberOfRows(), 3);
    table()->insertRows(1, 2);
    EXPECT_EQ(table()->numberOfRows(), 5);
    EXPECT_EQ(checkShownCells(), 5);
    list->rows = 4;
    table()->removeRows(0, 1);
    EXPECT_EQ(table()->numberOfRows(), 4);
    EXPECT_EQ(checkShownCells(), 4);
    table()->moveRow(0, 3);
    EXPECT_EQ(table()->numberOfRows(), 4);
    EXPECT_EQ(checkShownCells(), 4);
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
