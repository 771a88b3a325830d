/*
 * Checks DataDecoder::decode, which takes a named custom variable from a server reply and
 * processes it as boolean flags in the same variables ask. It can Base64-decode the value,
 * decipher it with Blowfish under the given key or its ToolBox::processKey form, and inflate it as
 * zlib. Expected results come from fixture files under tests/data/decoder: the Base64 text, the
 * zlib stream and the JSON it inflates to. makeResponse builds each reply from a flag object and a
 * field value, so each row varies one step of that chain.
 */
#include "TolviTest.h"

#include "BlowfishCipher.h"
#include "DataDecoder.h"
#include "LogCapture.h"
#include "ServerResponse.h"
#include "ToolBox.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The key the fixture of tests/data/decoder was enciphered with.
const QByteArray FixtureKey = "tolvi-fixture-16";
// Key material whose processed form enciphers the processed-key payload.
const QByteArray AuthKey = "a1f21ceeaab95adb242958711c60b9f0";

QByteArray readFixture(const QString &name)
{
    // qFatal aborts the whole test run when a fixture is missing, rather than letting rows compare
    // against empty data.
    QFile file(QStringLiteral(TOLVI_TEST_DATA_DIR "/decoder/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The fixture's zlib stream enciphered under the processed form of AuthKey,
// padded as the fixture is: only the choice of key is under test here, the
// cipher itself is checked against the fixture.
QByteArray processedKeyPayload()
{
    QByteArray clear = readFixture(QStringLiteral("payload.zlib"));
    // Pads to a multiple of 8 with bytes equal to the pad length, always adding 1 to 8 bytes. For
    // example, a size of 58 gives 58 % 8 = 2 and six bytes of value 6.
    const int padding = 8 - clear.size() % 8;
    clear.append(QByteArray(padding, static_cast<char>(padding)));
    return BlowfishCipher(ToolBox::processKey(AuthKey)).encrypt(clear).toBase64();
}

// A reply envelope whose custom variables hold the flags and "user_data".
ServerResponse makeResponse(const QJsonObject &flags, const QJsonValue &field)
{
    QJsonObject variables = flags;
    // An Undefined value leaves user_data out of the variables, which covers the absent-field
    // case.
    if (!field.isUndefined())
        variables.insert(QStringLiteral("user_data"), field);
    const QJsonObject envelope{{QStringLiteral("ERROR"), 0},
                               {QStringLiteral("CUSTOM_VARIABLES"), variables}};
    ServerResponse response(true);
    response.parse(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    return response;
}

QJsonObject flags(bool encoded, bool encrypted, bool keyProcessed, bool compressed)
{
    return {{QStringLiteral("encoded"), encoded},
            {QStringLiteral("encrypted"), encrypted},
            {QStringLiteral("key_processed"), keyProcessed},
            {QStringLiteral("compressed"), compressed}};
}

} // namespace

class TestDataDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void missingField_data();
    void missingField();
    void showBytes();
};

void TestDataDecoder::decode_data()
{
    QTest::addColumn<QJsonObject>("replyFlags");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    const QString b64 = QString::fromLatin1(readFixture(QStringLiteral("payload.b64")));
    const QByteArray json = readFixture(QStringLiteral("payload.json"));
    const QByteArray zlib = readFixture(QStringLiteral("payload.zlib"));
    // The deciphered fixture ends with six pad bytes of value 6. decode leaves them in place when
    // nothing is inflated.
    const QByteArray padding(6, '\x06');
    const QByteArray cipherText = QByteArray::fromBase64(b64.toLatin1());

    QTest::newRow("encoded, encrypted, compressed")
        << flags(true, true, false, true) << b64 << FixtureKey << json;
    QTest::newRow("no flag: the text as it is")
        << flags(false, false, false, false) << b64 << FixtureKey << b64.toLatin1();
    // Flags given as text or numbers count as false, so the field comes back unchanged.
    QTest::newRow("flags that are not JSON booleans read false")
        << QJsonObject{{"encoded", "true"}, {"encrypted", 1}, {"compressed", "1"}}
        << b64 << FixtureKey << b64.toLatin1();
    QTest::newRow("encoded only") << flags(true, false, false, false) << b64 << FixtureKey << cipherText;
    // Base64 decoding skips the newline, the asterisk and the trailing padding, which gives abcd.
    QTest::newRow("Base64 padding and stray characters are skipped")
        << flags(true, false, false, false) << QStringLiteral("YW\nJj*ZA==") << FixtureKey
        << QByteArray("abcd");
    QTest::newRow("deciphered, nothing stripped")
        << flags(true, true, false, false) << b64 << FixtureKey << zlib + padding;
    QTest::newRow("key processed without encryption has no effect")
        << flags(true, false, true, false) << b64 << FixtureKey << cipherText;
    // A wrong key, a ciphertext that is not a multiple of 8 bytes, an empty key and a truncated
    // zlib stream each end in an empty result rather than partial data.
    QTest::newRow("wrong key: nothing inflates") << flags(true, true, false, true) << b64
                                                << QByteArray("another-key-1234") << QByteArray();
    QTest::newRow("ciphertext of 12 bytes") << flags(true, true, false, true)
                                           << QString::fromLatin1(QByteArray(12, 'x').toBase64())
                                           << FixtureKey << QByteArray();
    QTest::newRow("empty key") << flags(true, true, false, true) << b64 << QByteArray() << QByteArray();
    QTest::newRow("damaged zlib stream")
        << flags(true, false, false, true) << QString::fromLatin1(zlib.left(60).toBase64())
        << FixtureKey << QByteArray();
    // With key_processed set, the text is deciphered under processKey(AuthKey). The next row reads
    // the same text with the raw key and gets nothing.
    QTest::newRow("processed key") << flags(true, true, true, true)
                                   << QString::fromLatin1(processedKeyPayload()) << AuthKey << json;
    QTest::newRow("same payload read with the key itself")
        << flags(true, true, false, true) << QString::fromLatin1(processedKeyPayload()) << AuthKey
        << QByteArray();
}

void TestDataDecoder::decode()
{
    QFETCH(QJsonObject, replyFlags);
    QFETCH(QString, field);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);

    const DataDecoder decoder(key);
    QCOMPARE(decoder.decode(makeResponse(replyFlags, field), QStringLiteral("user_data")), expected);
}

void TestDataDecoder::missingField_data()
{
    QTest::addColumn<QJsonValue>("field");

    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("empty text") << QJsonValue(QString());
    QTest::newRow("a number") << QJsonValue(12);
    QTest::newRow("null") << QJsonValue();
}

void TestDataDecoder::missingField()
{
    QFETCH(QJsonValue, field);

    LogCapture log;
    const DataDecoder decoder(FixtureKey);
    const QByteArray result = decoder.decode(makeResponse(flags(true, true, false, true), field),
                                             QStringLiteral("user_data"));
    QVERIFY(result.isEmpty());
    // An absent, empty, non-text or null field logs this one warning and gives an empty result.
    QCOMPARE(log.getLines(QtWarningMsg), QStringList{"[DataDecoder:decode] Data is empty !"});
}

void TestDataDecoder::showBytes()
{
    LogCapture log;
    // A size line comes first, then each byte is logged as a signed char, so 0x80 shows as -128.
    DataDecoder::showBytes(QByteArray("\x80\x00\x7f", 3));
    QCOMPARE(log.getLines(QtDebugMsg),
             (QStringList{"[ static void DataDecoder::showBytes(const QByteArray&) ] Size :  3",
                          "-128", "0", "127"}));
}

TOLVI_TEST_MAIN(TestDataDecoder)
#include "tst_DataDecoder.moc"
