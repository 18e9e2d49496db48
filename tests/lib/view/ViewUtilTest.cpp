/*
 * Tests two ViewUtil layout helpers: addSubviewFilling, whose children must cover their parent and
 * follow its resizes, and placeLeftOf, which puts a window beside an anchor window or centres it
 * on the primary screen.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "lib/view/ViewUtil.h"
#include "support/TestSupport.h"

namespace {

TEST(ViewUtilTest, FillingSubviewsCoverTheSuperviewAndFollowItsSize)
{
    QWidget superview;
    superview.resize(200, 100);
    auto* first = new QWidget;
    auto* second = new QWidget;
    ViewUtil::addSubviewFilling(&superview, first);
    ViewUtil::addSubviewFilling(&superview, second);
    EXPECT_EQ(first->parentWidget(), &superview);
    superview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&superview));
    // Child geometry settles through events after show, so the test pumps until it matches instead
    // of checking at once.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return first->geometry() == superview.rect(); }));
    EXPECT_EQ(second->geometry(), superview.rect());

    // A later resize of the parent must carry both children along to the new size.
    superview.resize(320, 240);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return first->geometry() == QRect(0, 0, 320, 240); }));
    EXPECT_EQ(second->geometry(), QRect(0, 0, 320, 240));
}

}  // namespace

namespace {

TEST(ViewUtilTest, AWindowPlacedLeftOfAnotherKeepsTheMarginAndStaysOnTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Worked case: an anchor at (600, 300) gives x = 600 - 210 = 390 and y = 300 + 30 = 330. An
    // anchor at left + 50 would give left - 160, which is clamped to left. An anchor at top - 100
    // would give top - 70, which is clamped to top.
    struct Case {
        const char* name;
        QPoint anchorAt;  // none: no anchor
        bool anchored;
        QPoint expected;  // the frame's top-left
    };
    // A 200x100 window beside a 240x160 anchor: x = left - 210, y = top + 30.
    const std::vector<Case> cases = {
        {"room on the left", QPoint(600, 300), true, QPoint(390, 330)},
        {"pushed in at the left edge", QPoint(available.left() + 50, 300), true, QPoint(available.left(), 330)},
        {"pushed in at the top", QPoint(600, available.top() - 100), true, QPoint(390, available.top())},
        {"no anchor: centred", QPoint(), false,
         available.topLeft() + QPoint((available.width() - 200) / 2, (available.height() - 100) / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget anchor;
        // Frameless windows make the frame's top-left the same as the widget's position, so the
        // expected points stay exact.
        anchor.setWindowFlags(Qt::FramelessWindowHint);
        anchor.setGeometry(QRect(c.anchorAt, QSize(240, 160)));
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.resize(200, 100);
        // A null anchor asks for centring on the primary screen's available area.
        ViewUtil::placeLeftOf(&window, c.anchored ? &anchor : nullptr);
        EXPECT_EQ(window.frameGeometry().topLeft(), c.expected);
    }
}

}  // namespace
