// No credential store answers (no session bus, as on a bare machine): the
// member is told once that the password cannot be remembered, nothing claims
// it is, and no start ever sends an empty password.

#include "TolviGuiTest.h"

#include "DeliveredReports.h"
#include "LogCapture.h"
#include "TolviFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString LoginPage = TolviFixture::LoginPage;
const QString NotRememberedTitle = QStringLiteral("Mot de passe non mémorisé");

QCheckBox *keepPasswordBox(Login *login)
{
    return login->findChild<QCheckBox *>(QStringLiteral("m_keepPassword"));
}

} // namespace

class TestTolviWithoutKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rememberingTellsOnce();
    void startsWithoutPassword_data();
    void startsWithoutPassword();

private:
    void logInByHand(const QString &password);

    TolviFixture m_fixture;
};

void TestTolviWithoutKeyring::initTestCase()
{
    // Before the first use of the credential store: no session bus at all.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tolvi-test-bus");
}

void TestTolviWithoutKeyring::init()
{
    QVERIFY(m_fixture.setUp());
}

void TestTolviWithoutKeyring::cleanup()
{
    m_fixture.tearDown();
}

// Fills the login window, asks for both to be remembered, and confirms.
void TestTolviWithoutKeyring::logInByHand(const QString &password)
{
    Login *login = TolviFixture::loginWindow();
    QVERIFY(login && login->isVisible());
    login->findChild<QLineEdit *>(QStringLiteral("m_inputUsername"))->setText(QStringLiteral("demo"));
    login->findChild<QLineEdit *>(QStringLiteral("m_inputPassword"))->setText(password);
    keepPasswordBox(login)->setChecked(true);
    QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("m_inputConnect")), Qt::LeftButton);
}

void TestTolviWithoutKeyring::rememberingTellsOnce()
{
    m_fixture.start(QString());
    logInByHand(QStringLiteral("typed-pw"));

    QTRY_VERIFY(TolviFixture::account()->isConnected());
    QCOMPARE(m_fixture.dialogs->boxes().size(), 1);
    QCOMPARE(m_fixture.dialogs->boxes().first().title, NotRememberedTitle);
    QCOMPARE(m_fixture.service->getRequests(LoginPage).first().formValue(QStringLiteral("password")),
             QStringLiteral("typed-pw"));
    LocalSettings *settings = TolviFixture::settings();
    QVERIFY(settings->isRememberUsername());
    QVERIFY(!settings->isRememberPassword());
    QCOMPARE(settings->value(LocalSettings::KeyPassword).toString(), QString());
    QVERIFY(!keepPasswordBox(TolviFixture::loginWindow())->isChecked());

    // Asked again in the same run: the box says it no more.
    QVERIFY(QMetaObject::invokeMethod(m_fixture.tolvi.get(), "slot_disconnectUser"));
    logInByHand(QStringLiteral("typed-pw"));
    QTRY_COMPARE(m_fixture.service->getRequests(LoginPage).size(), 2);
    QTRY_VERIFY(TolviFixture::account()->isConnected());
    QCOMPARE(m_fixture.dialogs->boxes().size(), 1);
    QVERIFY(!settings->isRememberPassword());
}

void TestTolviWithoutKeyring::startsWithoutPassword_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("message");  // a second start's, once running
    QTest::addColumn<QString>("password"); // what the settings keep

    // What an older version left: the flag on, nothing kept.
    const QString nothing;
    // A reference into a store that no longer answers.
    const QString reference = QStringLiteral("keychain:UserConfig/Password");
    for (const QString &kept : {nothing, reference}) {
        const QByteArray what = kept.isEmpty() ? "nothing kept" : "store gone";
        QTest::newRow("-x, " + what) << "-x" << "" << kept;
        QTest::newRow("-c, " + what) << "-c 42" << "" << kept;
        QTest::newRow("-a, " + what) << "-a" << "" << kept;
        QTest::newRow("second start -x, " + what) << "" << "-x" << kept;
    }
}

void TestTolviWithoutKeyring::startsWithoutPassword()
{
    QFETCH(QString, options);
    QFETCH(QString, message);
    QFETCH(QString, password);

    LocalSettings *settings = TolviFixture::settings();
    settings->setRememberUsername(true);
    settings->setUsername(QStringLiteral("demo"));
    settings->setRememberPassword(true);
    settings->setValue(LocalSettings::KeyPassword, password);
    Clock::setInterval(QStringLiteral("autoconnect"), 50);
    DeliveredReports reports(*m_fixture.service);

    m_fixture.start(options);
    if (!message.isEmpty()) {
        TolviFixture::loginWindow()->hide();
        QVERIFY(QMetaObject::invokeMethod(m_fixture.tolvi.get(), "slot_messageFromDupplicatedInstance",
                                          Q_ARG(QString, message)));
    }

    Login *login = TolviFixture::loginWindow();
    QTRY_VERIFY(login->isVisible());
    // Long past the hidden mode's attempts.
    QTest::qWait(500);
    QVERIFY(m_fixture.service->getRequests(LoginPage).isEmpty());
    QVERIFY(!TolviFixture::account()->isConnected());
    QVERIFY(!keepPasswordBox(login)->isChecked());
    for (const DeliveredReports::Report &report : reports.take())
        QVERIFY2(report.code != 3002, qPrintable(report.message));
}

TOLVI_TEST_GUI_MAIN(TestTolviWithoutKeyring)
#include "tst_TolviWithoutKeyring.moc"
