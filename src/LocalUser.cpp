#include "LocalUser.h"

#include <QByteArray>
#include <QFile>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
// The pipe's process ids and the limited process query came with Vista.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_UNIX

qint64 &idForTests()
{
    static qint64 id = -1;
    return id;
}

#endif

#ifdef Q_OS_WIN

// The security identifier of the user a process runs as, empty when it
// cannot be read (a process of another user may not even be opened).
QByteArray processUser(HANDLE process)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token))
        return QByteArray();
    QByteArray sid;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(int(size), '\0');
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID user = reinterpret_cast<const TOKEN_USER *>(buffer.constData())->User.Sid;
        if (::IsValidSid(user))
            sid = QByteArray(static_cast<const char *>(user), int(::GetLengthSid(user)));
    }
    ::CloseHandle(token);
    return sid;
}

QByteArray processUser(DWORD processId)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return QByteArray();
    const QByteArray sid = processUser(process);
    ::CloseHandle(process);
    return sid;
}

#endif

} // namespace

// Seen from a client, the other end is the user the server ran as when it
// started listening; seen from the server, the user the client ran as when
// it connected.
bool LocalUser::isPeer(const QLocalSocket &socket)
{
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
#if defined(Q_OS_LINUX)
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && size == sizeof credentials && credentials.uid == uid_t(getId());
#elif defined(Q_OS_BSD4)
    uid_t user = 0;
    gid_t group = 0;
    return ::getpeereid(int(socket.socketDescriptor()), &user, &group) == 0 && user == uid_t(getId());
#elif defined(Q_OS_WIN)
    // The descriptor is the pipe's handle; one of its two ends is this
    // process.
    const HANDLE pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    ULONG client = 0;
    ULONG server = 0;
    if (!::GetNamedPipeClientProcessId(pipe, &client) || !::GetNamedPipeServerProcessId(pipe, &server))
        return false;
    const QByteArray self = processUser(::GetCurrentProcess());
    const QByteArray peer = processUser(DWORD(server == ::GetCurrentProcessId() ? client : server));
    return !self.isEmpty() && peer == self;
#else
    return true;
#endif
}

#ifdef Q_OS_UNIX

uint LocalUser::getId()
{
    return idForTests() >= 0 ? uint(idForTests()) : uint(::geteuid());
}

bool LocalUser::ownsPrivateDirectory(const QString &path, bool followLink)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    const int result = followLink ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status);
    return result == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid_t(getId())
        && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

void LocalUser::setId(qint64 id)
{
    idForTests() = id;
}

#endif
