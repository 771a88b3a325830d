#ifndef REMOTELOG_H
#define REMOTELOG_H

#include "Log.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QNetworkReply;

// The queue of error reports for the service. Reporting never blocks and
// never fails; a timer sends the queued reports one at a time, oldest first,
// while the service is reachable and activity is not suspended. Lives until
// the process ends; reports still queued then are lost.
class RemoteLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int SendInterval = 3000;
    // A report whose requests keep failing is sent this many times more than
    // once, then dropped.
    static constexpr uint MaxAttempts = 30;

    static RemoteLog *instance();

    void send(Log::ErrorType type, uint errorNumber, QString message, const char *file, int line);
    // The usual report: its message names the reporting function,
    // "[" + function + "] " + text.
    void sendError(uint errorNumber, const char *function, const QString &text, const char *file,
                   int line);

    int getQueueSize() const;

    // Test seam: restarts the sending timer with another period.
    void setSendInterval(int milliseconds);
    // Test seam: forgets the queued reports (a fuzz run queues millions that
    // no event loop ever sends).
    void clearQueue();

protected:
    void timerEvent(QTimerEvent *event) override;

private slots:
    void slot_processServerResponse();

private:
    RemoteLog();

    // Posts the first queued report to the service's logger page; false when
    // no request could be sent.
    bool sendFirstEntry();

    static RemoteLog *s_instance;

    int m_timerId;
    QList<Log> m_queue;
    QPointer<QNetworkReply> m_pendingReply;
};

#endif // REMOTELOG_H
