#ifndef SINGLEINSTANCE_H
#define SINGLEINSTANCE_H

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One instance per user (and per settings and data location) of a program
// that holds an identifier: the first one to take a lock file is the
// primary and listens on a local socket; a later one learns that the primary
// runs and can hand it one text.
//
// Names. Both the lock file and the socket carry the identifier, the user
// and a digest of the identifier, the user and the settings and data
// locations. They live in the user's runtime directory (XDG_RUNTIME_DIR)
// when it is the user's alone, else in a directory made for them in the
// temporary directory and named after the identifier and the user id.
// Anyone can compute that name, so it is used only when it is a real
// directory of the user's that nobody else may enter; when it is not, this
// instance runs alone, without lock or socket, and warns. On Windows the
// socket is a named pipe and the lock lives in the user's temporary
// directory. A run with other settings and data locations (another HOME, as
// tests use) is another instance.
//
// Peers. Only the same user can connect (QLocalServer::UserAccessOption),
// and both ends check the user of the other (LocalUser) before a text
// crosses: a primary closes a connection of another user at once, and a
// later instance sends nothing to a socket that another user listens on.
//
// The lock. A lock left by a process that no longer runs is taken over, and
// its socket removed; so is a lock file that cannot be read when it is older
// than a few seconds and nobody holds it.
//
// The exchange. One text per connection: a 4-byte big-endian length and that
// many bytes of UTF-8, at most MaxMessageSize. The primary answers one
// acknowledgement byte once the frame is read and, once the answer is
// written, hands the text on through a queued call, so it answers even while
// a handler of an earlier text waits in a local event loop; a client that
// closed its end before the answer gets nothing delivered. A longer frame, invalid UTF-8, bytes after the frame, a
// connection closed before the frame is whole or a client silent for
// ConnectionTimeout ms closes the connection and delivers nothing.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxMessageSize = 64 * 1024;
    static constexpr int ConnectionTimeout = 5000;
    // Connections being read at once; more are closed at once.
    static constexpr int MaxPendingConnections = 16;
    static constexpr char Acknowledgement = '\x06';

    explicit SingleInstance(const QString &applicationId, QObject *parent = nullptr);
    ~SingleInstance() override;

    const QString &getApplicationId() const;
    // Another instance holds the lock.
    bool isRunning() const;
    // This instance holds the lock and listens.
    bool isListening() const;

    // Hands message to the primary; true only once the primary acknowledged
    // it, all within timeoutMs (connection, writing and acknowledgement). A
    // primary that has just taken the lock and does not listen yet is tried
    // again until then. False at once when no other instance runs.
    bool sendMessage(const QString &message, int timeoutMs);

    // Where the two live, for this user and these locations; empty when
    // this instance runs alone for want of a directory of the user's own.
    const QString &getServerName() const;
    const QString &getLockFilePath() const;

signals:
    void messageReceived(const QString &message);

private:
    void acceptConnections();
    bool takeLock();
    void listen();

    QString m_applicationId;
    QString m_serverName;
    QString m_lockFilePath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_running = false;
    int m_pendingConnections = 0;
};

#endif // SINGLEINSTANCE_H
