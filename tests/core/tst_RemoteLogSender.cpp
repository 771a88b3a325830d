/*
 * Drives RemoteLog against a local FakeService that answers the logger path, to check when queued
 * reports leave, in what order, how replies decide delivery, and what the sent form holds and
 * hides. Each test gets a fresh Globals, sandbox and service whose default reply is a success
 * envelope, with Connectivity pointed at it and the server marked reachable; the send tick is
 * shortened once for the whole run. The queue lives in the RemoteLog singleton across tests, so
 * cleanup restores a success reply and an open path and waits for the queue to drain before
 * tearing the service down.
 */
#include "Connectivity.h"
#include "FakeService.h"
#include "Globals.h"
#include "LogCapture.h"
#include "RemoteLog.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "SystemInfo.h"
#include "TolviTest.h"

#include <QDir>
#include <QNetworkReply>

#include <atomic>
#include <memory>
#include <thread>

using Items = FakeService::ItemList;

// Lets FakeService::Reply be stored in a QTest data column.
Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

const QString kLogger = QStringLiteral("/app_logger.php");

bool waitForEmptyQueue()
{
    // qWaitFor runs the event loop while it polls, so the send ticks keep firing; false means the
    // queue did not drain within the wait.
    return QTest::qWaitFor([] { return RemoteLog::instance()->getQueueSize() == 0; }, TestWaits::EventMs);
}

QStringList errorNumbers(const QList<FakeService::Request> &requests)
{
    QStringList numbers;
    for (const FakeService::Request &request : requests)
        numbers << request.formValue(QStringLiteral("error_number"));
    return numbers;
}

} // namespace

class TestRemoteLogSender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingSentWhileBlocked_data();
    void nothingSentWhileBlocked();
    void strictOrderOneInFlight();
    void deliveryOutcome_data();
    void deliveryOutcome();
    void droppedAfterRetryLimit();
    void reportVariables();
    void noSecretInReports();
    void memberSecretsAnywhere();

private:
    void report(uint code, const QString &message = QStringLiteral("[f()] failed"));

    // Recreated in init and released in cleanup, only after the queue has drained.
    std::unique_ptr<FakeService> m_service;
};

void TestRemoteLogSender::initTestCase()
{
    // A tick every few milliseconds instead of every 3 s.
    RemoteLog::instance()->setSendInterval(5);
}

void TestRemoteLogSender::init()
{
    Globals::destroy();
    TestSandbox::current()->reset();
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->start());
    // Every report is accepted unless a test sets another reply.
    m_service->setReply(kLogger, FakeService::Reply::json(FakeService::envelope(0)));
    // The platform may announce its online state at any time, which runs a
    // reachability check: it must find what the test set up, on loopback.
    Connectivity *connectivity = Connectivity::instance();
    connectivity->setHostname(m_service->host());
    connectivity->setReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
    connectivity->setOnlineStateOverride(true);
    Globals::instance()->setServerReachable(true);
}

void TestRemoteLogSender::cleanup()
{
    // The queue outlives the test functions: leave it empty.
    m_service->setReply(kLogger, FakeService::Reply::json(FakeService::envelope(0)));
    // Blocking state left by a test is undone here so the remaining reports can go out.
    Connectivity::instance()->setHostname(m_service->host());
    Globals::instance()->setServerReachable(true);
    Globals::instance()->slot_resumeActivity();
    QVERIFY(waitForEmptyQueue());
    // Connectivity is destroyed only after the wait, since draining needs the hostname set just
    // above.
    Connectivity::destroy();
    m_service.reset();
}

void TestRemoteLogSender::report(uint code, const QString &message)
{
    RemoteLog::instance()->send(Log::GeneralError, code, message, "Core/Test", 7);
}

void TestRemoteLogSender::nothingSentWhileBlocked_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("suspended");

    // Either block alone, or both together, must hold the reports.
    QTest::newRow("service unreachable") << false << false;
    QTest::newRow("activity suspended") << true << true;
    QTest::newRow("both") << false << true;
}

void TestRemoteLogSender::nothingSentWhileBlocked()
{
    QFETCH(bool, reachable);
    QFETCH(bool, suspended);

    Globals *globals = Globals::instance();
    // Pointing at a closed port keeps the service unreachable in fact, not only by the flag set
    // next.
    if (!reachable)
        Connectivity::instance()->setHostname(QStringLiteral("127.0.0.1:%1").arg(FakeService::closedPort()));
    globals->setServerReachable(reachable);
    if (suspended)
        globals->slot_suspendActivity();
    report(1001);
    report(1002);

    QTest::qWait(100); // some twenty ticks
    QCOMPARE(m_service->requestCount(), 0);
    // Both reports are still queued after the wait.
    QCOMPARE(RemoteLog::instance()->getQueueSize(), 2);

    Connectivity::instance()->setHostname(m_service->host());
    globals->setServerReachable(true);
    globals->slot_resumeActivity();
    QVERIFY(waitForEmptyQueue());
    // Once unblocked, they go out in the order they were queued.
    QCOMPARE(errorNumbers(m_service->getRequests(kLogger)), QStringList({"1001", "1002"}));
}

void TestRemoteLogSender::strictOrderOneInFlight()
{
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    // The counters are atomic because the handler may run outside the test's thread; inFlight
    // above 1 on entry would mean two reports sent at once.
    m_service->setHandler(kLogger, [&](const FakeService::Request &) {
        mostInFlight = std::max(mostInFlight.load(), ++inFlight);
        // Long enough for several ticks to find the report still pending.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        --inFlight;
        return FakeService::Reply::json(FakeService::envelope(0));
    });

    // Nothing leaves before the event loop runs again.
    QStringList expected;
    // Twenty reports are queued back to back, each carrying its code as the error number.
    for (uint code = 2000; code < 2020; ++code) {
        report(code);
        expected << QString::number(code);
    }
    // The capture starts after queuing, so it holds only the sending phase.
    LogCapture log;
    QVERIFY(waitForEmptyQueue());

    QCOMPARE(errorNumbers(m_service->getRequests(kLogger)), expected);
    // A peak of 1 shows that no report was sent while another still awaited its reply.
    QCOMPARE(mostInFlight.load(), 1);
    // Ticks that find a report pending log a line ending in the remaining count, and the handler's
    // delay makes at least one such line certain.
    const QStringList pending = log.getLines(QtDebugMsg).filter(QStringLiteral("] A log is already in transition ... ( "));
    QVERIFY(!pending.isEmpty());
    QVERIFY(pending.first().endsWith(QLatin1String(" remaining)")));
    // Exactly one success line per report.
    QCOMPARE(log.getLines(QtDebugMsg).filter(QStringLiteral("] Log successfully sent to server !")).size(), 20);
    const QStringList remaining = log.getLines(QtDebugMsg).filter(QStringLiteral(" log(s) remaining."));
    QVERIFY(!remaining.isEmpty());
    QVERIFY(remaining.last().endsWith(QLatin1String("]  0  log(s) remaining.")));
}

void TestRemoteLogSender::deliveryOutcome_data()
{
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<bool>("delivered");

    // Only the HTTP transport decides: 404, 500 and a dropped connection leave the report queued
    // with a warning, while an error envelope or an empty body still counts as delivered.
    QTest::newRow("404 is a failure") << FakeService::Reply::text("none", 404) << false;
    QTest::newRow("500 is a failure") << FakeService::Reply::text("", 500) << false;
    QTest::newRow("dropped connection") << FakeService::Reply::dropped() << false;
    QTest::newRow("error envelope is delivered")
        << FakeService::Reply::json(FakeService::envelope(5, QStringLiteral("refused"))) << true;
    QTest::newRow("empty body is delivered") << FakeService::Reply::text("") << true;
}

void TestRemoteLogSender::deliveryOutcome()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(bool, delivered);

    m_service->setReply(kLogger, reply);
    LogCapture log;
    report(3002);
    // A remaining-count line marks the end of the first attempt, whatever its outcome.
    QVERIFY(QTest::qWaitFor([&] {
        return !log.getLines(QtDebugMsg).filter(QStringLiteral(" log(s) remaining.")).isEmpty();
    }, TestWaits::EventMs));

    // A failed report stays in the queue until cleanup lets it through with a success reply.
    QCOMPARE(RemoteLog::instance()->getQueueSize(), delivered ? 0 : 1);
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("] A log failed to reach the server !")).isEmpty(),
             delivered);
}

void TestRemoteLogSender::droppedAfterRetryLimit()
{
    m_service->setReply(kLogger, FakeService::Reply::text("", 500));
    // Every attempt gets a 500.
    report(3003);

    // Failing reports feed the failure accounting, which queues reports of
    // its own behind this one: once one of them is sent, this one was dropped.
    QVERIFY(QTest::qWaitFor([&] {
        const QStringList numbers = errorNumbers(m_service->getRequests(kLogger));
        return !numbers.isEmpty() && numbers.last() != QLatin1String("3003");
    }, TestWaits::EventMs));
    const QStringList numbers = errorNumbers(m_service->getRequests(kLogger));
    // The report reaches the service exactly 31 times, and all 31 attempts come before any other
    // report.
    QCOMPARE(numbers.count(QStringLiteral("3003")), 31);
    QCOMPARE(numbers.mid(0, 31), QStringList(QVector<QString>(31, QStringLiteral("3003")).toList()));
}

void TestRemoteLogSender::reportVariables()
{
    // Sets user ID 77 and key K3y, which must show up as auth_key in the query.
    Globals::instance()->getAccount()->setIdentity(77, 5, QStringLiteral("K3y"), 0);
    Globals::instance()->setMinimized(true);
    Connectivity *connectivity = Connectivity::instance();
    // Read before sending, and the report must carry this same count.
    const QString requestsCount = QString::number(connectivity->getRequestsCount());
    RemoteLog::instance()->send(Log::NotifierScriptError, 4003, QStringLiteral("[x] text é+&"),
                                "Core/Test", 120);
    QVERIFY(waitForEmptyQueue());

    const FakeService::Request request = m_service->getRequests(kLogger).value(0);
    QCOMPARE(request.method, QStringLiteral("POST"));
    // The query must hold exactly these four items in this order.
    QCOMPARE(request.queryItems, Items({{"is_app", "1"}, {"app_api", "2"}, {"app_version", "0.9.20"},
                                        {"auth_key", "K3y"}}));

    QMap<QString, QString> form;
    for (const auto &item : request.formItems)
        form.insert(item.first, item.second);
    // Checked apart from the map, which would hide a repeated name.
    QCOMPARE(request.formItems.size(), 18);
    // timestamp and uptime change with time, so they are taken from the form itself; the message
    // with é, + and & must come back unchanged through form encoding.
    const QMap<QString, QString> expected = {
        {"error_type", "2"},
        {"timestamp", form.value("timestamp")},
        {"filename", "Core/Test"},
        {"line_number", "120"},
        {"error_number", "4003"},
        {"message", QString::fromUtf8("[x] text é+&")},
        {"user_id", "77"},
        {"ip", Connectivity::getLocalIPAddress()},
        {"home_path", QDir::homePath()},
        {"executable_path", QCoreApplication::applicationFilePath()},
        {"platform", SystemInfo::getPlatform()},
        {"platform_version", SystemInfo::getPlatformVersion()},
        {"network_type", connectivity->getNetworkType()},
        {"requests_count", requestsCount},
        {"bad_requests_count", "0"},
        {"startup_count", "0"},
        {"was_minimized", "1"},
        {"uptime", form.value("uptime")},
    };
    QCOMPARE(form, expected);
    QVERIFY(form.value("timestamp").toUInt() >= Globals::startupTime);
}

void TestRemoteLogSender::noSecretInReports()
{
    Globals::instance()->getAccount()->setIdentity(1, 1, QStringLiteral("S3cretKey"), 0);
    // A reply's error as callers report it: the toolkit's text quotes the
    // address with the key.
    ServerRequest failing(Connectivity::AppUserData);
    failing.addGETVariable(QStringLiteral("pwd"), QStringLiteral("hunter2"));
    ServerResponse response(true);
    QCOMPARE(response.waitForReply(failing.generateRequest(), 30), ServerResponse::NetworkError);

    LogCapture log;
    report(1002, QStringLiteral("[f()] Unable to read the response : ") + response.getLastError());
    report(1014, QStringLiteral("[g()] at http://h/x?password=hunter2&auth_key=S3cretKey"));
    QVERIFY(waitForEmptyQueue());

    const QList<FakeService::Request> reports = m_service->getRequests(kLogger);
    // Both reports reach the service.
    QCOMPARE(reports.size(), 2);
    for (const FakeService::Request &sent : reports) {
        const QString message = sent.formValue(QStringLiteral("message"));
        // The key after auth_key= is replaced by stars in each message.
        QVERIFY2(message.contains(QLatin1String("auth_key=********")), qPrintable(message));
        // Neither the raw body, the decoded message nor the captured log may hold the key or the
        // password.
        for (const QByteArray &text : {sent.body, message.toUtf8(), log.getLines().join('\n').toUtf8()}) {
            QVERIFY(!text.contains("S3cretKey"));
            QVERIFY(!text.contains("hunter2"));
        }
    }
}

// The member's own key and password are hidden wherever a report quotes
// them, with no name before them too, as the debug file hides them.
void TestRemoteLogSender::memberSecretsAnywhere()
{
    Account *account = Globals::instance()->getAccount();
    account->setCredentials(QStringLiteral("demo"), QStringLiteral("my pa55 word"));
    account->setIdentity(1, 1, QStringLiteral("0123abcdK3y"), 0);
    LogCapture log;
    // Expected result: the password, the key inside a path and the percent-encoded password all
    // become stars, while the login demo stays visible.
    report(1003, QStringLiteral("[f()] Refused: demo / my pa55 word, at /keys/0123abcdK3y/ (my%20pa55%20word)"));
    QVERIFY(waitForEmptyQueue());

    const FakeService::Request sent = m_service->getRequests(kLogger).last();
    QCOMPARE(sent.formValue(QStringLiteral("message")),
             QStringLiteral("[f()] Refused: demo / ********, at /keys/********/ (********)"));
    // Also checked in the raw body, where the form encoding differs from the decoded message.
    for (const QByteArray &text : {sent.body, log.getLines().join('\n').toUtf8()}) {
        QVERIFY(!text.contains("pa55"));
        QVERIFY(!text.contains("0123abcdK3y"));
    }
}

TOLVI_TEST_MAIN(TestRemoteLogSender)
#include "tst_RemoteLogSender.moc"
