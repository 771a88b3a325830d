#ifndef TOLVITEST_H
#define TOLVITEST_H

#include "TestSandbox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

// The application identity the program uses, so that code reading the
// default settings store finds the keys a test wrote.
inline void tolviTestSetIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Dunmarel"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("dunmarel.fr"));
    QCoreApplication::setApplicationName(QStringLiteral("Tolvi"));
}

#define TOLVI_TEST_MAIN_IMPL(AppClass, TestObject) \
    int main(int argc, char *argv[]) \
    { \
        TestSandbox sandbox; \
        AppClass app(argc, argv); \
        tolviTestSetIdentity(); \
        TestObject test; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&test, argc, argv); \
    }

// A test of the core, without a window system.
#define TOLVI_TEST_MAIN(TestObject) TOLVI_TEST_MAIN_IMPL(QCoreApplication, TestObject)
// A test that needs widgets or web views (headless under "offscreen").
#define TOLVI_TEST_GUI_MAIN(TestObject) TOLVI_TEST_MAIN_IMPL(QApplication, TestObject)

#endif // TOLVITEST_H
