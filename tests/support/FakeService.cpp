/*
 * Runs an httplib HTTP server on its own thread and answers each request with replies that the
 * test sets per path. Each request is decoded into a Request, then recorded and matched to a Reply
 * in one locked step. The handler then waits out any delay or hold and writes the reply, writes a
 * repeated body, or drops the connection. One mutex guards the routes, recorded requests, counters
 * and flags. One condition variable wakes delays, holds and request waits when a request arrives,
 * a hold is released or the server stops.
 */
#include "FakeService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The server side of the service decodes "+" as a space in both the query
// and the form body; tests must see what it would see.
QString decodeComponent(QByteArray bytes)
{
    // "+" is replaced before percent-decoding, so an encoded "%2B" still comes out as a plus.
    bytes.replace('+', ' ');
    const QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
    // Returns a non-null string even for empty input, so a found item's value is never null.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

FakeService::ItemList decodeItems(const QByteArray &text)
{
    FakeService::ItemList items;
    const QList<QByteArray> pairs = text.split('&');
    for (const QByteArray &pair : pairs) {
        // Empty pieces, as from "a=1&&b=2" or a trailing "&", are skipped.
        if (pair.isEmpty())
            continue;
        // Only the first '=' splits the pair: "a=b=c" gives name a and value "b=c", while "flag"
        // gives name flag and an empty value.
        const int equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        items.append({decodeComponent(name), decodeComponent(value)});
    }
    return items;
}

// All values of a repeated name, in the order they came.
QStringList valuesOf(const FakeService::ItemList &items, const QString &name)
{
    QStringList values;
    for (const auto &item : items) {
        if (item.first == name)
            values.append(item.second);
    }
    return values;
}

QByteArray toBytes(const std::string &text)
{
    return QByteArray(text.data(), int(text.size()));
}

std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// query is getsockname or getpeername. Gives -1 when the query fails or the address is neither
// IPv4 nor IPv6.
int portOf(int fd, int (*query)(int, sockaddr *, socklen_t *))
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (query(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    return -1;
}

} // namespace

// --- Request -------------------------------------------------------------

QString FakeService::Request::queryValue(const QString &name) const
{
    const QStringList values = queryValues(name);
    // Only the first value is returned; the result is null when the name is absent.
    return values.isEmpty() ? QString() : values.first();
}

QStringList FakeService::Request::queryValues(const QString &name) const
{
    return valuesOf(queryItems, name);
}

QString FakeService::Request::formValue(const QString &name) const
{
    const QStringList values = formValues(name);
    return values.isEmpty() ? QString() : values.first();
}

QStringList FakeService::Request::formValues(const QString &name) const
{
    return valuesOf(formItems, name);
}

bool FakeService::Request::hasQueryItem(const QString &name) const
{
    return !queryValues(name).isEmpty();
}

QByteArray FakeService::Request::header(const QByteArray &name) const
{
    // Header names are compared without case, and the first match wins.
    const QByteArray wanted = name.toLower();
    for (const auto &entry : headers) {
        if (entry.first.toLower() == wanted)
            return entry.second;
    }
    return QByteArray();
}

// --- Reply ---------------------------------------------------------------

FakeService::Reply FakeService::Reply::json(const QJsonObject &object, int status)
{
    // Compact JSON body with a UTF-8 JSON content type.
    return text(QJsonDocument(object).toJson(QJsonDocument::Compact), status,
                "application/json; charset=utf-8");
}

FakeService::Reply FakeService::Reply::text(const QByteArray &body, int status,
                                            const QByteArray &contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

FakeService::Reply FakeService::Reply::repeated(const QByteArray &piece, qint64 size, bool chunked,
                                                const QByteArray &contentType)
{
    Reply reply = text(piece, 200, contentType);
    // setRepeatedContent repeats the piece up to size bytes; chunked chooses chunked transfer
    // instead of a fixed length.
    reply.repeatedSize = size;
    reply.chunked = chunked;
    return reply;
}

FakeService::Reply FakeService::Reply::dropped()
{
    Reply reply;
    // handle shuts the connection before any status or body would be written.
    reply.drop = true;
    return reply;
}

FakeService::Reply &FakeService::Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Returns the reply itself so calls chain, e.g. Reply::text(body).withHeader(name,
    // value).withDelay(100).
    headers.append({name, value});
    return *this;
}

FakeService::Reply &FakeService::Reply::withDelay(int milliseconds)
{
    delayMs = milliseconds;
    return *this;
}

FakeService::Reply &FakeService::Reply::heldUntilReleased()
{
    held = true;
    return *this;
}

FakeService::Reply &FakeService::Reply::heldAfterBytes(qint64 bytes)
{
    heldAfter = bytes;
    return *this;
}

// --- FakeService ---------------------------------------------------------

FakeService::FakeService()
{
    // Paths with no route get 404 until setDefaultReply changes this.
    m_defaultReply.status = 404;
}

FakeService::~FakeService()
{
    stop();
}

bool FakeService::start(const QString &host, quint16 port)
{
    // A second start fails without touching the running server.
    if (m_server)
        return false;

    auto server = std::make_unique<httplib::Server>();
    // Headers and body leave in separate writes: without this, the client's
    // delayed acknowledgement holds each answer back for tens of milliseconds,
    // which pages of many sub-resources add up.
    server->set_tcp_nodelay(true);
    const httplib::Server::Handler handler = [this](const httplib::Request &request,
                                                    httplib::Response &response) {
        handle(request, response);
    };
    // Every method on every path goes to handle; ".*" is a pattern matching any path.
    server->Get(".*", handler)
        .Post(".*", handler)
        .Put(".*", handler)
        .Patch(".*", handler)
        .Delete(".*", handler)
        .Options(".*", handler);

    const std::string bindHost = host.toStdString();
    // Port 0 lets the system pick a free port, which bind_to_any_port returns. A fixed port gives
    // itself on success and -1 on failure.
    const int bound = port == 0 ? server->bind_to_any_port(bindHost)
                                : (server->bind_to_port(bindHost, port) ? int(port) : -1);
    if (bound <= 0)
        return false;

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared again so that a service restarted after stop still waits for delays and holds.
        m_stopping = false;
    }
    m_server = std::move(server);
    m_host = host;
    m_port = quint16(bound);
    httplib::Server *const running = m_server.get();
    // The raw pointer stays valid because stop resets m_server only after joining this thread.
    m_thread = std::thread([running] { running->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs: wait for it, so that an
    // early stop() cannot leave the thread blocked in accept().
    while (!running->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void FakeService::stop()
{
    if (!m_server)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    // Wakes handlers in waitDelay and waitForRelease, which return on m_stopping, so the server's
    // workers can finish.
    m_changed.notify_all();
    m_server->stop();
    // Idle keep-alive connections would hold their workers, which the server
    // thread joins, for the whole keep-alive time.
    shutdownConnections(m_port, -1);
    // Joined before m_server is reset, since the thread still uses the server.
    m_thread.join();
    m_server.reset();
    m_port = 0;
}

bool FakeService::isRunning() const
{
    return m_server != nullptr;
}

quint16 FakeService::port() const
{
    return m_port;
}

QString FakeService::host() const
{
    return m_host + QLatin1Char(':') + QString::number(m_port);
}

QString FakeService::baseUrl() const
{
    return QStringLiteral("http://") + host() + QLatin1Char('/');
}

void FakeService::setReply(const QString &path, const Reply &reply)
{
    setReplies(path, {reply});
}

void FakeService::setReplies(const QString &path, const QList<Reply> &replies)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty list removes the route, so the path falls back to the default reply.
    if (replies.isEmpty()) {
        m_routes.remove(normalizedPath(path));
        return;
    }
    // Replaces any handler or queue on the path. With one reply, every request gets it; with more,
    // each request takes the next one and the last repeats.
    m_routes.insert(normalizedPath(path), Route{replies, {}});
}

void FakeService::queueReply(const QString &path, const Reply &reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Creates the route if it is missing, and clears any handler so the queue is used. For
    // example, a route set to [A] and then queued B holds [A, B]: the first request gets A and
    // later ones get B.
    Route &route = m_routes[normalizedPath(path)];
    route.handler = nullptr;
    route.queue.append(reply);
}

void FakeService::setHandler(const QString &path, const Handler &handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A handler takes over the path; recordAndTakeReply calls it after releasing the lock.
    m_routes.insert(normalizedPath(path), Route{{}, handler});
}

void FakeService::setDefaultReply(const Reply &reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultReply = reply;
}

void FakeService::clearReplies()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded requests and the default reply are kept.
    m_routes.clear();
}

void FakeService::setLogger(const Logger &logger)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logger = logger;
}

void FakeService::setRecording(bool recording)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // While off, requests are still numbered and answered but are not kept for getRequests.
    m_recording = recording;
}

void FakeService::releaseHeld()
{
    // Releases every request received so far; held requests that arrive later wait for the next
    // release.
    releaseHeld(getReceived());
}

void FakeService::releaseHeld(quint64 received)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // max keeps the release mark from moving back. Held requests whose serial is below the
        // mark continue: after 3 requests, releaseHeld(2) frees serials 0 and 1.
        m_releasedBelow = std::max(m_releasedBelow, received);
    }
    m_changed.notify_all();
}

quint64 FakeService::getReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

QList<FakeService::Request> FakeService::getRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

QList<FakeService::Request> FakeService::getRequests(const QString &path) const
{
    // Paths are compared exactly, after a leading slash is added, and without the query.
    const QString wanted = normalizedPath(path);
    QList<Request> matching;
    const QList<Request> all = getRequests();
    for (const Request &request : all) {
        if (request.path == wanted)
            matching.append(request);
    }
    return matching;
}

int FakeService::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

void FakeService::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The received counter is kept, so serials and release marks are unaffected.
    m_requests.clear();
}

bool FakeService::waitForRequests(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Runs the caller's events so that a client on this thread can send its requests.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents alone does not run deferred deletes; sending them here lets objects passed
        // to deleteLater be destroyed during the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::unique_lock<std::mutex> lock(m_mutex);
        // Counts every recorded request, including those made before this call.
        if (m_requests.size() >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        // Short slices: the caller's own events must keep flowing.
        m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}

QJsonObject FakeService::envelope(int error, const QString &message,
                                  const QJsonObject &customVariables, const QString &type)
{
    // Builds the JSON object with the TYPE, ERROR, MESSAGE and CUSTOM_VARIABLES keys.
    return QJsonObject{
        {QStringLiteral("TYPE"), type},
        {QStringLiteral("ERROR"), error},
        {QStringLiteral("MESSAGE"), message},
        {QStringLiteral("CUSTOM_VARIABLES"), customVariables},
    };
}

quint16 FakeService::closedPort()
{
    // Binds a socket to a free loopback port and closes it without listening, so nothing listens
    // on the returned port at that moment; 0 when no socket can be made or bound.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    const int port = bound ? portOf(fd, ::getsockname) : 0;
    ::close(fd);
    return quint16(std::max(port, 0));
}

QString FakeService::normalizedPath(const QString &path)
{
    // For example, "index.php" becomes "/index.php"; a path that already starts with a slash is
    // kept as it is.
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

FakeService::Request FakeService::toRequest(const httplib::Request &source)
{
    Request request;
    request.method = QString::fromStdString(source.method);
    // path comes without the query; rawQuery keeps the raw text after the first '?'.
    request.path = QString::fromStdString(source.path);
    const std::string::size_type mark = source.target.find('?');
    if (mark != std::string::npos)
        request.rawQuery = toBytes(source.target.substr(mark + 1));
    request.queryItems = decodeItems(request.rawQuery);
    request.body = toBytes(source.body);
    for (const auto &entry : source.headers)
        request.headers.append({toBytes(entry.first), toBytes(entry.second)});
    // Only url-encoded bodies are decoded into form items, matched on the start of the content
    // type without case; other bodies leave formItems empty.
    if (request.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        request.formItems = decodeItems(request.body);
    return request;
}

void FakeService::handle(const httplib::Request &source, httplib::Response &target)
{
    const Request request = toRequest(source);
    quint64 serial = 0;
    // serial is this request's number in arrival order, which held replies compare against the
    // release mark.
    const Reply reply = recordAndTakeReply(request, &serial);
    Logger logger;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The logger is copied under the lock and called outside it.
        logger = m_logger;
    }
    if (logger)
        logger(request, reply);

    // The delay ends early when the service stops.
    waitDelay(reply.delayMs);
    if (reply.held)
        waitForRelease(serial);
    if (reply.drop) {
        // Shuts down this client's socket, found by both of its ports, so the client sees the
        // connection end with no answer.
        shutdownConnections(source.local_port, source.remote_port);
        return;
    }
    target.status = reply.status;
    for (const auto &header : reply.headers)
        target.set_header(toStd(header.first), toStd(header.second));
    // A repeated reply with an empty piece is written as an ordinary empty body.
    if (reply.repeatedSize > 0 && !reply.body.isEmpty()) {
        setRepeatedContent(reply, serial, target);
        return;
    }
    // The server library would say "text/plain" where no type is given: an
    // empty one leaves the client to guess.
    if (reply.contentType.isEmpty()) {
        // An empty Content-Type header takes the place of the library's default type.
        target.set_header("Content-Type", "");
        target.body = toStd(reply.body);
        return;
    }
    target.set_content(toStd(reply.body), toStd(reply.contentType).c_str());
}

// Each call writes what is asked from the offset on, at most one piece; a
// body held after some bytes stops there until the test releases it.
void FakeService::setRepeatedContent(const Reply &reply, quint64 serial, httplib::Response &target)
{
    const QByteArray piece = reply.body;
    const size_t size = size_t(reply.repeatedSize);
    const qint64 heldAfter = reply.heldAfter;
    const auto write = [this, piece, size, heldAfter, serial](size_t offset, size_t length,
                                                              httplib::DataSink &sink) {
        // Once the offset reaches heldAfter, the write waits for a release; before that, the
        // length is cut so the write ends at heldAfter. For example, with heldAfter 100 and 300
        // bytes asked at offset 40, at most 60 bytes are written.
        if (heldAfter >= 0 && offset >= size_t(heldAfter))
            waitForRelease(serial);
        else if (heldAfter >= 0)
            length = std::min(length, size_t(heldAfter) - offset);
        // The offset wraps within the piece: with piece "abc" at offset 4, writing starts at 'b'
        // and takes at most 2 bytes, and the next call starts again at 'a'.
        const size_t at = offset % size_t(piece.size());
        const size_t taken = std::min({length, size - offset, size_t(piece.size()) - at});
        return sink.write(piece.constData() + at, taken);
    };
    const std::string type = toStd(reply.contentType);
    if (!reply.chunked) {
        // With a known size, the library sends that length and keeps calling write until the
        // offset reaches it.
        target.set_content_provider(size, type, write);
        return;
    }
    target.set_chunked_content_provider(type, [write, size](size_t offset, httplib::DataSink &sink) {
        // In chunked mode, the body ends once the offset reaches size.
        if (offset >= size) {
            sink.done();
            return true;
        }
        return write(offset, size - offset, sink);
    });
}

// The request is recorded and its queued reply taken in one step: a test that
// has seen a request recorded and sends the next one knows which reply each
// gets, however the server's threads interleave.
FakeService::Reply FakeService::recordAndTakeReply(const Request &request, quint64 *serial)
{
    Handler handler;
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *serial = m_received++;
        if (m_recording)
            m_requests.append(request);
        const auto route = m_routes.find(request.path);
        // No route, or an empty route without a handler, gets the default reply. Otherwise a
        // handler wins; a queue gives its first reply and removes it only while more than one
        // remains.
        if (route == m_routes.end() || (route->queue.isEmpty() && !route->handler))
            reply = m_defaultReply;
        else if (route->handler)
            handler = route->handler;
        else
            reply = route->queue.size() > 1 ? route->queue.takeFirst() : route->queue.first();
    }
    // Wakes waitForRequests so it sees the new request.
    m_changed.notify_all();
    // The handler runs outside the lock, so it may call back into the service.
    return handler ? handler(request) : reply;
}

void FakeService::waitDelay(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits the full delay unless the service is stopping; the predicate also guards against
    // spurious wakeups.
    m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                               [this] { return m_stopping; });
}

// Numbered when recorded, not when it comes here: a release that follows the
// test's sight of the request reaches it, however late its thread gets here.
void FakeService::waitForRelease(quint64 serial)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // stop sets m_stopping, which frees every held reply.
    m_changed.wait(lock, [this, serial] { return serial < m_releasedBelow || m_stopping; });
}

// The server library offers no way to close a connection from outside its
// own loop; a connection's socket is found by its two ports (remotePort -1:
// any peer) and shut down, so that the client sees the connection end before
// any byte of an answer. The library still owns the socket and closes it.
void FakeService::shutdownConnections(int localPort, int remotePort)
{
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    // Scans descriptors up to the open-file limit, capped at 65536.
    const long limit = openMax > 0 ? std::min(openMax, 65536L) : 65536L;
    for (int fd = 0; fd < limit; ++fd) {
        if (portOf(fd, ::getsockname) != localPort)
            continue;
        const int peerPort = portOf(fd, ::getpeername);
        // A listening socket has no peer and is skipped. With remotePort -1, every connection on
        // the local port is shut down.
        if (peerPort >= 0 && (remotePort < 0 || peerPort == remotePort))
            ::shutdown(fd, SHUT_RDWR);
    }
}
