#include <QImage>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "storagewindow/WaitingView.h"
#include "support/TestSupport.h"

namespace {

// The bounding box of the pixels the overlay paints, on a transparent background.
QRect paintedBounds(WaitingView& overlay)
{
    QImage image(overlay.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(WaitingViewTest, CoversItsParentAndKeepsA32PixelSpinnerCentredThroughResizes)
{
    QWidget parent;
    parent.resize(120, 80);
    auto* overlay = new WaitingView(&parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    struct Case {
        QSize size;
        QRectF spinner;
    };
    const Case cases[] = {
        {{300, 200}, {134.0, 84.0, 32.0, 32.0}},
        {{31, 31}, {-0.5, -0.5, 32.0, 32.0}},  // larger than the overlay: unrounded, partly outside
        {{500, 90}, {234.0, 29.0, 32.0, 32.0}},
        {{75, 47}, {21.5, 7.5, 32.0, 32.0}},
    };
    for (const Case& c : cases) {
        parent.resize(c.size);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return overlay->geometry() == QRect(QPoint(0, 0), c.size); }));
        EXPECT_EQ(overlay->spinnerRect(), c.spinner) << c.size.width() << "x" << c.size.height();
        // What is painted fills that square: 32 pixels wide and high where the
        // overlay has room, centred either way.
        const QRect painted = paintedBounds(*overlay);
        const QRect expected = c.spinner.toAlignedRect().intersected(overlay->rect());
        EXPECT_LE(std::abs(painted.left() - expected.left()), 1) << c.size.width();
        EXPECT_LE(std::abs(painted.right() - expected.right()), 1) << c.size.width();
        EXPECT_LE(std::abs(painted.top() - expected.top()), 1) << c.size.width();
        EXPECT_LE(std::abs(painted.bottom() - expected.bottom()), 1) << c.size.width();
        if (c.size.width() > 40) {
            EXPECT_GE(painted.width(), 32);
            EXPECT_LE(painted.width(), 33);
            EXPECT_GE(painted.height(), 32);
            EXPECT_LE(painted.height(), 33);
        }
    }
    // Clicks go on to the covered view.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(WaitingViewTest, TwoOverlaysOnOneParentEachPaintTheirOwnAndOutliveEachOther)
{
    QWidget parent;
    parent.resize(200, 100);
    QPointer<WaitingView> first = new WaitingView(&parent);
    QPointer<WaitingView> second = new WaitingView(&parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return first->geometry() == parent.rect(); }));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return second->geometry() == parent.rect(); }));
    EXPECT_EQ(paintedBounds(*first).size(), paintedBounds(*second).size());
    EXPECT_FALSE(paintedBounds(*first).isEmpty());

    delete first;
    ASSERT_TRUE(second);
    EXPECT_FALSE(paintedBounds(*second).isEmpty());
    parent.resize(260, 140);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return second->geometry() == parent.rect(); }));
    EXPECT_EQ(second->spinnerRect(), QRectF(114.0, 54.0, 32.0, 32.0));
}

}  // namespace
