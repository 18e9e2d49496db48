#include <gtest/gtest-spi.h>

#include <QPointer>
#include <QTimer>

// Qt Test's checks inside a test case fail the case, instead of only returning.
namespace {

int s_value = 0;

TEST(QtChecksTest, FailingQtChecksFailTheCase)
{
    EXPECT_FATAL_FAILURE(QVERIFY(1 + 1 == 3), "1 + 1 == 3");
    EXPECT_FATAL_FAILURE(QCOMPARE(s_value, 1), "s_value == 1");
    EXPECT_FATAL_FAILURE(QTRY_VERIFY_WITH_TIMEOUT(s_value == 1, 50), "s_value == 1");
    EXPECT_FATAL_FAILURE(QTRY_COMPARE_WITH_TIMEOUT(s_value, 1, 50), "s_value == 1");
}

TEST(QtChecksTest, WaitingChecksPassOnceTheEventLoopMakesThemTrue)
{
    s_value = 0;
    QTimer::singleShot(0, [] { s_value = 1; });
    QTRY_COMPARE(s_value, 1);
    QVERIFY(s_value == 1);
}

} // namespace

namespace {

TEST(QtChecksTest, WaitingChecksRunDeferredDeletions)
{
    QPointer<QObject> object = new QObject;
    object->deleteLater();
    QTRY_VERIFY(object.isNull());
}

} // namespace
