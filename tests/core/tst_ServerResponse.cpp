/*
 * Tests ServerResponse, which reads a reply's body either as a JSON envelope with TYPE, ERROR,
 * MESSAGE and CUSTOM_VARIABLES or as raw bytes, and returns a result code. Parsing tests pass
 * bytes straight to parse; waiting tests send real requests through ServerRequest to a local
 * FakeService and pass the reply to waitForReply. init sets up the service and Connectivity, gives
 * the account a key whose masking is checked, and sets the timeout unit to 1000 ms; cleanup tears
 * down Connectivity and the service. The checks cover Parsed, EmptyResponse, InvalidJson,
 * NetworkError and NoReply, the last error text, and whether the response or the caller deletes
 * the reply.
 */
#include "Connectivity.h"
#include "FakeService.h"
#include "LogCapture.h"
#include "Globals.h"
#include "SecretMask.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "TolviTest.h"

#include <QNetworkReply>
#include <QPointer>

#include <memory>

class TestServerResponse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parseEnvelope_data();
    void parseEnvelope();
    void customVariablesAccumulate();
    void invalidJsonKeepsBody();
    void rawResponseWarnsOnEnvelopeParts();
    void varDumpHidesSecrets();

    void waitForReply_data();
    void waitForReply();
    void networkErrorLeavesReplyToCaller();
    void timeOutAbortsTheReply();
    void finishedReplyIsReadAtOnce();
    void noReply();

private:
    QNetworkReply *sendTo(const QString &path);

    std::unique_ptr<FakeService> m_service;
};

void TestServerResponse::init()
{
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->start());
    // Should the platform announce a network change, its check stays on loopback.
    Connectivity *connectivity = Connectivity::instance();
    connectivity->setHostname(m_service->host());
    connectivity->setReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
    connectivity->setOnlineStateOverride(true);
    Globals::instance()->getAccount()->setIdentity(0, 0, QStringLiteral("S3cretKey"), 0);
    // Timeouts passed to waitForReply are counts of this unit: here 30 allows 30 s, and
    // timeOutAbortsTheReply lowers it to 20 ms.
    ServerResponse::setTimeoutUnitMs(1000);
}

void TestServerResponse::cleanup()
{
    Connectivity::destroy();
    m_service.reset();
}

// The ServerRequest is a temporary that ends with this statement; the reply it returns stays
// usable.
QNetworkReply *TestServerResponse::sendTo(const QString &path)
{
    return ServerRequest(m_service->baseUrl() + path).generateRequest();
}

void TestServerResponse::parseEnvelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");

    const int parsed = ServerResponse::Parsed;
    QTest::newRow("full envelope") << QByteArray(R"({"TYPE":"auth","ERROR":0,"MESSAGE":"ok"})")
                                   << parsed << "auth" << 0 << "ok";
    QTest::newRow("error number") << QByteArray(R"({"ERROR":2})") << parsed << "" << 2 << "";
    QTest::newRow("negative error") << QByteArray(R"({"ERROR":-1})") << parsed << "" << -1 << "";
    // A numeric text is the service's error all the same, never a success.
    QTest::newRow("error as text") << QByteArray(R"({"TYPE":"x","ERROR":"2","MESSAGE":"m"})")
                                   << parsed << "x" << 2 << "m";
    // Spaces around a numeric text are ignored, so " 3 " gives 3.
    QTest::newRow("error as padded text") << QByteArray(R"({"ERROR":" 3 "})") << parsed << "" << 3 << "";
    // Anything that is not a whole number within int range leaves the error at 0, as in the
    // following rows.
    QTest::newRow("error as word") << QByteArray(R"({"ERROR":"bad"})") << parsed << "" << 0 << "";
    QTest::newRow("error fraction") << QByteArray(R"({"ERROR":1.5})") << parsed << "" << 0 << "";
    QTest::newRow("error bool") << QByteArray(R"({"ERROR":true})") << parsed << "" << 0 << "";
    QTest::newRow("error null") << QByteArray(R"({"ERROR":null})") << parsed << "" << 0 << "";
    QTest::newRow("error beyond int") << QByteArray(R"({"ERROR":1e12})") << parsed << "" << 0 << "";
    // A TYPE or MESSAGE of the wrong JSON kind is left empty, yet the body still counts as parsed.
    QTest::newRow("wrong kinds") << QByteArray(R"({"TYPE":1,"MESSAGE":["m"]})") << parsed << "" << 0 << "";
    // Only a top-level object is read; an array still gives Parsed but fills nothing.
    QTest::newRow("top-level array") << QByteArray(R"([{"ERROR":1}])") << parsed << "" << 0 << "";
    QTest::newRow("empty body") << QByteArray() << int(ServerResponse::EmptyResponse) << "" << 0 << "";
    // One space is not an empty body: it is reached as invalid JSON.
    QTest::newRow("one space") << QByteArray(" ") << int(ServerResponse::InvalidJson) << "" << 0 << "";
    QTest::newRow("invalid json") << QByteArray("{\"ERROR\":") << int(ServerResponse::InvalidJson)
                                  << "" << 0 << "";
}

void TestServerResponse::parseEnvelope()
{
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    QFETCH(QString, type);
    QFETCH(int, error);
    QFETCH(QString, message);

    // true declares a JSON envelope; false is raw data.
    ServerResponse response(true);
    QCOMPARE(int(response.parse(body)), result);
    QCOMPARE(response.getType(), type);
    QCOMPARE(response.getError(), error);
    QCOMPARE(response.getMessage(), message);
    QVERIFY(response.getCustomVariable(QStringLiteral("any")).isNull());
    // The last error is set exactly when the result is not Parsed.
    QCOMPARE(response.getLastError().isEmpty(), result == ServerResponse::Parsed);
    if (result == ServerResponse::EmptyResponse)
        QCOMPARE(response.getLastError(),
                 QStringLiteral("[ServerResponse::parse] Server response is an empty string, parsing cancelled !"));
}

void TestServerResponse::customVariablesAccumulate()
{
    ServerResponse response(true);
    // Three parses into one response: the second has no ERROR, so the error returns to 0; b is
    // overwritten with "y"; an array under CUSTOM_VARIABLES is ignored but still gives Parsed.
    QCOMPARE(response.parse(R"({"ERROR":1,"CUSTOM_VARIABLES":{"a":1,"b":"x"}})"), ServerResponse::Parsed);
    QCOMPARE(response.parse(R"({"CUSTOM_VARIABLES":{"b":"y"}})"), ServerResponse::Parsed);
    QCOMPARE(response.parse(R"({"CUSTOM_VARIABLES":[1,2]})"), ServerResponse::Parsed);

    // Envelope parts are replaced, custom variables merged.
    QCOMPARE(response.getError(), 0);
    QCOMPARE(response.getCustomVariable(QStringLiteral("a")).toInt(), 1);
    QCOMPARE(response.getCustomVariable(QStringLiteral("b")).toString(), QStringLiteral("y"));
    // A missing custom variable comes back as a Null value, which reads as an empty string and as
    // false.
    const QJsonValue missing = response.getCustomVariable(QStringLiteral("c"));
    QCOMPARE(missing.type(), QJsonValue::Null);
    QCOMPARE(missing.toString(), QString());
    QCOMPARE(missing.toBool(), false);
}

void TestServerResponse::invalidJsonKeepsBody()
{
    ServerResponse response(true);
    // Thirteen bytes with a NUL after "not json"; the last error shows the body only up to that
    // NUL.
    QCOMPARE(response.parse(QByteArray("not json\0tail", 13)), ServerResponse::InvalidJson);
    QCOMPARE(response.getLastError(),
             QStringLiteral("[ServerResponse::parse] Unable to parse JSON response from server.\n"
                            "JSON response :\nnot json"));
    // A later success does not clear the last error.
    QCOMPARE(response.parse(R"({"ERROR":0})"), ServerResponse::Parsed);
    QVERIFY(response.getLastError().contains(QLatin1String("not json")));
}

void TestServerResponse::rawResponseWarnsOnEnvelopeParts()
{
    // A raw response: each of the three envelope getters below logs a warning and returns its
    // empty default.
    ServerResponse response(false);
    LogCapture log;
    QCOMPARE(response.getError(), 0);
    QVERIFY(response.getType().isEmpty());
    QVERIFY(response.getCustomVariable(QStringLiteral("x")).isNull());
    QCOMPARE(log.count(QtWarningMsg), 3);
    QVERIFY(log.getLines(QtWarningMsg).first().endsWith(
        QLatin1String("] This ServerResponse was declared as non JSON !")));
}

void TestServerResponse::varDumpHidesSecrets()
{
    ServerResponse response(true);
    response.parse(R"({"TYPE":"login","ERROR":0,"CUSTOM_VARIABLES":
                      {"authkey":"K3y","password":"pw1","pwd_clear":"pw2","user_id":12}})");
    LogCapture log;
    response.varDump();

    const QStringList lines = log.getLines(QtDebugMsg);
    // Five debug lines for one type, one error and the custom variables.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.first().contains(QLatin1String("Type :  \"login\"")));
    const QString all = lines.join(QLatin1Char('\n'));
    for (const char *secret : {"K3y", "pw1", "pw2"})
        QVERIFY2(!all.contains(QLatin1String(secret)), secret);
    // The three secret custom variables are shown as eight asterisks while user_id keeps its
    // value.
    QCOMPARE(lines.filter(QStringLiteral("\"********\"")).size(), 3);
    QVERIFY(!lines.filter(QStringLiteral("\"user_id\"  =  QJsonValue(double, 12)")).isEmpty());
}

void TestServerResponse::waitForReply_data()
{
    QTest::addColumn<bool>("isJson");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("result");

    QTest::newRow("envelope") << true << QByteArray(R"({"ERROR":3,"MESSAGE":"m"})") << 0
                              << int(ServerResponse::Parsed);
    QTest::newRow("no time limit") << true << QByteArray(R"({"ERROR":3})") << 200
                                   << int(ServerResponse::Parsed);
    QTest::newRow("empty envelope") << true << QByteArray() << 0 << int(ServerResponse::EmptyResponse);
    QTest::newRow("raw bytes") << false << QByteArray("\x01\x02raw") << 0 << int(ServerResponse::Parsed);
    QTest::newRow("empty raw body") << false << QByteArray() << 0 << int(ServerResponse::EmptyResponse);
}

void TestServerResponse::waitForReply()
{
    QFETCH(bool, isJson);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(int, result);

    // The delay holds the answer back so the "no time limit" row can show that waiting goes past
    // it.
    m_service->setReply(QStringLiteral("page.php"), FakeService::Reply::text(body).withDelay(delayMs));
    QPointer<QNetworkReply> reply = sendTo(QStringLiteral("page.php"));
    ServerResponse response(isJson);
    // A row with a delay passes 0, meaning no time limit; the others allow 30 units of 1000 ms.
    QCOMPARE(int(response.waitForReply(reply, delayMs ? 0 : 30)), result);
    // The raw body is kept for JSON and raw responses alike, empty ones included.
    QCOMPARE(response.getRawData(), body);
    if (isJson && result == ServerResponse::Parsed)
        QCOMPARE(response.getError(), 3);
    // A reply that was read is the response's to delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // QPointer becomes null once the reply is deleted, which proves the response scheduled its
    // deletion.
    QVERIFY(reply.isNull());
}

void TestServerResponse::networkErrorLeavesReplyToCaller()
{
    // A 404 and a connection closed without an answer must both end as NetworkError.
    m_service->setReply(QStringLiteral("missing.php"), FakeService::Reply::text("gone", 404));
    m_service->setReply(QStringLiteral("dropped.php"), FakeService::Reply::dropped());

    for (const QString &path : {QStringLiteral("missing.php"), QStringLiteral("dropped.php")}) {
        std::unique_ptr<QNetworkReply> reply(sendTo(path));
        ServerResponse response(true);
        QCOMPARE(response.waitForReply(reply.get(), 30), ServerResponse::NetworkError);
        // Deferred deletes are flushed first, so reading the reply afterwards proves the response
        // did not delete it on error.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(reply->isFinished());
        QVERIFY(response.getRawData().isEmpty());

        const QString lastError = response.getLastError();
        QVERIFY(lastError.startsWith(QStringLiteral("[ServerResponse::parse] A network error occurs with the request to \"")
                                     + m_service->baseUrl() + path));
        // The last error ends with the toolkit's error number.
        QVERIFY(lastError.endsWith(QStringLiteral(" (Qt errno:%1)").arg(reply->error())));
        // The address, also inside the toolkit's error string, carries the
        // authentication key: masked.
        QVERIFY(lastError.contains(QStringLiteral("\" : ")
                                   + SecretMask::maskText(reply->errorString(), reply->url())));
        // The key shows as eight asterisks in the masked text.
        QVERIFY(lastError.contains(QLatin1String("auth_key=********")));
        QVERIFY(!lastError.contains(QLatin1String("S3cretKey")));
    }
}

void TestServerResponse::timeOutAbortsTheReply()
{
    // With 20 ms units a count of 1 allows 20 ms, far less than the 60 s delay below.
    ServerResponse::setTimeoutUnitMs(20);
    m_service->setReply(QStringLiteral("slow.php"),
                        FakeService::Reply::json(FakeService::envelope(0)).withDelay(60000));
    std::unique_ptr<QNetworkReply> reply(sendTo(QStringLiteral("slow.php")));
    ServerResponse response(true);
    QCOMPARE(response.waitForReply(reply.get(), 1), ServerResponse::NetworkError);
    // The time-out aborts the reply, which is why the last error ends with
    // OperationCanceledError's value 5.
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QVERIFY(response.getLastError().endsWith(QLatin1String(" (Qt errno:5)")));
}

void TestServerResponse::finishedReplyIsReadAtOnce()
{
    m_service->setReply(QStringLiteral("page.php"), FakeService::Reply::json(FakeService::envelope(4)));
    QNetworkReply *reply = sendTo(QStringLiteral("page.php"));
    ServerResponse first(true);
    // The first response reads this reply; the reply is not used again here.
    QCOMPARE(first.waitForReply(reply, 30), ServerResponse::Parsed);

    // A reply that ended inside an earlier wait sends no further signal.
    QNetworkReply *finished = sendTo(QStringLiteral("page.php"));
    // The reply is waited on until finished before it is handed over, so waitForReply cannot rely
    // on the finished signal.
    QSignalSpy spy(finished, &QNetworkReply::finished);
    QVERIFY(spy.wait(TestWaits::EventMs));
    ServerResponse second(true);
    // Even with 0, meaning no time limit, the finished reply is read at once instead of waiting
    // for a signal that will not come.
    QCOMPARE(second.waitForReply(finished, 0), ServerResponse::Parsed);
    // The error 4 from the envelope proves the body was really read.
    QCOMPARE(second.getError(), 4);
}

void TestServerResponse::noReply()
{
    ServerResponse response(true);
    // A null reply gives NoReply through both waitForReply and parse.
    QCOMPARE(response.waitForReply(nullptr, 0), ServerResponse::NoReply);
    QCOMPARE(response.parse(static_cast<QNetworkReply *>(nullptr)), ServerResponse::NoReply);
    // NoReply sets no last error.
    QVERIFY(response.getLastError().isEmpty());
}

TOLVI_TEST_MAIN(TestServerResponse)
#include "tst_ServerResponse.moc"
