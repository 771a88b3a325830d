#include "RemoteLog.h"

#include "Globals.h"
#include "SecretMask.h"
#include "ServerRequest.h"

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
    // Messages quote addresses, toolkit errors and replies that may carry
    // the member's key or passwords, by name or anywhere: neither the log nor
    // the service sees them. Never builds the program state.
    message = SecretMask::maskKnownSecrets(message, Globals::getKnownSecrets());
    qWarning() << "[" << Q_FUNC_INFO << "] " << message << "\n";
    m_queue.append(Log(type, QString::fromUtf8(file), line, errorNumber, message));
}

void RemoteLog::sendError(uint errorNumber, const char *function, const QString &text,
                          const char *file, int line)
{
    send(Log::GeneralError, errorNumber,
         QLatin1Char('[') + QLatin1String(function) + QStringLiteral("] ") + text, file, line);
}

int RemoteLog::getQueueSize() const
{
    return m_queue.size();
}

void RemoteLog::setSendInterval(int milliseconds)
{
    killTimer(m_timerId);
    m_timerId = startTimer(milliseconds, Qt::CoarseTimer);
}

void RemoteLog::clearQueue()
{
    // The report in flight stays first until its reply ends.
    m_queue.erase(m_pendingReply && !m_queue.isEmpty() ? m_queue.begin() + 1 : m_queue.begin(), m_queue.end());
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
    // The entry stays first and is tried again at a later tick.
    if (!sendFirstEntry())
        qCritical() << "[" << Q_FUNC_INFO << "] Unable to generate the request !";
}

bool RemoteLog::sendFirstEntry()
{
    ServerRequest request(Connectivity::AppLogger, false);
    m_queue.first().fillRequest(request);
    m_pendingReply = request.generateRequest(false);
    if (!m_pendingReply)
        return false;
    connect(m_pendingReply, &QNetworkReply::finished, this, &RemoteLog::slot_processServerResponse);
    return true;
}

void RemoteLog::slot_processServerResponse()
{
    QNetworkReply *reply = m_pendingReply;
    if (!reply || m_queue.isEmpty())
        return;

    // Delivery is judged on the network outcome alone: an error status of
    // the web server is a failure, any answer of the service a delivery.
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "[" << Q_FUNC_INFO << "] A log failed to reach the server !";
        if (m_queue.first().getAttempts() > MaxAttempts)
            m_queue.removeFirst();
    } else {
        m_queue.removeFirst();
        qDebug() << "[" << Q_FUNC_INFO << "] Log successfully sent to server !";
    }
    qDebug() << "[" << Q_FUNC_INFO << "] " << m_queue.size() << " log(s) remaining.";
    reply->deleteLater();
    m_pendingReply = nullptr;
}
