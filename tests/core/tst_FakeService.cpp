/*
 * Runs a local scripted HTTP service through a real QNetworkAccessManager. Most tests script
 * replies per path with setReply or setReplies, send GET or form POST requests, and then check two
 * things: what the client received, and what the service recorded (method, path, raw and decoded
 * query, body, headers). init builds a fresh service and manager before every test, and cleanup
 * destroys both, so scripted replies and recorded requests never carry over. Timing tests use
 * waitForRequests to see that a request was recorded while its reply is still delayed or held, and
 * releaseHeld to let a held reply go.
 */
#include "FakeService.h"
#include "TolviTest.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <vector>

using Items = FakeService::ItemList;

class TestFakeService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void getRecordsQueryInOrder();
    void postDecodesFormBody_data();
    void postDecodesFormBody();
    void repliesQueueThenRepeatLast();
    void delayedReplyIsRecordedFirst();
    void heldReplyWaitsForItsRelease();
    void concurrentRequestsTakeRepliesInRecordedOrder();
    void droppedConnectionIsNetworkError();
    void scriptedHeadersArrive();
    void envelopeHasServiceKeys();
    void closedPortRefuses();

private:
    QNetworkReply *get(const QString &pathAndQuery);
    QNetworkReply *postForm(const QString &path, const QByteArray &body);
    static bool waitFinished(QNetworkReply *reply);

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

void TestFakeService::init()
{
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->start());
    m_manager = std::make_unique<QNetworkAccessManager>();
    // With the proxy disabled, requests to the local base URL go straight to the service and not
    // through any system or environment proxy.
    m_manager->setProxy(QNetworkProxy::NoProxy);
}

void TestFakeService::cleanup()
{
    // Destroying both objects here means the next init builds the service and the manager from
    // scratch.
    m_service.reset();
    m_manager.reset();
}

QNetworkReply *TestFakeService::get(const QString &pathAndQuery)
{
    // The argument has no leading slash, so the base URL is expected to end with one: base plus
    // "app_config.php" is recorded as the path "/app_config.php".
    return m_manager->get(QNetworkRequest(QUrl(m_service->baseUrl() + pathAndQuery)));
}

QNetworkReply *TestFakeService::postForm(const QString &path, const QByteArray &body)
{
    QNetworkRequest request(QUrl(m_service->baseUrl() + path));
    // QNetworkAccessManager::post picks no content type for a raw QByteArray body, so the form
    // type is set here.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return m_manager->post(request, body);
}

bool TestFakeService::waitFinished(QNetworkReply *reply)
{
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // isFinished is checked first because a reply that finished before the spy existed will not
    // emit finished again, and wait would then run to its timeout.
    return reply->isFinished() || finished.wait(TestWaits::EventMs);
}

void TestFakeService::getRecordsQueryInOrder()
{
    // The reply is scripted without a leading slash but looked up below with one, so setReply must
    // match the recorded path "/app_contest_data.php".
    m_service->setReply(QStringLiteral("app_contest_data.php"),
                        FakeService::Reply::json(FakeService::envelope(0)));
    QUrl url(m_service->baseUrl() + QStringLiteral("app_contest_data.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("is_app"), QStringLiteral("1"));
    // The two id[] items are split by other keys to check that repeated names keep their separate
    // positions instead of being merged, and "a b" checks that an encoded space is decoded.
    query.addQueryItem(QStringLiteral("id[]"), QStringLiteral("7"));
    query.addQueryItem(QStringLiteral("note"), QStringLiteral("a b"));
    query.addQueryItem(QStringLiteral("id[]"), QStringLiteral("9"));
    url.setQuery(query);

    std::unique_ptr<QNetworkReply> reply(m_manager->get(QNetworkRequest(url)));
    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object(), FakeService::envelope(0));

    const QList<FakeService::Request> requests = m_service->getRequests(QStringLiteral("/app_contest_data.php"));
    QCOMPARE(requests.size(), 1);
    const FakeService::Request &request = requests.first();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.path, QStringLiteral("/app_contest_data.php"));
    // rawQuery is compared byte for byte with the fully encoded query the client sent, so it is
    // kept undecoded.
    QCOMPARE(request.rawQuery, url.query(QUrl::FullyEncoded).toUtf8());
    const Items expected{{"is_app", "1"}, {"id[]", "7"}, {"note", "a b"}, {"id[]", "9"}};
    QCOMPARE(request.queryItems, expected);
    QCOMPARE(request.queryValues(QStringLiteral("id[]")), QStringList({"7", "9"}));
    QCOMPARE(request.queryValue(QStringLiteral("note")), QStringLiteral("a b"));
    // An absent name gives a null string, which is distinct from a present name with an empty
    // value.
    QVERIFY(request.queryValue(QStringLiteral("absent")).isNull());
    // The lookup uses "HOST" against the Host header the client sends, so header names are matched
    // without regard to case.
    QCOMPARE(request.header("HOST"), m_service->host().toUtf8());
}

void TestFakeService::postDecodesFormBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Items>("expected");

    QTest::newRow("percent-encoded plus and space")
        << QByteArray("name=a%2Bb&password=x%20y") << Items{{"name", "a+b"}, {"password", "x y"}};
    // In form encoding a literal '+' decodes to a space, while %2B in the first row decodes to
    // '+'.
    QTest::newRow("literal plus is a space")
        << QByteArray("q=a+b") << Items{{"q", "a b"}};
    QTest::newRow("UTF-8")
        << QByteArray("city=Orl%C3%A9ans") << Items{{"city", QString::fromUtf8("Orléans")}};
    QTest::newRow("repeated list names kept in order")
        << QByteArray("s[]=1&mode=log&s[]=2") << Items{{"s[]", "1"}, {"mode", "log"}, {"s[]", "2"}};
    // Trace: "a=" gives a with "", "b" with no '=' also gives "", the empty segment between "&&"
    // adds no item, and "%3D" decodes to "=".
    QTest::newRow("empty and missing values")
        << QByteArray("a=&b&&c=%3D") << Items{{"a", ""}, {"b", ""}, {"c", "="}};
}

void TestFakeService::postDecodesFormBody()
{
    QFETCH(QByteArray, body);
    QFETCH(Items, expected);

    std::unique_ptr<QNetworkReply> reply(postForm(QStringLiteral("member_login.php"), body));
    QVERIFY(waitFinished(reply.get()));

    const QList<FakeService::Request> requests = m_service->getRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QStringLiteral("POST"));
    QCOMPARE(requests.first().body, body);
    QCOMPARE(requests.first().formItems, expected);
    // formValue must be non-null even for an empty value: in the last row the name "a" maps to ""
    // and still counts as present.
    QVERIFY(!requests.first().formValue(expected.first().first).isNull());
}

void TestFakeService::repliesQueueThenRepeatLast()
{
    // Queued replies go out in order, and the last one repeats: the first request gets 500
    // "first", and the second and every later request get "second" with the default status 200.
    m_service->setReplies(QStringLiteral("/app_config.php"),
                          {FakeService::Reply::text("first", 500), FakeService::Reply::text("second")});
    const QList<QPair<int, QByteArray>> expected{{500, "first"}, {200, "second"}, {200, "second"}};
    for (const auto &answer : expected) {
        std::unique_ptr<QNetworkReply> reply(get(QStringLiteral("app_config.php")));
        QVERIFY(waitFinished(reply.get()));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), answer.first);
        QCOMPARE(reply->readAll(), answer.second);
    }

    // A path with no scripted reply gets 404 with an empty body.
    std::unique_ptr<QNetworkReply> unscripted(get(QStringLiteral("index.php")));
    QVERIFY(waitFinished(unscripted.get()));
    QCOMPARE(unscripted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    QVERIFY(unscripted->readAll().isEmpty());
}

void TestFakeService::delayedReplyIsRecordedFirst()
{
    m_service->setReply(QStringLiteral("/slow.php"), FakeService::Reply::text("late").withDelay(60000));
    std::unique_ptr<QNetworkReply> reply(get(QStringLiteral("slow.php")));
    // The request is recorded before the 60 s delay begins, so the count reaches one while the
    // client is still waiting.
    QVERIFY(m_service->waitForRequests(1));
    QVERIFY(!reply->isFinished());

    // Stopping cuts the delay short instead of waiting it out.
    reply->abort();
    m_service->stop();
    // No wait for the reply is needed here: with the delay far longer than the test, only abort
    // and stop can end it.
    QVERIFY(!m_service->isRunning());
}

void TestFakeService::heldReplyWaitsForItsRelease()
{
    m_service->setReply(QStringLiteral("/held.php"), FakeService::Reply::text("at last").heldUntilReleased());
    std::unique_ptr<QNetworkReply> first(get(QStringLiteral("held.php")));
    QVERIFY(m_service->waitForRequests(1));
    // A 300 ms wait that returns false shows that no second request appeared while the first reply
    // was held.
    QVERIFY(!m_service->waitForRequests(2, 300));
    QVERIFY(!first->isFinished());

    // One release lets out the reply currently held; the second half checks that the release does
    // not carry over to later requests.
    m_service->releaseHeld();
    QVERIFY(waitFinished(first.get()));
    QCOMPARE(first->readAll(), QByteArray("at last"));
    // A later request waits for a release of its own.
    std::unique_ptr<QNetworkReply> second(get(QStringLiteral("held.php")));
    QVERIFY(m_service->waitForRequests(2));
    QVERIFY(!m_service->waitForRequests(3, 300));
    QVERIFY(!second->isFinished());
    m_service->releaseHeld();
    QVERIFY(waitFinished(second.get()));
}

// Tests wait for a request to be recorded and then send the next one: the
// recorded order must be the order in which queued replies are handed out,
// however many requests arrive at once.
void TestFakeService::concurrentRequestsTakeRepliesInRecordedOrder()
{
    // All 300 requests are sent without waiting between them, so many connections reach the
    // service at once.
    const int count = 300;
    QList<FakeService::Reply> replies;
    for (int index = 0; index < count; ++index)
        replies.append(FakeService::Reply::text(QByteArray::number(index)));
    m_service->setReplies(QStringLiteral("/queue.php"), replies);

    std::vector<std::unique_ptr<QNetworkReply>> sent;
    for (int index = 0; index < count; ++index)
        sent.emplace_back(get(QStringLiteral("queue.php?n=%1").arg(index)));
    // qWaitFor keeps the event loop running until every reply has finished or EventMs runs out.
    QVERIFY(QTest::qWaitFor([&] {
        return std::all_of(sent.cbegin(), sent.cend(), [](const auto &reply) { return reply->isFinished(); });
    }, TestWaits::EventMs));

    const QList<FakeService::Request> recorded = m_service->getRequests(QStringLiteral("/queue.php"));
    QCOMPARE(recorded.size(), count);
    for (const auto &reply : sent) {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // Each body is the queue index of the reply it received, so the recorded request at that
        // index must carry the same n. A body of "12" must belong to the thirteenth recorded
        // request, which proves replies were taken in recorded order.
        const int position = reply->readAll().toInt();
        QCOMPARE(recorded.at(position).queryValue(QStringLiteral("n")),
                 QUrlQuery(reply->url()).queryItemValue(QStringLiteral("n")));
    }
}

void TestFakeService::droppedConnectionIsNetworkError()
{
    // dropped closes the connection without sending any response.
    m_service->setReply(QStringLiteral("/app_user_data.php"), FakeService::Reply::dropped());
    std::unique_ptr<QNetworkReply> reply(get(QStringLiteral("app_user_data.php")));
    QVERIFY(waitFinished(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
    // No status line ever arrived, so the reply has no HTTP status attribute at all.
    QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    // At least one request was recorded, so the connection was closed after the service had
    // received the request.
    QVERIFY(m_service->requestCount() >= 1);
}

void TestFakeService::scriptedHeadersArrive()
{
    // Calling withHeader twice with the same name adds a second header instead of replacing the
    // first, which is why two cookies arrive.
    m_service->setReply(QStringLiteral("/member_login.php"),
                        FakeService::Reply::json(FakeService::envelope(0))
                            .withHeader("Set-Cookie", "session=abc; Path=/")
                            .withHeader("Set-Cookie", "lang=fr; Path=/"));
    std::unique_ptr<QNetworkReply> reply(postForm(QStringLiteral("member_login.php"), "mode=log"));
    QVERIFY(waitFinished(reply.get()));

    // QNetworkReply parses the Set-Cookie headers into a list of QNetworkCookie in arrival order.
    const auto cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    QCOMPARE(cookies.size(), 2);
    QCOMPARE(cookies.at(0).name(), QByteArray("session"));
    QCOMPARE(cookies.at(0).value(), QByteArray("abc"));
    QCOMPARE(cookies.at(1).name(), QByteArray("lang"));
    // startsWith allows a charset or other parameter after the JSON media type.
    QVERIFY(reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith("application/json"));
}

void TestFakeService::envelopeHasServiceKeys()
{
    // The argument order follows from the checks below: 3 becomes ERROR, "m" becomes MESSAGE, the
    // object becomes CUSTOM_VARIABLES and "auth" becomes TYPE.
    const QJsonObject envelope = FakeService::envelope(3, QStringLiteral("m"), {{"authkey", "k"}}, QStringLiteral("auth"));
    QCOMPARE(envelope.value("TYPE"), QJsonValue("auth"));
    // ERROR must be a JSON number, not a numeric string.
    QVERIFY(envelope.value("ERROR").isDouble());
    QCOMPARE(envelope.value("ERROR").toInt(), 3);
    QCOMPARE(envelope.value("MESSAGE"), QJsonValue("m"));
    QCOMPARE(envelope.value("CUSTOM_VARIABLES").toObject(), QJsonObject({{"authkey", "k"}}));
}

void TestFakeService::closedPortRefuses()
{
    // closedPort must return a non-zero port with nothing listening on it, so the connection is
    // refused at once; the 10 s limit only bounds the wait.
    const quint16 port = FakeService::closedPort();
    QVERIFY(port != 0);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(!socket.waitForConnected(10000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

TOLVI_TEST_MAIN(TestFakeService)
#include "tst_FakeService.moc"
