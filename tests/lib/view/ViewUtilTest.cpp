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
    ASSERT_TRUE(testsupport::pumpUntil([&] { return first->geometry() == superview.rect(); }));
    EXPECT_EQ(second->geometry(), superview.rect());

    superview.resize(320, 240);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return first->geometry() == QRect(0, 0, 320, 240); }));
    EXPECT_EQ(second->geometry(), QRect(0, 0, 320, 240));
}

}  // namespace
