// scripts/run from outside, on this build, in the test's sandboxed
// locations: a second run while the first goes on hands its arguments to
// the first one's Tolvi, without building or starting a service of its own,
// and leaves the running service's log alone. A run on a built tree asks for
// its packages once, not again while dpkg's database stays as it was, and
// has nothing to build. A run reads its service's address from its own
// service's lines, whatever the last run left in the log, and a run whose
// service ends before its Tolvi reaches it ends too.

#include "TolviGuiTest.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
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

QString serviceLogPath()
{
    return QDir(buildDirectory()).filePath(QStringLiteral("dev-service.log"));
}

QByteArray serviceLog()
{
    QFile file(serviceLogPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps a file as it is while the object lives: whoever opens it to write
// or empty it waits until release() (a read lease; the kernel's notice to
// its holder is ignored). Where the file system takes no lease it keeps
// nothing.
class KeptAsItIs
{
public:
    explicit KeptAsItIs(const QString &path) : m_file(path)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGIO, &ignore, &m_previous);
        m_kept = m_file.open(QIODevice::ReadOnly) && ::fcntl(m_file.handle(), F_SETLEASE, F_RDLCK) == 0;
    }

    ~KeptAsItIs()
    {
        release();
        ::sigaction(SIGIO, &m_previous, nullptr);
    }

    KeptAsItIs(const KeptAsItIs &) = delete;
    KeptAsItIs &operator=(const KeptAsItIs &) = delete;

    void release()
    {
        if (m_kept)
            ::fcntl(m_file.handle(), F_SETLEASE, F_UNLCK);
        m_kept = false;
    }

private:
    QFile m_file;
    struct sigaction m_previous = {};
    bool m_kept = false;
};

// The process of the session whose command (as the kernel shortens it) is
// command; 0 when there is none.
pid_t processOfSession(pid_t session, const QByteArray &command)
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (command) state ppid group session ...
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < open || fields.size() < 4)
            continue;
        if (line.mid(open + 1, close - open - 1) == command && fields.at(3).toInt() == session)
            return pid_t(entry.toInt());
    }
    return 0;
}

// One ./scripts/run, in a session of its own: ending it ends its service
// and its Tolvi too. Programs in searchFirst stand in for the system's.
class ScriptRun
{
public:
    explicit ScriptRun(const QStringList &arguments, const QString &searchFirst = QString(),
                       const QProcessEnvironment &extra = QProcessEnvironment())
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
        environment.insert(extra);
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
    pid_t getSession() const { return pid_t(m_process.processId()); }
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
    void init();
    void secondRunHandsItsArgumentsOver();
    void runOnABuiltTree();
    void lastRunsLogLeftAsItWas();
    void serviceEndsBeforeTolviReachesIt();
};

void TestRunScript::init()
{
    if (isRunGoingOn())
        QSKIP("a ./scripts/run of this build is going on");
}

void TestRunScript::secondRunHandsItsArgumentsOver()
{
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
// built tree the first must be one query, made again only once dpkg's
// database changed, and the second must find nothing to do, or the login
// window waits on them.
void TestRunScript::runOnABuiltTree()
{
    QTemporaryDir recorder;
    QVERIFY(recorder.isValid());
    const QString calls = recorder.filePath(QStringLiteral("calls"));
    QVERIFY(writeQueryRecorder(recorder.path(), calls));
    // As after a change of the system's packages.
    QFile::remove(QDir(buildDirectory()).filePath(QStringLiteral("packages-checked")));

    for (int start = 0; start < 2; ++start) {
        ScriptRun run({}, recorder.path());
        QVERIFY2(run.waitFor([&]() { return run.output().contains("every request is written to"); }),
                 run.output() + run.error());
        run.terminate();
        QVERIFY(run.waitForEnd());
    }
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

// A run started right after the last one ended: the last service's lines
// are still in the log when the run looks for its own service's address.
// The log is kept as it is for as long as the run takes to announce its
// service, as on a machine too busy to empty it in time.
void TestRunScript::lastRunsLogLeftAsItWas()
{
    QVERIFY(TestFiles::write(serviceLogPath(), "Listening on http://127.0.0.1:9/\n"
                                               "Organisers' site on http://127.0.0.1:9/\n"
                                               "GET /app_config.php 200\n"));
    KeptAsItIs lastLog(serviceLogPath());

    ScriptRun run({});
    const QRegularExpression announced(QStringLiteral("Development service on 127\\.0\\.0\\.1:(\\d+) "));
    QVERIFY2(run.waitFor([&]() { return announced.match(QString::fromUtf8(run.output())).hasMatch(); }),
             run.output() + run.error());
    lastLog.release();

    const QString port = announced.match(QString::fromUtf8(run.output())).captured(1);
    QVERIFY2(port != QLatin1String("9"), run.output().constData());
    // The log is its service's, which its Tolvi reaches.
    const QByteArray listening = "Listening on http://127.0.0.1:" + port.toUtf8() + "/\n";
    QVERIFY2(run.waitFor([&]() { return serviceLog().startsWith(listening); }), serviceLog().constData());
    QVERIFY2(run.waitFor([]() { return serviceLog().contains("GET /app_config.php"); }), serviceLog().constData());
    run.terminate();
    QVERIFY(run.waitForEnd());
}

// A service that ends before its Tolvi reached it never hears from it: the
// run ends, rather than keep a run started after it waiting for ever. Its
// Tolvi is held before its first request by an X server that never answers.
void TestRunScript::serviceEndsBeforeTolviReachesIt()
{
    QTcpServer silentDisplay;
    int display = 50;
    while (display < 100 && !silentDisplay.listen(QHostAddress::LocalHost, quint16(6000 + display)))
        ++display;
    QVERIFY(silentDisplay.isListening());
    QProcessEnvironment onSilentDisplay;
    onSilentDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    onSilentDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral("127.0.0.1:%1").arg(display));

    ScriptRun run({}, QString(), onSilentDisplay);
    QVERIFY2(run.waitFor([&]() { return run.output().contains("every request is written to"); }),
             run.output() + run.error());
    const pid_t service = processOfSession(run.getSession(), "prizmora-dev-se");
    QVERIFY(service > 0);
    QCOMPARE(::kill(service, SIGKILL), 0);

    QVERIFY2(run.waitForEnd(), run.error().constData());
    QVERIFY(run.exitCode() != 0);
    QVERIFY2(run.error().contains("run: the development service ended before Tolvi reached it"),
             run.error().constData());
}

TOLVI_TEST_GUI_MAIN(TestRunScript)
#include "tst_RunScript.moc"
