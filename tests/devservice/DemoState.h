#ifndef DEMOSTATE_H
#define DEMOSTATE_H

#include <QHash>
#include <QString>

#include <mutex>

// What the development service learns while it runs: the member's key of
// this run, the statuses the program sent, and whether it carried out the
// command that the home page leaves for it. The service's pages are answered
// on several threads at once.
class DemoState
{
public:
    DemoState();

    DemoState(const DemoState &) = delete;
    DemoState &operator=(const DemoState &) = delete;

    // Fresh for each run: nothing built in can be replayed against a real
    // service.
    const QString &getAuthKey() const { return m_authKey; }
    bool isAuthKey(const QString &key) const;

    QHash<int, int> getStatuses() const;
    void setStatus(int contestId, int status);

    bool isCommandAcknowledged() const;
    void acknowledgeCommand();

private:
    const QString m_authKey;
    mutable std::mutex m_mutex;
    QHash<int, int> m_statuses;
    bool m_commandAcknowledged = false;
};

#endif // DEMOSTATE_H
