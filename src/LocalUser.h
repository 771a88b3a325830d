#ifndef LOCALUSER_H
#define LOCALUSER_H

#include <QString>
#include <QtGlobal>

class QLocalSocket;

// The user this process runs as, as the single-instance lock and socket see
// it: whose directories may hold them and whose processes may talk over
// them. The other end of a local socket is judged by what the system says
// of it (the peer's user on Unix, the user of the peer process on Windows),
// never by where the socket lives: a name in a shared directory can be taken
// by anyone.
class LocalUser
{
public:
    // Whether the other end of a connected local socket runs as this user;
    // false when the system does not tell. Where no way of asking is known,
    // true: the user's private directory is then the only guard.
    static bool isPeer(const QLocalSocket &socket);

#ifdef Q_OS_UNIX
    // The effective user id of this process, unless the test seam set another.
    static uint getId();

    // A directory of this user that nobody else may enter: owned by the
    // user, with no permission at all for its group or others. A symbolic
    // link to one counts only when followLink is set.
    static bool ownsPrivateDirectory(const QString &path, bool followLink);

    // Test seam: this process counts as the user of that id, both for the
    // owners of directories and for peers; a negative id gives its own user
    // back.
    static void setId(qint64 id);
#endif
};

#endif // LOCALUSER_H
