#include "TolviGuiTest.h"

#include "LocalUser.h"
#include "LogCapture.h"
#include "MessageFrames.h"
#include "SingleInstance.h"
#include "TestFiles.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

using MessageFrames::exchange;
using MessageFrames::frame;
using MessageFrames::texts;

const QByteArray kAcknowledgement(1, SingleInstance::Acknowledgement);

// A client that stays connected while the test goes on.
class OpenClient
{
public:
    explicit OpenClient(const SingleInstance &primary) { m_socket.connectToServer(primary.getServerName()); }

    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    // Closed by the primary within timeoutMs, without an answer.
    bool waitForDrop(int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (m_socket.state() != QLocalSocket::UnconnectedState && waited.elapsed() < timeoutMs)
            QTest::qWait(5);
        return m_socket.state() == QLocalSocket::UnconnectedState && m_socket.readAll().isEmpty();
    }

    void abort() { m_socket.abort(); }

private:
    QLocalSocket m_socket;
};

struct Places {
    QString lockFile;
    QString serverName;
};

// Where the instance of that identifier keeps its lock and its socket, seen
// by one that has come and gone.
Places placesOf(const QString &id)
{
    const SingleInstance probe(id);
    return {probe.getLockFilePath(), probe.getServerName()};
}

// The primary answers a well-formed message and hands its text over.
void expectAnswered(const SingleInstance &primary, const QSignalSpy &spy, const QString &text)
{
    QCOMPARE(exchange(primary.getServerName(), frame(text.toUtf8())), kAcknowledgement);
    QTRY_VERIFY(!spy.isEmpty() && texts(spy).last() == text);
}

// Environment variables of this process, changed while it lives.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    ~ScopedEnvironment()
    {
        for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
            if (saved->wasSet)
                qputenv(saved->name.constData(), saved->value);
            else
                qunsetenv(saved->name.constData());
        }
    }

    void set(const char *name, const QString &value)
    {
        save(name);
        qputenv(name, QFile::encodeName(value));
    }

    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    struct Saved {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };

    void save(const char *name) { m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)}); }

    std::vector<Saved> m_saved;
};

// No usable runtime directory (as in an ssh, su or sudo session), and a
// temporary directory of the test's own, where the instances make theirs.
class WithoutRuntimeDirectory
{
public:
    WithoutRuntimeDirectory()
    {
        m_environment.unset("XDG_RUNTIME_DIR");
        m_environment.set("TMPDIR", m_temporary.path());
    }

    ScopedEnvironment &environment() { return m_environment; }
    QString temporaryPath() const { return m_temporary.path(); }

    // The one the instances of that identifier make there: anyone can
    // compute its name.
    QString ownDirectory(const QString &id) const
    {
        return m_temporary.filePath(id + QLatin1Char('-') + QString::number(::geteuid()));
    }

private:
    QTemporaryDir m_temporary;
    ScopedEnvironment m_environment;
};

// Puts at path what stands there in a test case: a file ("file"), a link to
// target ("link"), a directory that others may enter ("open", mode 0755) or
// write in ("shared", 0777) or, for any other kind, a directory of the
// user's alone.
bool placeAt(const QString &path, const QString &kind, const QString &target = QString())
{
    if (kind == QLatin1String("file"))
        return TestFiles::write(path, "x");
    if (kind == QLatin1String("link"))
        return QFile::link(target, path);
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (kind == QLatin1String("open"))
        permissions |= QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    else if (kind == QLatin1String("shared"))
        permissions = QFileDevice::Permissions(0x7777);
    return QDir().mkdir(path) && QFile::setPermissions(path, permissions);
}

// While it lives, this process counts as another user for the instances it
// makes: what the test made and the sockets it listens on are then someone
// else's.
class ActingAsAnotherUser
{
public:
    ActingAsAnotherUser() { LocalUser::setId(qint64(::geteuid()) + 1); }
    ~ActingAsAnotherUser() { LocalUser::setId(-1); }
    ActingAsAnotherUser(const ActingAsAnotherUser &) = delete;
    ActingAsAnotherUser &operator=(const ActingAsAnotherUser &) = delete;
};

// Another instance placed first where an instance looks: a lock that names
// a running process on another host (so never stale), and a socket open to
// everyone that records what reaches it and never answers.
class ForeignInstance
{
public:
    explicit ForeignInstance(const Places &places)
    {
        m_lockWritten = TestFiles::write(places.lockFile,
                                         QByteArray::number(QCoreApplication::applicationPid())
                                             + "\nintruder\nanother-host\n");
        m_server.setSocketOptions(QLocalServer::WorldAccessOption);
        m_server.listen(places.serverName);
    }

    bool isReady() const { return m_lockWritten && m_server.isListening(); }

    // What the clients of every connection made so far wrote: a client
    // writes before it waits for an answer, so it is there already.
    QByteArray received()
    {
        while (m_server.waitForNewConnection(0)) {
            QLocalSocket *socket = m_server.nextPendingConnection();
            socket->waitForReadyRead(0);
            m_received += socket->readAll();
            delete socket;
        }
        return m_received;
    }

private:
    bool m_lockWritten = false;
    QLocalServer m_server;
    QByteArray m_received;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void firstIsPrimary();
    void namesCarryUserAndLocations();
    void runtimeDirectoryNotUsable_data();
    void runtimeDirectoryNotUsable();
    void ownDirectoryInTemporaryDirectory();
    void ownDirectoryNotTheUsersAlone_data();
    void ownDirectoryNotTheUsersAlone();
    void otherUsersLockAndSocketPlacedFirst();
    void otherUsersClientRefused();
    void sendMessageToAnotherUsersSocket();
    void otherIdentifierIsAnotherInstance();
    void lockReleasedAtTheEnd();
    void frameDelivered();
    void largestFrameDelivered();
    void malformedDropped_data();
    void malformedDropped();
    void clientLeavingEarlyGetsNothingDelivered_data();
    void clientLeavingEarlyGetsNothingDelivered();
    void silentClientDropped();
    void tooManyConnectionsAtOnce();
    void sendMessageWithoutPrimary();
    void sendMessageToPrimary();
    void sendMessageTooLong();
    void staleLockTakenOver();
    void unreadableLock();
};

void TestSingleInstance::firstIsPrimary()
{
    SingleInstance first(QStringLiteral("test.primary"));
    QVERIFY(!first.isRunning());
    QVERIFY(first.isListening());
    QVERIFY(QFileInfo::exists(first.getLockFilePath()));

    SingleInstance second(QStringLiteral("test.primary"));
    QVERIFY(second.isRunning());
    QVERIFY(!second.isListening());
    QCOMPARE(second.getServerName(), first.getServerName());
    QCOMPARE(second.getLockFilePath(), first.getLockFilePath());
#ifdef Q_OS_UNIX
    // Only the same user reaches the primary.
    const QFileInfo socket(first.getServerName());
    QVERIFY(socket.exists());
    QCOMPARE(socket.ownerId(), uint(::geteuid()));
    QCOMPARE(socket.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                     | QFileDevice::ReadOther | QFileDevice::WriteOther
                                     | QFileDevice::ExeOther),
             QFileDevice::Permissions());
#endif
}

void TestSingleInstance::namesCarryUserAndLocations()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    QString serverName;
    {
        SingleInstance instance(QStringLiteral("test.names"));
        serverName = instance.getServerName();
#ifdef Q_OS_UNIX
        QCOMPARE(QFileInfo(instance.getServerName()).absolutePath(), runtime);
        QCOMPARE(QFileInfo(instance.getLockFilePath()).absolutePath(), runtime);
        QVERIFY(QFileInfo(serverName).fileName().startsWith(
            QStringLiteral("test.names-%1-").arg(::geteuid())));
#endif
    }
    // Other settings and data locations: another instance.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config + QStringLiteral("/elsewhere")));
    SingleInstance elsewhere(QStringLiteral("test.names"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QVERIFY(elsewhere.getServerName() != serverName);
}

// Usable: an absolute path to a directory of the user's that nobody else
// may enter. Otherwise the instances meet in the directory of their own.
void TestSingleInstance::runtimeDirectoryNotUsable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("unset") << QStringLiteral("unset");
    QTest::newRow("others may enter") << QStringLiteral("open");
    QTest::newRow("not a directory") << QStringLiteral("file");
    // Taken from the working directory, while a socket's relative name is
    // taken from the temporary directory.
    QTest::newRow("relative") << QStringLiteral("relative");
}

void TestSingleInstance::runtimeDirectoryNotUsable()
{
    QFETCH(QString, kind);
    WithoutRuntimeDirectory fallback;
    const QString path = QDir(fallback.temporaryPath()).filePath(QStringLiteral("runtime"));
    QVERIFY(placeAt(path, kind));
    if (kind != QLatin1String("unset"))
        fallback.environment().set("XDG_RUNTIME_DIR", kind == QLatin1String("relative") ? QStringLiteral("runtime")
                                                                                          : path);
    const QString workingDirectory = QDir::currentPath();
    const auto restore = qScopeGuard([&workingDirectory]() { QDir::setCurrent(workingDirectory); });
    QVERIFY(QDir::setCurrent(fallback.temporaryPath()));

    const QString id = QStringLiteral("test.runtime");
    SingleInstance instance(id);
    QCOMPARE(QFileInfo(instance.getLockFilePath()).absolutePath(), fallback.ownDirectory(id));
    QCOMPARE(QFileInfo(instance.getServerName()).absolutePath(), fallback.ownDirectory(id));
    QVERIFY(instance.isListening());
}

// Made for the user alone, found again by the next instance, which reaches
// the primary there.
void TestSingleInstance::ownDirectoryInTemporaryDirectory()
{
    WithoutRuntimeDirectory fallback;
    const QString id = QStringLiteral("test.own");
    SingleInstance primary(id);
    QVERIFY(!primary.isRunning());
    QVERIFY(primary.isListening());
    const QFileInfo directory(fallback.ownDirectory(id));
    QVERIFY(directory.isDir());
    QCOMPARE(directory.ownerId(), uint(::geteuid()));
    QCOMPARE(directory.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(QFileInfo(primary.getLockFilePath()).absolutePath(), directory.filePath());

    SingleInstance second(id);
    QVERIFY(second.isRunning());
    QCOMPARE(second.getServerName(), primary.getServerName());
    QSignalSpy spy(&primary, &SingleInstance::messageReceived);
    expectAnswered(primary, spy, QStringLiteral("-c 42"));
}

// What stands at the directory's name when the instance comes; none is
// used, and nothing is made inside.
void TestSingleInstance::ownDirectoryNotTheUsersAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("open to everyone") << QStringLiteral("shared");
    QTest::newRow("a link to a directory of the user's") << QStringLiteral("link");
    QTest::newRow("a file") << QStringLiteral("file");
}

void TestSingleInstance::ownDirectoryNotTheUsersAlone()
{
    QFETCH(QString, kind);
    WithoutRuntimeDirectory fallback;
    const QString id = QStringLiteral("test.taken");
    const QString path = fallback.ownDirectory(id);
    const QString target = QDir(fallback.temporaryPath()).filePath(QStringLiteral("target"));
    QVERIFY(placeAt(target, QStringLiteral("private")));
    QVERIFY(placeAt(path, kind, target));

    LogCapture log;
    SingleInstance instance(id);
    // It starts all the same, alone.
    QVERIFY(!instance.isRunning());
    QVERIFY(!instance.isListening());
    QVERIFY(!instance.sendMessage(QStringLiteral("-c 42"), 1000));
    QCOMPARE(log.count(QtWarningMsg), 1);
    QVERIFY(QDir(target).isEmpty());
    if (kind == QLatin1String("shared"))
        QVERIFY(QDir(path).isEmpty());
    else if (kind == QLatin1String("file"))
        QCOMPARE(TestFiles::read(path), QByteArray("x"));
}

// Another user made the directory first and put a lock and a socket open to
// everyone in it: the instance starts alone and sends them nothing.
void TestSingleInstance::otherUsersLockAndSocketPlacedFirst()
{
    WithoutRuntimeDirectory fallback;
    const QString id = QStringLiteral("test.foreign");
    ForeignInstance foreign(placesOf(id));
    QVERIFY(foreign.isReady());

    LogCapture log;
    {
        const ActingAsAnotherUser victim;
        SingleInstance instance(id);
        QVERIFY(!instance.isRunning());
        QVERIFY(!instance.isListening());
        QVERIFY(!instance.sendMessage(QStringLiteral("-s 127.0.0.1 -c 42"), 1000));
    }
    QCOMPARE(foreign.received(), QByteArray());
    QCOMPARE(log.count(QtWarningMsg), 1);
}

// A client of another user is turned away unanswered, nothing is delivered,
// and the primary answers its own user next.
void TestSingleInstance::otherUsersClientRefused()
{
    SingleInstance primary(QStringLiteral("test.foreign.client"));
    QSignalSpy spy(&primary, &SingleInstance::messageReceived);
    LogCapture log;
    {
        const ActingAsAnotherUser primaryUser;
        QCOMPARE(exchange(primary.getServerName(), frame("-s 127.0.0.1 -c 42")), QByteArray());
    }
    QCOMPARE(log.count(QtWarningMsg), 1);
    expectAnswered(primary, spy, QStringLiteral("next"));
    QCOMPARE(texts(spy), QStringList{QStringLiteral("next")});
}

// A socket of another user in the user's own directory (only the superuser
// could put it there) gets no command line.
void TestSingleInstance::sendMessageToAnotherUsersSocket()
{
    const QString id = QStringLiteral("test.foreign.socket");
    ForeignInstance foreign(placesOf(id));
    QVERIFY(foreign.isReady());
    SingleInstance second(id);
    QVERIFY(second.isRunning());

    LogCapture log;
    {
        const ActingAsAnotherUser secondUser;
        QVERIFY(!second.sendMessage(QStringLiteral("-s 127.0.0.1 -c 42"), 1000));
    }
    QCOMPARE(foreign.received(), QByteArray());
    QCOMPARE(log.count(QtWarningMsg), 1);
}

void TestSingleInstance::otherIdentifierIsAnotherInstance()
{
    SingleInstance one(QStringLiteral("test.one"));
    SingleInstance other(QStringLiteral("test.other"));
    QVERIFY(!one.isRunning());
    QVERIFY(!other.isRunning());
    QVERIFY(one.getServerName() != other.getServerName());
}

void TestSingleInstance::lockReleasedAtTheEnd()
{
    const Places places = placesOf(QStringLiteral("test.release"));
    QVERIFY(!QFileInfo::exists(places.lockFile));
#ifdef Q_OS_UNIX
    QVERIFY(!QFileInfo::exists(places.serverName));
#endif
    SingleInstance next(QStringLiteral("test.release"));
    QVERIFY(!next.isRunning());
    QVERIFY(next.isListening());
}

void TestSingleInstance::frameDelivered()
{
    SingleInstance primary(QStringLiteral("test.frame"));
    QSignalSpy spy(&primary, &SingleInstance::messageReceived);
    expectAnswered(primary, spy, QStringLiteral("-c 1234 é ✓"));
    // An empty text (a second start without arguments) is a message too.
    expectAnswered(primary, spy, QString());
    QCOMPARE(texts(spy), QStringList({QStringLiteral("-c 1234 é ✓"), QString()}));
}

void TestSingleInstance::largestFrameDelivered()
{
    SingleInstance primary(QStringLiteral("test.largest"));
    QSignalSpy spy(&primary, &SingleInstance::messageReceived);
    expectAnswered(primary, spy, QString(SingleInstance::MaxMessageSize, QLatin1Char('x')));
}

void TestSingleInstance::malformedDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const int max = SingleInstance::MaxMessageSize;
    QTest::newRow("longer than 64 KiB, header only") << frame(QByteArray(), quint32(max + 1));
    QTest::newRow("longer than 64 KiB, whole") << frame(QByteArray(max + 1, 'x'));
    QTest::newRow("length 0xFFFFFFFF") << frame("abc", 0xFFFFFFFFu);
    QTest::newRow("garbage") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    QTest::newRow("invalid UTF-8") << frame("-c \xff\xfe 12");
    QTest::newRow("UTF-8 cut short") << frame("-c \xc3");
    QTest::newRow("surrogate in UTF-8") << frame("\xed\xa0\x80");
    QTest::newRow("two messages") << frame("-c 1") + frame("-c 2");
    QTest::newRow("bytes after the frame") << frame("-c 1") + QByteArray("x");
}

// Closed by the primary without an answer, nothing delivered, and the
// primary answers the next client.
void TestSingleInstance::malformedDropped()
{
    QFETCH(QByteArray, bytes);
    SingleInstance primary(QStringLiteral("test.malformed"));
    QSignalSpy spy(&primary, &SingleInstance::messageReceived);

    QCOMPARE(exchange(primary.getServerName(), bytes, SingleInstance::ConnectionTimeout / 2), QByteArray());
    expectAnswered(primary, spy, QStringLiteral("next"));
    QCOMPARE(texts(spy), QStringList{QStringLiteral("next")});
}

void TestSingleInstance::clientLeavingEarlyGetsNothingDelivered_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("frame cut short") << frame("-c 1234").left(7);
    // It stopped waiting for the answer (a primary stopped for a while): it
    // reports a failure, so the primary must not act on it either.
    QTest::newRow("whole frame") << frame("-c 1234");
}

void TestSingleInstance::clientLeavingEarlyGetsNothingDelivered()
{
    QFETCH(QByteArray, bytes);
    SingleInstance primary(QStringLiteral("test.early"));
    QSignalSpy spy(&primary, &SingleInstance::messageReceived);
    OpenClient client(primary);
    client.send(bytes);
    client.abort();
    expectAnswered(primary, spy, QStringLiteral("next"));
    QCOMPARE(texts(spy), QStringList{QStringLiteral("next")});
}

void TestSingleInstance::silentClientDropped()
{
    SingleInstance primary(QStringLiteral("test.silent"));
    QSignalSpy spy(&primary, &SingleInstance::messageReceived);
    QElapsedTimer clock;
    clock.start();
    OpenClient silent(primary);
    QVERIFY(silent.isConnected());

    // Meanwhile the primary answers others.
    expectAnswered(primary, spy, QStringLiteral("next"));

    QVERIFY(silent.waitForDrop(TestWaits::EventMs));
    // Coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= SingleInstance::ConnectionTimeout * 9 / 10,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(texts(spy), QStringList{QStringLiteral("next")});
}

void TestSingleInstance::tooManyConnectionsAtOnce()
{
    SingleInstance primary(QStringLiteral("test.many"));
    QSignalSpy spy(&primary, &SingleInstance::messageReceived);
    std::vector<std::unique_ptr<OpenClient>> silent;
    for (int i = 0; i < SingleInstance::MaxPendingConnections; ++i)
        silent.push_back(std::make_unique<OpenClient>(primary));
    QCoreApplication::processEvents();

    LogCapture log;
    OpenClient extra(primary);
    extra.send(frame("extra"));
    QVERIFY(extra.waitForDrop(TestWaits::EventMs));
    // Turned away at once, not dropped for its silence like the others.
    QVERIFY(log.getLines().filter(QStringLiteral("dropped")).isEmpty());

    // Room again once the primary saw the silent ones go.
    silent.clear();
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (answer != kAcknowledgement && waited.elapsed() < TestWaits::EventMs)
        answer = exchange(primary.getServerName(), frame("next"));
    QCOMPARE(answer, kAcknowledgement);
    QTRY_COMPARE(texts(spy), QStringList{QStringLiteral("next")});
}

void TestSingleInstance::sendMessageWithoutPrimary()
{
    SingleInstance alone(QStringLiteral("test.alone"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!alone.sendMessage(QStringLiteral("-c 1"), 5000));
    // At once, not after the 5000 ms it may wait for an answer.
    QVERIFY(clock.elapsed() < 5000);
}

// The primary runs its own event loop on another thread: sendMessage blocks
// this one.
void TestSingleInstance::sendMessageToPrimary()
{
    QThread primaryThread;
    auto *primary = new SingleInstance(QStringLiteral("test.send"));
    primary->moveToThread(&primaryThread);
    connect(&primaryThread, &QThread::finished, primary, &QObject::deleteLater);
    QSignalSpy spy(primary, &SingleInstance::messageReceived);
    primaryThread.start();

    SingleInstance second(QStringLiteral("test.send"));
    QVERIFY(second.isRunning());
    QVERIFY(second.sendMessage(QStringLiteral("-c 1234 « déjà »"), 5000));
    QTRY_COMPARE(texts(spy), QStringList{QStringLiteral("-c 1234 « déjà »")});
    QVERIFY(second.sendMessage(QString(), 5000));
    QTRY_COMPARE(spy.size(), 2);

    primaryThread.quit();
    primaryThread.wait();
}

void TestSingleInstance::sendMessageTooLong()
{
    SingleInstance primary(QStringLiteral("test.toolong"));
    SingleInstance second(QStringLiteral("test.toolong"));
    LogCapture log;
    QVERIFY(!second.sendMessage(QString(SingleInstance::MaxMessageSize + 1, QLatin1Char('x')), 5000));
    QCOMPARE(log.count(QtWarningMsg), 1);
}

// The lock of a process that no longer runs is taken over, and its socket
// replaced.
void TestSingleInstance::staleLockTakenOver()
{
    const Places places = placesOf(QStringLiteral("test.stale"));
    // A process that has ended, and been reaped.
    QProcess gone;
    gone.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    QVERIFY(gone.waitForFinished());
    const QByteArray deadPid = gone.readAllStandardOutput().trimmed();
    QVERIFY(deadPid.toLongLong() > 0);
    {
        QFile file(places.lockFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(deadPid + "\ntolvi\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
#ifdef Q_OS_UNIX
    QFile leftover(places.serverName);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
#endif

    SingleInstance next(QStringLiteral("test.stale"));
    QVERIFY(!next.isRunning());
    QVERIFY(next.isListening());
    QSignalSpy spy(&next, &SingleInstance::messageReceived);
    expectAnswered(next, spy, QStringLiteral("after"));
}

// A lock file that cannot be read: left alone while it may be being written,
// taken over once it is old and nobody holds it.
void TestSingleInstance::unreadableLock()
{
    QFile file(placesOf(QStringLiteral("test.unreadable")).lockFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a lock\n");
    file.close();

    {
        SingleInstance fresh(QStringLiteral("test.unreadable"));
        QVERIFY(fresh.isRunning());
    }

    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    file.close();
    LogCapture log;
    SingleInstance old(QStringLiteral("test.unreadable"));
    QVERIFY(!old.isRunning());
    QVERIFY(old.isListening());
    QCOMPARE(log.count(QtWarningMsg), 1);
}

TOLVI_TEST_GUI_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
