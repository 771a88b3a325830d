/*
 * Checks what RemoteLog and Log record for an error report, without sending anything over the
 * network. Each test starts from a destroyed Globals and a reset sandbox, so counters, settings
 * and the account begin empty, and cleanup destroys Globals again. One test sends two reports and
 * checks that the queue grows and that each report is echoed as a warning. The others build a Log
 * directly and read its variables, the name-value pairs a report carries, whose values follow the
 * state of Globals at the moment the Log is built.
 */
#include "TolviTest.h"

#include "Connectivity.h"
#include "Globals.h"
#include "Log.h"
#include "LogCapture.h"
#include "RemoteLog.h"
#include "SystemInfo.h"

#include <QDateTime>
#include <QDir>

class TestRemoteLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendLogsAndQueues();
    void snapshot();
    void snapshotFollowsState_data();
    void snapshotFollowsState();

private:
    static QMap<QString, QString> variables(const Log &log);
};

void TestRemoteLog::init()
{
    Globals::destroy();
    TestSandbox::current()->reset();
}

void TestRemoteLog::cleanup()
{
    Globals::destroy();
}

// Flattens the ordered pairs into a map for lookup by name; QMap::insert keeps only the last value
// of a repeated name, so the order and count are checked separately in snapshot.
QMap<QString, QString> TestRemoteLog::variables(const Log &log)
{
    QMap<QString, QString> result;
    for (const auto &variable : log.getVariables())
        result.insert(variable.first, variable.second);
    return result;
}

void TestRemoteLog::sendLogsAndQueues()
{
    RemoteLog *remoteLog = RemoteLog::instance();
    QCOMPARE(RemoteLog::instance(), remoteLog);
    // The singleton may already hold reports, so growth is measured from this size.
    const int queued = remoteLog->getQueueSize();

    LogCapture capture;
    remoteLog->send(Log::GeneralError, 2001, QStringLiteral("[f()] `user_data` variable is empty !"), "Core/DataLoader", 12);
    remoteLog->send(Log::NotifierScriptError, 4003, QStringLiteral("[g()] failed"), nullptr, 0);

    QCOMPARE(remoteLog->getQueueSize(), queued + 2);
    // Each warning repeats the message, quoted, after this prefix and with a trailing newline.
    const QString prefix = QStringLiteral("[ void RemoteLog::send(Log::ErrorType, uint, QString, const char*, int) ]  ");
    QCOMPARE(capture.getLines(QtWarningMsg), QStringList({
        prefix + "\"[f()] `user_data` variable is empty !\" \n",
        prefix + "\"[g()] failed\" \n",
    }));
}

void TestRemoteLog::snapshot()
{
    const Log log(Log::NotifierScriptError, QStringLiteral("Core/Globals"), 42, 4003, QStringLiteral("[x] text"));
    const QList<QPair<QString, QString>> sent = log.getVariables();

    QStringList names;
    for (const auto &variable : sent)
        names << variable.first;
    // Fixes both the names and their order, eighteen variables in all.
    QCOMPARE(names, QStringList({"error_type", "timestamp", "filename", "line_number", "error_number",
                                 "message", "user_id", "ip", "home_path", "executable_path", "platform",
                                 "platform_version", "network_type", "requests_count", "bad_requests_count",
                                 "startup_count", "was_minimized", "uptime"}));

    const QMap<QString, QString> values = variables(log);
    // NotifierScriptError reads as 2.
    QCOMPARE(values["error_type"], QStringLiteral("2"));
    const qint64 timestamp = values["timestamp"].toLongLong();
    // Allows an hour of drift, so only a timestamp in seconds close to now passes.
    QVERIFY(qAbs(timestamp - QDateTime::currentSecsSinceEpoch()) < 3600);
    QCOMPARE(values["filename"], QStringLiteral("Core/Globals"));
    QCOMPARE(values["line_number"], QStringLiteral("42"));
    QCOMPARE(values["error_number"], QStringLiteral("4003"));
    QCOMPARE(values["message"], QStringLiteral("[x] text"));
    // No account is set after the reset, so the user ID and both request counters read 0.
    QCOMPARE(values["user_id"], QStringLiteral("0"));
    QCOMPARE(values["ip"], Connectivity::getLocalIPAddress());
    QCOMPARE(values["home_path"], QDir::homePath());
    QCOMPARE(values["executable_path"], QCoreApplication::applicationFilePath());
    QCOMPARE(values["platform"], SystemInfo::getPlatform());
    QCOMPARE(values["platform_version"], SystemInfo::getPlatformVersion());
    QCOMPARE(values["network_type"], Connectivity::instance()->getNetworkType());
    QCOMPARE(values["requests_count"], QStringLiteral("0"));
    QCOMPARE(values["bad_requests_count"], QStringLiteral("0"));
    // A new Log has made no sending attempt.
    QCOMPARE(log.getAttempts(), 0u);
}

void TestRemoteLog::snapshotFollowsState_data()
{
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<int>("executions");
    QTest::addColumn<int>("secondsUp");
    QTest::addColumn<QString>("wasMinimized");
    QTest::addColumn<QString>("uptime");

    // Uptime is expected in whole minutes, rounded down: 30 s gives 0, 90 s gives 1 and 7230 s
    // gives 120, while startup_count equals the number of executions registered.
    QTest::newRow("just started") << false << 0 << 30 << "0" << "0";
    QTest::newRow("minimized, second run") << true << 2 << 90 << "1" << "1";
    QTest::newRow("two hours up") << false << 1 << 7230 << "0" << "120";
}

void TestRemoteLog::snapshotFollowsState()
{
    QFETCH(bool, minimized);
    QFETCH(int, executions);
    QFETCH(int, secondsUp);
    QFETCH(QString, wasMinimized);
    QFETCH(QString, uptime);

    Globals *globals = Globals::instance();
    globals->setMinimized(minimized);
    for (int i = 0; i < executions; ++i)
        globals->getLocalSettings()->registerExecution();
    const quint32 startupTime = Globals::startupTime;
    // Moves the recorded start back by secondsUp, so the Log built next sees that uptime.
    Globals::startupTime = static_cast<quint32>(QDateTime::currentSecsSinceEpoch()) - secondsUp;

    const QMap<QString, QString> values = variables(Log(Log::GeneralError, QString(), 1, 3001, QString()));
    // Restored before any comparison, since a failing QCOMPARE returns at once and would otherwise
    // leave the shifted start in place for later tests.
    Globals::startupTime = startupTime;
    QCOMPARE(values["was_minimized"], wasMinimized);
    QCOMPARE(values["startup_count"], QString::number(executions));
    QCOMPARE(values["uptime"], uptime);
}

TOLVI_TEST_MAIN(TestRemoteLog)
#include "tst_RemoteLog.moc"
