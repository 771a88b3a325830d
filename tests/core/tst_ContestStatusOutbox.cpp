/*
 * Tests the outbox that queues contest status reports for one opened account, sends them to the
 * service page only while that same account is logged in, and keeps what is left in a JSON file of
 * per-account lists. Each test gets a fresh temporary directory and starts logged in as account
 * 1001 with key "key-a". The global login and the outbox's opened account are separate, and a
 * report travels only when they match. `reports()` turns the fake service's recorded requests back
 * into (key, contest, status) triples in arrival order. `deliver()` starts one send pass and spins
 * the event loop until no queued participation is pending.
 */
#include "Connectivity.h"
#include "ContestParticipation.h"
#include "ContestStatusOutbox.h"
#include "DataContestStatus.h"
#include "FakeService.h"
#include "Globals.h"
#include "TolviTest.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Every status report goes to this page, and `reports()` reads only the requests made to it.
const QString kPage = QStringLiteral("/app_send_contests_status.php");

using Statuses = ContestStatusFile::Statuses;

// One status report as the service received it: under whose key, and what.
struct Report {
    // Taken from the request's auth_key query value, so it shows which login's key was current
    // when the report was sent.
    QString key;
    // Parsed with toUInt, so a missing or non-numeric cid reads as 0.
    uint contestId;
    // The status number as sent. In these tests Played arrives as 2, Bookmarked as 1 and Ignored
    // as 3.
    int set;

    // Needed so QCOMPARE can compare whole QList<Report> values.
    bool operator==(const Report &other) const
    {
        return key == other.key && contestId == other.contestId && set == other.set;
    }
};

QList<Report> reports(const FakeService &service)
{
    QList<Report> received;
    for (const FakeService::Request &request : service.getRequests(kPage)) {
        const QString key = request.queryValue(QStringLiteral("auth_key"));
        // A GET carries one report in its query. Any other method carries parallel cid[] and set[]
        // form lists.
        if (request.method == QLatin1String("GET")) {
            received.append({key, request.queryValue(QStringLiteral("cid")).toUInt(),
                             request.queryValue(QStringLiteral("set")).toInt()});
            continue;
        }
        const QStringList ids = request.formValues(QStringLiteral("cid[]"));
        const QStringList sets = request.formValues(QStringLiteral("set[]"));
        // Pairs are taken up to the shorter list, so an id without a matching status is dropped.
        for (int i = 0; i < ids.size() && i < sets.size(); ++i)
            received.append({key, ids.at(i).toUInt(), sets.at(i).toInt()});
    }
    return received;
}

void logIn(uint accountId, const QString &key)
{
    // Sets only the global account. The outbox must still be opened for an account, and sending
    // checks that the two agree.
    Globals::instance()->getAccount()->setIdentity(accountId, int(accountId), key, 1);
}

void logOut()
{
    Globals::instance()->getAccount()->clear();
}

// True while any queued participation is still pending. `deliver()` uses it as its end condition.
bool hasPending(const ContestStatusOutbox &outbox)
{
    const auto &participations = outbox.getQueue().getParticipations();
    return std::any_of(participations.cbegin(), participations.cend(),
                       [](const ContestParticipation *participation) { return participation->isPending(); });
}

// One delivery pass, carried to its end.
void deliver(ContestStatusOutbox &outbox)
{
    outbox.sendWaiting(Q_FUNC_INFO);
    // WaitForMoreEvents blocks until network replies arrive. The loop has no bound of its own, so
    // a participation stuck pending hangs the test.
    while (hasPending(outbox))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

class TestContestStatusOutbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void file_keepsEachAccountsStatusesInOrder();
    void file_isOwnerOnly();
    void file_unreadableIsSetAsideWhole_data();
    void file_unreadableIsSetAsideWhole();

    void sendsOnlyUnderItsOwnAccount();
    void undeliveredWaitForTheSameMembersNextLogin();
    void anotherMembersLoginKeepsTheFirstOnesAside();
    void destructionKeepsWhatIsLeft();

private:
    QString filePath() const { return m_directory->filePath(QStringLiteral("statuses.json")); }

    FakeService m_service;
    // Replaced in every `init()`. The previous QTemporaryDir, and the files in it, go away with
    // it.
    std::unique_ptr<QTemporaryDir> m_directory;
};

void TestContestStatusOutbox::initTestCase()
{
    QVERIFY(m_service.start());
    Connectivity::instance()->setHostname(m_service.host());
    Connectivity::instance()->setReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
}

void TestContestStatusOutbox::init()
{
    m_directory = std::make_unique<QTemporaryDir>();
    m_service.clearRequests();
    // Each test starts with the page answering a JSON envelope. The undelivered test replaces this
    // with a 503.
    m_service.setReply(kPage, FakeService::Reply::json(FakeService::envelope(0)));
    logIn(1001, QStringLiteral("key-a"));
}

void TestContestStatusOutbox::cleanup()
{
    logOut();
}

void TestContestStatusOutbox::file_keepsEachAccountsStatusesInOrder()
{
    ContestStatusFile file(filePath());
    QVERIFY(file.append(1001, {{5, 2}, {9, 3}}));
    QVERIFY(file.append(2002, {{5, 1}}));
    QVERIFY(file.append(1001, {{7, 0}}));

    // take() returns one account's statuses in the order of both appends and removes them, so the
    // second take for 1001 is empty.
    QCOMPARE(file.take(1001), (Statuses{{5, 2}, {9, 3}, {7, 0}}));
    QCOMPARE(file.take(1001), Statuses());
    QCOMPARE(file.take(2002), (Statuses{{5, 1}}));
    // Nothing left: no file either.
    QVERIFY(!QFile::exists(filePath()));
}

void TestContestStatusOutbox::file_isOwnerOnly()
{
    ContestStatusFile file(filePath());
    QVERIFY(file.append(1001, {{5, 2}}));
    const QFileDevice::Permissions permissions = QFile::permissions(filePath());
    QVERIFY(permissions.testFlag(QFileDevice::ReadOwner) && permissions.testFlag(QFileDevice::WriteOwner));
    QCOMPARE(int(permissions & 0x00ff), 0); // nothing for the group or others
}

void TestContestStatusOutbox::file_unreadableIsSetAsideWhole_data()
{
    QTest::addColumn<QByteArray>("content");

    // Each holds a good list of account 1001 beside one broken part: none of
    // it may be used.
    QTest::newRow("not JSON") << QByteArray(R"({"accounts":{"1001":[[5,2]])");
    // The broken entry belongs to account 2002, yet account 1001's good list is set aside with it.
    QTest::newRow("status out of range") << QByteArray(R"({"accounts":{"1001":[[5,2]],"2002":[[6,4]]}})");
    QTest::newRow("contest 0") << QByteArray(R"({"accounts":{"1001":[[5,2],[0,1]]}})");
    QTest::newRow("fractional id") << QByteArray(R"({"accounts":{"1001":[[5,2],[6.5,1]]}})");
    QTest::newRow("account not a number") << QByteArray(R"({"accounts":{"1001":[[5,2]],"x":[]}})");
    QTest::newRow("entry not a pair") << QByteArray(R"({"accounts":{"1001":[[5,2],[6]]}})");
    QTest::newRow("no list") << QByteArray(R"({"1001":[[5,2]]})");
}

void TestContestStatusOutbox::file_unreadableIsSetAsideWhole()
{
    QFETCH(QByteArray, content);

    QFile broken(filePath());
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(content);
    broken.close();

    ContestStatusOutbox outbox(filePath());
    // Opening reads the file. When it is unreadable, the file is moved whole to the set-aside
    // path, and nothing is queued.
    outbox.open(1001);
    QVERIFY(outbox.getQueue().getParticipations().isEmpty());
    QVERIFY(!QFile::exists(filePath()));
    QFile aside(ContestStatusFile::setAsidePath(filePath()));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), content);

    // The file starts afresh for what comes next.
    outbox.add(8, DataContestStatus::Played);
    // close() writes the queue back to a new file. take() then shows Played stored as 2.
    outbox.close();
    QCOMPARE(ContestStatusFile(filePath()).take(1001), (Statuses{{8, 2}}));
}

void TestContestStatusOutbox::sendsOnlyUnderItsOwnAccount()
{
    ContestStatusOutbox outbox(filePath());
    // add() fails before any open(), because the outbox has no account yet.
    QVERIFY(!outbox.add(5, DataContestStatus::Played));
    outbox.open(1001);
    QVERIFY(outbox.add(5, DataContestStatus::Played));

    // Logged out, then another member: the queue holds, nothing travels.
    logOut();
    deliver(outbox);
    // flush() reports failure while the logged-in account is not the one the outbox opened.
    QVERIFY(!outbox.flush());
    logIn(2002, QStringLiteral("key-b"));
    deliver(outbox);
    QVERIFY(!outbox.flush());
    // Not even a failed request was made while the accounts differed.
    QCOMPARE(m_service.requestCount(), 0);

    // A new key for the same account. The report carries "key-a2", so the key is read when
    // sending, not when adding.
    logIn(1001, QStringLiteral("key-a2"));
    deliver(outbox);
    QCOMPARE(reports(m_service), (QList<Report>{{QStringLiteral("key-a2"), 5, 2}}));
}

void TestContestStatusOutbox::undeliveredWaitForTheSameMembersNextLogin()
{
    // The 503 leaves all three statuses undelivered.
    m_service.setReply(kPage, FakeService::Reply::text("", 503));
    {
        ContestStatusOutbox outbox(filePath());
        outbox.open(1001);
        outbox.add(5, DataContestStatus::Bookmarked);
        outbox.add(9, DataContestStatus::Ignored);
        outbox.add(7, DataContestStatus::Played);
        deliver(outbox);
        QVERIFY(!outbox.flush());
        outbox.close();
        // close() drops the account, so getAccountId() reads 0.
        QCOMPARE(outbox.getAccountId(), 0u);
    }

    m_service.clearRequests();
    m_service.setReply(kPage, FakeService::Reply::json(FakeService::envelope(0)));
    ContestStatusOutbox outbox(filePath());
    outbox.open(1001);
    outbox.add(12, DataContestStatus::Played);
    // The three saved statuses go first and the new one last: 5, 9, 7, then 12, each under
    // "key-a".
    QVERIFY(outbox.flush());
    const QString key = QStringLiteral("key-a");
    QCOMPARE(reports(m_service), (QList<Report>{{key, 5, 1}, {key, 9, 3}, {key, 7, 2}, {key, 12, 2}}));
    outbox.close();
    // With nothing left undelivered, close() leaves no file behind.
    QVERIFY(!QFile::exists(filePath()));
}

void TestContestStatusOutbox::anotherMembersLoginKeepsTheFirstOnesAside()
{
    ContestStatusOutbox outbox(filePath());
    outbox.open(1001);
    outbox.add(5, DataContestStatus::Played);

    // No logout seen: taking the second member's statuses keeps the first's.
    logIn(2002, QStringLiteral("key-b"));
    // Opening 2002 while 1001's status is still queued keeps 1001's aside, so only 2002's report
    // is sent.
    outbox.open(2002);
    outbox.add(6, DataContestStatus::Ignored);
    deliver(outbox);
    QCOMPARE(reports(m_service), (QList<Report>{{QStringLiteral("key-b"), 6, 3}}));

    m_service.clearRequests();
    logIn(1001, QStringLiteral("key-a"));
    // Reopening 1001 brings back its status 5 for delivery.
    outbox.open(1001);
    deliver(outbox);
    QCOMPARE(reports(m_service), (QList<Report>{{QStringLiteral("key-a"), 5, 2}}));
}

void TestContestStatusOutbox::destructionKeepsWhatIsLeft()
{
    {
        ContestStatusOutbox outbox(filePath());
        outbox.open(1001);
        outbox.add(5, DataContestStatus::Played);
    }
    // Destroying the outbox without close() or a send pass sends nothing, yet still saves the
    // queued status to the file.
    QCOMPARE(m_service.requestCount(), 0);
    QCOMPARE(ContestStatusFile(filePath()).take(1001), (Statuses{{5, 2}}));
}

TOLVI_TEST_MAIN(TestContestStatusOutbox)
#include "tst_ContestStatusOutbox.moc"
