#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

#include "storagewindow/FocusRingView.h"

namespace {

TEST(FocusRingViewTest, DrawsOnlyATwoPixelFrameAndLetsClicksThrough)
{
    QWidget host;
    host.resize(40, 20);
    auto* beneath = new QPushButton(&host);
    beneath->setGeometry(0, 0, 40, 20);
    auto* ring = new FocusRingView(&host);
    ring->setGeometry(0, 0, 40, 20);
    ring->show();

    QImage image(ring->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    ring->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb highlight = ring->palette().color(QPalette::Highlight).rgba();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool edge = x < 2 || y < 2 || x >= image.width() - 2 || y >= image.height() - 2;
            ASSERT_EQ(image.pixel(x, y), edge ? highlight : QRgb(0)) << x << "," << y;
        }
    }
    // Hit tests pass it by: what lies beneath gets the mouse.
    EXPECT_EQ(host.childAt(20, 10), beneath);
    EXPECT_EQ(host.childAt(0, 0), beneath);
}

}  // namespace
