#ifndef PENDINGREPLY_H
#define PENDINGREPLY_H

#include "ServerResponse.h"

#include <QNetworkReply>
#include <QPointer>

// The one request of the service that a window waits for without blocking.
// The shared access manager owns the reply; this only watches it, so that
// it never points at a reply already gone.
class PendingReply
{
public:
    bool isPending() const;

    // Watches a reply just sent, whose end calls the receiver's slot; false,
    // with nothing pending, when no reply came (nothing was sent).
    template<typename Receiver, typename Slot>
    bool watch(QNetworkReply *reply, const Receiver *receiver, Slot slot)
    {
        m_reply = reply;
        if (!reply)
            return false;
        QObject::connect(reply, &QNetworkReply::finished, receiver, slot);
        return true;
    }

    // Reads the envelope of the reply that ended and releases the reply;
    // nothing is pending afterwards.
    ServerResponse::ParseResult read(ServerResponse &response);

    // Gives the request up: its end reaches the receiver no more.
    void abandon(const QObject *receiver);

private:
    QPointer<QNetworkReply> m_reply;
};

#endif // PENDINGREPLY_H
