#include "TolviTest.h"

#include "BlowfishCipher.h"
#include "LogCapture.h"

#include <QFile>

namespace {

const QString kInitWarning = QStringLiteral("[ bool BlowfishCipher::init() ] Cannot init. Key is empty.");
const QString kLengthWarning = QStringLiteral(
    "[ QByteArray BlowfishCipher::encrypt(const QByteArray&) ] "
    "Cannot encrypt. Clear-text length is not a multiple of 8 and padding is not enabled.");

QByteArray readFixture(const QString &name)
{
    QFile file(QStringLiteral(TOLVI_TEST_DATA_DIR "/decoder/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray sequence(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 7 + 3);
    return data;
}

// Key bytes (i * 29 + 7) mod 256, for the keys longer than nettle documents.
QByteArray longKey(int size)
{
    QByteArray key(size, '\0');
    for (int i = 0; i < size; ++i)
        key[i] = static_cast<char>(i * 29 + 7);
    return key;
}

} // namespace

class TestBlowfishCipher : public QObject
{
    Q_OBJECT

private slots:
    void publishedVectors_data();
    void publishedVectors();
    void roundTrip_data();
    void roundTrip();
    void alignedClearTextGainsBlockOfEights();
    void equalBlocksGiveEqualCipherBlocks();
    void emptyKeyFailsEveryTime();
    void unpaddedLengthIsRefused();
    void badCipherTextLength_data();
    void badCipherTextLength();
    void badPadding_data();
    void badPadding();
    void deciphersIndependentFixture();
};

void TestBlowfishCipher::publishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("clear");
    QTest::addColumn<QByteArray>("cipher");

    auto row = [](const char *name, const QByteArray &key, const char *clear, const char *cipher) {
        QTest::newRow(name) << key << QByteArray::fromHex(clear) << QByteArray::fromHex(cipher);
    };
    // Eric Young's ECB vectors.
    row("zeros", QByteArray::fromHex("0000000000000000"), "0000000000000000", "4EF997456198DD78");
    row("ones", QByteArray::fromHex("FFFFFFFFFFFFFFFF"), "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A");
    row("3000", QByteArray::fromHex("3000000000000000"), "1000000000000001", "7D856F9A613063F2");
    row("1111", QByteArray::fromHex("0123456789ABCDEF"), "1111111111111111", "61F9C3802281B096");
    row("fedc", QByteArray::fromHex("FEDCBA9876543210"), "0123456789ABCDEF", "0ACEAB0FC6A0A28D");
    // His variable-key-length vectors: keys shorter than 8 bytes are repeated.
    const QByteArray keys = QByteArray::fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    row("key 1 byte", keys.left(1), "FEDCBA9876543210", "F9AD597C49DB005E");
    row("key 3 bytes", keys.left(3), "FEDCBA9876543210", "E9C2B70A1BC65CF3");
    row("key 7 bytes", keys.left(7), "FEDCBA9876543210", "8BB77032F960629D");
    row("key 16 bytes", keys.left(16), "FEDCBA9876543210", "93142887EE3BE15C");
    row("key 24 bytes", keys, "FEDCBA9876543210", "05044B62FA52D080");
    row("alphabet", "abcdefghijklmnopqrstuvwxyz", "424C4F5746495348", "324ED0FEF413A203");
    // Longer than nettle documents; computed with OpenSSL's BF_set_key, which
    // reads up to 72 key bytes.
    row("key 60 bytes", longKey(60), "0123456789ABCDEF", "60BAFFBCD81FA51C");
    row("key 72 bytes", longKey(72), "0123456789ABCDEF", "B9B88749E8073D43");
    row("key 80 bytes", longKey(80), "0123456789ABCDEF", "B9B88749E8073D43");
}

void TestBlowfishCipher::publishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, clear);
    QFETCH(QByteArray, cipher);

    BlowfishCipher blowfish(key);
    QCOMPARE(blowfish.encrypt(clear).toHex(), cipher.toHex());
    QCOMPARE(blowfish.decrypt(cipher).toHex(), clear.toHex());
}

void TestBlowfishCipher::roundTrip_data()
{
    QTest::addColumn<bool>("padding");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("cipherSize");

    QTest::newRow("plain 8") << false << 8 << 8;
    QTest::newRow("plain 64") << false << 64 << 64;
    QTest::newRow("padded 1") << true << 1 << 8;
    QTest::newRow("padded 7") << true << 7 << 8;
    QTest::newRow("padded 8") << true << 8 << 16;
    QTest::newRow("padded 13") << true << 13 << 16;
}

void TestBlowfishCipher::roundTrip()
{
    QFETCH(bool, padding);
    QFETCH(int, size);
    QFETCH(int, cipherSize);

    const QByteArray clear = sequence(size);
    BlowfishCipher blowfish("round trip key");
    blowfish.setPaddingEnabled(padding);
    QCOMPARE(blowfish.isPaddingEnabled(), padding);

    const QByteArray cipher = blowfish.encrypt(clear);
    QCOMPARE(cipher.size(), cipherSize);
    QVERIFY(cipher != clear.left(cipherSize));
    QCOMPARE(blowfish.decrypt(cipher), clear);
}

void TestBlowfishCipher::alignedClearTextGainsBlockOfEights()
{
    const QByteArray clear("8 bytes!");
    BlowfishCipher padded("key");
    padded.setPaddingEnabled(true);
    BlowfishCipher plain("key");

    const QByteArray cipher = padded.encrypt(clear);
    QCOMPARE(cipher.size(), 16);
    QCOMPARE(cipher.mid(8), plain.encrypt(QByteArray(8, '\x08')));
    QCOMPARE(padded.decrypt(cipher), clear);
}

void TestBlowfishCipher::equalBlocksGiveEqualCipherBlocks()
{
    BlowfishCipher blowfish("codebook");
    const QByteArray cipher = blowfish.encrypt(QByteArray("sameblocsameblocdiffblok"));
    QCOMPARE(cipher.mid(0, 8), cipher.mid(8, 8));
    QVERIFY(cipher.mid(16, 8) != cipher.mid(0, 8));
}

void TestBlowfishCipher::emptyKeyFailsEveryTime()
{
    LogCapture log;
    BlowfishCipher blowfish{QByteArray()};
    QVERIFY(blowfish.encrypt("12345678").isEmpty());
    QVERIFY(blowfish.decrypt("12345678").isEmpty());
    QVERIFY(blowfish.encrypt("12345678").isEmpty());
    QCOMPARE(log.getLines(), QStringList({kInitWarning, kInitWarning, kInitWarning}));
}

void TestBlowfishCipher::unpaddedLengthIsRefused()
{
    LogCapture log;
    BlowfishCipher blowfish("key");
    QVERIFY(blowfish.encrypt("1234567").isEmpty());
    QVERIFY(blowfish.encrypt(QByteArray()).isEmpty());
    QCOMPARE(log.getLines(), QStringList({kLengthWarning}));
}

void TestBlowfishCipher::badCipherTextLength_data()
{
    QTest::addColumn<bool>("padding");
    QTest::addColumn<int>("size");

    QTest::newRow("empty") << false << 0;
    QTest::newRow("7 bytes") << false << 7;
    QTest::newRow("12 bytes, padded") << true << 12;
}

void TestBlowfishCipher::badCipherTextLength()
{
    QFETCH(bool, padding);
    QFETCH(int, size);

    LogCapture log;
    BlowfishCipher blowfish("key");
    blowfish.setPaddingEnabled(padding);
    QVERIFY(blowfish.decrypt(sequence(size)).isEmpty());
    QVERIFY(log.getLines().isEmpty());
}

void TestBlowfishCipher::badPadding_data()
{
    QTest::addColumn<QByteArray>("clear");

    QTest::newRow("3 after other bytes") << QByteArray("firstblkabcde\x01\x03\x03");
    QTest::newRow("zero") << QByteArray("firstblkabcdefg\x00", 16);
    QTest::newRow("nine nines") << (QByteArray("firstbl") + QByteArray(9, '\x09'));
    QTest::newRow("255") << (QByteArray("firstblk") + QByteArray(8, '\xff'));
}

void TestBlowfishCipher::badPadding()
{
    QFETCH(QByteArray, clear);

    // Enciphered without padding, so that the deciphered text ends exactly
    // with the bytes under test.
    BlowfishCipher plain("padding key");
    const QByteArray cipher = plain.encrypt(clear);

    LogCapture log;
    BlowfishCipher padded("padding key");
    padded.setPaddingEnabled(true);
    QVERIFY(padded.decrypt(cipher).isEmpty());
    QVERIFY(log.getLines().isEmpty());
}

void TestBlowfishCipher::deciphersIndependentFixture()
{
    const QByteArray cipher = QByteArray::fromBase64(readFixture(QStringLiteral("payload.b64")));
    const QByteArray zlib = readFixture(QStringLiteral("payload.zlib"));

    BlowfishCipher padded("tolvi-fixture-16");
    padded.setPaddingEnabled(true);
    QCOMPARE(padded.decrypt(cipher).toHex(), zlib.toHex());

    // Without padding, as the payload decoder reads it: the padding remains.
    BlowfishCipher plain("tolvi-fixture-16");
    QCOMPARE(plain.decrypt(cipher).toHex(), (zlib + QByteArray(6, '\x06')).toHex());
}

TOLVI_TEST_MAIN(TestBlowfishCipher)
#include "tst_BlowfishCipher.moc"
