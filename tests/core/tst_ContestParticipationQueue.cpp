/*
 * Tests ContestParticipationQueue, which keeps contest statuses in order until the service has
 * them. Adding a status for a contest replaces its waiting one, but a report in flight stays
 * beside the newer status. sendWaiting sends waiting items one by one by GET, skipping a contest
 * whose earlier report is still pending. A later sendWaiting removes delivered items and resends
 * failed ones. flush waits for reports in flight and then packs the rest into one POST, while
 * holdBack and release keep a contest out of sending while its status is reported elsewhere.
 */
#include "Connectivity.h"
#include "ContestParticipation.h"
#include "ContestParticipationQueue.h"
#include "DataContestStatus.h"
#include "FakeService.h"
#include "TolviTest.h"

namespace {

const QString kPage = QStringLiteral("/app_send_contests_status.php");

using Statuses = QList<QPair<uint, int>>;

// Returns (contest id, status code) pairs in queue order.
Statuses statusesOf(const ContestParticipationQueue &queue)
{
    Statuses statuses;
    for (const ContestParticipation *participation : queue.getParticipations())
        statuses << qMakePair(participation->getContestId(), participation->getSet());
    return statuses;
}

// The statuses the service received one by one, in the order it got them.
Statuses singleReports(const FakeService &service)
{
    // Only GETs are kept; packed POSTs are left out.
    Statuses statuses;
    for (const FakeService::Request &request : service.getRequests(kPage)) {
        if (request.method == QLatin1String("GET"))
            statuses << qMakePair(request.queryValue(QStringLiteral("cid")).toUInt(),
                                  request.queryValue(QStringLiteral("set")).toInt());
    }
    return statuses;
}

bool hasPending(const ContestParticipationQueue &queue)
{
    const auto &participations = queue.getParticipations();
    // The queue counts as pending while any of its items is.
    return std::any_of(participations.cbegin(), participations.cend(),
                       [](const ContestParticipation *participation) { return participation->isPending(); });
}

void waitWhilePending(const ContestParticipationQueue &queue)
{
    while (hasPending(queue))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

class TestContestParticipationQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void add_replacesWaitingStatus();
    void newerStatusWaitsForTheOneInFlight_data();
    void newerStatusWaitsForTheOneInFlight();
    void failedReportIsSentAgain();
    void flush_waitsThenPacksTheRest();
    void heldBackContestWaitsForItsOutsideReport_data();
    void heldBackContestWaitsForItsOutsideReport();

private:
    FakeService m_service;
};

void TestContestParticipationQueue::initTestCase()
{
    QVERIFY(m_service.start());
    Connectivity::instance()->setHostname(m_service.host());
    Connectivity::instance()->setReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
}

void TestContestParticipationQueue::init()
{
    m_service.clearRequests();
    m_service.setReply(kPage, FakeService::Reply::json(FakeService::envelope(0)));
}

void TestContestParticipationQueue::add_replacesWaitingStatus()
{
    ContestParticipationQueue queue;
    queue.add(5, DataContestStatus::Bookmarked);
    queue.add(6, DataContestStatus::Played);
    // Re-adding contest 5 drops its waiting Bookmarked and appends Played at the end, so the order
    // becomes 6 then 5.
    queue.add(5, DataContestStatus::Played);
    QCOMPARE(statusesOf(queue), (Statuses{{6, DataContestStatus::Played}, {5, DataContestStatus::Played}}));

    queue.sendWaiting(Q_FUNC_INFO);
    waitWhilePending(queue);
    // One GET per contest, and the replaced Bookmarked never goes out.
    QCOMPARE(singleReports(m_service).size(), 2);
    QVERIFY(singleReports(m_service).contains(qMakePair(5u, int(DataContestStatus::Played))));
}

void TestContestParticipationQueue::newerStatusWaitsForTheOneInFlight_data()
{
    QTest::addColumn<int>("firstAnswer");

    // Whether the first report is accepted or refused, the service must end
    // on the member's last choice and never receive the older one after it.
    QTest::newRow("first accepted") << 0;
    QTest::newRow("first refused") << 1;
}

void TestContestParticipationQueue::newerStatusWaitsForTheOneInFlight()
{
    QFETCH(int, firstAnswer);

    // The first reply depends on the row; the second is always a success.
    m_service.setReplies(kPage, {FakeService::Reply::json(FakeService::envelope(firstAnswer)),
                                 FakeService::Reply::json(FakeService::envelope(0))});
    ContestParticipationQueue queue;
    queue.add(5, DataContestStatus::Bookmarked);
    queue.sendWaiting(Q_FUNC_INFO);
    // The first report is now in flight.
    QVERIFY(hasPending(queue));

    // The member changes the contest twice while the first report travels.
    queue.add(5, DataContestStatus::Played);
    queue.add(5, DataContestStatus::Ignored);
    queue.sendWaiting(Q_FUNC_INFO);
    // Ignored replaced Played, while the in-flight Bookmarked stays. The newer item is not sent
    // while its contest has a report pending.
    QCOMPARE(statusesOf(queue), (Statuses{{5, DataContestStatus::Bookmarked}, {5, DataContestStatus::Ignored}}));
    QCOMPARE(queue.getParticipations().at(1)->isPending(), false);

    waitWhilePending(queue);
    // This sendWaiting sends Ignored after the first report finished. The last one removes both
    // items. Even when Bookmarked was refused, it is not resent, because a newer status replaced
    // it.
    queue.sendWaiting(Q_FUNC_INFO);
    waitWhilePending(queue);
    queue.sendWaiting(Q_FUNC_INFO);

    QCOMPARE(singleReports(m_service),
             (Statuses{{5, DataContestStatus::Bookmarked}, {5, DataContestStatus::Ignored}}));
    QCOMPARE(statusesOf(queue), Statuses());
}

void TestContestParticipationQueue::failedReportIsSentAgain()
{
    // The 500 leaves the item queued, and the next sendWaiting resends it.
    m_service.setReplies(kPage, {FakeService::Reply::text("", 500),
                                 FakeService::Reply::json(FakeService::envelope(0))});
    ContestParticipationQueue queue;
    queue.add(7, DataContestStatus::Played);
    queue.sendWaiting(Q_FUNC_INFO);
    waitWhilePending(queue);
    QCOMPARE(statusesOf(queue), (Statuses{{7, DataContestStatus::Played}}));

    queue.sendWaiting(Q_FUNC_INFO);
    waitWhilePending(queue);
    queue.sendWaiting(Q_FUNC_INFO);
    QCOMPARE(singleReports(m_service), (Statuses{{7, DataContestStatus::Played}, {7, DataContestStatus::Played}}));
    QCOMPARE(statusesOf(queue), Statuses());
}

void TestContestParticipationQueue::flush_waitsThenPacksTheRest()
{
    // The first reply is delayed 100 ms, so its GET is still pending when flush runs. flush waits
    // for it, then packs contests 5 and 8 into one POST in queue order, with statuses 2 and 3.
    m_service.setReplies(kPage, {FakeService::Reply::json(FakeService::envelope(0)).withDelay(100),
                                 FakeService::Reply::json(FakeService::envelope(0))});
    ContestParticipationQueue queue;
    queue.add(5, DataContestStatus::Bookmarked);
    queue.sendWaiting(Q_FUNC_INFO);
    queue.add(5, DataContestStatus::Played);
    queue.add(8, DataContestStatus::Ignored);

    QVERIFY(queue.flush());

    const QList<FakeService::Request> requests = m_service.getRequests(kPage);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QStringLiteral("GET"));
    QCOMPARE(requests.at(1).method, QStringLiteral("POST"));
    QCOMPARE(requests.at(1).formValues(QStringLiteral("cid[]")), (QStringList{"5", "8"}));
    QCOMPARE(requests.at(1).formValues(QStringLiteral("set[]")), (QStringList{"2", "3"}));
}

void TestContestParticipationQueue::heldBackContestWaitsForItsOutsideReport_data()
{
    QTest::addColumn<bool>("newerMeanwhile");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<Statuses>("queuedAfter");

    const Statuses newer{{5, DataContestStatus::Played}};
    QTest::newRow("delivered, newer status queued") << true << true << newer;
    // The newer decision stands: the failed older one must not come back.
    QTest::newRow("failed, newer status queued") << true << false << newer;
    QTest::newRow("failed, nothing newer") << false << false
                                           << Statuses{{5, DataContestStatus::Bookmarked}};
    QTest::newRow("delivered, nothing newer") << false << true << Statuses();
}

void TestContestParticipationQueue::heldBackContestWaitsForItsOutsideReport()
{
    QFETCH(bool, newerMeanwhile);
    QFETCH(bool, delivered);
    QFETCH(Statuses, queuedAfter);

    ContestParticipationQueue queue;
    // Contest 5 is held back, so even its newer Played waits, and only contest 8 goes out.
    queue.holdBack(5);
    if (newerMeanwhile)
        queue.add(5, DataContestStatus::Played);
    queue.add(8, DataContestStatus::Ignored);
    queue.sendWaiting(Q_FUNC_INFO);
    waitWhilePending(queue);
    QVERIFY(queue.flush());
    // Only the other contest went, on its own: the flush found nothing to pack.
    QCOMPARE(singleReports(m_service), (Statuses{{8, DataContestStatus::Ignored}}));
    QCOMPARE(m_service.getRequests(kPage).size(), 1);

    // release passes the status reported elsewhere and whether it was delivered. A newer queued
    // status stays either way. With nothing newer, a failed outside report is queued as
    // Bookmarked, and a delivered one leaves nothing.
    queue.release(5, DataContestStatus::Bookmarked, delivered);
    queue.sendWaiting(Q_FUNC_INFO);
    QCOMPARE(statusesOf(queue), queuedAfter);
    waitWhilePending(queue);
    // Whatever release queued goes out by GET after contest 8's report.
    QCOMPARE(singleReports(m_service).mid(1), queuedAfter);
}

TOLVI_TEST_MAIN(TestContestParticipationQueue)
#include "tst_ContestParticipationQueue.moc"
