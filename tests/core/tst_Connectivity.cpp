/*
 * Tests the Connectivity singleton against two local TCP listeners, one for the service and one
 * for the reference site. It covers address building, origin comparison, the reachability check
 * with its single log line, and the counting of finished replies that can start a check on its
 * own. init rebuilds Globals on a reset sandbox, points Connectivity at both listeners and forces
 * the online state; cleanup destroys the singleton and closes the listeners, so settings and
 * counters never carry from one test to the next. Reply tests send real requests to a FakeService
 * through finishReply, then read the outcome from LogCapture lines, the counters and the
 * sig_connexionStatus signal.
 */
#include "Connectivity.h"
#include "DiskCache.h"
#include "FakeService.h"
#include "LogCapture.h"
#include "Globals.h"
#include "RemoteLog.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "TolviTest.h"

#include <QFileInfo>
#include <QNetworkReply>

#include <QSemaphore>
#include <QTcpServer>
#include <QTimer>

// One finished reply: to the service or another host, and how it ended.
enum class Outcome { Ok, Failed, OtherHostFailed, Aborted, Unavailable };

// Declaring these metatypes lets QFETCH carry a Page and a list of outcomes as data-driven
// columns.
Q_DECLARE_METATYPE(Connectivity::Page)
Q_DECLARE_METATYPE(QList<Outcome>)

namespace {

// A service page, or (%1 is then the port alone) a page of another host.
QString addressFor(Outcome outcome)
{
    // Every pattern except OtherHostFailed takes the service host for %1. OtherHostFailed takes
    // only the port, so the request reaches the same fake server under the name localhost instead
    // of the service hostname.
    switch (outcome) {
    case Outcome::Ok:
        return QStringLiteral("http://%1/ok.php");
    case Outcome::Failed:
        return QStringLiteral("http://%1/missing.php");
    case Outcome::OtherHostFailed:
        return QStringLiteral("http://localhost:%1/missing.php");
    // finishReply gives slow.php a 5000 ms delay, so a wait measured in 10 ms units gives up
    // first. busy.php answers 503 and missing.php has no reply set.
    case Outcome::Aborted:
        return QStringLiteral("http://%1/slow.php");
    case Outcome::Unavailable:
        return QStringLiteral("http://%1/busy.php");
    }
    // This is reached only for a value outside the enum, which yields an empty pattern.
    return {};
}

// times(3, Ok) gives [Ok, Ok, Ok], and a count of zero or less gives an empty list. The data rows
// join such lists with + to build sequences.
QList<Outcome> times(int count, Outcome outcome)
{
    QList<Outcome> outcomes;
    for (int i = 0; i < count; ++i)
        outcomes << outcome;
    return outcomes;
}

} // namespace

class TestConnectivity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void getURL_data();
    void getURL();
    void getBaseURL_data();
    void getBaseURL();
    void isSameOrigin_data();
    void isSameOrigin();
    void isServiceOrigin_data();
    void isServiceOrigin();
    void checkConnexionStatus_data();
    void checkConnexionStatus();
    void slowProbeKeepsEventsFlowing();
    void networkChangesRunACheck();
    void loopbackServiceNeedsNoNetwork();
    void replyAccounting_data();
    void replyAccounting();
    void triggerQueuesOneReport();
    void ignoredErrorsAreNotFailures();
    void cacheFolderIsTheOwners();

private:
    void finishReply(Outcome outcome);
    int reportCount(const LogCapture &log) const;

    // The fake server is started lazily by the first finishReply and stays up for the rest of the
    // run, because the test object is kept between tests.
    FakeService m_fake;
    // The service and reference listeners are opened on a free port in init and closed in cleanup.
    QTcpServer m_service;
    QTcpServer m_reference;
};

void TestConnectivity::init()
{
    // The old Globals goes first, then the sandbox is reset, and only then is a new Globals
    // created, so it starts on the emptied sandbox.
    Globals::destroy();
    TestSandbox::current()->reset();
    Globals::instance();
    // No port is given, so the system picks a free one, and serverPort() reads it back for the
    // hostname below.
    QVERIFY(m_service.listen(QHostAddress::LocalHost));
    QVERIFY(m_reference.listen(QHostAddress::LocalHost));
    Connectivity *connectivity = Connectivity::instance();
    connectivity->setHostname(QStringLiteral("127.0.0.1:%1").arg(m_service.serverPort()));
    connectivity->setReferenceSite(QStringLiteral("127.0.0.1"), m_reference.serverPort());
    // Forcing the online state makes checks independent of the machine's network. Tests that need
    // another state change it themselves.
    connectivity->setOnlineStateOverride(true);
}

void TestConnectivity::cleanup()
{
    // Destroying the singleton makes the next instance() build a new object, with no hostname,
    // override or reply counters left from this test.
    Connectivity::destroy();
    m_service.close();
    m_reference.close();
}

void TestConnectivity::getURL_data()
{
    QTest::addColumn<Connectivity::Page>("page");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");

    // The suffix is appended unchanged and the %1 placeholder is left for the caller. A page past
    // the table (44) yields only base URL plus suffix, and a negative page yields the bare base
    // URL.
    QTest::newRow("first page") << Connectivity::Index << "" << "index.php";
    QTest::newRow("suffix unchanged") << Connectivity::AppContest << "?id=3&x" << "app_contest.php?id=3&x";
    QTest::newRow("placeholder kept") << Connectivity::SharedEmails << ""
                                      << "w_data/shared_emails/shared_emails_%1.json";
    QTest::newRow("update channel") << Connectivity::TolviV2 << "version.txt" << "tolvi/v2/version.txt";
    QTest::newRow("logger") << Connectivity::AppLogger << "" << "app_logger.php";
    QTest::newRow("last page") << Connectivity::AppVersionForced << "" << "app_version_forced.php";
    QTest::newRow("beyond the table") << Connectivity::Page(44) << "x" << "x";
    QTest::newRow("negative") << Connectivity::Page(-1) << "" << "";
}

void TestConnectivity::getURL()
{
    QFETCH(Connectivity::Page, page);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);

    Connectivity *connectivity = Connectivity::instance();
    connectivity->setHostname(QStringLiteral("www.prizmora.test"));
    // A non-loopback hostname gives an https base, so every expected value is prefixed with it.
    QCOMPARE(connectivity->getURL(page, suffix), QStringLiteral("https://www.prizmora.test/") + expected);
}

void TestConnectivity::getBaseURL_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");

    QTest::newRow("service host") << "www.prizmora.test" << "https://www.prizmora.test/";
    QTest::newRow("service host with port") << "prizmora.test:8443" << "https://prizmora.test:8443/";
    QTest::newRow("loopback with port") << "127.0.0.1:8081" << "http://127.0.0.1:8081/";
    QTest::newRow("other loopback") << "127.4.5.6" << "http://127.4.5.6/";
    QTest::newRow("localhost") << "LocalHost:80" << "http://LocalHost:80/";
    QTest::newRow("IPv6 loopback") << "[::1]:8081" << "http://[::1]:8081/";
    QTest::newRow("private address") << "192.168.1.2" << "https://192.168.1.2/";
    QTest::newRow("loopback-looking name") << "127.0.0.1.example" << "https://127.0.0.1.example/";
}

void TestConnectivity::getBaseURL()
{
    QFETCH(QString, host);
    QFETCH(QString, expected);

    Connectivity *connectivity = Connectivity::instance();
    connectivity->setHostname(host);
    // The hostname is stored exactly as given, case and port included.
    QCOMPARE(connectivity->getHostname(), host);
    QCOMPARE(connectivity->getBaseURL(), expected);
}

void TestConnectivity::isSameOrigin_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("expected");

    // These rows define an origin as scheme, host and port. Path, query and user info are ignored,
    // host and scheme compare without case, and an explicit default port equals an absent one.
    // File URLs and empty URLs have no origin, so they never match, not even themselves.
    QTest::newRow("path and query differ") << "http://127.0.0.1:8081/a.php?auth_key=k"
                                           << "http://127.0.0.1:8081/b/" << true;
    QTest::newRow("host case") << "https://WWW.Prizmora.test/" << "https://www.prizmora.test/x" << true;
    QTest::newRow("scheme case") << "HTTP://127.0.0.1/" << "http://127.0.0.1/" << true;
    QTest::newRow("http default port written") << "http://127.0.0.1:80/" << "http://127.0.0.1/" << true;
    QTest::newRow("https default port written") << "https://prizmora.test:443/" << "https://prizmora.test/" << true;
    QTest::newRow("user info is no part") << "http://member:pw@127.0.0.1/" << "http://127.0.0.1/" << true;
    QTest::newRow("other port") << "http://127.0.0.1:8081/" << "http://127.0.0.1:8082/" << false;
    QTest::newRow("https port on http") << "http://prizmora.test:443/" << "https://prizmora.test/" << false;
    QTest::newRow("other scheme") << "http://prizmora.test/" << "https://prizmora.test/" << false;
    QTest::newRow("longer host") << "https://prizmora.test.example/" << "https://prizmora.test/" << false;
    QTest::newRow("sub-domain") << "https://www.prizmora.test/" << "https://prizmora.test/" << false;
    QTest::newRow("local files have none") << "file:///tmp/a" << "file:///tmp/a" << false;
    QTest::newRow("empty") << "" << "" << false;
}

void TestConnectivity::isSameOrigin()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, expected);

    // Each pair is checked in both orders, so the relation must be symmetric.
    QCOMPARE(Connectivity::isSameOrigin(QUrl(first), QUrl(second)), expected);
    QCOMPARE(Connectivity::isSameOrigin(QUrl(second), QUrl(first)), expected);
}

void TestConnectivity::isServiceOrigin_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("expected");

    // These rows compare against the scheme and port the hostname implies: https for a remote
    // service, http for loopback. The port must match exactly, and the "prefix only" row rules out
    // a textual match of 8081 against 80811.
    QTest::newRow("service page") << "www.prizmora.test" << "https://WWW.PRIZMORA.TEST/app.php?x=1" << true;
    QTest::newRow("service in clear") << "www.prizmora.test" << "http://www.prizmora.test/" << false;
    QTest::newRow("service with its port") << "www.prizmora.test:8443" << "https://www.prizmora.test:8443/" << true;
    QTest::newRow("service without its port") << "www.prizmora.test:8443" << "https://www.prizmora.test/" << false;
    QTest::newRow("local service") << "127.0.0.1:8081" << "http://127.0.0.1:8081/x.php" << true;
    QTest::newRow("other local service") << "127.0.0.1:8081" << "http://127.0.0.1:8082/x.php" << false;
    QTest::newRow("prefix only") << "127.0.0.1:8081" << "http://127.0.0.1:80811/" << false;
}

void TestConnectivity::isServiceOrigin()
{
    QFETCH(QString, host);
    QFETCH(QString, address);
    QFETCH(bool, expected);

    Connectivity *connectivity = Connectivity::instance();
    connectivity->setHostname(host);
    QCOMPARE(connectivity->isServiceOrigin(QUrl(address)), expected);
}

void TestConnectivity::checkConnexionStatus_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<bool>("referenceUp");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("logType");
    QTest::addColumn<QString>("logText");
    QTest::addColumn<bool>("keepEventsFlowing");

    // Each row that probes runs twice, once on the calling thread and once on a worker. The
    // offline row runs once because it probes nothing.
    for (const bool flowing : {false, true}) {
        const QByteArray mode = flowing ? ", probed on a worker thread" : "";
        // The service answers while the reference is down, and the result is still reachable, so a
        // silent reference site does not matter once the service answers.
        QTest::newRow("reachable" + mode) << true << true << false << int(Connectivity::ServerReachable)
                                          << int(QtDebugMsg) << " \"%1\"  is reachable !" << flowing;
        // A silent service with an answering reference gives ServerUnreachable at warning level.
        // With both silent the result is NoInternetConnexion at critical level.
        QTest::newRow("service silent, Internet up" + mode)
            << true << false << true << int(Connectivity::ServerUnreachable) << int(QtWarningMsg)
            << " \"%1\"  server is not reachable, but  \"127.0.0.1\"  server are responding !" << flowing;
        QTest::newRow("both silent" + mode) << true << false << false << int(Connectivity::NoInternetConnexion)
                                            << int(QtCriticalMsg) << "No Internet connexion !" << flowing;
    }
    // Offline wins even though both listeners are up, and the result is NoNetworkConnexion.
    QTest::newRow("offline, nothing probed") << false << true << true << int(Connectivity::NoNetworkConnexion)
                                             << int(QtCriticalMsg) << "No network connexion available !"
                                             << false;
}

void TestConnectivity::checkConnexionStatus()
{
    QFETCH(bool, online);
    QFETCH(bool, serviceUp);
    QFETCH(bool, referenceUp);
    QFETCH(int, expected);
    QFETCH(int, logType);
    QFETCH(QString, logText);
    QFETCH(bool, keepEventsFlowing);

    Connectivity *connectivity = Connectivity::instance();
    connectivity->setOnlineStateOverride(online);
    if (!serviceUp)
        connectivity->setHostname(QStringLiteral("127.0.0.1:%1").arg(FakeService::closedPort()));
    if (!referenceUp)
        connectivity->setReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
    // The flag is preset to the opposite of the expected result, so the later comparison proves
    // the check wrote it.
    Globals::instance()->setServerReachable(expected != Connectivity::ServerReachable);

    LogCapture log;
    QCOMPARE(int(connectivity->checkConnexionStatus(keepEventsFlowing)), expected);
    QCOMPARE(Globals::instance()->isServerReachable(), expected == Connectivity::ServerReachable);
    // Exactly one line is logged, prefixed with the function signature. %1 is replaced by the
    // current hostname, which differs per row when the service side uses the closed port.
    QCOMPARE(log.getLines(), QStringList(
        QStringLiteral("[ Connectivity::ConnexionStatus Connectivity::checkConnexionStatus(bool) ] ")
        + logText.replace(QLatin1String("%1"), connectivity->getHostname())));
    // The text does not show the message level, so the level is compared separately.
    QCOMPARE(int(log.getEntries().first().type), logType);
    // A check that kept events flowing may already have had its connection
    // accepted.
    if (expected == Connectivity::ServerReachable)
        QVERIFY(m_service.hasPendingConnections() || m_service.waitForNewConnection(30000));
}

// The probe only ends once a timer of this thread has run: with the attempts
// on the calling thread it would wait for nothing and the check would fail.
void TestConnectivity::slowProbeKeepsEventsFlowing()
{
    QSemaphore released;
    QStringList probed;
    // The replacement probe records host:port and succeeds only if the semaphore is released
    // within TestWaits::EventMs.
    Connectivity::setHostProbe([&released, &probed](const QString &host, quint16 port) {
        probed << host + QLatin1Char(':') + QString::number(port);
        return released.tryAcquire(1, TestWaits::EventMs);
    });
    // The release comes from a timer of the test thread after 20 ms, so it fires only if that
    // thread's events keep running while the probe waits.
    QTimer::singleShot(20, [&released] { released.release(); });

    Connectivity *connectivity = Connectivity::instance();
    QCOMPARE(connectivity->checkConnexionStatus(true), Connectivity::ServerReachable);
    // The default probe is restored before the lambda's captured locals go out of scope.
    Connectivity::setHostProbe({});
    // Only the service was probed: once it answered, the reference site was not tried.
    QCOMPARE(probed, QStringList(connectivity->getHostname()));
}

void TestConnectivity::networkChangesRunACheck()
{
    Connectivity *connectivity = Connectivity::instance();
    // Offline, each check ends at NoNetworkConnexion without any probe.
    connectivity->setOnlineStateOverride(false);
    QSignalSpy spy(connectivity, &Connectivity::sig_connexionStatus);
    LogCapture log;

    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    emit connectivity->getNetworkAccessManager()->networkAccessibleChanged(QNetworkAccessManager::Accessible);
    emit connectivity->getNetworkAccessManager()->networkAccessibleChanged(
        QNetworkAccessManager::UnknownAccessibility);
    QT_WARNING_POP
    QVERIFY(QMetaObject::invokeMethod(connectivity, "slot_checkNetworkConfiguration", Q_ARG(bool, true)));

    // Two accessibility changes plus the direct call make three checks, and each emits
    // NoNetworkConnexion.
    QCOMPARE(spy.count(), 3);
    for (const QList<QVariant> &arguments : spy)
        QCOMPARE(arguments.first().value<Connectivity::ConnexionStatus>(), Connectivity::NoNetworkConnexion);
    // The debug lines arrive in call order: the two accessibility changes, then the online note.
    const QStringList debug = log.getLines(QtDebugMsg);
    QCOMPARE(debug.size(), 3);
    QVERIFY(debug[0].endsWith(QLatin1String("] Network accessibility changed to Accessible.")));
    QVERIFY(debug[1].endsWith(QLatin1String("] Network accessibility changed to UnknownAccessibility.")));
    QVERIFY(debug[2].endsWith(QLatin1String("] Network is online.")));
}

// Tests run with the system's network notices off, so the system counts as
// offline here, as it does on a machine whose only interface is loopback.
void TestConnectivity::loopbackServiceNeedsNoNetwork()
{
    Connectivity *connectivity = Connectivity::instance();
    // Clearing the override lets isOnline use the system state. A loopback hostname still counts
    // as online.
    connectivity->setOnlineStateOverride(std::nullopt);
    QVERIFY(connectivity->isOnline());
    // The service listener opened in init answers this check.
    QCOMPARE(connectivity->checkConnexionStatus(false), Connectivity::ServerReachable);

    connectivity->setHostname(QStringLiteral("www.prizmora.test"));
    // With a remote hostname and no system network, the check stops at NoNetworkConnexion.
    QVERIFY(!connectivity->isOnline());
    QCOMPARE(connectivity->checkConnexionStatus(false), Connectivity::NoNetworkConnexion);
}

void TestConnectivity::finishReply(Outcome outcome)
{
    // The fake server's pages are set once, on first use, and stay set for later calls.
    if (!m_fake.isRunning()) {
        QVERIFY(m_fake.start());
        m_fake.setReply(QStringLiteral("ok.php"), FakeService::Reply::json(FakeService::envelope(0)));
        m_fake.setReply(QStringLiteral("busy.php"), FakeService::Reply::text("", 503));
        m_fake.setReply(QStringLiteral("slow.php"), FakeService::Reply::text("").withDelay(5000));
    }
    // Set on every call, because init points Connectivity at m_service: replies must come from the
    // fake's host to count as service requests.
    Connectivity::instance()->setHostname(m_fake.host());
    // Only the aborted request waits for its (shortened) time limit.
    ServerResponse::setTimeoutUnitMs(outcome == Outcome::Aborted ? 10 : 1000);

    const QString address = addressFor(outcome).arg(
        outcome == Outcome::OtherHostFailed ? QString::number(m_fake.port()) : m_fake.host());
    QNetworkReply *reply = ServerRequest(address).generateRequest();
    QVERIFY(reply);
    ServerResponse response(true);
    // The wait limit is 1 unit (10 ms) for Aborted and 30 units (30 s) otherwise. Only Ok parses;
    // every other outcome must fail.
    const bool succeeded = response.waitForReply(reply, outcome == Outcome::Aborted ? 1 : 30) == ServerResponse::Parsed;
    QCOMPARE(succeeded, outcome == Outcome::Ok);
    if (!succeeded)
        reply->deleteLater();
}

int TestConnectivity::reportCount(const LogCapture &log) const
{
    // This keeps slot_checkReply's transfer-error warnings for http addresses. Among them it
    // counts those ending with Not Found and the over-50% note, which is the line a triggered
    // check writes.
    const QStringList reports = log.getLines(QtWarningMsg).filter(QStringLiteral(
        "]  \"[void Connectivity::slot_checkReply(QNetworkReply*)] Network error : Error transferring http://"));
    return reports.filter(QStringLiteral("server replied: Not Found (Errors above 50%)\"")).size();
}

void TestConnectivity::replyAccounting_data()
{
    QTest::addColumn<QList<Outcome>>("outcomes");
    QTest::addColumn<bool>("triggered");

    // A check needs at least 16 counted requests with more than half failing: 9 of 16 triggers,
    // exactly 8 of 16 does not, and 15 failures are too few. The fifth row shows that a success
    // never starts a check. In the last row the 16 counted replies (9 failed) end on a success, so
    // the uncounted other-host failure is what fires it.
    QTest::newRow("9 failures of 16") << times(7, Outcome::Ok) + times(9, Outcome::Failed) << true;
    QTest::newRow("8 failures of 16: exactly half")
        << times(8, Outcome::Ok) + times(8, Outcome::Failed) << false;
    QTest::newRow("15 failures, too few requests") << times(15, Outcome::Failed) << false;
    QTest::newRow("the 16th failure fires") << times(16, Outcome::Failed) << true;
    QTest::newRow("successes do not fire")
        << times(9, Outcome::Failed) + times(1, Outcome::Ok) + times(6, Outcome::Ok) << false;
    QTest::newRow("another host's failure fires, uncounted")
        << times(9, Outcome::Failed) + times(7, Outcome::Ok) + times(1, Outcome::OtherHostFailed) << true;
}

void TestConnectivity::replyAccounting()
{
    QFETCH(QList<Outcome>, outcomes);
    QFETCH(bool, triggered);

    Connectivity *connectivity = Connectivity::instance();
    QSignalSpy spy(connectivity, &Connectivity::sig_connexionStatus);
    LogCapture log;
    uint requests = 0;
    uint failures = 0;
    for (const Outcome outcome : outcomes) {
        finishReply(outcome);
        // Every reply except another host's counts as a request, and only Failed counts as a bad
        // one.
        requests += outcome != Outcome::OtherHostFailed;
        failures += outcome == Outcome::Failed;
    }

    QCOMPARE(reportCount(log), triggered ? 1 : 0);
    // A triggered check resets both counters to zero. Otherwise they equal the local tallies.
    QCOMPARE(connectivity->getRequestsCount(), triggered ? 0u : requests);
    QCOMPARE(connectivity->getBadRequestsCount(), triggered ? 0u : failures);
    // Every failed reply, from the service or another host, logs "A request finished badly" once.
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("] A request finished badly : ")).size(),
             outcomes.count(Outcome::Failed) + outcomes.count(Outcome::OtherHostFailed));
    // The platform may announce a network change of its own meanwhile: only
    // a triggered check is sure to have been announced.
    if (triggered) {
        QVERIFY(!spy.isEmpty());
        // The triggered check found the fake service reachable and recorded that in Globals.
        QCOMPARE(spy.last().first().value<Connectivity::ConnexionStatus>(), Connectivity::ServerReachable);
        QVERIFY(Globals::instance()->isServerReachable());
    }
}

void TestConnectivity::triggerQueuesOneReport()
{
    // The queue size is taken as a baseline, so only growth is checked: 16 failures trigger one
    // check and queue exactly one remote report.
    const int queued = RemoteLog::instance()->getQueueSize();
    for (int i = 0; i < 16; ++i)
        finishReply(Outcome::Failed);
    QCOMPARE(RemoteLog::instance()->getQueueSize(), queued + 1);
}

void TestConnectivity::ignoredErrorsAreNotFailures()
{
    Connectivity *connectivity = Connectivity::instance();
    LogCapture log;
    // Eight counted failures are followed by eight aborted or 503 replies, which count as requests
    // but not failures: 16 requests, 8 bad, exactly half. The other-host failure then finds no
    // majority, so no report is made.
    for (int i = 0; i < 8; ++i)
        finishReply(Outcome::Failed);
    for (int i = 0; i < 8; ++i)
        finishReply(i % 2 ? Outcome::Aborted : Outcome::Unavailable);
    finishReply(Outcome::OtherHostFailed);

    QCOMPARE(connectivity->getRequestsCount(), 16u);
    QCOMPARE(connectivity->getBadRequestsCount(), 8u);
    // The nine warnings come from the eight Failed replies and the other-host one. Aborted and 503
    // replies log none.
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("] A request finished badly : ")).size(), 9);
    QCOMPARE(reportCount(log), 0);
}

void TestConnectivity::cacheFolderIsTheOwners()
{
    const QString folder = Connectivity::instance()->getDiskCache()->cacheDirectory();
    QVERIFY(QFileInfo(folder).isDir());
    // These are all group and other bits. The comparison requires every one of them to be off and
    // leaves the owner bits unchecked.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
}

TOLVI_TEST_MAIN(TestConnectivity)
#include "tst_Connectivity.moc"
