#ifndef PENDINGSTATE_H
#define PENDINGSTATE_H

// TEMPORARY: the program state (Globals, Account, RemoteLog) is being built on
// another branch. Every access of the transport to it goes through here, so
// that the merge replaces these bodies with the real calls and drops the file.

#include <QByteArray>
#include <QDebug>
#include <QStandardPaths>
#include <QString>

namespace PendingState {

inline QString &authKeyStore() { static QString key; return key; }
inline bool &reachableStore() { static bool reachable = false; return reachable; }

inline QString appVersion() { return QStringLiteral("0.9.20"); }
inline QString authKey() { return authKeyStore(); }
inline QString localDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Dunmarel/Tolvi/");
}
inline void setServerReachable(bool reachable) { reachableStore() = reachable; }
inline bool isServerReachable() { return reachableStore(); }
inline void reportError(int type, uint code, const QString &message, const char *file, int line)
{
    qWarning() << "REPORT" << type << code << message << file << line;
}

} // namespace PendingState

#endif // PENDINGSTATE_H
