#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>
#include <memory>

#include "lib/view/TableCellViewBase.h"
#include "lib/view/TableRowFade.h"
#include "lib/view/TableViewBase.h"
#include "support/RowFadeSupport.h"
#include "support/TestSupport.h"

namespace {

constexpr int ROW_HEIGHT = 20;
using RowAnimation = TableViewBaseTableView::RowAnimation;

// Rows of one text each; the cells paint nothing, so a row shows its row view's
// background: the base colour, or the highlight when selected.
class FadeList : public TableViewBase<TableSimpleCellViewBase> {
public:
    std::vector<QString> entries;
    int asked = 0;  // heights and data asked

    int numberOfRows() override { return int(entries.size()); }
    std::optional<double> rowHeight(int) override
    {
        ++asked;
        return ROW_HEIGHT;
    }
    TableRowData rowData(int row) override
    {
        ++asked;
        return {{entries[size_t(row)], row}};
    }
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

class TableRowFadeTest : public ::testing::Test {
protected:
    void SetUp() override { build(true); }

    void build(bool shown)
    {
        tester.reset();
        window = std::make_unique<QWidget>();
        window->resize(300, 10 * ROW_HEIGHT + 4);
        list = new FadeList;
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        tester = std::make_unique<QAbstractItemModelTester>(table()->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        if (shown) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
    }

    void TearDown() override
    {
        tester.reset();
        window.reset();
    }

    void load(int rows)
    {
        list->entries.clear();
        for (int n = 0; n < rows; ++n)
            list->entries.push_back(QString("item %1").arg(n));
        table()->reloadData();
        QApplication::processEvents();
    }

    TableViewBaseTableView* table() const { return list->tableView(); }
    TableRowFade& fade() const { return *table()->rowFade(); }
    QModelIndex index(int row) const { return table()->model()->index(row, 0); }
    int top(int row) const { return table()->rowViewportPosition(row); }

    // The fade's animations, held at a moment of their run.
    std::vector<QPointer<QVariantAnimation>> holdAt(int ms) const { return testsupport::holdRowFades(fade(), ms); }

    // The list as it shows on screen, fade included, in viewport coordinates.
    QImage screen() const
    {
        return table()->grab(table()->viewport()->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QColor shownAt(int row) const { return screen().pixelColor(150, top(row) + ROW_HEIGHT / 2); }
    QColor base() const { return table()->viewport()->palette().color(QPalette::Base); }
    QColor highlight() const { return table()->viewport()->palette().color(QPalette::Highlight); }

    std::unique_ptr<QWidget> window;
    FadeList* list = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

bool between(const QColor& colour, const QColor& from, const QColor& to)
{
    const auto inside = [](int value, int a, int b) { return value > std::min(a, b) && value < std::max(a, b); };
    return colour != from && colour != to &&
           (from.red() == to.red() || inside(colour.red(), from.red(), to.red())) &&
           (from.green() == to.green() || inside(colour.green(), from.green(), to.green())) &&
           (from.blue() == to.blue() || inside(colour.blue(), from.blue(), to.blue()));
}

}  // namespace

TEST_F(TableRowFadeTest, InsertedRowsAreThereAtOnceAndOnlyTheirPaintingFadesIn)
{
    struct Case {
        const char* what;
        std::vector<int> places;  // in the new list
        std::function<void(TableViewBaseTableView&)> insert;
    };
    const Case cases[] = {
        {"one row", {3}, [](TableViewBaseTableView& table) { table.insertRows(3, 1, RowAnimation::fade); }},
        {"two runs in one fade", {1, 4, 5},
         [](TableViewBaseTableView& table) { table.insertRows(IndexSet{1, 4, 5}, RowAnimation::fade); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(6);
        for (int place : c.places)
            list->entries.insert(list->entries.begin() + place, QString("new %1").arg(place));
        c.insert(*table());
        const auto running = holdAt(0);
        ASSERT_EQ(running.size(), 1u);
        EXPECT_EQ(running[0]->duration(), TableRowFade::DURATION_MS);

        // In the model, at its final place and height, and selectable, at once.
        const int row = c.places.back();
        ASSERT_EQ(table()->numberOfRows(), 6 + int(c.places.size()));
        EXPECT_EQ(index(row).data().toString(), list->entries[size_t(row)]);
        EXPECT_EQ(top(row), row * ROW_HEIGHT);
        EXPECT_EQ(table()->rowHeight(row), ROW_HEIGHT);
        table()->selectRowIndexes({row}, false);
        EXPECT_EQ(table()->selectedRowIndexes(), IndexSet{row});

        // Only the inserted rows fade, from transparent to opaque.
        for (int other = 0; other < table()->numberOfRows(); ++other) {
            const bool inserted = std::count(c.places.begin(), c.places.end(), other) > 0;
            EXPECT_EQ(fade().opacity(index(other)), inserted ? 0.0 : 1.0) << other;
        }
        EXPECT_EQ(shownAt(row), base());
        holdAt(TableRowFade::DURATION_MS / 2);
        EXPECT_DOUBLE_EQ(fade().opacity(index(row)), 0.5);
        EXPECT_TRUE(between(shownAt(row), base(), highlight())) << shownAt(row).name().toStdString();

        QSignalSpy finished(running[0].data(), &QAbstractAnimation::finished);
        running[0]->resume();
        QTRY_VERIFY(!fade().isFading());
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(fade().isHidden());
        EXPECT_EQ(fade().opacity(index(row)), 1.0);
        EXPECT_EQ(shownAt(row), highlight());
    }
}

TEST_F(TableRowFadeTest, RemovedRowLeavesAtOnceWhileItsPictureFadesOverTheRowsBelow)
{
    load(8);
    table()->selectRowIndexes({2}, false);
    const int oldTop = top(2);
    list->asked = 0;
    list->entries.erase(list->entries.begin() + 2);
    table()->removeRows(2, 1, RowAnimation::fade);
    const auto running = holdAt(0);
    ASSERT_EQ(running.size(), 1u);

    // Gone from the model and the selection (which, single, passes to the next row);
    // nothing of it was asked again.
    EXPECT_EQ(table()->numberOfRows(), 7);
    EXPECT_EQ(index(2).data().toString(), "item 3");
    for (int row : table()->selectedRowIndexes())
        EXPECT_NE(index(row).data().toString(), "item 2");
    EXPECT_EQ(list->asked, 0);
    table()->deselectAll();

    // The picture starts at the row and covers the rows that closed up.
    const QRect viewport = table()->viewport()->rect();
    EXPECT_EQ(fade().pictureRect(), QRect(0, oldTop, viewport.width(), viewport.height() - oldTop));
    EXPECT_EQ(shownAt(2), highlight()) << "the removed, selected row is pictured";

    // The picture takes no click: the row that moved up does.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, QPoint(150, oldTop + ROW_HEIGHT / 2));
    EXPECT_EQ(table()->selectedRowIndexes(), IndexSet{2});
    table()->deselectAll();

    running[0]->resume();
    QTRY_VERIFY(!fade().isFading());
    EXPECT_TRUE(fade().isHidden());
    EXPECT_TRUE(fade().pictureRect().isEmpty());
    EXPECT_EQ(shownAt(2), base());
    EXPECT_EQ(screen(), table()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(TableRowFadeTest, ManyRowsLeaveAsOnePictureOfThePartInSight)
{
    constexpr int ROWS = 2000;  // a hundred screens' worth
    struct Case {
        const char* what;
        IndexSet rows;
        int firstInSight;
    };
    IndexSet all, everyOther, belowTheTop;
    for (int row = 0; row < ROWS; ++row) {
        all.insert(row);
        if (row % 2)
            everyOther.insert(row);
        if (row >= 3)
            belowTheTop.insert(row);
    }
    for (const Case& c : {Case{"all", all, 0}, Case{"every other row", everyOther, 1},
                          Case{"all but the top three", belowTheTop, 3}}) {
        SCOPED_TRACE(c.what);
        load(ROWS);
        QApplication::processEvents();
        const int firstTop = top(c.firstInSight);
        const PaintCounter counter(table()->viewport());
        list->asked = 0;
        for (auto row = c.rows.rbegin(); row != c.rows.rend(); ++row)
            list->entries.erase(list->entries.begin() + *row);
        table()->removeRows(c.rows, RowAnimation::fade);

        EXPECT_EQ(table()->numberOfRows(), ROWS - int(c.rows.size()));
        EXPECT_EQ(list->asked, 0);
        EXPECT_EQ(counter.paints, 1) << "one picture, whatever the number of rows";
        const QRect viewport = table()->viewport()->rect();
        EXPECT_EQ(fade().pictureRect(), QRect(0, firstTop, viewport.width(), viewport.height() - firstTop));
        EXPECT_EQ(holdAt(0).size(), 1u);
        fade().stop();
    }

    // Rows out of sight leave without a fade.
    load(ROWS);
    list->entries.erase(list->entries.begin() + 500, list->entries.end());
    table()->removeRows(500, ROWS - 500, RowAnimation::fade);
    EXPECT_FALSE(fade().isFading());
}

TEST_F(TableRowFadeTest, NoFadeOutlivesItsViewOrRunsWhereNoneIsShown)
{
    enum class End { hide, destroy, neverShown, notAsked };
    struct Case {
        const char* what;
        End end;
    };
    for (const Case& c : {Case{"hidden", End::hide}, Case{"destroyed", End::destroy},
                          Case{"never shown", End::neverShown}, Case{"not asked to fade", End::notAsked}}) {
        SCOPED_TRACE(c.what);
        build(c.end != End::neverShown);
        load(6);
        const auto animation = c.end == End::notAsked ? RowAnimation::none : RowAnimation::fade;
        list->entries.insert(list->entries.begin() + 1, "new");
        table()->insertRows(1, 1, animation);
        list->entries.erase(list->entries.begin() + 4);
        table()->removeRows(4, 1, animation);
        const auto running = holdAt(0);
        if (c.end == End::neverShown || c.end == End::notAsked) {
            EXPECT_TRUE(running.empty());
            EXPECT_FALSE(fade().isFading());
            continue;
        }
        ASSERT_EQ(running.size(), 2u);
        if (c.end == End::hide) {
            window->hide();
            EXPECT_FALSE(fade().isFading());
            EXPECT_TRUE(fade().isHidden());
        } else {
            tester.reset();
            window.reset();
        }
        for (const auto& gone : running)
            EXPECT_TRUE(gone.isNull());
    }
}
