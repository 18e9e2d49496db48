#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "lib/view/BlankControl.h"
#include "lib/view/DrawnControlColors.h"
#include "lib/view/HyperlinkLabel.h"
#include "lib/view/TopBorderRectControl.h"

namespace {

QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(QColor(Qt::magenta));
    widget.render(&image);
    return image;
}

TEST(DrawnControlsTest, TopBorderLineIsTheFirstPixelRow)
{
    TopBorderRectControl control;
    control.resize(40, 12);
    const QImage image = rendered(control);
    const QRgb grid = drawncontrols::gridColor(control).rgb();
    for (int x = 0; x < image.width(); ++x) {
        EXPECT_EQ(image.pixel(x, 0), grid) << "x " << x;
        for (int y = 1; y < image.height(); ++y)
            ASSERT_NE(image.pixel(x, y), grid) << "x " << x << " y " << y;
    }
}

TEST(DrawnControlsTest, BlankControlIsFilledAndFramedOnePixelInside)
{
    BlankControl control;
    control.resize(30, 20);
    const QImage image = rendered(control);
    const QRgb grid = drawncontrols::gridColor(control).rgb();
    const QRgb background = drawncontrols::controlBackgroundColor(control).rgb();
    ASSERT_NE(grid, background);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool edge = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
            ASSERT_EQ(image.pixel(x, y), edge ? grid : background) << "x " << x << " y " << y;
        }
    }
}

class HyperlinkLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 100);
        label = new HyperlinkLabel(&window);
        label->setGeometry(10, 10, 120, 24);
        label->setText("Open source licences");
        label->clickedHandler = [this] { ++clicks; };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    bool underlined() const { return label->font().underline(); }

    QWidget window;
    HyperlinkLabel* label = nullptr;
    int clicks = 0;
};

TEST_F(HyperlinkLabelTest, LooksLikeAPlainLink)
{
    EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(Qt::blue));
    EXPECT_FALSE(underlined());
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "Open source licences");
}

TEST_F(HyperlinkLabelTest, PointerOverUnderlinesAndNewTextDropsIt)
{
    QTest::mouseMove(&window, label->geometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return underlined(); }, 2000));
    EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(Qt::blue));

    label->setText("Check for updates");
    EXPECT_EQ(label->text(), "Check for updates");
    EXPECT_FALSE(underlined()) << "a new text shows without underline until the pointer comes again";

    QTest::mouseMove(&window, QPoint(250, 80));
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->underMouse() == false; }, 2000));
    EXPECT_FALSE(underlined());
    QTest::mouseMove(&window, label->geometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return underlined(); }, 2000));
    QTest::mouseMove(&window, QPoint(250, 80));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !underlined(); }, 2000));
}

TEST_F(HyperlinkLabelTest, ReleaseInsideRunsTheHandlerOnceAndOutsideNever)
{
    const QPoint inside = label->rect().center();
    QTest::mouseClick(label, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(label, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicks, 2);

    // Pressed on the label, released elsewhere: the release still comes to the label.
    QTest::mousePress(label, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 40, inside.y()));
    EXPECT_EQ(clicks, 2);

    QTest::mouseClick(label, Qt::RightButton, {}, inside);
    EXPECT_EQ(clicks, 2);

    label->clickedHandler = nullptr;
    QTest::mouseClick(label, Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
