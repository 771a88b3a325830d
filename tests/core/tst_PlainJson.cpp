/*
 * Checks PlainJson::isPlainObject, a strict test that a text is a single JSON object, against a
 * table of accepted and rejected texts and a nesting limit. Each accepted text is also read with
 * JsonCpp's CharReader, with failIfExtra set, and must come out whole as an object. Rejected rows
 * cover malformed JSON and also valid but disallowed forms: an empty object, a byte order mark,
 * exponents, too many digits, and the reserved member names given to the check.
 */
#include "TolviTest.h"

#include "PlainJson.h"

#include <json/json.h>

#include <memory>

class TestPlainJson : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void nesting();
};

void TestPlainJson::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");

    // Accepted rows: spaces and line breaks, every JSON escape including a surrogate pair, raw
    // non-ASCII characters, null and booleans, and negative and fractional numbers.
    QTest::newRow("a frame's description")
        << R"({"forms_count":1,"forms":[{"index":0,"fields":[{"id":"cp","values":{"0":"75001"},"x":-12.5}]}],)"
           R"("is_skippable":false,"note":null,"ok":true})"
        << true;
    QTest::newRow("blanks around and between") << " \t{ \"a\" : [ 1 , 2 ] ,\r\n\"b\" : { } }\n " << true;
    QTest::newRow("escapes") << R"({"a":"\" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00"})" << true;
    QTest::newRow("characters as they are") << QStringLiteral("{\"a\":\"\u00e9\U0001F600\"}") << true;
    // Both numbers have fifteen digits in all, counting those after the point (7 + 8 for the
    // second), so the limit counts every digit; the sixteen-digit row below is one over.
    QTest::newRow("fifteen digits") << R"({"a":123456789012345,"b":-1234567.12345678})" << true;
    // "index" inside a nested object is accepted, unlike the top-level "index" row below.
    QTest::newRow("a nested index") << R"({"forms":[{"index":3,"url":"x"}]})" << true;

    QTest::newRow("no member") << "{ }" << false;
    QTest::newRow("a list") << R"([{"a":1}])" << false;
    QTest::newRow("two objects") << R"({"a":1},{"b":2})" << false;
    QTest::newRow("something after") << R"({"a":1} x)" << false;
    QTest::newRow("unclosed") << R"({"a":[1})" << false;
    QTest::newRow("a comma too many") << R"({"a":1,})" << false;
    QTest::newRow("no colon") << R"({"a" 1})" << false;
    QTest::newRow("a comment") << R"({"a":1 /* x */})" << false;
    QTest::newRow("single quotes") << R"({'a':1})" << false;
    QTest::newRow("a word cut short") << R"({"a":tru})" << false;
    QTest::newRow("a mark before") << QStringLiteral("\uFEFF{\"a\":1}") << false;
    QTest::newRow("a program's member") << R"({"a":1,"index":2})" << false;
    QTest::newRow("a program's member escaped") << R"({"a":1,"\u0075rl":"eA=="})" << false;
    QTest::newRow("sixteen digits") << R"({"a":1234567890123456})" << false;
    QTest::newRow("an exponent") << R"({"a":1e5})" << false;
    QTest::newRow("a leading zero") << R"({"a":01})" << false;
    QTest::newRow("no digit before the point") << R"({"a":.5})" << false;
    QTest::newRow("no digit after the point") << R"({"a":1.})" << false;
    QTest::newRow("a minus alone") << R"({"a":-})" << false;
    QTest::newRow("another language's escape") << R"({"a":"\x41"})" << false;
    QTest::newRow("a short escape") << R"({"a":"\u12"})" << false;
    // A lone escaped first half is refused even when a character follows it.
    QTest::newRow("an escaped first half alone") << R"({"a":"\ud800 "})" << false;
    QTest::newRow("an escaped second half alone") << R"({"a":"\udfff"})" << false;
    // Raw lone surrogates are built with QChar.
    QTest::newRow("a first half alone") << QString("{\"a\":\"") + QChar(0xd800) + QString("\"}") << false;
    QTest::newRow("a second half alone") << QString("{\"a\":\"") + QChar(0xdc00) + QString("\"}") << false;
    // A raw tab inside a string is refused, although the escaped \t is accepted in the escapes
    // row.
    QTest::newRow("a control character") << QString("{\"a\":\"\t\"}") << false;
    QTest::newRow("an unclosed text") << R"({"a":"b})" << false;
}

// Whatever is plain, the analyzer's reader reads whole, with nothing left.
void TestPlainJson::texts()
{
    QFETCH(QString, text);
    QFETCH(bool, plain);

    // Reserved member names that make an object not plain, as the "a program's member" rows show.
    const QStringList reserved{"index", "url"};
    QCOMPARE(PlainJson::isPlainObject(text, reserved), plain);
    if (!plain)
        return;
    // toStdString gives UTF-8, so the raw non-ASCII row reaches JsonCpp as UTF-8 bytes.
    const std::string bytes = text.toStdString();
    Json::CharReaderBuilder builder;
    // Makes the reader fail on anything after the object, matching the "something after" row.
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    QVERIFY(reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, nullptr));
    QVERIFY(root.isObject());
}

void TestPlainJson::nesting()
{
    // Depth counts the object plus depth - 1 arrays; for example, 3 gives {"a":[[1]]}. So 32
    // levels in all are accepted and 33 are refused.
    const auto nested = [](int depth) {
        return QString("{\"a\":") + QString("[").repeated(depth - 1) + "1" + QString("]").repeated(depth - 1) + "}";
    };
    QVERIFY(PlainJson::isPlainObject(nested(32), {}));
    QVERIFY(!PlainJson::isPlainObject(nested(33), {}));
}

QTEST_GUILESS_MAIN(TestPlainJson)
#include "tst_PlainJson.moc"
