#ifndef DEMOSTATE_H
#define DEMOSTATE_H

#include <QHash>
#include <QString>

#include <mutex>

// What the development service learns while it runs: the member's key of
// the session under way, the statuses the program sent, and whether it
// carried out the command that the home page leaves for it. The service's
// pages are answered on several threads at once.
class DemoState
{
public:
    DemoState();

    DemoState(const DemoState &) = delete;
    DemoState &operator=(const DemoState &) = delete;

    // Fresh for each run and for each session after one ended: nothing built
    // in can be replayed against a real service.
    bool isAuthKey(const QString &key) const;
    // The key of the session under way, the one a login hands out: a new
    // session's when the last one ended.
    QString logIn();
    // As the service ends a session that expired: the key no longer opens
    // anything until the member logs in again.
    void endSession();

    QHash<int, int> getStatuses() const;
    void setStatus(int contestId, int status);

    bool isCommandAcknowledged() const;
    void acknowledgeCommand();

private:
    mutable std::mutex m_mutex;
    // Empty while no session goes on.
    QString m_authKey;
    QHash<int, int> m_statuses;
    bool m_commandAcknowledged = false;
};

#endif // DEMOSTATE_H
