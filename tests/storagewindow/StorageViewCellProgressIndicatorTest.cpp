#include <QImage>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "ListViewTestSupport.h"
#include "storagewindow/StorageViewCellProgressIndicator.h"
#include "support/TestSupport.h"

namespace {

using listviewtest::TestItem;
using Style = StorageViewCellProgressIndicator::Style;

QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels of a quarter (inset from the circle's edge) in the fill colour.
int filledIn(const QImage& image, const QRect& area, QColor fill)
{
    return listviewtest::countPixels(image, area, [&](const QColor& c) {
        return std::abs(c.red() - fill.red()) < 8 && std::abs(c.green() - fill.green()) < 8
               && std::abs(c.blue() - fill.blue()) < 8;
    });
}

TEST(StorageViewCellProgressIndicatorTest, ShowsTheItemsProgressAndZeroWhenItHasNone)
{
    auto item = std::make_shared<TestItem>("a.txt", false);
    item->m_progress = 40.0;
    StorageViewCellProgressIndicator indicator(QRect(0, 0, 20, 20), Style::spinning, item);
    EXPECT_EQ(indicator.value(), 0.0);  // the owner sets the first value
    ASSERT_TRUE(testsupport::pumpUntil([&] { return indicator.value() == 40.0; }));
    item->m_progress.reset();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return indicator.value() == 0.0; }));
    item->m_progress = 250.0;  // a bad value stays on the scale
    ASSERT_TRUE(testsupport::pumpUntil([&] { return indicator.value() == 100.0; }));
}

TEST(StorageViewCellProgressIndicatorTest, ADeletedIndicatorReadsItsItemNoMore)
{
    auto gone = std::make_shared<TestItem>("gone.txt", false);
    auto live = std::make_shared<TestItem>("live.txt", false);
    gone->m_progress = 10.0;
    live->m_progress = 20.0;
    auto* dropped = new StorageViewCellProgressIndicator(QRect(0, 0, 40, 4), Style::bar, gone);
    StorageViewCellProgressIndicator kept(QRect(0, 0, 40, 4), Style::bar, live);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return dropped->value() == 10.0; }));
    delete dropped;
    const int readsAtDeletion = gone->progressReads;

    // Let the live one read several more times: the dropped one's item is left alone.
    const int liveReads = live->progressReads;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return live->progressReads >= liveReads + 3; }));
    EXPECT_EQ(gone->progressReads, readsAtDeletion);
    EXPECT_EQ(gone.use_count(), 1);  // nothing holds the item any more
}

TEST(StorageViewCellProgressIndicatorTest, PieFillsClockwiseFromTwelveAndBarFromTheLeft)
{
    auto item = std::make_shared<TestItem>("a.txt", false);
    StorageViewCellProgressIndicator pie(QRect(0, 0, 40, 40), Style::spinning, item);
    const QColor fill = pie.palette().color(QPalette::Highlight);
    const QRect upperRight(23, 5, 12, 12), lowerRight(23, 23, 12, 12), lowerLeft(5, 23, 12, 12), upperLeft(5, 5, 12, 12);

    struct Case {
        double value;
        bool upperRight, lowerRight, lowerLeft, upperLeft;
    };
    const Case cases[] = {
        {0.0, false, false, false, false},
        {25.0, true, false, false, false},
        {50.0, true, true, false, false},
        {75.0, true, true, true, false},
        {100.0, true, true, true, true},
    };
    for (const Case& c : cases) {
        pie.setValue(c.value);
        const QImage image = render(pie);
        EXPECT_EQ(filledIn(image, upperRight, fill) > 100, c.upperRight) << c.value;
        EXPECT_EQ(filledIn(image, lowerRight, fill) > 100, c.lowerRight) << c.value;
        EXPECT_EQ(filledIn(image, lowerLeft, fill) > 100, c.lowerLeft) << c.value;
        EXPECT_EQ(filledIn(image, upperLeft, fill) > 100, c.upperLeft) << c.value;
    }

    StorageViewCellProgressIndicator bar(QRect(0, 0, 40, 4), Style::bar, item);
    bar.setValue(50.0);
    const QImage image = render(bar);
    EXPECT_GT(filledIn(image, QRect(3, 0, 14, 4), fill), 40);
    EXPECT_EQ(filledIn(image, QRect(23, 0, 14, 4), fill), 0);
}

}  // namespace
