#ifndef MESSAGEFRAMES_H
#define MESSAGEFRAMES_H

#include "TestWaits.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QtEndian>

// The single-instance exchange as a client speaks it, written by hand so
// that a test can also send what a real client never would. Every wait turns
// the event loop: the primary may run in the test's own thread.
namespace MessageFrames {

// A 4-byte big-endian length, then the payload.
inline QByteArray frame(const QByteArray &payload, quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(length, bytes.data());
    return bytes + payload;
}

inline QByteArray frame(const QByteArray &payload)
{
    return frame(payload, quint32(payload.size()));
}

// Sends bytes on a connection of its own and returns what the primary
// answered before it closed the connection ("not connected" when it could
// not be reached).
inline QByteArray exchange(const QString &serverName, const QByteArray &bytes, int timeoutMs = TestWaits::EventMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return QByteArrayLiteral("not connected");
    socket.write(bytes);
    socket.flush();
    QElapsedTimer waited;
    waited.start();
    QByteArray answer;
    while (socket.state() != QLocalSocket::UnconnectedState && waited.elapsed() < timeoutMs) {
        QTest::qWait(5);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

// The texts that a spy on messageReceived(QString) caught.
inline QStringList texts(const QSignalSpy &spy)
{
    QStringList received;
    for (const QList<QVariant> &arguments : spy)
        received << arguments.at(0).toString();
    return received;
}

} // namespace MessageFrames

#endif // MESSAGEFRAMES_H
