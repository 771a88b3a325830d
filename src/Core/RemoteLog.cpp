#include "RemoteLog.h"

#include "Globals.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimerEvent>

RemoteLog *RemoteLog::s_instance = nullptr;

RemoteLog::RemoteLog()
    : m_timerId(startTimer(SendInterval, Qt::CoarseTimer))
{
}

RemoteLog *RemoteLog::instance()
{
    if (!s_instance)
        s_instance = new RemoteLog();
    return s_instance;
}

void RemoteLog::send(Log::ErrorType type, uint errorNumber, QString message, const char *file, int line)
{
    qWarning() << "[" << Q_FUNC_INFO << "]" << message << "\n";
    m_queue.append(Log(type, QString::fromUtf8(file), line, errorNumber, message));
}

int RemoteLog::getQueueSize() const
{
    return m_queue.size();
}

void RemoteLog::timerEvent(QTimerEvent *event)
{
    const Globals *globals = Globals::instance();
    if (!globals->isServerReachable() || globals->isActivitySuspended() || event->timerId() != m_timerId)
        return;
    if (m_pendingReply) {
        qDebug() << "[" << Q_FUNC_INFO << "] A log is already in transition ... (" << m_queue.size() << " remaining)";
        return;
    }
    if (m_queue.isEmpty())
        return;
    sendFirstEntry();
}

void RemoteLog::sendFirstEntry()
{
    // The report request (logger page, the first entry's variables, one
    // attempt more) is posted here once the service client exists; until
    // then reports stay queued.
}
