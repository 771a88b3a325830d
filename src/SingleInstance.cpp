#include "SingleInstance.h"

#include "LocalUser.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <functional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kHeaderSize = 4;
// A lock file whose content cannot be read is left alone this long: its
// owner may be writing it.
constexpr qint64 kUnreadableLockGraceMs = 5000;
// Between two attempts to reach a primary that does not listen yet.
constexpr int kConnectRetryMs = 50;

QString userPart()
{
#ifdef Q_OS_UNIX
    return QString::number(::geteuid());
#else
    QString user = qEnvironmentVariable("USERNAME");
    user.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")));
    return user;
#endif
}

QString safeId(const QString &applicationId)
{
    QString id = applicationId;
    for (QChar &c : id) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    return id;
}

// The user's own directory for the lock and the socket, empty when there is
// none: XDG_RUNTIME_DIR when it is usable (an absolute path to a directory
// of this user that nobody else may enter), else one made for them in the
// temporary directory. Anyone can compute that one's name and make it first,
// or put a link there: it is used only when it is a real directory that is
// the user's alone, so that nobody else can have put a lock or a socket in
// it. The temporary directory's sticky bit keeps others from replacing it
// once checked.
QString lockDirectory(const QString &applicationId)
{
#ifdef Q_OS_UNIX
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && LocalUser::ownsPrivateDirectory(runtime, true))
        return runtime;
    const QString own = QDir::tempPath() + QLatin1Char('/') + safeId(applicationId) + QLatin1Char('-') + userPart();
    // Whatever the umask, nobody else may enter it; an existing one is
    // judged as it is, never repaired.
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    if (LocalUser::ownsPrivateDirectory(own, false))
        return own;
    qWarning() << "[" << Q_FUNC_INFO << "] The directory " << own
               << " is not the user's alone, running without single-instance check !";
    return QString();
#else
    Q_UNUSED(applicationId)
    return QDir::tempPath();
#endif
}

QString baseName(const QString &applicationId)
{
    const QString user = userPart();
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString &part : {applicationId, user,
                                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)}) {
        digest.addData(part.toUtf8());
        digest.addData("\0", 1);
    }
    return safeId(applicationId) + QLatin1Char('-') + user + QLatin1Char('-')
        + QString::fromLatin1(digest.result().toHex().left(16));
}

// Nobody holds a lock file that this process can lock itself (QLockFile
// holds a native lock on its file for as long as it owns it).
bool removeAbandonedLockFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
#else
    // The owner keeps it open without sharing its deletion.
    return QFile::remove(path);
#endif
}

// Reads one frame from one connection, then answers and hands the text over,
// or drops the connection.
class FrameReader : public QObject
{
public:
    FrameReader(QLocalSocket *socket, std::function<void(const QString &)> deliver,
                std::function<void()> done, QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_deliver(std::move(deliver))
        , m_done(std::move(done))
    {
        m_socket->setParent(this);
        m_socket->setReadBufferSize(kHeaderSize + SingleInstance::MaxMessageSize + 1);
        connect(m_socket, &QLocalSocket::readyRead, this, &FrameReader::read);
        connect(m_socket, &QLocalSocket::disconnected, this, &FrameReader::finish);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            if (m_answered)
                abortAndFinish();
            else
                drop("silent for too long");
        });
        m_timer.start(SingleInstance::ConnectionTimeout);
        read();
    }

private:
    void read()
    {
        if (m_finished)
            return;
        if (m_answered) {
            // One message per connection.
            if (m_socket->bytesAvailable() > 0)
                abortAndFinish();
            return;
        }
        const int limit = kHeaderSize + SingleInstance::MaxMessageSize + 1;
        m_buffer += m_socket->read(limit - m_buffer.size());
        if (m_buffer.size() < kHeaderSize)
            return;
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        if (length > quint32(SingleInstance::MaxMessageSize))
            return drop("too long");
        const int total = kHeaderSize + int(length);
        if (m_buffer.size() > total || (m_buffer.size() == total && m_socket->bytesAvailable() > 0))
            return drop("more than one message");
        if (m_buffer.size() < total)
            return;

        QTextCodec::ConverterState state;
        const QString text = QTextCodec::codecForMib(106)->toUnicode(
            m_buffer.constData() + kHeaderSize, int(length), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return drop("not UTF-8");

        // Handed over once the answer has reached the connection: a client
        // that gave up waiting (a primary stopped for a while) and closed
        // its end makes the answer fail, and gets nothing delivered.
        m_answered = true;
        connect(m_socket, &QLocalSocket::bytesWritten, this, [this, text]() {
            if (m_delivered || m_finished || m_socket->bytesToWrite() > 0)
                return;
            m_delivered = true;
            m_deliver(text);
            m_socket->disconnectFromServer();
        });
        m_socket->write(&SingleInstance::Acknowledgement, 1);
        m_socket->flush();
    }

    void drop(const char *reason)
    {
        qDebug() << "[" << Q_FUNC_INFO << "] Message from another instance dropped:" << reason;
        abortAndFinish();
    }

    void abortAndFinish()
    {
        if (m_finished)
            return;
        m_socket->abort();
        finish();
    }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        m_done();
        deleteLater();
    }

    QLocalSocket *m_socket;
    std::function<void(const QString &)> m_deliver;
    std::function<void()> m_done;
    QTimer m_timer;
    QByteArray m_buffer;
    bool m_answered = false;
    bool m_delivered = false;
    bool m_finished = false;
};

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

SingleInstance::SingleInstance(const QString &applicationId, QObject *parent)
    : QObject(parent)
    , m_applicationId(applicationId)
{
    const QString directory = lockDirectory(applicationId);
    if (directory.isEmpty())
        return;
    const QString name = baseName(applicationId);
    m_lockFilePath = directory + QLatin1Char('/') + name + QStringLiteral(".lock");
#ifdef Q_OS_WIN
    m_serverName = name;
#else
    m_serverName = directory + QLatin1Char('/') + name + QStringLiteral(".sock");
#endif

    m_running = !takeLock();
    if (!m_running)
        listen();
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: whoever takes the lock next must not
    // find this instance still listening.
    if (m_server)
        m_server->close();
    m_lock.reset();
}

const QString &SingleInstance::getApplicationId() const
{
    return m_applicationId;
}

bool SingleInstance::isRunning() const
{
    return m_running;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

const QString &SingleInstance::getServerName() const
{
    return m_serverName;
}

const QString &SingleInstance::getLockFilePath() const
{
    return m_lockFilePath;
}

// True when this instance is the primary: it holds the lock, or no lock can
// be made here at all (then it runs alone, as it cannot know better).
bool SingleInstance::takeLock()
{
    m_lock = std::make_unique<QLockFile>(m_lockFilePath);
    // A lock is stale only when its process is gone, however old it is.
    m_lock->setStaleLockTime(0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_lock->tryLock(0))
            return true;
        if (m_lock->error() != QLockFile::LockFailedError) {
            qWarning() << "[" << Q_FUNC_INFO << "] Unable to create the lock file " << m_lockFilePath
                       << ", running without single-instance check !";
            m_lock.reset();
            return true;
        }
        // Held by a running process, unless its content cannot be read: then
        // its writer died before finishing it, or it is not ours.
        qint64 pid = 0;
        QString hostName;
        QString application;
        if (m_lock->getLockInfo(&pid, &hostName, &application))
            return false;
        const QDateTime modified = QFileInfo(m_lockFilePath).lastModified();
        if (!modified.isValid() || qAbs(modified.msecsTo(QDateTime::currentDateTime())) < kUnreadableLockGraceMs
            || !removeAbandonedLockFile(m_lockFilePath))
            return false;
        qWarning() << "[" << Q_FUNC_INFO << "] Unreadable lock file " << m_lockFilePath << " removed.";
    }
    return false;
}

void SingleInstance::listen()
{
    if (!m_lock)
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // What a primary that no longer runs left behind; nobody else listens
    // there while this instance holds the lock.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to listen for other instances on "
                   << m_serverName << " : " << m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    qDebug() << "[" << Q_FUNC_INFO << "] Listening for other instances on " << m_server->fullServerName();
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const bool otherUser = !LocalUser::isPeer(*socket);
        if (otherUser)
            qWarning() << "[" << Q_FUNC_INFO << "] Connection of another user refused.";
        if (otherUser || m_pendingConnections >= MaxPendingConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_pendingConnections;
        new FrameReader(
            socket,
            [this](const QString &text) {
                QMetaObject::invokeMethod(this, [this, text]() { emit messageReceived(text); },
                                          Qt::QueuedConnection);
            },
            [this]() { --m_pendingConnections; }, this);
    }
}

bool SingleInstance::sendMessage(const QString &message, int timeoutMs)
{
    if (!m_running)
        return false;
    const QByteArray payload = message.toUtf8();
    if (payload.size() > MaxMessageSize) {
        qWarning() << "[" << Q_FUNC_INFO << "] Message too long for the other instance.";
        return false;
    }

    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    forever {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(remainingMs(deadline)))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(ulong(qMin(kConnectRetryMs, remainingMs(deadline))));
        if (deadline.hasExpired())
            return false;
    }

    // Whoever listens there gets the command line only if they are this user.
    if (!LocalUser::isPeer(socket)) {
        qWarning() << "[" << Q_FUNC_INFO << "] " << m_serverName << " belongs to another user, nothing sent.";
        return false;
    }

    QByteArray frame(kHeaderSize, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    if (socket.write(frame) != frame.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline)))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Acknowledgement;
}
