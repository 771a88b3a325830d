/*
 * Tests ContestParticipation, which reports one contest's status to the service, alone by GET or
 * several at once by a packed POST. The service is a FakeService page whose reply each test sets.
 * initTestCase points Connectivity at the fake and the reference site at a closed port; init
 * clears recorded requests and resets the page to a success envelope. A single send is
 * asynchronous, so tests turn the event loop with waitWhilePending until the item is no longer
 * pending, while a packed send returns its verdict directly. Failures are checked through the
 * remote-report warnings RemoteLog::send writes, collected by LogCapture.
 */
#include "Connectivity.h"
#include "ContestParticipation.h"
#include "DataContestStatus.h"
#include "FakeService.h"
#include "LogCapture.h"
#include "TolviTest.h"

#include <memory>

namespace {

const QString kPage = QStringLiteral("/app_send_contests_status.php");
// This is the start of the warning line RemoteLog::send writes for each queued report.
const QString kReportPrefix =
    QStringLiteral("[ void RemoteLog::send(Log::ErrorType, uint, QString, const char*, int) ]  \"");

// The warning line with which a remote report is queued.
QString remoteReport(const QString &message)
{
    // remoteReport("x") gives the prefix, x, a closing quote, a space and a newline, which is the
    // whole line.
    return kReportPrefix + message + QStringLiteral("\" \n");
}

QStringList remoteReports(const LogCapture &capture)
{
    // Only report lines are kept, in capture order.
    QStringList reports;
    for (const QString &line : capture.getLines(QtWarningMsg)) {
        if (line.startsWith(kReportPrefix))
            reports << line;
    }
    return reports;
}

// No remote report when expected is empty, else one whose message starts so
// (the rest is the toolkit's error text).
void compareReport(const LogCapture &capture, const QString &expected)
{
    const QStringList reports = remoteReports(capture);
    if (expected.isEmpty()) {
        QCOMPARE(reports, QStringList());
        return;
    }
    QCOMPARE(reports.size(), 1);
    // QVERIFY2 prints the actual report line when the prefix does not match.
    QVERIFY2(reports.first().startsWith(kReportPrefix + expected), qPrintable(reports.first()));
}

void waitWhilePending(const ContestParticipation &participation)
{
    // WaitForMoreEvents blocks until an event arrives. The loop has no time limit of its own.
    while (participation.isPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

Q_DECLARE_METATYPE(FakeService::Reply)

class TestContestParticipation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void equality();
    void single_doubleSendMakesOneRequest();
    void single_answer_data();
    void single_answer();
    void single_failureIsSentAgain();
    void single_requestNotBuilt();
    void packed_sendsOnlyWaitingItems();
    void packed_nothingToSend();
    void packed_answer_data();
    void packed_answer();

private:
    FakeService m_service;
};

void TestContestParticipation::initTestCase()
{
    QVERIFY(m_service.start());
    Connectivity::instance()->setHostname(m_service.host());
    // The reference site is put on a closed port, so any reachability check these sends start
    // finds it silent.
    Connectivity::instance()->setReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
}

void TestContestParticipation::init()
{
    m_service.clearRequests();
    // The reply is reset because data rows set other replies on the same page.
    m_service.setReply(kPage, FakeService::Reply::json(FakeService::envelope(0)));
}

void TestContestParticipation::equality()
{
    ContestParticipation played(12, DataContestStatus::Played);
    ContestParticipation sentPlayed(12, DataContestStatus::Played);
    QVERIFY(sentPlayed.send());
    waitWhilePending(sentPlayed);
    QVERIFY(sentPlayed.isSent());

    // Equality compares contest id and status only: a delivered item equals an unsent one.
    QVERIFY(played == sentPlayed);
    QVERIFY(!(played == ContestParticipation(12, DataContestStatus::Ignored)));
    QVERIFY(!(played == ContestParticipation(13, DataContestStatus::Played)));
}

void TestContestParticipation::single_doubleSendMakesOneRequest()
{
    // 4000000000 exceeds int but fits uint, and the query shows it printed unsigned. A send while
    // pending, or after delivery, returns true without a new request, so only one GET is recorded.
    ContestParticipation participation(4000000000u, DataContestStatus::Bookmarked);
    QVERIFY(participation.send());
    QVERIFY(participation.isPending());
    QVERIFY(participation.send());
    waitWhilePending(participation);
    QVERIFY(participation.isSent());
    // Already delivered: nothing more goes.
    QVERIFY(participation.send());
    QVERIFY(!participation.isPending());

    const QList<FakeService::Request> requests = m_service.getRequests(kPage);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QStringLiteral("GET"));
    QCOMPARE(requests.first().queryValue(QStringLiteral("cid")), QStringLiteral("4000000000"));
    // The tests assert these status codes: Bookmarked is 1, Played 2, New 0 and Ignored 3.
    QCOMPARE(requests.first().queryValue(QStringLiteral("set")), QStringLiteral("1"));
}

void TestContestParticipation::single_answer_data()
{
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("report");

    const QString failed = QStringLiteral("[void ContestParticipation::slot_processServerResponse()] ");
    // ERROR 0 and -1 count as delivered. A positive ERROR, even given as the text "1", is a
    // refusal that reports the MESSAGE. A non-JSON body or a 500 reports a read failure, with the
    // toolkit's error text after the colon.
    QTest::newRow("ERROR 0") << FakeService::Reply::json(FakeService::envelope(0)) << true << QString();
    QTest::newRow("ERROR -1") << FakeService::Reply::json(FakeService::envelope(-1)) << true << QString();
    QTest::newRow("ERROR 2") << FakeService::Reply::json(FakeService::envelope(2, QStringLiteral("Concours inconnu")))
                             << false << failed + "Unable to send a contest participation : Concours inconnu";
    QTest::newRow("ERROR as numeric text")
        << FakeService::Reply::text(R"({"ERROR":"1","MESSAGE":"non"})", 200, "application/json")
        << false << failed + "Unable to send a contest participation : non";
    QTest::newRow("not JSON") << FakeService::Reply::text("<html>") << false
                              << failed + "Unable to read the response : ";
    QTest::newRow("server error") << FakeService::Reply::text("", 500) << false
                                  << failed + "Unable to read the response : ";
}

void TestContestParticipation::single_answer()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(bool, sent);
    QFETCH(QString, report);

    m_service.setReply(kPage, reply);
    ContestParticipation participation(12, DataContestStatus::Played);
    LogCapture capture;
    QVERIFY(participation.send());
    waitWhilePending(participation);

    QCOMPARE(participation.isSent(), sent);
    compareReport(capture, report);
}

void TestContestParticipation::single_failureIsSentAgain()
{
    // The replies are used in order, a refusal and then a success. The refused item stays unsent,
    // so a second send makes a new request.
    m_service.setReplies(kPage, {FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("plus tard"))),
                                 FakeService::Reply::json(FakeService::envelope(0))});
    ContestParticipation participation(12, DataContestStatus::Ignored);
    QVERIFY(participation.send());
    waitWhilePending(participation);
    QVERIFY(!participation.isSent());

    QVERIFY(participation.send());
    waitWhilePending(participation);
    QVERIFY(participation.isSent());
    QCOMPARE(m_service.getRequests(kPage).size(), 2);
}

void TestContestParticipation::single_requestNotBuilt()
{
    // A hostname with a space yields no request, so send fails at once, leaves nothing pending and
    // queues one report. The hostname is restored before any check, so a failing check cannot
    // leave the bad host for later tests.
    Connectivity::instance()->setHostname(QStringLiteral("bad host"));
    ContestParticipation participation(12, DataContestStatus::Played);
    LogCapture capture;
    const bool result = participation.send();
    Connectivity::instance()->setHostname(m_service.host());

    QVERIFY(!result);
    QVERIFY(!participation.isPending());
    QVERIFY(!participation.isSent());
    QCOMPARE(remoteReports(capture),
             QStringList{remoteReport("[bool ContestParticipation::send()] Unable to generate request")});
}

void TestContestParticipation::packed_sendsOnlyWaitingItems()
{
    // Three items are set up: one delivered, one in flight (its GET pending) and one waiting. Only
    // the waiting item is packed, though the flush log counts all three.
    ContestParticipation delivered(1, DataContestStatus::Played);
    QVERIFY(delivered.send());
    waitWhilePending(delivered);
    QVERIFY(delivered.isSent());
    ContestParticipation inFlight(2, DataContestStatus::Bookmarked);
    QVERIFY(inFlight.send());
    ContestParticipation waiting(3, DataContestStatus::Ignored);
    m_service.clearRequests();

    LogCapture capture;
    QVERIFY(ContestParticipation::send({&delivered, &inFlight, &waiting}));
    waitWhilePending(inFlight);

    QVERIFY(capture.contains(QtDebugMsg,
        "[ static bool ContestParticipation::send(const QList<ContestParticipation*>&) ] Flushing  3  contest participations ..."));
    QList<FakeService::Request> packed;
    // The in-flight GET may arrive after the clear, so only POST requests are taken as packed
    // ones.
    for (const FakeService::Request &request : m_service.getRequests(kPage)) {
        if (request.method == QLatin1String("POST"))
            packed << request;
    }
    QCOMPARE(packed.size(), 1);
    QCOMPARE(packed.first().formValue(QStringLiteral("packed")), QStringLiteral("1"));
    QCOMPARE(packed.first().formValues(QStringLiteral("cid")), QStringList{"3"});
    QCOMPARE(packed.first().formValues(QStringLiteral("set")), QStringList{"3"});
    QVERIFY(waiting.isSent());
}

void TestContestParticipation::packed_nothingToSend()
{
    ContestParticipation delivered(1, DataContestStatus::Played);
    QVERIFY(delivered.send());
    waitWhilePending(delivered);
    // The network thread may deliver the next request at once: clear first.
    m_service.clearRequests();
    ContestParticipation inFlight(2, DataContestStatus::Played);
    QVERIFY(inFlight.send());

    // An empty list, and a list with nothing waiting, both succeed without a POST. The only
    // request recorded is the in-flight item's GET.
    QVERIFY(ContestParticipation::send({}));
    QVERIFY(ContestParticipation::send({&delivered, &inFlight}));
    waitWhilePending(inFlight);
    QCOMPARE(m_service.requestCount(), 1);
    QCOMPARE(m_service.getRequests().first().method, QStringLiteral("GET"));
}

void TestContestParticipation::packed_answer_data()
{
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("report");

    const QString failed =
        QStringLiteral("[static bool ContestParticipation::send(const QList<ContestParticipation*>&)] ");
    QTest::newRow("ERROR 0") << FakeService::Reply::json(FakeService::envelope(0)) << true << QString();
    QTest::newRow("ERROR 1") << FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("refusé")))
                             << false << failed + "Unable to send contests participations : refusé";
    QTest::newRow("server error") << FakeService::Reply::text("", 500) << false
                                  << failed + "Unable to read the response : ";
}

void TestContestParticipation::packed_answer()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(bool, result);
    QFETCH(QString, report);

    m_service.setReply(kPage, reply);
    ContestParticipation first(5, DataContestStatus::Played);
    ContestParticipation second(6, DataContestStatus::New);
    LogCapture capture;
    // Both items go in one POST, in list order, with statuses 2 and 0, and the call returns the
    // service's verdict.
    QCOMPARE(ContestParticipation::send({&first, &second}), result);

    const QList<FakeService::Request> requests = m_service.getRequests(kPage);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().formValues(QStringLiteral("cid[]")), (QStringList{"5", "6"}));
    QCOMPARE(requests.first().formValues(QStringLiteral("set[]")), (QStringList{"2", "0"}));
    // Delivered items are done with; a failure keeps them for a later send.
    QCOMPARE(first.isSent(), result);
    QCOMPARE(second.isSent(), result);
    compareReport(capture, report);
}

TOLVI_TEST_MAIN(TestContestParticipation)
#include "tst_ContestParticipation.moc"
