/*
 * Checks how ServerResponse turns a reply body into its envelope parts (TYPE, ERROR, MESSAGE) and
 * its custom variables, and what it reports when the body is empty, is not JSON, or belongs to a
 * response built as non-JSON. parseEnvelope runs one parse per data row on a fresh JSON response,
 * then compares the parse result, each envelope getter and the last error. The other tests chain
 * several parse calls on one object to show what later calls replace, merge or keep. LogCapture
 * counts the warnings a non-JSON response gives when its envelope is read.
 */
#include "LogCapture.h"
#include "ServerResponse.h"
#include "TolviTest.h"

class TestServerResponse : public QObject
{
    Q_OBJECT

private slots:
    void parseEnvelope_data();
    void parseEnvelope();
    void customVariablesAccumulate();
    void invalidJsonKeepsBody();
    void rawResponseWarnsOnEnvelopeParts();
};

// Each row gives a body and what parse must return and leave behind. Rows whose ERROR is no whole
// number fitting an int, or whose TYPE or MESSAGE is not a string, expect the defaults 0 and empty
// strings, while the result stays Parsed because the JSON itself was read.
void TestServerResponse::parseEnvelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");

    // Parsed is kept as an int so the rows can stream it into the int column; the other results
    // are cast with int() where they are used.
    const int parsed = ServerResponse::Parsed;
    QTest::newRow("full envelope") << QByteArray(R"({"TYPE":"auth","ERROR":0,"MESSAGE":"ok"})")
                                   << parsed << "auth" << 0 << "ok";
    QTest::newRow("error number") << QByteArray(R"({"ERROR":2})") << parsed << "" << 2 << "";
    QTest::newRow("negative error") << QByteArray(R"({"ERROR":-1})") << parsed << "" << -1 << "";
    // A numeric text is the service's error all the same, never a success.
    QTest::newRow("error as text") << QByteArray(R"({"TYPE":"x","ERROR":"2","MESSAGE":"m"})")
                                   << parsed << "x" << 2 << "m";
    // Spaces around the digits are accepted, so " 3 " gives 3.
    QTest::newRow("error as padded text") << QByteArray(R"({"ERROR":" 3 "})") << parsed << "" << 3 << "";
    QTest::newRow("error as word") << QByteArray(R"({"ERROR":"bad"})") << parsed << "" << 0 << "";
    QTest::newRow("error fraction") << QByteArray(R"({"ERROR":1.5})") << parsed << "" << 0 << "";
    QTest::newRow("error bool") << QByteArray(R"({"ERROR":true})") << parsed << "" << 0 << "";
    QTest::newRow("error null") << QByteArray(R"({"ERROR":null})") << parsed << "" << 0 << "";
    // 1e12 is a whole number but lies beyond int's range, so the row expects 0 and not a truncated
    // value.
    QTest::newRow("error beyond int") << QByteArray(R"({"ERROR":1e12})") << parsed << "" << 0 << "";
    QTest::newRow("wrong kinds") << QByteArray(R"({"TYPE":1,"MESSAGE":["m"]})") << parsed << "" << 0 << "";
    // An array at the top level is valid JSON yet holds no envelope, so parse succeeds with every
    // part at its default.
    QTest::newRow("top-level array") << QByteArray(R"([{"ERROR":1}])") << parsed << "" << 0 << "";
    // An empty body has its own result, apart from InvalidJson; a single space is not empty, so it
    // reaches the JSON parser and fails there.
    QTest::newRow("empty body") << QByteArray() << int(ServerResponse::EmptyResponse) << "" << 0 << "";
    QTest::newRow("one space") << QByteArray(" ") << int(ServerResponse::InvalidJson) << "" << 0 << "";
    QTest::newRow("invalid json") << QByteArray("{\"ERROR\":") << int(ServerResponse::InvalidJson)
                                  << "" << 0 << "";
}

// A new response is built for each row, so nothing carries over from earlier rows. The last error
// must be empty exactly when the result is Parsed, and only the empty-body case has its message
// text pinned.
void TestServerResponse::parseEnvelope()
{
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    QFETCH(QString, type);
    QFETCH(int, error);
    QFETCH(QString, message);

    ServerResponse response(true);
    QCOMPARE(int(response.parse(body)), result);
    QCOMPARE(response.getType(), type);
    QCOMPARE(response.getError(), error);
    QCOMPARE(response.getMessage(), message);
    // No row sets CUSTOM_VARIABLES, so any lookup yields a null value.
    QVERIFY(response.getCustomVariable(QStringLiteral("any")).isNull());
    QCOMPARE(response.getLastError().isEmpty(), result == ServerResponse::Parsed);
    if (result == ServerResponse::EmptyResponse)
        QCOMPARE(response.getLastError(),
                 QStringLiteral("[ServerResponse::parse] Server response is an empty string, parsing cancelled !"));
}

void TestServerResponse::customVariablesAccumulate()
{
    ServerResponse response(true);
    // First parse: ERROR 1 and custom variables a=1, b="x". The second carries no ERROR yet leaves
    // it at 0, overwrites b with "y" and keeps a. The third has CUSTOM_VARIABLES as an array,
    // which adds and removes nothing.
    QCOMPARE(response.parse(R"({"ERROR":1,"CUSTOM_VARIABLES":{"a":1,"b":"x"}})"), ServerResponse::Parsed);
    QCOMPARE(response.parse(R"({"CUSTOM_VARIABLES":{"b":"y"}})"), ServerResponse::Parsed);
    QCOMPARE(response.parse(R"({"CUSTOM_VARIABLES":[1,2]})"), ServerResponse::Parsed);

    // Envelope parts are replaced, custom variables merged.
    QCOMPARE(response.getError(), 0);
    QCOMPARE(response.getCustomVariable(QStringLiteral("a")).toInt(), 1);
    QCOMPARE(response.getCustomVariable(QStringLiteral("b")).toString(), QStringLiteral("y"));
    // A missing key gives a Null QJsonValue, whose toString and toBool fall back to an empty
    // string and false.
    const QJsonValue missing = response.getCustomVariable(QStringLiteral("c"));
    QCOMPARE(missing.type(), QJsonValue::Null);
    QCOMPARE(missing.toString(), QString());
    QCOMPARE(missing.toBool(), false);
}

void TestServerResponse::invalidJsonKeepsBody()
{
    ServerResponse response(true);
    // The 13-byte body has a NUL after "not json"; the logged error quotes only the text before
    // it.
    QCOMPARE(response.parse(QByteArray("not json\0tail", 13)), ServerResponse::InvalidJson);
    QCOMPARE(response.getLastError(),
             QStringLiteral("[ServerResponse::parse] Unable to parse JSON response from server.\n"
                            "JSON response :\nnot json"));
    // A later success does not clear the last error.
    QCOMPARE(response.parse(R"({"ERROR":0})"), ServerResponse::Parsed);
    QVERIFY(response.getLastError().contains(QLatin1String("not json")));
}

// Built with false, the response is declared non-JSON. Its getters still answer defaults (0,
// empty, null), each of the three reads logs a warning, and the first warning ends with the
// non-JSON notice.
void TestServerResponse::rawResponseWarnsOnEnvelopeParts()
{
    ServerResponse response(false);
    LogCapture log;
    QCOMPARE(response.getError(), 0);
    QVERIFY(response.getType().isEmpty());
    QVERIFY(response.getCustomVariable(QStringLiteral("x")).isNull());
    QCOMPARE(log.count(QtWarningMsg), 3);
    QVERIFY(log.getLines(QtWarningMsg).first().endsWith(
        QLatin1String("] This ServerResponse was declared as non JSON !")));
}

TOLVI_TEST_MAIN(TestServerResponse)
#include "tst_ServerResponse.moc"
