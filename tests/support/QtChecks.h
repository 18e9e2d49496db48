// Qt Test's check macros report to Qt Test's own log, which GoogleTest never reads: a
// failing QVERIFY or QTRY_COMPARE inside a test case would only return, and the case
// would pass. Every test program is compiled with this header first, so those macros
// fail the GoogleTest case instead; the QTRY forms wait through the event loop and the
// main queue as pumpUntil does, and like Qt's own run deferred deletions as they wait.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#undef QVERIFY
#undef QVERIFY2
#undef QCOMPARE
#undef QFAIL
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE_WITH_TIMEOUT

#define QVERIFY(statement) ASSERT_TRUE(static_cast<bool>(statement)) << #statement
#define QVERIFY2(statement, description) ASSERT_TRUE(static_cast<bool>(statement)) << #statement << ": " << (description)
#define QCOMPARE(actual, expected) ASSERT_TRUE((actual) == (expected)) << #actual " == " #expected
#define QFAIL(message) FAIL() << (message)

namespace testsupport {
inline bool pumpUntilWithDeferredDeletes(const std::function<bool()>& predicate, int timeoutMs)
{
    return pumpUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return predicate();
        },
        std::chrono::milliseconds(timeoutMs));
}
} // namespace testsupport

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                   \
    ASSERT_TRUE(::testsupport::pumpUntilWithDeferredDeletes([&] { return static_cast<bool>(expr); },   \
                                                             (timeout)))                       \
        << #expr
#define QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout)                               \
    ASSERT_TRUE(::testsupport::pumpUntilWithDeferredDeletes([&] { return static_cast<bool>(expr); },   \
                                                             (timeout)))                       \
        << #expr << ": " << (messageExpression)
#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout)                                        \
    ASSERT_TRUE(::testsupport::pumpUntilWithDeferredDeletes([&] { return (expr) == (expected); },      \
                                                             (timeout)))                       \
        << #expr " == " #expected
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 10000)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 10000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 10000)
