// scripts/run from outside, on this build, in the test's sandboxed
// locations: a second run while the first goes on hands its arguments to
// the first one's Tolvi, without building or starting a service of its own,
// and leaves the running service's log alone. A run on a built tree asks for
// its packages once and has nothing to build.

#include "TolviGuiTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include <signal.h>
#include <sys/types.h>

namespace {

QString buildDirectory()
{
    // TOLVI_EXECUTABLE is BUILD_DIR/src/tolvi.
    return QFileInfo(QStringLiteral(TOLVI_EXECUTABLE)).dir().absoluteFilePath(QStringLiteral(".."));
}

// A run of this build that a developer keeps going would take a test run's
// arguments instead.
bool isRunGoingOn()
{
    const QString lock = QDir(buildDirectory()).filePath(QStringLiteral("run.lock"));
    return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), lock, QStringLiteral("true")}) != 0;
}

QString buildGenerator()
{
    QFile cache(QDir(buildDirectory()).filePath(QStringLiteral("CMakeCache.txt")));
    if (!cache.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpression entry(QStringLiteral("^CMAKE_GENERATOR:INTERNAL=(.*)$"),
                                   QRegularExpression::MultilineOption);
    return entry.match(QString::fromUtf8(cache.readAll())).captured(1);
}

// A dpkg-query that writes each of its command lines to calls, one a line,
// then answers as the system's does.
bool writeQueryRecorder(const QString &folder, const QString &calls)
{
    const QString system = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"));
    QFile recorder(QDir(folder).filePath(QStringLiteral("dpkg-query")));
    if (system.isEmpty() || !recorder.open(QIODevice::WriteOnly))
        return false;
    recorder.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >>'%1'\nexec '%2' \"$@\"\n").arg(calls, system).toUtf8());
    recorder.close();
    return recorder.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray serviceLog()
{
    QFile file(QDir(buildDirectory()).filePath(QStringLiteral("dev-service.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One ./scripts/run, in a session of its own: ending it ends its service
// and its Tolvi too. Programs in searchFirst stand in for the system's.
class ScriptRun
{
public:
    explicit ScriptRun(const QStringList &arguments, const QString &searchFirst = QString())
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this]() { m_out += m_process.readAllStandardOutput(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this]() { m_err += m_process.readAllStandardError(); });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BUILD_DIR"), buildDirectory());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The program's message log on standard error, whatever the terminal.
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        if (!searchFirst.isEmpty())
            environment.insert(QStringLiteral("PATH"),
                               searchFirst + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("setsid"),
                        QStringList{QStringLiteral("bash"), QStringLiteral(TOLVI_TEST_DATA_DIR "/../../scripts/run")}
                            + arguments);
    }

    ~ScriptRun()
    {
        if (isRunning()) {
            ::kill(-pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished();
        }
    }

    ScriptRun(const ScriptRun &) = delete;
    ScriptRun &operator=(const ScriptRun &) = delete;

    bool waitFor(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor([&]() { return condition() || !isRunning(); }, TestWaits::EventMs) && condition();
    }
    bool waitForEnd() { return waitFor([this]() { return !isRunning(); }); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    void terminate() { ::kill(-pid_t(m_process.processId()), SIGTERM); }

    int exitCode() const { return m_process.exitCode(); }
    const QByteArray &output() const { return m_out; }
    const QByteArray &error() const { return m_err; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void secondRunHandsItsArgumentsOver();
    void runOnABuiltTree();
};

void TestRunScript::secondRunHandsItsArgumentsOver()
{
    if (isRunGoingOn())
        QSKIP("a ./scripts/run of this build is going on");

    ScriptRun first({});
    QVERIFY2(first.waitFor([&]() { return first.output().contains("every request is written to"); }),
             first.output() + first.error());
    // Its Tolvi takes other starts' command lines, and has been heard by
    // the service.
    QVERIFY2(first.waitFor([&]() { return first.error().contains("] Listening for other instances on "); }),
             first.error().constData());
    QVERIFY(first.waitFor([]() { return serviceLog().contains("GET /app_config.php"); }));
    const QByteArray logBefore = serviceLog();

    ScriptRun second({QStringLiteral("-c"), QStringLiteral("101")});
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.exitCode(), 0);
    // Neither a build nor a service: a second start of Tolvi prints nothing
    // on standard output.
    QCOMPARE(second.output(), QByteArray());
    const QRegularExpression received(QStringLiteral("Message  \"-s 127\\.0\\.0\\.1:\\d+ -c 101\"  received"));
    QVERIFY2(first.waitFor([&]() { return received.match(QString::fromUtf8(first.error())).hasMatch(); }),
             first.error().constData());

    const QByteArray logAfter = serviceLog();
    QVERIFY2(logAfter.startsWith(logBefore), logAfter.constData());
    QVERIFY(!logAfter.contains('\0'));

    first.terminate();
    QVERIFY(first.waitForEnd());
}

// Every start goes through the check of the packages and the build: on a
// built tree the first must be one query, and the second must find nothing
// to do, or the login window waits on them.
void TestRunScript::runOnABuiltTree()
{
    if (isRunGoingOn())
        QSKIP("a ./scripts/run of this build is going on");
    QTemporaryDir recorder;
    QVERIFY(recorder.isValid());
    const QString calls = recorder.filePath(QStringLiteral("calls"));
    QVERIFY(writeQueryRecorder(recorder.path(), calls));

    ScriptRun run({}, recorder.path());
    QVERIFY2(run.waitFor([&]() { return run.output().contains("every request is written to"); }),
             run.output() + run.error());
    run.terminate();
    QVERIFY(run.waitForEnd());
    QFile callsFile(calls);
    QVERIFY(callsFile.open(QIODevice::ReadOnly));
    const QByteArray queries = callsFile.readAll();
    QVERIFY2(queries.count('\n') == 1, queries.constData());

    // The run built its targets: building them again must run no command.
    if (buildGenerator() != QLatin1String("Ninja"))
        QSKIP("this build directory is not Ninja's: a Makefile build runs CMake's checks even with nothing to do");
    QProcess dryRun;
    dryRun.setProcessChannelMode(QProcess::MergedChannels);
    dryRun.start(QStringLiteral("cmake"), {QStringLiteral("--build"), buildDirectory(), QStringLiteral("--target"),
                                           QStringLiteral("tolvi"), QStringLiteral("prizmora-dev-service"),
                                           QStringLiteral("--"), QStringLiteral("-n")});
    QVERIFY(dryRun.waitForFinished(TestWaits::EventMs));
    QCOMPARE(dryRun.readAll().trimmed(), QByteArray("ninja: no work to do."));
}

TOLVI_TEST_GUI_MAIN(TestRunScript)
#include "tst_RunScript.moc"
