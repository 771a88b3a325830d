#include "TolviTest.h"

#include "SystemInfo.h"

class TestSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void platform();
    void versionNames_data();
    void versionNames();
};

void TestSystemInfo::platform()
{
    QCOMPARE(SystemInfo::getPlatform(), QStringLiteral("Windows"));
#ifndef Q_OS_WIN
    QCOMPARE(SystemInfo::getPlatformVersion(), QStringLiteral("Unknow Windows version"));
#endif
}

void TestSystemInfo::versionNames_data()
{
    QTest::addColumn<int>("winVersion");
    QTest::addColumn<QString>("name");

    QTest::newRow("NT") << 0x0010 << QStringLiteral("NT");
    QTest::newRow("2000") << 0x0020 << QStringLiteral("Windows2000");
    QTest::newRow("XP") << 0x0030 << QStringLiteral("XP");
    QTest::newRow("2003") << 0x0040 << QStringLiteral("XP Professional x64 Edition");
    QTest::newRow("Vista") << 0x0080 << QStringLiteral("Vista");
    QTest::newRow("7") << 0x0090 << QStringLiteral("Windows7");
    QTest::newRow("8") << 0x00a0 << QStringLiteral("Windows8");
    QTest::newRow("8.1") << 0x00b0 << QStringLiteral("Windows8.1");

    const QString unknown = QStringLiteral("Unknow Windows version");
    QTest::newRow("unknown") << 0x0000 << unknown;
    QTest::newRow("Windows 10") << 0x00c0 << unknown;
    QTest::newRow("NT-based mask") << 0x00f0 << unknown;
    QTest::newRow("Windows 98") << 0x0002 << unknown;
    QTest::newRow("CE") << 0x0100 << unknown;
    QTest::newRow("negative") << -1 << unknown;
}

void TestSystemInfo::versionNames()
{
    QFETCH(int, winVersion);
    QFETCH(QString, name);

    QCOMPARE(SystemInfo::getWindowsVersionName(winVersion), name);
}

TOLVI_TEST_MAIN(TestSystemInfo)
#include "tst_SystemInfo.moc"
