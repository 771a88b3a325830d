#ifndef TOLVITEST_H
#define TOLVITEST_H

#include "Connectivity.h"
#include "FakeService.h"
#include "TestSandbox.h"
#include "TestWaits.h"
#include "TolviIdentity.h"

#include <QCoreApplication>
#include <QtTest>

// The toolkit's waits for a condition give up after 5 s, and a failed one
// waits twice as long again to tell whether more time would have helped.
// Ours wait up to the generous bound of TestWaits, once.
#define TOLVI_TRY(condition, check) \
    do { \
        if (!QTest::qWaitFor([&]() { return bool(condition); }, TestWaits::EventMs)) \
            check; \
    } while (false)
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) TOLVI_TRY(expr, QVERIFY(expr))
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) TOLVI_TRY(expr, QVERIFY2(expr, messageExpression))
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) TOLVI_TRY((expr) == (expected), QCOMPARE(expr, expected))

// The application identity the program uses, so that code reading the
// default settings store finds the keys a test wrote.
inline void tolviTestSetIdentity()
{
    TolviIdentity::set();
}

// No test may reach an address outside the loopback range: the platform's
// own network notices (which start reachability checks) are switched off, and
// the public site of those checks is a closed loopback port unless a test
// sets another one.
inline void tolviTestIsolateNetwork()
{
    qputenv("QT_EXCLUDE_GENERIC_BEARER", "1");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    Connectivity::setDefaultReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
}

#define TOLVI_TEST_MAIN_IMPL(AppClass, TestObject, Prepare) \
    int main(int argc, char *argv[]) \
    { \
        TestSandbox sandbox; \
        tolviTestIsolateNetwork(); \
        AppClass app(argc, argv); \
        tolviTestSetIdentity(); \
        Prepare; \
        TestObject test; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&test, argc, argv); \
    }

// A test of the core, without a window system. Tests of widgets and web
// views use TOLVI_TEST_GUI_MAIN (TolviGuiTest.h).
#define TOLVI_TEST_MAIN(TestObject) TOLVI_TEST_MAIN_IMPL(QCoreApplication, TestObject, )

#endif // TOLVITEST_H
