// A keyring that answers late: the program gave up storing the password and
// told the member so, then the member answers the keyring's own prompt and
// the write lands after all. It must not stay, whether the program still
// runs or ended first; and a start with nothing given up on asks the keyring
// nothing. The keyring is a secret service of our own on the test's bus.

#include "CredentialStore.h"
#include "FakeSecretService.h"
#include "LocalSettings.h"
#include "LogCapture.h"
#include "TolviTest.h"

#include <QProcess>
#include <QSignalSpy>

namespace {

const QString kService = QStringLiteral("Dunmarel/Tolvi");
const QString kPasswordEntry = QStringLiteral("UserConfig/Password");
const QString kAbandonedList = QStringLiteral("CredentialStore/Dunmarel/Tolvi");
// The program's wait for the store, far beyond what the fake needs to answer
// (a write it answers must never be given up on), shorter than its own.
const int kStoreTimeoutMs = 5000;

QStringList abandonedEntries()
{
    QSettings settings;
    settings.sync();
    return settings.value(kAbandonedList).toStringList();
}

} // namespace

class TestCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void lateWriteUndoneAtOnce();
    void lateWriteUndoneAtNextStart();
    void startWithNothingAbandonedAsksNothing();
    void answeredWriteKept();

private:
    FakeSecretService m_keyring;
};

void TestCredentialStore::initTestCase()
{
    QVERIFY2(m_keyring.start(), "the test needs a session bus of its own (with-session-bus)");
    CredentialStore::setTimeout(kStoreTimeoutMs);
}

void TestCredentialStore::init()
{
    TestSandbox::current()->reset();
    m_keyring.reset();
}

void TestCredentialStore::cleanupTestCase()
{
    CredentialStore::setTimeout(CredentialStore::Timeout);
}

// The member answers the keyring's prompt after the program gave up: the
// password it was told is not kept leaves the keyring at once.
void TestCredentialStore::lateWriteUndoneAtOnce()
{
    m_keyring.setWritesPrompt(true);
    LocalSettings settings;
    LogCapture capture;
    QVERIFY(!settings.setPassword(QStringLiteral("late p\"w")));
    QCOMPARE(settings.value(kPasswordEntry).toString(), QString());
    QCOMPARE(abandonedEntries(), QStringList{kPasswordEntry});
    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);

    m_keyring.answerPrompts();
    QTRY_COMPARE(abandonedEntries(), QStringList());
    QVERIFY(m_keyring.getItems().isEmpty());
    QVERIFY(m_keyring.getCalls().contains(QStringLiteral("org.freedesktop.Secret.Item.Delete")));
}

// The run that gave up ended before the member answered; the keyring is
// locked when the next run starts: the start asks for it to be unlocked (a
// locked keyring removes nothing) and removes the password.
void TestCredentialStore::lateWriteUndoneAtNextStart()
{
    m_keyring.setWritesPrompt(true);
    QProcess run;
    qRegisterMetaType<QProcess::ExitStatus>();
    QSignalSpy ended(&run, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    run.start(QStringLiteral(TOLVI_REPORT_HELPER), {QStringLiteral("remember"), QStringLiteral("-"),
                                                    QStringLiteral("late pw")});
    QVERIFY(ended.wait(TestWaits::EventMs));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.readAllStandardOutput().trimmed(), QByteArray("not remembered"));
    QCOMPARE(abandonedEntries(), QStringList{kPasswordEntry});

    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    m_keyring.answerPrompts();
    QTRY_COMPARE(m_keyring.getItems().size(), 1);
    QCOMPARE(m_keyring.getItems().first().secret, QByteArray("late pw"));
    m_keyring.setLocked(true);

    LocalSettings nextStart;
    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    m_keyring.answerPrompts();
    QTRY_COMPARE(abandonedEntries(), QStringList());
    QVERIFY(m_keyring.getItems().isEmpty());
}

// A password remembered as usual, in a keyring locked since: a start asks
// the keyring nothing (no prompt to unlock it) before the password is needed.
void TestCredentialStore::startWithNothingAbandonedAsksNothing()
{
    {
        LocalSettings settings;
        QVERIFY(settings.setPassword(QStringLiteral("kept pw")));
    }
    m_keyring.setLocked(true);
    const int callsBefore = m_keyring.getCalls().size();

    LocalSettings nextStart;
    // The store runs its calls in the order they were started: once a later
    // one has its answer, whatever the start asked has been asked.
    QString unused;
    QVERIFY(!CredentialStore(kService).read(QStringLiteral("another entry"), &unused));
    const QStringList asked = m_keyring.getCalls().mid(callsBefore);
    QVERIFY2(!asked.isEmpty(), "the later read reached the keyring");
    for (const QString &call : asked)
        QVERIFY2(!call.endsWith(QLatin1String(".Unlock")) && !call.endsWith(QLatin1String(".Delete")),
                 qPrintable(asked.join(QLatin1Char(' '))));
    QCOMPARE(m_keyring.getShownPromptsCount(), 0);
    QCOMPARE(m_keyring.getItems().size(), 1);
}

// A keyring that answers in time keeps what it was given, and nothing is
// left listed for the next start.
void TestCredentialStore::answeredWriteKept()
{
    LocalSettings settings;
    QVERIFY(settings.setPassword(QStringLiteral("kept pw")));
    QCOMPARE(m_keyring.getItems().size(), 1);
    QCOMPARE(m_keyring.getItems().first().secret, QByteArray("kept pw"));
    QCOMPARE(settings.getPassword(), QStringLiteral("kept pw"));
    QCOMPARE(abandonedEntries(), QStringList());
}

TOLVI_TEST_MAIN(TestCredentialStore)
#include "tst_CredentialStore.moc"
