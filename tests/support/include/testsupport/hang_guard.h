#pragma once

#include <QTest>

#include <chrono>

namespace TestSupport {

// How long any test waits for something before it gives up. A test waits for the event
// itself (a signal, a condition, a process ending), never for a time: this limit only
// ends a test that would otherwise hang, so it lies far beyond what any run takes on a
// slow, loaded machine, and it is the same for every wait in the suite.
inline constexpr std::chrono::minutes hangGuard{5};
inline constexpr int hangGuardMs = int(std::chrono::milliseconds(hangGuard).count());

// Runs the event loop until ready() holds; false only when the hang guard ran out.
template <typename Predicate> [[nodiscard]] bool waitFor(Predicate ready)
{
    return QTest::qWaitFor(std::move(ready), hangGuardMs);
}

} // namespace TestSupport

// Like QVERIFY and QCOMPARE, after running the event loop until the condition holds (or
// the hang guard runs out, which fails the test with the usual message).
#define VEL_TRY_VERIFY(expr)                                                                       \
    do {                                                                                           \
        (void)TestSupport::waitFor([&] { return bool(expr); });                                    \
        QVERIFY(expr);                                                                             \
    } while (false)

#define VEL_TRY_VERIFY2(expr, message)                                                             \
    do {                                                                                           \
        (void)TestSupport::waitFor([&] { return bool(expr); });                                    \
        QVERIFY2(expr, message);                                                                   \
    } while (false)

#define VEL_TRY_COMPARE(actual, expected)                                                          \
    do {                                                                                           \
        (void)TestSupport::waitFor([&] { return bool((actual) == (expected)); });                  \
        QCOMPARE(actual, expected);                                                                \
    } while (false)
