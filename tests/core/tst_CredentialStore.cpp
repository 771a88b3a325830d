// The keyring answers when it can: after a prompt of its own, late, never, or
// once the program gave up or ended. A later call for an entry wins over an
// earlier one whatever order they end in; a removal on a locked keyring gets
// it unlocked and is done only once the entry is gone; a prompt the member
// dismisses is told as declined; what a run left undone is carried out by
// the next start, as far as it is still wanted. The keyring is a secret
// service of our own on the test's bus.

#include "CredentialStore.h"
#include "FakeSecretService.h"
#include "LocalSettings.h"
#include "LogCapture.h"
#include "TolviTest.h"

#include <QProcess>

namespace {

using Result = CredentialStore::Result;

const QString kService = QStringLiteral("Dunmarel/Tolvi");
const QString kPasswordEntry = QStringLiteral("UserConfig/Password");
const QString kProxyEntry = QStringLiteral("Proxy/ProxyAuthPassword");
const QString kRecords = QStringLiteral("CredentialStore/Dunmarel/Tolvi");
const QString kSearch = QStringLiteral("org.freedesktop.Secret.Service.SearchItems");
// The waiting forms' bound: what the fake answers ends far inside it, what
// it holds is given up on.
const int kStoreTimeoutMs = 2000;

QStringList records()
{
    QSettings settings;
    settings.sync();
    return settings.value(kRecords).toStringList();
}

QByteArrayList secrets(const FakeSecretService &keyring)
{
    QByteArrayList found;
    for (const FakeSecretService::Item &item : keyring.getItems())
        found << item.secret;
    return found;
}

// What the store answered to each call, by the name the test gave it.
class Answers : public QObject
{
public:
    CredentialStore::Callback to(const QString &call)
    {
        return [this, call](const CredentialStore::Answer &answer) { m_results.insert(call, answer.result); };
    }
    bool has(const QString &call) const { return m_results.contains(call); }
    Result of(const QString &call) const { return m_results.value(call, Result::Failed); }

private:
    QMap<QString, Result> m_results;
};

} // namespace

class TestCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void laterCallWins_data();
    void laterCallWins();
    void givenUpCallsInFlight_data();
    void givenUpCallsInFlight();
    void removalOnALockedKeyring();
    void removalWhoseUnlockIsDismissed_data();
    void removalWhoseUnlockIsDismissed();
    void writeNotKept_data();
    void writeNotKept();
    void runEndedWithCallsPending_data();
    void runEndedWithCallsPending();
    void startWithNothingAbandonedAsksNothing();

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

void TestCredentialStore::laterCallWins_data()
{
    QTest::addColumn<bool>("removeSecond");
    QTest::addColumn<QByteArrayList>("left");

    QTest::newRow("a write, then another") << false << QByteArrayList{"second"};
    // "Remember" ticked, then unticked while its write waits.
    QTest::newRow("a write, then a removal") << true << QByteArrayList();
}

// The first call waits for the keyring's prompt while the second one comes:
// the first ends overtaken, whatever it did, and the second decides.
void TestCredentialStore::laterCallWins()
{
    QFETCH(bool, removeSecond);
    QFETCH(QByteArrayList, left);

    m_keyring.setWritesPrompt(true);
    Answers answers;
    CredentialStore store(kService);
    store.write(kPasswordEntry, QStringLiteral("first"), &answers, answers.to("first"));
    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    m_keyring.setWritesPrompt(false);
    if (removeSecond)
        store.remove(kPasswordEntry, &answers, answers.to("second"));
    else
        store.write(kPasswordEntry, QStringLiteral("second"), &answers, answers.to("second"));
    QVERIFY(!answers.has("first"));

    m_keyring.answerPrompts();
    QTRY_VERIFY(answers.has("second"));
    QCOMPARE(answers.of("first"), Result::Overtaken);
    QCOMPARE(answers.of("second"), Result::Done);
    QCOMPARE(secrets(m_keyring), left);
    QCOMPARE(records(), QStringList());
}

void TestCredentialStore::givenUpCallsInFlight_data()
{
    QTest::addColumn<bool>("removalFirst");
    QTest::addColumn<QByteArrayList>("left");

    // The first write, given up on, lands once the second is on its way: its
    // undoing must not take the second one with it.
    QTest::newRow("late write, then a write") << false << QByteArrayList{"second"};
    // The removal, held up, ends after a later write was given up on: the
    // record of that write must stay until it has been undone.
    QTest::newRow("late removal, then a write given up on") << true << QByteArrayList();
}

// Through the proxy's password, whose calls wait for the keyring and give up.
void TestCredentialStore::givenUpCallsInFlight()
{
    QFETCH(bool, removalFirst);
    QFETCH(QByteArrayList, left);

    LocalSettings settings;
    if (removalFirst) {
        settings.setProxyPassword(QStringLiteral("first"));
        m_keyring.holdCalls(kSearch);
        settings.setProxyPassword(QString());
        // Queued behind the removal, which the keyring does not answer.
        settings.setProxyPassword(QStringLiteral("second"));
        QCOMPARE(settings.value(LocalSettings::KeyProxyPassword).toString(), QString());
        m_keyring.releaseCalls();
    } else {
        m_keyring.setWritesPrompt(true);
        settings.setProxyPassword(QStringLiteral("first"));
        QCOMPARE(settings.value(LocalSettings::KeyProxyPassword).toString(), QString());
        QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
        m_keyring.setWritesPrompt(false);
        // The member answers while the second write waits.
        QTimer::singleShot(0, [this] { m_keyring.answerPrompts(); });
        settings.setProxyPassword(QStringLiteral("second"));
        QVERIFY(!settings.value(LocalSettings::KeyProxyPassword).toString().isEmpty());
    }

    QTRY_COMPARE(records(), QStringList());
    QCOMPARE(secrets(m_keyring), left);
    // What the keyring holds now stays there: no call is left going. An
    // undoing reads before it removes: two later calls see it through.
    QString read;
    CredentialStore(kService).readAndWait(QStringLiteral("another entry"), &read);
    CredentialStore(kService).readAndWait(QStringLiteral("another entry"), &read);
    QCOMPARE(secrets(m_keyring), left);
}

// The keyring removes only unlocked entries, and its library reports no
// error for the others: the removal gets it unlocked first, and says done
// only once the entry is gone.
void TestCredentialStore::removalOnALockedKeyring()
{
    LocalSettings settings;
    settings.setProxyPassword(QStringLiteral("pr0xy"));
    QCOMPARE(m_keyring.getItems().size(), 1);
    m_keyring.setLocked(true);

    Answers answers;
    CredentialStore(kService).remove(kProxyEntry, &answers, answers.to("removal"));
    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    QVERIFY(!answers.has("removal"));
    QCOMPARE(records().size(), 1);

    m_keyring.answerPrompts();
    QTRY_VERIFY(answers.has("removal"));
    QCOMPARE(answers.of("removal"), Result::Done);
    QVERIFY(m_keyring.getItems().isEmpty());
    QCOMPARE(records(), QStringList());
}

void TestCredentialStore::removalWhoseUnlockIsDismissed_data()
{
    QTest::addColumn<bool>("unlockedAtNextStart");

    QTest::newRow("the member unlocks it at the next start") << true;
    QTest::newRow("and dismisses the next start's prompt too") << false;
}

// A locked entry is not an absent one: once the member dismissed the unlock
// prompt, the keyring's library finds no entry, but the keyring still holds
// it. The removal says so and stays recorded; the next start asks again.
void TestCredentialStore::removalWhoseUnlockIsDismissed()
{
    QFETCH(bool, unlockedAtNextStart);

    QVERIFY(CredentialStore(kService).writeAndWait(kPasswordEntry, QStringLiteral("kept pw")));
    m_keyring.setLocked(true);
    Answers answers;
    CredentialStore(kService).remove(kPasswordEntry, &answers, answers.to("removal"));
    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    m_keyring.dismissPrompts();
    QTRY_VERIFY(answers.has("removal"));
    QCOMPARE(answers.of("removal"), Result::Declined);
    QCOMPARE(secrets(m_keyring), QByteArrayList{"kept pw"});
    QCOMPARE(records().size(), 1);

    LogCapture log;
    LocalSettings nextStart;
    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    if (unlockedAtNextStart) {
        m_keyring.answerPrompts();
        QTRY_COMPARE(records(), QStringList());
        QVERIFY(m_keyring.getItems().isEmpty());
        return;
    }
    m_keyring.dismissPrompts();
    QTRY_VERIFY(!log.getLines(QtWarningMsg).filter(QStringLiteral("kept until the next start")).isEmpty());
    QCOMPARE(secrets(m_keyring), QByteArrayList{"kept pw"});
    QCOMPARE(records().size(), 1);
}

void TestCredentialStore::writeNotKept_data()
{
    QTest::addColumn<QString>("keyring");

    // gnome-keyring's answer to a write in a locked collection: the library
    // unlocks it, and the member dismisses the prompt.
    QTest::newRow("the unlock prompt dismissed") << "locked";
    // An answer of another kind: still a keyring that answered.
    QTest::newRow("a keyring that refuses it") << "refusing";
}

// A keyring that answers and keeps nothing declined it: only where none
// answers is there no credential store.
void TestCredentialStore::writeNotKept()
{
    QFETCH(QString, keyring);

    m_keyring.setLocked(keyring == QLatin1String("locked"));
    m_keyring.setRefusesWrites(keyring == QLatin1String("refusing"));
    Answers answers;
    CredentialStore(kService).write(kPasswordEntry, QStringLiteral("pw"), &answers, answers.to("write"));
    if (keyring == QLatin1String("locked")) {
        QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
        m_keyring.dismissPrompts();
    }
    QTRY_VERIFY(answers.has("write"));
    QCOMPARE(answers.of("write"), Result::Declined);
    QVERIFY(m_keyring.getItems().isEmpty());
    QCOMPARE(m_keyring.isLocked(), keyring == QLatin1String("locked"));
    QCOMPARE(records(), QStringList());
}

void TestCredentialStore::runEndedWithCallsPending_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("left");

    // The member's password: the settings refer to it, and the member
    // answered the keyring's prompt. It is their choice.
    QTest::newRow("write handed over, the run killed") << "remember" << kPasswordEntry << 1;
    // The proxy's: the run gave up waiting and kept nothing.
    QTest::newRow("write given up on, the run ended") << "remember-proxy" << kProxyEntry << 0;
}

// The member answers the keyring's prompt once the run has ended; the
// keyring is locked again when the next run starts.
void TestCredentialStore::runEndedWithCallsPending()
{
    QFETCH(QString, mode);
    QFETCH(QString, entry);
    QFETCH(int, left);

    m_keyring.setWritesPrompt(true);
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QStringLiteral(TOLVI_REPORT_HELPER), {mode, QStringLiteral("-"), QStringLiteral("late pw")});
    QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
    if (mode == QLatin1String("remember"))
        run.kill();
    QVERIFY(run.waitForFinished(TestWaits::EventMs));
    QTRY_VERIFY(!records().filter(entry).isEmpty());

    m_keyring.answerPrompts();
    QTRY_COMPARE(m_keyring.getItems().size(), 1);
    QCOMPARE(m_keyring.getItems().first().secret, QByteArray("late pw"));
    m_keyring.setLocked(true);

    LocalSettings nextStart;
    if (left == 0) {
        QTRY_COMPARE(m_keyring.getShownPromptsCount(), 1);
        m_keyring.answerPrompts();
        QTRY_COMPARE(records(), QStringList());
    }
    // Once a later call has its answer, whatever the start asked has been
    // asked.
    m_keyring.setLocked(false);
    QString unused;
    CredentialStore(kService).readAndWait(QStringLiteral("another entry"), &unused);
    QCOMPARE(m_keyring.getItems().size(), left);
}

// A password remembered as usual, in a keyring locked since: a start asks
// the keyring nothing (no prompt to unlock it) before the password is needed.
void TestCredentialStore::startWithNothingAbandonedAsksNothing()
{
    {
        LocalSettings settings;
        QVERIFY(CredentialStore(kService).writeAndWait(kPasswordEntry, QStringLiteral("kept pw")));
    }
    m_keyring.setLocked(true);
    const int callsBefore = m_keyring.getCalls().size();

    LocalSettings nextStart;
    // The store runs its calls in the order they were started: once a later
    // one has its answer, whatever the start asked has been asked.
    QString unused;
    QVERIFY(!CredentialStore(kService).readAndWait(QStringLiteral("another entry"), &unused));
    const QStringList asked = m_keyring.getCalls().mid(callsBefore);
    QVERIFY2(!asked.isEmpty(), "the later read reached the keyring");
    for (const QString &call : asked)
        QVERIFY2(!call.endsWith(QLatin1String(".Unlock")) && !call.endsWith(QLatin1String(".Delete")),
                 qPrintable(asked.join(QLatin1Char(' '))));
    QCOMPARE(m_keyring.getShownPromptsCount(), 0);
    QCOMPARE(m_keyring.getItems().size(), 1);
    QCOMPARE(records(), QStringList());
}

TOLVI_TEST_MAIN(TestCredentialStore)
#include "tst_CredentialStore.moc"
