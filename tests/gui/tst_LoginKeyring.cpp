// The login window and the starts that log in by themselves, against a
// keyring that answers once the member answered its prompt, or refuses:
// nothing waits for it, a later answer never overrides what the member did,
// and an empty password is never sent. The keyring is a secret service of
// our own on the test's bus.

#include "TolviGuiTest.h"

#include "FakeSecretService.h"
#include "LogCapture.h"
#include "StoredSecrets.h"
#include "TolviFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kPassword = QStringLiteral("demo-pw");
const QString kNotKeptTitle = QStringLiteral("Mot de passe non mémorisé");

QLineEdit *field(const char *name)
{
    return TolviFixture::loginWindow()->findChild<QLineEdit *>(QLatin1String(name));
}

QCheckBox *box(const char *name)
{
    return TolviFixture::loginWindow()->findChild<QCheckBox *>(QLatin1String(name));
}

} // namespace

class TestLoginKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginGoesOnAtOnce_data();
    void loginGoesOnAtOnce();
    void rememberedPasswordComesLater_data();
    void rememberedPasswordComesLater();
    void startLogsInOnceTheKeyringAnswers_data();
    void startLogsInOnceTheKeyringAnswers();

private:
    QList<FakeService::Request> logins() const { return m_fixture.service->getRequests(TolviFixture::LoginPage); }
    // A member whose password the keyring holds, locked since.
    void rememberInALockedKeyring();

    FakeSecretService m_keyring;
    TolviFixture m_fixture;
};

void TestLoginKeyring::initTestCase()
{
    QVERIFY2(m_keyring.start(), "the test needs a session bus of its own (with-session-bus)");
}

void TestLoginKeyring::init()
{
    m_keyring.reset();
    QVERIFY(m_fixture.setUp());
}

void TestLoginKeyring::cleanup()
{
    m_fixture.tearDown();
}

void TestLoginKeyring::rememberInALockedKeyring()
{
    m_fixture.remember(QStringLiteral("demo"), kPassword);
    QCOMPARE(StoredSecrets::password(*TolviFixture::settings()), kPassword);
    m_keyring.setLocked(true);
}

void TestLoginKeyring::loginGoesOnAtOnce_data()
{
    QTest::addColumn<bool>("refused");

    QTest::newRow("kept once the member answers") << false;
    QTest::newRow("refused") << true;
}

// "Remember" ticked, the keyring asks for its own password: the login is
// sent at once. The member is told, once the login has ended and the
// keyring's prompt is closed, only when the password was not kept.
void TestLoginKeyring::loginGoesOnAtOnce()
{
    QFETCH(bool, refused);

    m_keyring.setWritesPrompt(!refused);
    m_keyring.setRefusesWrites(refused);
    m_fixture.start(QString());
    field("m_inputUsername")->setText(QStringLiteral("demo"));
    field("m_inputPassword")->setText(kPassword);
    box("m_keepPassword")->setChecked(true);
    QTest::mouseClick(TolviFixture::loginWindow()->findChild<QPushButton *>("m_inputConnect"), Qt::LeftButton);

    QTRY_VERIFY(TolviFixture::account()->isConnected());
    QCOMPARE(logins().size(), 1);
    QCOMPARE(logins().first().formValue("password"), kPassword);
    if (!refused) {
        QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
        QVERIFY(m_fixture.dialogs->boxes().isEmpty());
        m_keyring.answerPrompts();
        QCOMPARE(StoredSecrets::password(*TolviFixture::settings()), kPassword);
    } else {
        QTRY_COMPARE(m_fixture.dialogs->boxes().size(), 1);
        QCOMPARE(m_fixture.dialogs->boxes().first().title, kNotKeptTitle);
        QVERIFY(!box("m_keepPassword")->isChecked());
    }
    QVERIFY(StoredSecrets::settled());
    QCOMPARE(Login::hasRememberedCredentials(), !refused);
    QCOMPARE(m_keyring.getItems().size(), refused ? 0 : 1);
    QCOMPARE(m_fixture.dialogs->boxes().size(), refused ? 1 : 0);
}

void TestLoginKeyring::rememberedPasswordComesLater_data()
{
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("the keyring answers") << true << "" << kPassword;
    QTest::newRow("the member typed first") << true << "typed-pw" << "typed-pw";
    QTest::newRow("the keyring holds none") << false << "" << "";
}

// The window shows at once, its focus in the empty password box; the
// keyring's answer fills the box unless the member typed, and leaves the
// focus where it is.
void TestLoginKeyring::rememberedPasswordComesLater()
{
    QFETCH(bool, kept);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    rememberInALockedKeyring();
    if (!kept)
        m_keyring.reset();
    m_fixture.start(QString());
    Login *login = TolviFixture::loginWindow();
    QVERIFY(QTest::qWaitForWindowActive(login, TestWaits::EventMs));
    QCOMPARE(field("m_inputPassword")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), field("m_inputPassword"));
    if (!typed.isEmpty())
        QTest::keyClicks(field("m_inputPassword"), typed);

    if (kept) {
        QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
        m_keyring.answerPrompts();
    }
    QTRY_COMPARE(box("m_keepPassword")->isChecked(), kept);
    // Once a later call has its answer, the window has had its own.
    QCOMPARE(StoredSecrets::password(*TolviFixture::settings()), kept ? kPassword : QString());
    QCOMPARE(field("m_inputPassword")->text(), shown);
    QCOMPARE(QApplication::focusWidget(), field("m_inputPassword"));
    QVERIFY(logins().isEmpty());
}

void TestLoginKeyring::startLogsInOnceTheKeyringAnswers_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("keyring");
    QTest::addColumn<int>("sent");

    QTest::newRow("auto, answered") << "-x" << "answered" << 1;
    QTest::newRow("contest, answered") << "-c 42" << "answered" << 1;
    QTest::newRow("auto, none kept") << "-x" << "empty" << 0;
    // The member logged in by hand and out again meanwhile: the keyring's
    // late answer logs nobody in.
    QTest::newRow("auto, logged in and out meanwhile") << "-x" << "late" << 1;
}

// A start that logs in by itself shows nothing and sends nothing until the
// keyring gives the password; without one, the login window shows.
void TestLoginKeyring::startLogsInOnceTheKeyringAnswers()
{
    QFETCH(QString, options);
    QFETCH(QString, keyring);
    QFETCH(int, sent);

    rememberInALockedKeyring();
    if (keyring == QLatin1String("empty"))
        m_keyring.reset();
    Tolvi *tolvi = m_fixture.start(options);
    Login *login = TolviFixture::loginWindow();
    QVERIFY(login->isHidden());
    if (keyring != QLatin1String("empty"))
        QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    QVERIFY(logins().isEmpty());

    if (keyring == QLatin1String("late")) {
        QVERIFY(QMetaObject::invokeMethod(tolvi, "slot_wakeUp"));
        field("m_inputPassword")->setText(QStringLiteral("typed-pw"));
        QTest::mouseClick(login->findChild<QPushButton *>("m_inputConnect"), Qt::LeftButton);
        QVERIFY(TolviFixture::account()->isConnected());
        QVERIFY(QMetaObject::invokeMethod(tolvi, "slot_disconnectUser"));
    }
    if (keyring != QLatin1String("empty"))
        m_keyring.answerPrompts();
    QVERIFY(m_fixture.waitForLogins(sent));
    QTRY_VERIFY(!login->isHidden() || TolviFixture::account()->isConnected());
    // Whatever the start asked the keyring has been answered.
    StoredSecrets::password(*TolviFixture::settings());
    QCOMPARE(logins().size(), sent);
    const bool loggedInByTheStart = keyring == QLatin1String("answered");
    QCOMPARE(TolviFixture::account()->isConnected(), loggedInByTheStart);
    if (loggedInByTheStart)
        QCOMPARE(logins().first().formValue("password"), kPassword);
    if (keyring == QLatin1String("late"))
        QCOMPARE(logins().first().formValue("password"), QStringLiteral("typed-pw"));
}

TOLVI_TEST_GUI_MAIN(TestLoginKeyring)
#include "tst_LoginKeyring.moc"
