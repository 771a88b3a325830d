/*
 * Tracks the one reply a window waits for through a guarded pointer. read and abandon both clear
 * it before releasing the reply, so nothing is pending afterwards whatever happens.
 */
#include "PendingReply.h"

bool PendingReply::isPending() const
{
    return !m_reply.isNull();
}

ServerResponse::ParseResult PendingReply::read(ServerResponse &response)
{
    QNetworkReply *ended = m_reply;
    m_reply.clear();
    const ServerResponse::ParseResult result = response.parse(ended);
    // The parser leaves a reply that failed to its sender.
    if (result == ServerResponse::NetworkError)
        ended->deleteLater();
    return result;
}

void PendingReply::abandon(const QObject *receiver)
{
    QNetworkReply *pending = m_reply;
    m_reply.clear();
    if (!pending)
        return;
    // Disconnecting before the abort keeps any signal the abort raises from calling the receiver's
    // slot.
    QObject::disconnect(pending, nullptr, receiver, nullptr);
    pending->abort();
    pending->deleteLater();
}
