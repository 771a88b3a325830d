#ifndef FAKESERVICE_H
#define FAKESERVICE_H

#include "TestWaits.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}

// A local stand-in for the contest service, for tests and for end-to-end runs
// of the real program. It listens on 127.0.0.1 (a free port chosen by the
// system unless one is asked for) in a thread of its own, answers every page
// with what the test scripted for it and records every request it receives.
//
//     FakeService service;
//     QVERIFY(service.start());
//     service.setReply("/member_login.php",
//                      FakeService::Reply::json(FakeService::envelope(0, {}, {{"authkey", "k"}})));
//     ... point the client at service.host() / service.baseUrl() and send ...
//     QVERIFY(service.waitForRequests(1));
//     const FakeService::Request request = service.getRequests("/member_login.php").first();
//     QCOMPARE(request.formValue("mode"), QString("log"));
//
// Replies: each path ("/page.php"; a path given without its leading slash
// gets one) holds a queue of replies, consumed in the order the requests are
// recorded, the last one repeating; or a handler that builds the reply from
// the request (called on a server thread). A path with neither gets the default reply (404, empty body).
// A reply can wait before answering (a time, or until the test releases it),
// stop partway through a repeated body until the test releases it, carry
// extra headers (Set-Cookie...), or drop the connection without any HTTP
// answer. Note that the toolkit's network
// access manager silently resends a request whose connection was dropped
// before any answer, so a dropped request may be recorded more than once.
//
// Decoding: query items and form bodies are split on "&" and "=" and decoded
// as the service's server side decodes them: "+" is a space, %XX a byte, bytes
// taken as UTF-8. Names are kept as sent ("x[]" stays "x[]"), in order,
// repeated names included. The raw query and the raw body are kept too.
//
// Every public operation is thread-safe.
class FakeService
{
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;
    using ItemList = QList<QPair<QString, QString>>;

    // One recorded request.
    struct Request {
        QString method;
        QString path;         // decoded, without the query
        QByteArray rawQuery;  // as sent, without the "?"
        ItemList queryItems;  // decoded, in order
        QByteArray body;      // as sent
        ItemList formItems;   // decoded, in order; only for a form body
        HeaderList headers;   // names as sent, grouped by name

        // A missing name gives a null QString / an empty list.
        QString queryValue(const QString &name) const;
        QStringList queryValues(const QString &name) const;
        QString formValue(const QString &name) const;
        QStringList formValues(const QString &name) const;
        bool hasQueryItem(const QString &name) const;
        // Case-insensitive; the first value, or a null QByteArray.
        QByteArray header(const QByteArray &name) const;
    };

    // One scripted answer.
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html; charset=utf-8"; // empty: none said
        HeaderList headers;   // extra headers; a name may repeat
        int delayMs = 0;      // wait before answering (cut short by stop())
        bool held = false;    // then wait for releaseHeld() (or stop())
        bool drop = false;    // close the connection without any answer
        qint64 repeatedSize = 0; // above 0: the body repeated up to so many bytes
        bool chunked = false;    // then sent in chunks, its length unsaid
        qint64 heldAfter = -1;   // of a repeated body, the bytes sent before it waits for releaseHeld()

        static Reply json(const QJsonObject &object, int status = 200);
        static Reply text(const QByteArray &body, int status = 200,
                          const QByteArray &contentType = "text/html; charset=utf-8");
        // A large body made as it is sent (never held whole): `piece`
        // repeated up to `size` bytes, its length stated, or in chunks.
        static Reply repeated(const QByteArray &piece, qint64 size, bool chunked,
                              const QByteArray &contentType = "text/html; charset=utf-8");
        static Reply dropped();
        Reply &withHeader(const QByteArray &name, const QByteArray &value);
        Reply &withDelay(int milliseconds);
        // For a request the client must still be waiting on, however slow
        // the run: no time can outlast the test's own release.
        Reply &heldUntilReleased();
        // A repeated body whose first bytes go at once and the rest once
        // the test releases it: a load the client has begun to receive and
        // still waits on.
        Reply &heldAfterBytes(qint64 bytes);
    };

    // Runs on a server thread once the request is recorded: a test that has
    // seen the request may still find the handler's own effects missing, and
    // the handler may run after the test function has returned.
    using Handler = std::function<Reply(const Request &)>;
    // Called on a server thread after each answer is chosen.
    using Logger = std::function<void(const Request &, const Reply &)>;

    FakeService();
    ~FakeService();

    FakeService(const FakeService &) = delete;
    FakeService &operator=(const FakeService &) = delete;

    // Port 0 lets the system choose a free one. False when binding fails or
    // when the service already runs.
    bool start(const QString &host = QStringLiteral("127.0.0.1"), quint16 port = 0);
    // Cuts pending delays short, closes every connection and waits for the
    // server thread. Called by the destructor.
    void stop();
    bool isRunning() const;

    quint16 port() const;
    QString host() const;     // "127.0.0.1:PORT"
    QString baseUrl() const;  // "http://127.0.0.1:PORT/"

    // Scripting. setReply and setReplies replace what the path held.
    void setReply(const QString &path, const Reply &reply);
    void setReplies(const QString &path, const QList<Reply> &replies);
    void queueReply(const QString &path, const Reply &reply);
    void setHandler(const QString &path, const Handler &handler);
    void setDefaultReply(const Reply &reply);
    void clearReplies();
    void setLogger(const Logger &logger);
    // A long-running service (the development program) records nothing.
    void setRecording(bool recording);
    // Lets the held replies of every request received so far go; those of
    // later requests wait for the next release.
    void releaseHeld();
    // The same for the first `received` requests of the service's life (see
    // getReceived()): a test that decides on what it has seen releases no
    // request that came while it was deciding.
    void releaseHeld(quint64 received);
    quint64 getReceived() const;

    // Recording.
    QList<Request> getRequests() const;
    QList<Request> getRequests(const QString &path) const;
    int requestCount() const;
    void clearRequests();
    // Processes the caller's events (so that a client on this thread makes
    // progress) until at least count requests were recorded in all, or the
    // time is up. True when the count was reached.
    bool waitForRequests(int count, int timeoutMs = TestWaits::EventMs) const;

    // The service's reply envelope.
    static QJsonObject envelope(int error, const QString &message = {},
                                const QJsonObject &customVariables = {},
                                const QString &type = QStringLiteral("response"));

    // A loopback port with nothing listening on it at the time of the call.
    static quint16 closedPort();

private:
    struct Route {
        QList<Reply> queue;
        Handler handler;
    };

    static QString normalizedPath(const QString &path);
    static Request toRequest(const httplib::Request &source);
    void handle(const httplib::Request &source, httplib::Response &target);
    void setRepeatedContent(const Reply &reply, quint64 serial, httplib::Response &target);
    Reply recordAndTakeReply(const Request &request, quint64 *serial);
    void waitDelay(int milliseconds);
    void waitForRelease(quint64 serial);
    static void shutdownConnections(int localPort, int remotePort);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    QString m_host;
    quint16 m_port = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    // Requests are numbered as they come; a release lets those below go.
    quint64 m_received = 0;
    quint64 m_releasedBelow = 0;
    bool m_recording = true;
    QHash<QString, Route> m_routes;
    Reply m_defaultReply;
    Logger m_logger;
    QList<Request> m_requests;
};

#endif // FAKESERVICE_H
