// The entry function from outside: real "tolvi" processes with isolated
// HOME and XDG locations. The test process itself holds the primary of its
// own locations through the program's application class; tests that need a
// primary that can be stopped or killed start one as a child, in locations
// of its own (another instance for the single-instance check).

#include "TolviGuiTest.h"

#include "MessageFrames.h"
#include "SingleApplication.h"
#include "SingleInstance.h"
#include "TolviIdentity.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include <signal.h>
#include <sys/types.h>

namespace {

using MessageFrames::exchange;
using MessageFrames::frame;
using MessageFrames::texts;

const QString kPrefix = QStringLiteral("[ int qMain(int, char**) ] ");
const QString kStartupLines = kPrefix + QStringLiteral("Application startup ... \nTolvi version: 0.9.20 (windows)\n");
const QByteArray kTerminationLine("[qMain] Application terminated.\n");

QString sentLine(const QString &message)
{
    return kPrefix + QStringLiteral("An other instance of the application is up. This instance will send  \"")
        + message + QStringLiteral("\"  message and terminate.\n");
}

QString secondStartLines(const QString &message)
{
    return kStartupLines + sentLine(message) + kPrefix + QStringLiteral("Message successfully sent.\n\n\n");
}

QProcessEnvironment childEnvironment(QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The message log on standard error, whatever the terminal.
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    // A primary asks the platform whether it is online before probing its
    // (loopback) service.
    environment.remove(QStringLiteral("QT_EXCLUDE_GENERIC_BEARER"));
    return environment;
}

// HOME and the XDG locations of their own, for a child that must be its own
// instance, apart from the test process.
class Locations
{
public:
    Locations()
    {
        m_environment = childEnvironment(QProcessEnvironment::systemEnvironment());
        const QString home = m_root.filePath(QStringLiteral("home"));
        m_environment.insert(QStringLiteral("HOME"), home);
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        const QString runtime = m_root.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadUser | QFileDevice::WriteUser
                                           | QFileDevice::ExeUser);
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_service.start();
    }

    // A primary checks that its service is reachable at start-up: this one,
    // never one outside the machine.
    QStringList primaryArguments(const QStringList &options = {}) const
    {
        return QStringList{QStringLiteral("-s"), m_service.host()} + options;
    }

    const QProcessEnvironment &environment() const { return m_environment; }
    QString runtimeDirectory() const { return m_root.filePath(QStringLiteral("runtime")); }

    QString debugLog() const
    {
        QFile file(m_root.filePath(QStringLiteral("home/.local/share/Dunmarel/Tolvi/debug.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QVariant setting(const QString &key) const
    {
        return QSettings(m_root.filePath(QStringLiteral("home/.config/Dunmarel/Tolvi.conf")),
                         QSettings::IniFormat)
            .value(key);
    }

private:
    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    FakeService m_service;
};

// One run of the real executable. Every wait turns the event loop, so that
// the test process, when it is the primary, answers meanwhile.
class Run
{
public:
    Run(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this]() { m_out += m_process.readAllStandardOutput(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this]() { m_err += m_process.readAllStandardError(); });
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(TOLVI_EXECUTABLE), arguments);
        m_clock.start();
    }

    explicit Run(const QStringList &arguments)
        : Run(arguments, childEnvironment(QProcessEnvironment::systemEnvironment()))
    {
    }

    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGCONT);
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool waitForEnd(int timeoutMs = TestWaits::EventMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (m_process.state() != QProcess::NotRunning && waited.elapsed() < timeoutMs)
            QTest::qWait(5);
        if (m_process.state() != QProcess::NotRunning)
            return false;
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        m_elapsed = m_clock.elapsed();
        return true;
    }

    bool waitForError(const QString &text, int timeoutMs = TestWaits::EventMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!error().contains(text) && m_process.state() != QProcess::NotRunning
               && waited.elapsed() < timeoutMs)
            QTest::qWait(5);
        return error().contains(text);
    }

    // The socket that a primary child announced.
    QString waitForListening()
    {
        if (!waitForError(QStringLiteral("] Listening for other instances on  \"")))
            return QString();
        const QRegularExpression line(QStringLiteral("Listening for other instances on  \"([^\"]+)\""));
        return line.match(error()).captured(1);
    }

    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }

    // Whether the child catches the termination signal yet. It listens for
    // other instances before its handler is in place: a signal sent in
    // between would end it at once instead of through its shutdown.
    bool catchesTermination() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
        return false;
    }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    int exitCode() const { return m_process.exitCode(); }
    bool endedNormally() const { return m_process.exitStatus() == QProcess::NormalExit; }
    qint64 elapsed() const { return m_elapsed; }
    const QByteArray &output() const { return m_out; }
    QString error() const { return QString::fromUtf8(m_err); }

private:
    QProcess m_process;
    QElapsedTimer m_clock;
    qint64 m_elapsed = -1;
    QByteArray m_out;
    QByteArray m_err;
};

const QString kCorrectlyTerminated = kPrefix + QStringLiteral("The application is correctly terminated.\n\n");

// The primary child ended through the termination signal: the normal
// shutdown, the loop's exit code, the termination line last on stdout.
void terminate(Run &primary, bool debugLog = false)
{
    QVERIFY(QTest::qWaitFor([&primary] { return primary.catchesTermination(); }, TestWaits::EventMs));
    primary.signal(SIGTERM);
    QVERIFY(primary.waitForEnd());
    QVERIFY(primary.endedNormally());
    QCOMPARE(primary.exitCode(), 0);
    QVERIFY2(primary.output().endsWith(kTerminationLine), primary.output().constData());
    // With the debug option the log goes to the debug log instead.
    if (!debugLog)
        QVERIFY(primary.error().contains(kCorrectlyTerminated));
}

} // namespace

class TestProgramEntry : public QObject
{
    Q_OBJECT

public:
    explicit TestProgramEntry(SingleApplication &application)
        : m_application(application)
    {
    }

private slots:
    void testProcessHoldsThePrimary();
    void secondStartHandsItsCommandLine();
    void secondStartWithoutArguments();
    void argumentHoldingASpace();
    void helpAsSecondStartDoesNotConnect();
    void answersWhileAHandlerWaits();
    void malformedClientsDroppedThenNextStartAnswered();
    void stoppedPrimary();
    void killedPrimaryReplaced();
    void messageHoldingHelpDoesNotEndThePrimary();
    void debugOptionOfASecondStart();
    void normalEnd();

private:
    SingleApplication &m_application;
};

void TestProgramEntry::testProcessHoldsThePrimary()
{
    QVERIFY(!m_application.isRunning());
    QCOMPARE(m_application.id(), QStringLiteral("fr.dunmarel.Tolvi"));
    QVERIFY(m_application.getSingleInstance()->isListening());
}

void TestProgramEntry::secondStartHandsItsCommandLine()
{
    QSignalSpy spy(&m_application, &SingleApplication::messageReceived);
    Run second({QStringLiteral("-c"), QStringLiteral("1234")});
    QVERIFY(second.waitForEnd());
    QVERIFY(second.endedNormally());
    QCOMPARE(second.exitCode(), 0);
    // Nothing on standard output, and nothing built beyond the hand-over:
    // the message log holds exactly its lines.
    QCOMPARE(second.output(), QByteArray());
    QCOMPARE(second.error(), secondStartLines(QStringLiteral("-c 1234")));
    QTRY_COMPARE(texts(spy), QStringList{QStringLiteral("-c 1234")});
}

void TestProgramEntry::secondStartWithoutArguments()
{
    QSignalSpy spy(&m_application, &SingleApplication::messageReceived);
    Run second({});
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.error(), secondStartLines(QString()));
    QTRY_COMPARE(texts(spy), QStringList{QString()});
}

void TestProgramEntry::argumentHoldingASpace()
{
    QSignalSpy spy(&m_application, &SingleApplication::messageReceived);
    Run second({QStringLiteral("-c"), QStringLiteral("12 34"), QStringLiteral("-x")});
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(texts(spy), QStringList{QStringLiteral("-c 12 34 -x")});
}

void TestProgramEntry::helpAsSecondStartDoesNotConnect()
{
    QSignalSpy spy(&m_application, &SingleApplication::messageReceived);
    Run help({QStringLiteral("-h")});
    QVERIFY(help.waitForEnd());
    QCOMPARE(help.exitCode(), 0);
    QVERIFY(help.output().startsWith("\nTolvi version: 0.9.20 (Windows)\nParam"));
    QCOMPARE(help.error(), kStartupLines);

    // A connection of the help run would have come first.
    Run after({QStringLiteral("after-help")});
    QVERIFY(after.waitForEnd());
    QCOMPARE(after.exitCode(), 0);
    QTRY_COMPARE(texts(spy), QStringList{QStringLiteral("after-help")});
}

// The primary answers a second start while the handler of an earlier one
// waits in a local event loop (as a login does).
void TestProgramEntry::answersWhileAHandlerWaits()
{
    QSignalSpy spy(&m_application, &SingleApplication::messageReceived);
    int innerExitCode = -1;
    QString innerError;
    const auto connection = connect(&m_application, &SingleApplication::messageReceived, this,
                                    [&](const QString &message) {
                                        if (message != QLatin1String("first"))
                                            return;
                                        Run inner({QStringLiteral("second")});
                                        if (inner.waitForEnd())
                                            innerExitCode = inner.exitCode();
                                        innerError = inner.error();
                                    });
    Run first({QStringLiteral("first")});
    QVERIFY(first.waitForEnd());
    QCOMPARE(first.exitCode(), 0);
    QTRY_COMPARE(texts(spy), QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    disconnect(connection);
    QVERIFY2(innerExitCode == 0, qPrintable(innerError));
}

void TestProgramEntry::malformedClientsDroppedThenNextStartAnswered()
{
    const QString serverName = m_application.getSingleInstance()->getServerName();
    QSignalSpy spy(&m_application, &SingleApplication::messageReceived);

    QCOMPARE(exchange(serverName, frame(QByteArray(SingleInstance::MaxMessageSize + 1, 'x'),
                                        quint32(SingleInstance::MaxMessageSize + 1))),
             QByteArray());
    static const char garbage[] = "\x7f garbage \xff\xfe\x00 that is no frame";
    QCOMPARE(exchange(serverName, QByteArray(garbage, sizeof garbage - 1)), QByteArray());
    QLocalSocket silent;
    silent.connectToServer(serverName);
    QVERIFY(silent.waitForConnected());

    Run next({QStringLiteral("-c"), QStringLiteral("77")});
    QVERIFY(next.waitForEnd());
    QCOMPARE(next.exitCode(), 0);
    QTRY_COMPARE(texts(spy), QStringList{QStringLiteral("-c 77")});
    // The silent one is dropped in its time.
    QTRY_VERIFY(silent.state() == QLocalSocket::UnconnectedState);
    QCOMPARE(spy.size(), 1);
}

// A primary that does not answer (stopped): the second start gives up after
// 5000 ms with its critical line and exit code 1.
void TestProgramEntry::stoppedPrimary()
{
    Locations locations;
    Run primary(locations.primaryArguments(), locations.environment());
    QVERIFY(!primary.waitForListening().isEmpty());

    primary.signal(SIGSTOP);
    Run second({QStringLiteral("-c"), QStringLiteral("5")}, locations.environment());
    QVERIFY(second.waitForEnd());
    primary.signal(SIGCONT);
    QVERIFY(second.endedNormally());
    QCOMPARE(second.exitCode(), 1);
    // Its start and end aside, well short of a socket's 30 s default wait.
    QVERIFY2(second.elapsed() >= 5000 && second.elapsed() < 20000, qPrintable(QString::number(second.elapsed())));
    QCOMPARE(second.output(), QByteArray());
    QCOMPARE(second.error(), kStartupLines + sentLine(QStringLiteral("-c 5")) + kPrefix
                                 + QStringLiteral("Unable to send a  \"-c 5\"  message to the other application"
                                                  " instance !\n\n\n"));

    // Going on, the primary answers the next start.
    Run next({QStringLiteral("-c"), QStringLiteral("6")}, locations.environment());
    QVERIFY(next.waitForEnd());
    QCOMPARE(next.exitCode(), 0);
    terminate(primary);
}

// After the primary was killed, its lock and socket are left; the next start
// takes them over and is the primary.
void TestProgramEntry::killedPrimaryReplaced()
{
    Locations locations;
    QString socket;
    {
        Run killed(locations.primaryArguments(), locations.environment());
        socket = killed.waitForListening();
        QVERIFY(!socket.isEmpty());
        killed.signal(SIGKILL);
        QVERIFY(killed.waitForEnd());
        QVERIFY(!killed.endedNormally());
    }
    QVERIFY(QFileInfo::exists(socket));
    QCOMPARE(QDir(locations.runtimeDirectory()).entryList({QStringLiteral("*.lock")}, QDir::Files).size(), 1);

    Run replacement(locations.primaryArguments(), locations.environment());
    QCOMPARE(replacement.waitForListening(), socket);
    QVERIFY(replacement.isRunning());

    Run next({QStringLiteral("-c"), QStringLiteral("9")}, locations.environment());
    QVERIFY(next.waitForEnd());
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(next.error(), secondStartLines(QStringLiteral("-c 9")));
    terminate(replacement);

    // A normal end leaves neither behind.
    QVERIFY(!QFileInfo::exists(socket));
    QVERIFY(QDir(locations.runtimeDirectory()).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty());
}

// Only the own command line obeys the help option: a message holding it
// does not end the running instance.
void TestProgramEntry::messageHoldingHelpDoesNotEndThePrimary()
{
    Locations locations;
    Run primary(locations.primaryArguments(), locations.environment());
    const QString socket = primary.waitForListening();
    QVERIFY(!socket.isEmpty());

    QCOMPARE(exchange(socket, frame("-h", 2)), QByteArray(1, SingleInstance::Acknowledgement));
    // "-s" takes "-h" as its value: this command line reaches the primary.
    Run second({QStringLiteral("-s"), QStringLiteral("-h")}, locations.environment());
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.error(), secondStartLines(QStringLiteral("-s -h")));

    QVERIFY(primary.isRunning());
    terminate(primary);
    QCOMPARE(primary.output(), kTerminationLine);
}

// A second start with the debug option neither truncates the running
// instance's debug log nor touches its run marks; the primary's own debug
// log ends with the watcher's last line.
void TestProgramEntry::debugOptionOfASecondStart()
{
    Locations locations;
    Run primary(locations.primaryArguments({QStringLiteral("-d")}), locations.environment());
    QVERIFY(!primary.waitForListening().isEmpty());
    // Once a second start is answered, the primary is in its event loop, past
    // the watcher's start.
    Run sync({}, locations.environment());
    QVERIFY(sync.waitForEnd());
    QCOMPARE(sync.exitCode(), 0);

    const QString before = locations.debugLog();
    QVERIFY(before.contains(QStringLiteral("] Log file initialized in ")));
    QCOMPARE(locations.setting(QStringLiteral("AppWatcher/AppRunning")).toBool(), true);

    Run second({QStringLiteral("-d"), QStringLiteral("-c"), QStringLiteral("7")}, locations.environment());
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.error(), secondStartLines(QStringLiteral("-d -c 7")));

    const QString after = locations.debugLog();
    QVERIFY(after.startsWith(before));
    QVERIFY(!after.contains(QStringLiteral("This instance will send")));
    QCOMPARE(locations.setting(QStringLiteral("AppWatcher/AppRunning")).toBool(), true);
    QVERIFY(!locations.setting(QStringLiteral("AppWatcher/CrashesCount")).isValid());

    terminate(primary, true);
    QCOMPARE(primary.output(), kTerminationLine);
    QVERIFY(locations.debugLog().contains(kCorrectlyTerminated));
    const QStringList lines = locations.debugLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().startsWith(QStringLiteral("[ AppWatcher::~AppWatcher() ] App quits without segfault.")),
             qPrintable(lines.last()));
    QVERIFY(locations.debugLog().startsWith(before));
    QCOMPARE(locations.setting(QStringLiteral("AppWatcher/AppRunning")).toBool(), false);
    QVERIFY(!locations.setting(QStringLiteral("AppWatcher/CrashesCount")).isValid());
}

// A normal end: the loop's exit code, the termination line last on standard
// output, after the loop's last line; without the debug option no debug log.
void TestProgramEntry::normalEnd()
{
    Locations locations;
    Run primary(locations.primaryArguments(), locations.environment());
    QVERIFY(!primary.waitForListening().isEmpty());
    terminate(primary);
    QCOMPARE(primary.output(), kTerminationLine);
    QVERIFY(primary.error().startsWith(kStartupLines));
    QVERIFY(!QFileInfo::exists(locations.environment().value(QStringLiteral("XDG_DATA_HOME"))
                               + QStringLiteral("/Dunmarel/Tolvi/debug.log")));
    QVERIFY(!locations.setting(QStringLiteral("AppWatcher/AppRunning")).isValid());
}

int main(int argc, char *argv[])
{
    TestSandbox sandbox;
    tolviTestIsolateNetwork();
    SingleApplication application(TolviIdentity::singleInstanceId(), argc, argv);
    tolviTestSetIdentity();
    ApplicationSetup setup(application);
    tolviTestPrepareGui(setup);
    TestProgramEntry test(application);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProgramEntry.moc"
