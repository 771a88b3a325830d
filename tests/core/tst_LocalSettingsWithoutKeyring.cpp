#include "TolviTest.h"

#include "LocalSettings.h"
#include "LogCapture.h"
#include "StoredSecrets.h"

// No credential store can be reached: the password is never remembered,
// never written in clear, and each attempt says so once.
class TestLocalSettingsWithoutKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void passwordNotRemembered();
    void oldFormPasswordDropped();
    void clearProxyPasswordDropped();
    void protectedPasswordUnreadable();
};

void TestLocalSettingsWithoutKeyring::initTestCase()
{
    // Before the first use of the credential store: no session bus at all.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tolvi-test-bus");
    qunsetenv("DISPLAY");
}

void TestLocalSettingsWithoutKeyring::init()
{
    TestSandbox::current()->reset();
}

void TestLocalSettingsWithoutKeyring::passwordNotRemembered()
{
    LocalSettings settings;
    LogCapture capture;
    settings.setPassword(QStringLiteral("member-pw"));

    QCOMPARE(StoredSecrets::password(settings), QString());
    QCOMPARE(capture.getLines(QtWarningMsg).filter(QLatin1String("the password is not remembered")).size(), 1);
    QCOMPARE(settings.value(QStringLiteral("UserConfig/Password")), QVariant(QString()));
    QVERIFY(!settings.isRememberPassword());
}

void TestLocalSettingsWithoutKeyring::oldFormPasswordDropped()
{
    LocalSettings settings;
    settings.setValue(QStringLiteral("UserConfig/Password"), QStringLiteral("ujhtjy"));

    LogCapture capture;
    QCOMPARE(StoredSecrets::password(settings), QStringLiteral("secret"));
    // The move into the store fails after the password was handed out.
    QTRY_COMPARE(capture.count(QtWarningMsg), 1);
    QCOMPARE(settings.value(QStringLiteral("UserConfig/Password")), QVariant(QString()));
}

void TestLocalSettingsWithoutKeyring::clearProxyPasswordDropped()
{
    LocalSettings settings;
    settings.setValue(QStringLiteral("Proxy/ProxyAuthPassword"), QStringLiteral("pr0xy"));

    LogCapture capture;
    QCOMPARE(settings.getProxyPassword(), QStringLiteral("pr0xy"));
    QCOMPARE(capture.count(QtWarningMsg), 1);
    QCOMPARE(settings.value(QStringLiteral("Proxy/ProxyAuthPassword")), QVariant(QString()));
}

void TestLocalSettingsWithoutKeyring::protectedPasswordUnreadable()
{
    LocalSettings settings;
    settings.setValue(QStringLiteral("UserConfig/Password"), QStringLiteral("keychain:UserConfig/Password"));

    LogCapture capture;
    QCOMPARE(StoredSecrets::password(settings), QString());
    QCOMPARE(capture.count(QtWarningMsg), 1);
}

TOLVI_TEST_MAIN(TestLocalSettingsWithoutKeyring)
#include "tst_LocalSettingsWithoutKeyring.moc"
