/*
 * Tests for the storage request queue list view: column titles, the texts, cancel buttons and
 * redraw timers each request state gives its cells, progress formatting and drawing, which queue
 * the view follows, column fit and a dark palette. The fixture shows a 600x240 list and attaches a
 * fatal model tester to its table model before any queue is set. Tests add hand-driven
 * ManualStorageRequest objects, move them with finish, setProgress or cancel, wait until the queue
 * reports the expected state, and then read cells through cellAt, which processes pending events
 * first.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "lib/StringManager.h"
#include "lib/view/DrawContext.h"
#include "storage/StorageRequestQueue.h"
#include "storagewindow/StorageRequestQueueListView.h"
#include "support/StorageTestSupport.h"

using testsupport::ManualStorageRequest;
using testsupport::pumpUntil;
using Column = StorageRequestQueueCellView::Column;

namespace {

// Expected texts come from the string table in the effective language, so the checks hold whatever
// language the run uses.
QString localized(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

// Pixels clearly darker than the light row background: drawn text.
int darkPixels(QWidget& widget)
{
    // A gray value below 128, the lower half of the 0 to 255 range, counts as dark; a result of
    // zero means nothing dark was painted.
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
    return count;
}

// Each test gets a fresh list and a fresh queue; the list follows no queue until the test calls
// setStorageRequestQueue.
class StorageRequestQueueListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<StorageRequestQueueListView>();
        list->resize(600, 240);
        list->show();
        // With Fatal reporting, any inconsistency the model shows while rows are inserted or reset
        // aborts the test at once.
        tester = std::make_unique<QAbstractItemModelTester>(list->tableView()->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    StorageRequestQueueCellView* cellAt(int row, Column column) const
    {
        // Processing events first lets pending model changes reach the table before the cell is
        // looked up.
        QApplication::processEvents();
        // dynamic_cast yields null when the view at that place is not a queue cell, so callers
        // assert the pointer before use.
        return dynamic_cast<StorageRequestQueueCellView*>(
            list->tableView()->viewAtColumn(static_cast<int>(column), row, true));
    }

    std::shared_ptr<ManualStorageRequest> add(const std::string& title)
    {
        // The shared pointer is returned so the test can still drive the request after the queue
        // holds it.
        auto request = std::make_shared<ManualStorageRequest>(title);
        queue->add(request);
        return request;
    }

    void waitForState(const StorageRequest& request, StorageRequestState state)
    {
        // The assertion fails when pumpUntil returns false, that is, when the queue never reports
        // the wanted state for this request.
        ASSERT_TRUE(pumpUntil([&] { return queue->state(request) == state; }));
    }

    // One request in each state, in this order: completed, failed, processing at 7,
    // waiting, canceled.
    void fillAllStates()
    {
        // Each request is settled before the next is added, so the rows appear in the listed order
        // and running is the only processing one.
        auto completed = add("done.txt");
        completed->finish();
        waitForState(*completed, StorageRequestState::completed);
        auto failed = add("broken.txt");
        failed->finish(StorageError(StorageError::Code::networkError, "gone"));
        waitForState(*failed, StorageRequestState::failed);
        running = add("running.txt");
        running->setProgress(7);
        waitForState(*running, StorageRequestState::processing);
        waiting = add("waiting.txt");
        auto canceled = add("canceled.txt");
        // This request is canceled while it has not run, so it goes straight to the canceled
        // state.
        queue->cancel(canceled);
        waitForState(*canceled, StorageRequestState::canceled);
    }

    std::shared_ptr<StorageRequestQueue> queue = std::make_shared<StorageRequestQueue>(1);
    std::unique_ptr<StorageRequestQueueListView> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Kept as fields so tests can still reach these two requests after fillAllStates returns.
    std::shared_ptr<ManualStorageRequest> running, waiting;
};

TEST_F(StorageRequestQueueListViewTest, EmptyQueueShowsTheThreeColumnTitles)
{
    // Before any queue is set, the list has no rows.
    EXPECT_EQ(list->numberOfRows(), 0);
    list->setStorageRequestQueue(queue);
    const auto* model = list->tableView()->model();
    EXPECT_TRUE(list->tableView()->horizontalHeader()->isVisible());
    EXPECT_EQ(model->rowCount(), 0);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              localized(StringID::storageRequestQueueRequestTitle));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              localized(StringID::storageRequestQueueStatusTitle));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              localized(StringID::storageRequestQueueProgressTitle));
    // The table is expected to draw without borders.
    EXPECT_FALSE(list->tableView()->isBordered());
}

TEST_F(StorageRequestQueueListViewTest, EachStateShowsItsTextsButtonAndTimers)
{
    list->setStorageRequestQueue(queue);
    fillAllStates();
    struct Expected {
        QString title;
        StringID state;
        bool button;
        QString progress;
        bool redrawing;
    };
    // Only the processing and waiting rows have a cancel button, and only the processing row
    // redraws, in its request and progress cells; progress 7 is shown with one decimal as 7.0%.
    const std::vector<Expected> rows = {
        {"done.txt", StringID::storageRequestCompletedState, false, "", false},
        {"broken.txt", StringID::storageRequestFailedState, false, "", false},
        {"running.txt", StringID::storageRequestProcessingState, true, "7.0%", true},
        {"waiting.txt", StringID::storageRequestWaitnigState, true, "", false},
        {"canceled.txt", StringID::storageRequestCanceledState, false, "", false},
    };
    ASSERT_EQ(list->tableView()->model()->rowCount(), int(rows.size()));
    for (size_t row = 0; row < rows.size(); ++row) {
        // Failures inside the loop are labelled with the row's title.
        SCOPED_TRACE(rows[row].title.toStdString());
        auto* request = cellAt(int(row), Column::request);
        auto* status = cellAt(int(row), Column::status);
        auto* progress = cellAt(int(row), Column::progress);
        ASSERT_TRUE(request && status && progress);
        EXPECT_EQ(request->text(), rows[row].title);
        EXPECT_EQ(status->text(), localized(rows[row].state));
        EXPECT_EQ(progress->text(), rows[row].progress);
        EXPECT_EQ(request->cancelButton() != nullptr, rows[row].button);
        if (request->cancelButton()) {
            EXPECT_EQ(request->cancelButton()->text(), localized(StringID::cancelButtonTitle));
            // QRect::right is x plus width minus 1, so equality with width minus 1 means the
            // button sits flush against the cell's right edge.
            EXPECT_EQ(request->cancelButton()->geometry().right(), request->width() - 1);
        }
        EXPECT_EQ(request->isRedrawing(), rows[row].redrawing);
        EXPECT_FALSE(status->isRedrawing());
        EXPECT_EQ(progress->isRedrawing(), rows[row].redrawing);
        EXPECT_EQ(status->cancelButton(), nullptr);
        EXPECT_EQ(progress->cancelButton(), nullptr);
    }
}

TEST_F(StorageRequestQueueListViewTest, ProgressIsPolledAndWrittenWithoutTheLocale)
{
    const QLocale previous;
    // A German default locale would write a decimal comma; the expected texts use a point, so
    // progress must be formatted without the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    list->setStorageRequestQueue(queue);
    running = add("running.txt");
    auto* progress = cellAt(0, Column::progress);
    ASSERT_TRUE(progress);
    // The only request is shown as processing right after being added, with progress 0 written as
    // 0.0%.
    EXPECT_EQ(progress->text(), "0.0%");
    running->setProgress(42.25);
    // No events are processed between setProgress and this check, so the cell reads the progress
    // when asked; 42.25 shows with one decimal as 42.3%.
    EXPECT_EQ(progress->text(), "42.3%");
    // The earlier default locale is restored so later tests see the usual formatting.
    QLocale::setDefault(previous);
}

TEST_F(StorageRequestQueueListViewTest, OnlyTheRunningRowDrawsProgress)
{
    list->setStorageRequestQueue(queue);
    running = add("running.txt");
    running->setProgress(7);
    waiting = add("waiting.txt");
    auto* runningProgress = cellAt(0, Column::progress);
    auto* waitingProgress = cellAt(1, Column::progress);
    ASSERT_TRUE(runningProgress && waitingProgress);
    EXPECT_GT(darkPixels(*runningProgress), 0);
    // A waiting row's progress cell paints nothing at all.
    EXPECT_EQ(darkPixels(*waitingProgress), 0);
    // The waiting row's status cell does draw, so the count does see text.
    EXPECT_GT(darkPixels(*cellAt(1, Column::status)), 0);
}

TEST_F(StorageRequestQueueListViewTest, ARequestTheQueueDoesNotKnowShowsItsTitleOnly)
{
    // This request is never added to the queue, so the queue has no state for it.
    auto stranger = std::make_shared<ManualStorageRequest>("stranger.txt");
    const struct {
        Column column;
        QString text;
    } cases[] = {{Column::request, "stranger.txt"}, {Column::status, ""}, {Column::progress, ""}};
    for (const auto& entry : cases) {
        // Each cell is built on its own with setUp rather than through the table; only the request
        // column shows text, and no cell gets a button or a redraw timer.
        StorageRequestQueueCellView cell;
        cell.resize(200, 20);
        cell.setUp(list.get(), entry.column, stranger, queue);
        EXPECT_EQ(cell.text(), entry.text);
        EXPECT_EQ(cell.cancelButton(), nullptr);
        EXPECT_FALSE(cell.isRedrawing());
    }
}

TEST_F(StorageRequestQueueListViewTest, CancelButtonCancelsItsRequestAndStaysFlushRight)
{
    list->setStorageRequestQueue(queue);
    running = add("running.txt");
    waiting = add("waiting.txt");
    auto* request = cellAt(1, Column::request);
    ASSERT_TRUE(request && request->cancelButton());

    // The width at the 600 pixel list size is kept to prove the column really grew after the
    // resize.
    const int narrow = request->width();
    list->resize(900, 240);
    // The resize is applied through events, so the loop waits until row 1's request cell matches
    // the new column width.
    ASSERT_TRUE(pumpUntil([&] {
        auto* cell = cellAt(1, Column::request);
        return cell && cell->width() == list->tableView()->columnWidth(0) && cell->width() > narrow;
    }));
    // The cell is fetched again because the table may have replaced the earlier cell during the
    // resize.
    request = cellAt(1, Column::request);
    ASSERT_TRUE(request->cancelButton());
    EXPECT_EQ(request->cancelButton()->geometry().right(), request->width() - 1);

    QTest::mouseClick(request->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(queue->state(*waiting), StorageRequestState::canceled);
    // Cancelling a request that never started leaves its own cancel count at 0.
    EXPECT_EQ(waiting->cancelCount(), 0);  // a waiting request never ran
    EXPECT_EQ(cellAt(1, Column::status)->text(), localized(StringID::storageRequestCanceledState));
    // Once canceled, the row has no cancel button any more.
    EXPECT_EQ(cellAt(1, Column::request)->cancelButton(), nullptr);
    // The running row keeps its button; a click asks the request itself to stop.
    auto* runningCell = cellAt(0, Column::request);
    ASSERT_TRUE(runningCell->cancelButton());
    QTest::mouseClick(runningCell->cancelButton(), Qt::LeftButton);
    // For a running request the click reaches the request's own cancel, raising its count to 1.
    EXPECT_EQ(running->cancelCount(), 1);
    QApplication::processEvents();  // the old buttons go by deleteLater
}

TEST_F(StorageRequestQueueListViewTest, FollowsOnlyTheQueueItWasLastGiven)
{
    auto other = std::make_shared<StorageRequestQueue>(1);
    list->setStorageRequestQueue(queue);
    add("first.txt");
    EXPECT_EQ(list->tableView()->model()->rowCount(), 1);

    // The delegate is removed from the old queue here so that request added to it later no longer
    // reach the list.
    queue->removeDelegate(list->queueDelegate());
    list->setStorageRequestQueue(other);
    // Switching queues resets the table to the new queue's rows, none here.
    EXPECT_EQ(list->tableView()->model()->rowCount(), 0);
    add("second.txt");
    // A request added to the old queue adds no row.
    EXPECT_EQ(list->tableView()->model()->rowCount(), 0);
    other->add(std::make_shared<ManualStorageRequest>("other.txt"));
    ASSERT_EQ(list->tableView()->model()->rowCount(), 1);
    EXPECT_EQ(cellAt(0, Column::request)->text(), "other.txt");
}

TEST_F(StorageRequestQueueListViewTest, ColumnsShowEveryStateAndFullProgressWhole)
{
    const DrawContext context;
    const auto drawnWhole = [&](int column, const QString& text, DrawContext::Alignment alignment) {
        const QRectF cell(0, 0, list->tableView()->columnWidth(column), 20);
        // place gives back the text as it fits in the rectangle, so equality means the text was
        // neither cut nor shortened.
        return context.place(text, cell, alignment).text == text;
    };
    for (const auto state : {StorageRequestState::waiting, StorageRequestState::processing,
                             StorageRequestState::completed, StorageRequestState::failed,
                             StorageRequestState::canceled}) {
        const QString text = StorageRequestQueueCellView::stateText(state);
        EXPECT_TRUE(drawnWhole(1, text, DrawContext::Alignment::left)) << text.toStdString();
    }
    // +100.0% is treated as the widest progress text the column must hold in full.
    EXPECT_TRUE(drawnWhole(2, "+100.0%", DrawContext::Alignment::right));
    list->setStorageRequestQueue(queue);
    add("one.txt");
    // Rows are the font height plus 2 pixels, truncated to a whole number.
    EXPECT_EQ(list->tableView()->rowHeight(0), int(DrawContext().m_fontHeight + 2.0));
}

TEST_F(StorageRequestQueueListViewTest, TextStaysReadableOnADarkPalette)
{
    QPalette dark = list->palette();
    // A dark base with light text means readable text must come out light, not dark.
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(240, 240, 240));
    list->setPalette(dark);
    list->setStorageRequestQueue(queue);
    add("running.txt")->setProgress(7);
    auto* progress = cellAt(0, Column::progress);
    ASSERT_TRUE(progress);
    const QImage image = progress->grab().toImage();
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 160)
                ++light;
    // Gray values above 160 count as light, so a nonzero count shows the progress text was drawn
    // in the palette's light text color.
    EXPECT_GT(light, 0);
}

}  // namespace
