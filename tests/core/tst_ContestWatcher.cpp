/*
 * Tests the contest watcher, which records the running contest, its current step and a count of
 * step changes in local settings, and which reports a contest left running as crashed to the error
 * page. The step tests drive one watcher in this process and read the stored values back. The
 * crash tests run a helper executable in separate processes, so the run that dies and the run that
 * checks share only the settings. `init()` destroys Globals and resets the sandbox, so each test
 * starts with empty settings.
 */
#include "ContestWatcher.h"
#include "FakeService.h"
#include "Globals.h"
#include "TolviTest.h"

#include <QProcess>

namespace {

const QString kRunningContestKey = QStringLiteral("ContestWatcher/RunningContest");
const QString kCurrentStepKey = QStringLiteral("ContestWatcher/CurrentStep");
const QString kStepChangesCountKey = QStringLiteral("ContestWatcher/StepChangesCount");
// initTestCase makes this page answer with a success envelope, so a report is accepted.
const QString kErrorPage = QStringLiteral("/app_contest_set_error.php");

QVariant storedValue(const QString &key)
{
    LocalSettings *settings = Globals::instance()->getLocalSettings();
    // sync() comes first so values written by a helper process are seen.
    settings->sync();
    return settings->value(key);
}

void runHelper(QProcess &process, const QString &mode, const QString &host, uint contestId)
{
    // The helper gets a mode, the host and a contest id. The id is 0 where the mode does not use
    // it.
    process.start(QStringLiteral(TOLVI_REPORT_HELPER), {mode, host, QString::number(contestId)});
    QVERIFY(process.waitForStarted());
}

} // namespace

class TestContestWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void steps_data();
    void steps();
    void crashedContest_reportedOnce();
    void ownContest_neverReported();
    void requestNotBuilt_reportedAndCleared();

private:
    FakeService m_service;
};

void TestContestWatcher::initTestCase()
{
    QVERIFY(m_service.start());
    m_service.setReply(kErrorPage, FakeService::Reply::json(FakeService::envelope(0)));
}

void TestContestWatcher::init()
{
    // Globals is destroyed so the next instance reloads settings from the reset sandbox.
    Globals::destroy();
    TestSandbox::current()->reset();
    m_service.clearRequests();
}

void TestContestWatcher::steps_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("runningContest");
    QTest::addColumn<QString>("currentStep");
    QTest::addColumn<QString>("stepChanges");

    // An empty stepChanges means the count was never stored. A start sets step 1 without counting
    // a change.
    QTest::newRow("start") << QStringList{"start"} << 123 << "1" << "";
    QTest::newRow("two steps") << QStringList{"start", "next", "next"} << 123 << "3" << "2";
    // The steps go 1, then 2, then back to 1: two changes.
    QTest::newRow("back counts as a change") << QStringList{"start", "next", "previous"} << 123 << "1" << "2";
    // stop() clears the running contest to 0 but leaves step 2 and the count of 1.
    QTest::newRow("closed") << QStringList{"start", "next", "stop"} << 0 << "2" << "1";
    // After stop(), nextStep() changes nothing: the step stays 1 and no count is written.
    QTest::newRow("step after closing") << QStringList{"start", "stop", "next"} << 0 << "1" << "";
    QTest::newRow("step before any contest") << QStringList{"next"} << 0 << "" << "";
    // The count runs over every contest played with the same watcher.
    QTest::newRow("second contest") << QStringList{"start", "next", "stop", "start", "next"}
                                    << 123 << "2" << "2";
}

void TestContestWatcher::steps()
{
    QFETCH(QStringList, actions);
    QFETCH(int, runningContest);
    QFETCH(QString, currentStep);
    QFETCH(QString, stepChanges);

    ContestWatcher watcher;
    for (const QString &action : actions) {
        if (action == QLatin1String("start"))
            watcher.start(123);
        else if (action == QLatin1String("next"))
            watcher.nextStep();
        else if (action == QLatin1String("previous"))
            watcher.previousStep();
        else
            ContestWatcher::stop();
    }
    // toInt() on a missing value gives 0, so the 0 rows also hold when the key was removed.
    QCOMPARE(storedValue(kRunningContestKey).toInt(), runningContest);
    QCOMPARE(storedValue(kCurrentStepKey).toString(), currentStep);
    QCOMPARE(storedValue(kStepChangesCountKey).toString(), stepChanges);
}

void TestContestWatcher::crashedContest_reportedOnce()
{
    QProcess crashed;
    runHelper(crashed, QStringLiteral("contest"), m_service.host(), 123);
    // The helper's first output line is taken as the sign that contest 123 is recorded. Killing it
    // then leaves that record in place.
    while (!crashed.canReadLine())
        QVERIFY2(crashed.waitForReadyRead(), qPrintable(crashed.readAllStandardError()));
    crashed.kill();
    QVERIFY(crashed.waitForFinished());

    // The next run's contest page refreshes twice.
    QProcess next;
    runHelper(next, QStringLiteral("check"), m_service.host(), 0);
    QVERIFY(next.waitForFinished());
    QCOMPARE(next.exitCode(), 0);

    const QList<FakeService::Request> reports = m_service.getRequests(kErrorPage);
    // Only one report even though the page refreshes twice, because the first check clears the
    // running contest.
    QCOMPARE(reports.size(), 1);
    const FakeService::Request &report = reports.first();
    QCOMPARE(report.method, QStringLiteral("POST"));
    QCOMPARE(report.formValue(QStringLiteral("cid")), QStringLiteral("123"));
    QCOMPARE(report.formValue(QStringLiteral("cat_num")), QStringLiteral("5"));
    QCOMPARE(report.formValue(QStringLiteral("os_type")), QStringLiteral("windows"));
    QCOMPARE(report.formValue(QStringLiteral("errstr")),
             QStringLiteral("Erreur automatique avec le concours #123 simulation(s) à l'étape 3 (2)"));
    const QString log = QString::fromUtf8(next.readAllStandardError());
    QCOMPARE(log.count(QStringLiteral("crashed !")), 1);
    QVERIFY(log.contains(QStringLiteral("[ void ContestWatcher::checkForCrashedContest() ] Contest # 123  crashed !")));
    QCOMPARE(storedValue(kRunningContestKey).toInt(), 0);
}

void TestContestWatcher::ownContest_neverReported()
{
    // The contest page refreshes while this run plays contest 77.
    QProcess run;
    // In this mode the same process plays contest 77 and refreshes, so its own contest is not
    // taken for a crashed one.
    runHelper(run, QStringLiteral("contest-check"), m_service.host(), 77);
    QVERIFY(run.waitForFinished());
    QCOMPARE(run.exitCode(), 0);

    QCOMPARE(m_service.requestCount(), 0);
    QCOMPARE(storedValue(kRunningContestKey).toInt(), 77);
}

void TestContestWatcher::requestNotBuilt_reportedAndCleared()
{
    // Seeds contest 42 as left running by an earlier run. sync() lets the helper process read it.
    Globals::instance()->getLocalSettings()->setValue(kRunningContestKey, 42u);
    Globals::instance()->getLocalSettings()->sync();

    // A host that makes no valid address: no request can be built.
    QProcess next;
    // The space in the host makes the request impossible to build.
    runHelper(next, QStringLiteral("check"), QStringLiteral("bad host"), 0);
    QVERIFY(next.waitForFinished());
    QCOMPARE(next.exitCode(), 0);

    const QString log = QString::fromUtf8(next.readAllStandardError());
    QVERIFY2(log.contains(QStringLiteral(
                 "[ void RemoteLog::send(Log::ErrorType, uint, QString, const char*, int) ]  "
                 "\"[void ContestWatcher::checkForCrashedContest()] Unable to generate the request !\"")),
             qPrintable(log));
    // Even without a request, the crash is logged once and the record is cleared, so the next
    // start does not report it again.
    QCOMPARE(log.count(QStringLiteral("[ void ContestWatcher::checkForCrashedContest() ] Contest # 42  crashed !")), 1);
    QCOMPARE(storedValue(kRunningContestKey).toInt(), 0);
    QCOMPARE(m_service.requestCount(), 0);
}

TOLVI_TEST_MAIN(TestContestWatcher)
#include "tst_ContestWatcher.moc"
