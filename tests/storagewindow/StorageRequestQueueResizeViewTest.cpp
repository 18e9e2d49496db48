#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "storagewindow/HeightConstraint.h"
#include "storagewindow/StorageRequestQueueResizeView.h"
#include "support/TestSupport.h"

namespace {

constexpr int CONTENT_HEIGHT = 400;
constexpr int STRIP_HEIGHT = 6;
constexpr int PANEL_HEIGHT = 100;

// A content frame as the storage window lays it out: the storage area, the strip,
// and the panel whose fixed height the strip sets.
class StorageRequestQueueResizeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        content = new QWidget;
        content->setFixedSize(300, CONTENT_HEIGHT);
        layout->addWidget(content);
        auto* inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        inner->addWidget(new QWidget, 1);
        strip = new StorageRequestQueueResizeView;
        strip->setFixedHeight(STRIP_HEIGHT);
        inner->addWidget(strip);
        panel = new QWidget;
        inner->addWidget(panel);
        constraint = std::make_unique<HeightConstraint>(panel);
        constraint->setConstant(PANEL_HEIGHT);
        strip->setResizeTarget(content, constraint.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QPoint middle() const { return QPoint(strip->width() / 2, STRIP_HEIGHT / 2); }

    // A move with the left button held, as when a drag began elsewhere.
    void sendMove(QPoint local, QEvent::Type type = QEvent::MouseMove)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, local, strip->mapTo(window.get(), local), strip->mapToGlobal(local), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    }

    std::unique_ptr<QWidget> window;
    QWidget* content = nullptr;
    StorageRequestQueueResizeView* strip = nullptr;
    QWidget* panel = nullptr;
    std::unique_ptr<HeightConstraint> constraint;
};

TEST_F(StorageRequestQueueResizeViewTest, DragsThePanelWithinTheStripAndTheContentFrame)
{
    EXPECT_EQ(strip->cursor().shape(), Qt::SizeVerCursor);
    const struct {
        const char* name;
        int dy;  // downward, as the window counts
        int height;
    } cases[] = {
        {"up 50", -50, PANEL_HEIGHT + 50},
        {"down 30", 30, PANEL_HEIGHT - 30},
        {"below the strip's height", 500, STRIP_HEIGHT},
        {"beyond the content frame", -1000, CONTENT_HEIGHT},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        constraint->setConstant(PANEL_HEIGHT);
        QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, middle());
        QTest::mouseMove(strip, middle() + QPoint(0, entry.dy));
        EXPECT_EQ(constraint->constant(), entry.height);
        // The release applies the same rule at its own point.
        constraint->setConstant(PANEL_HEIGHT);
        QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, middle() + QPoint(0, entry.dy));
        EXPECT_EQ(constraint->constant(), entry.height);
    }
}

TEST_F(StorageRequestQueueResizeViewTest, EventsBeforeTheFirstPressChangeNothing)
{
    sendMove(middle() + QPoint(0, -50));
    sendMove(middle() + QPoint(0, -60), QEvent::MouseButtonRelease);
    EXPECT_EQ(constraint->constant(), PANEL_HEIGHT);
    // A right press does not start a drag either.
    QTest::mousePress(strip, Qt::RightButton, Qt::NoModifier, middle());
    sendMove(middle() + QPoint(0, -50));
    EXPECT_EQ(constraint->constant(), PANEL_HEIGHT);
    QTest::mouseRelease(strip, Qt::RightButton, Qt::NoModifier, middle());
    // A left press does.
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, middle());
    sendMove(middle() + QPoint(0, -20));
    EXPECT_EQ(constraint->constant(), PANEL_HEIGHT + 20);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, middle() + QPoint(0, -20));
}

TEST_F(StorageRequestQueueResizeViewTest, DoesNothingOnceTheContentFrameIsGone)
{
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, middle());
    strip->setParent(window.get());
    delete content;  // takes the panel with it
    panel = nullptr;
    // With the frame there, this drag would make the panel 50 pixels taller.
    sendMove(middle() + QPoint(0, -50));
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, middle() + QPoint(0, -50));
    EXPECT_EQ(constraint->constant(), PANEL_HEIGHT);
}

}  // namespace
