// The login window and the starts that log in by themselves, against a
// keyring that answers once the member answered its prompt, or dismissed it,
// or refuses: nothing waits for it, a later answer never overrides what the
// member did, the member hears what the keyring did not do and what a login
// waits for, and an empty password is never sent. The keyring is a secret
// service of our own on the test's bus.

#include "TolviGuiTest.h"

#include "FakeSecretService.h"
#include "LogCapture.h"
#include "StoredSecrets.h"
#include "TolviFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kPassword = QStringLiteral("demo-pw");
const QString kNotKeptTitle = QStringLiteral("Mot de passe non mémorisé");
const QString kDeclinedText = QStringLiteral("Votre mot de passe n'a pas été mémorisé : votre trousseau de mots de "
                                             "passe l'a refusé, ou sa demande a été annulée. Il vous sera demandé "
                                             "à chaque connexion.");
const QString kNotForgottenTitle = QStringLiteral("Mot de passe encore mémorisé");
const QString kKeyringWait = QStringLiteral("En attente de votre\ntrousseau de\nmots de passe...");
const QString kRecords = QStringLiteral("CredentialStore/Dunmarel/Tolvi");

QLineEdit *field(const char *name)
{
    return TolviFixture::loginWindow()->findChild<QLineEdit *>(QLatin1String(name));
}

QCheckBox *box(const char *name)
{
    return TolviFixture::loginWindow()->findChild<QCheckBox *>(QLatin1String(name));
}

// What the window says while a login waits.
QLabel *notice()
{
    return TolviFixture::loginWindow()->findChild<QLabel *>(QStringLiteral("m_busyNotification"));
}

void clickConnect()
{
    QTest::mouseClick(TolviFixture::loginWindow()->findChild<QPushButton *>("m_inputConnect"), Qt::LeftButton);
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
    void forgettingOnALockedKeyring_data();
    void forgettingOnALockedKeyring();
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
    QTest::addColumn<QString>("keyring");
    QTest::addColumn<bool>("kept");

    QTest::newRow("kept once the member answers") << "prompting" << true;
    // gnome-keyring, locked: the write waits for its unlock prompt.
    QTest::newRow("the member dismisses the prompt") << "locked" << false;
    QTest::newRow("refused") << "refusing" << false;
}

// "Remember" ticked, the keyring asks for its own password: the login is
// sent at once. The member is told, once the login has ended and the
// keyring's prompt is closed, only when the password was not kept, and that
// the keyring did not take it, since one answered.
void TestLoginKeyring::loginGoesOnAtOnce()
{
    QFETCH(QString, keyring);
    QFETCH(bool, kept);

    m_keyring.setWritesPrompt(keyring == QLatin1String("prompting"));
    m_keyring.setLocked(keyring == QLatin1String("locked"));
    m_keyring.setRefusesWrites(keyring == QLatin1String("refusing"));
    m_fixture.start(QString());
    field("m_inputUsername")->setText(QStringLiteral("demo"));
    field("m_inputPassword")->setText(kPassword);
    box("m_keepPassword")->setChecked(true);
    clickConnect();

    QTRY_VERIFY(TolviFixture::account()->isConnected());
    QCOMPARE(logins().size(), 1);
    QCOMPARE(logins().first().formValue("password"), kPassword);
    if (keyring != QLatin1String("refusing")) {
        QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
        QVERIFY(m_fixture.dialogs->boxes().isEmpty());
        if (kept)
            m_keyring.answerPrompts();
        else
            m_keyring.dismissPrompts();
    }
    if (kept) {
        QCOMPARE(StoredSecrets::password(*TolviFixture::settings()), kPassword);
    } else {
        QTRY_COMPARE(m_fixture.dialogs->boxes().size(), 1);
        QCOMPARE(m_fixture.dialogs->boxes().first().title, kNotKeptTitle);
        QCOMPARE(m_fixture.dialogs->boxes().first().text, kDeclinedText);
        QVERIFY(!box("m_keepPassword")->isChecked());
    }
    QVERIFY(StoredSecrets::settled());
    QCOMPARE(Login::hasRememberedCredentials(), kept);
    QCOMPARE(m_keyring.getItems().size(), kept ? 1 : 0);
    QCOMPARE(m_fixture.dialogs->boxes().size(), kept ? 0 : 1);
}

void TestLoginKeyring::forgettingOnALockedKeyring_data()
{
    QTest::addColumn<bool>("forgetsTheUserName");

    QTest::newRow("the password forgotten") << false;
    QTest::newRow("the user name forgotten too") << true;
}

// "Remember" unticked with the keyring locked, and the member dismisses its
// unlock prompt: the password stays in the keyring, its removal stays due
// for the next start, and the member is told so once the login has ended.
void TestLoginKeyring::forgettingOnALockedKeyring()
{
    QFETCH(bool, forgetsTheUserName);

    rememberInALockedKeyring();
    m_fixture.start(QString());
    // The window's own read of the password asks first: dismissed too, it
    // leaves the password's box unticked.
    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    m_keyring.dismissPrompts();
    QTRY_VERIFY(!box("m_keepPassword")->isChecked());
    box("m_keepLogin")->setChecked(!forgetsTheUserName);
    field("m_inputPassword")->setText(kPassword);
    clickConnect();
    QTRY_VERIFY(TolviFixture::account()->isConnected());

    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    QVERIFY(m_fixture.dialogs->boxes().isEmpty());
    m_keyring.dismissPrompts();
    QTRY_COMPARE(m_fixture.dialogs->boxes().size(), 1);
    QCOMPARE(m_fixture.dialogs->boxes().first().title, kNotForgottenTitle);
    QVERIFY2(m_fixture.dialogs->boxes().first().text.contains(QStringLiteral("resté verrouillé")),
             qPrintable(m_fixture.dialogs->boxes().first().text));
    QCOMPARE(m_keyring.getItems().size(), 1);
    QCOMPARE(QSettings().value(kRecords).toStringList().size(), 1);
    QVERIFY(!Login::hasRememberedCredentials());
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
    QTest::addColumn<bool>("secondStart");
    QTest::addColumn<QString>("keyring");
    QTest::addColumn<int>("sent");

    QTest::newRow("auto, answered") << "-x" << false << "answered" << 1;
    QTest::newRow("contest, answered") << "-c 42" << false << "answered" << 1;
    QTest::newRow("second start, answered") << "-x" << true << "answered" << 1;
    QTest::newRow("auto, none kept") << "-x" << false << "empty" << 0;
    // The member logged in by hand and out again meanwhile: the keyring's
    // late answer logs nobody in.
    QTest::newRow("auto, logged in and out meanwhile") << "-x" << false << "late" << 1;
}

// A start that logs in by itself sends nothing until the keyring gives the
// password; while the keyring's prompt is open, the login window says what
// the login waits for. Without a password, the login window shows.
void TestLoginKeyring::startLogsInOnceTheKeyringAnswers()
{
    QFETCH(QString, options);
    QFETCH(bool, secondStart);
    QFETCH(QString, keyring);
    QFETCH(int, sent);

    rememberInALockedKeyring();
    if (keyring == QLatin1String("empty"))
        m_keyring.reset();
    Tolvi *tolvi = m_fixture.start(secondStart ? QString() : options);
    Login *login = TolviFixture::loginWindow();
    QCOMPARE(login->isHidden(), !secondStart);
    if (secondStart)
        QVERIFY(QMetaObject::invokeMethod(tolvi, "slot_messageFromDupplicatedInstance", Q_ARG(QString, options)));
    if (keyring != QLatin1String("empty")) {
        QTRY_VERIFY(m_keyring.getShownPromptsCount() >= 1);
        QTRY_VERIFY(notice()->isVisible());
        QVERIFY(login->isVisible());
        QCOMPARE(notice()->text(), kKeyringWait);
    }
    QVERIFY(logins().isEmpty());

    if (keyring == QLatin1String("late")) {
        QVERIFY(QMetaObject::invokeMethod(tolvi, "slot_wakeUp"));
        field("m_inputPassword")->setText(QStringLiteral("typed-pw"));
        clickConnect();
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
    QVERIFY(notice()->isHidden());
    const bool loggedInByTheStart = keyring == QLatin1String("answered");
    QCOMPARE(TolviFixture::account()->isConnected(), loggedInByTheStart);
    if (loggedInByTheStart)
        QCOMPARE(logins().first().formValue("password"), kPassword);
    if (keyring == QLatin1String("late"))
        QCOMPARE(logins().first().formValue("password"), QStringLiteral("typed-pw"));
}

TOLVI_TEST_GUI_MAIN(TestLoginKeyring)
#include "tst_LoginKeyring.moc"
