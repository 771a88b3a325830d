/*
 * Checks ToolBox's key processing, number extraction and zlib inflation, plus the message
 * constructors of TolviException. Inflate inputs are built here with zlib's own compress, so each
 * case compares a round trip against the original bytes. Damaged streams are made by cutting or
 * altering a good one, and every damaged input must yield an empty result. A missing number is
 * signalled by a thrown TolviException pointer, which the test takes over and frees.
 */
#include "TolviTest.h"

#include "LogCapture.h"
#include "TolviException.h"
#include "ToolBox.h"

#include <memory>

#include <zlib.h>

namespace {

QByteArray zlibStream(const QByteArray &plain)
{
    // Compresses into a buffer sized by compressBound, then shrinks it to the length that compress
    // writes back into size. The output is a full zlib stream with a header and a trailing
    // checksum.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray stream(static_cast<int>(size), '\0');
    compress(reinterpret_cast<Bytef *>(stream.data()), &size,
             reinterpret_cast<const Bytef *>(plain.constData()), static_cast<uLong>(plain.size()));
    stream.resize(static_cast<int>(size));
    return stream;
}

QByteArray largeText()
{
    QByteArray text;
    // 20000 lines of about 24 bytes each, roughly 470 KB, far beyond the 16-byte size hint given
    // below.
    for (int i = 0; i < 20000; ++i)
        text += "ligne " + QByteArray::number(i) + " du concours\n";
    return text;
}

} // namespace

class TestToolBox : public QObject
{
    Q_OBJECT

private slots:
    void processKey_data();
    void processKey();

    void extractNumber_data();
    void extractNumber();
    void extractNumberWithoutDigit_data();
    void extractNumberWithoutDigit();
    void exceptionMessages();

    void inflate_data();
    void inflate();
    void inflateDamaged_data();
    void inflateDamaged();
};

void TestToolBox::processKey_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray() << QByteArray("3edf9a5203199188d463b4e1f1d2b70e");
    QTest::newRow("short") << QByteArray("abc") << QByteArray("22c6a95c4bc421d932e44981e1f44145");
    QTest::newRow("hex key") << QByteArray("0123456789abcdef0123456789abcdef")
                             << QByteArray("146ad33df114edab09a76f41c40a471b");
    QTest::newRow("utf-8 bytes") << QByteArray("cl\xc3\xa9") << QByteArray("e9a492133434ffd48d456ecf661bcb36");
}

void TestToolBox::processKey()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);

    QCOMPARE(ToolBox::processKey(key), expected);
}

void TestToolBox::extractNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("command") << QStringLiteral("contest-play-1234") << 1234;
    QTest::newRow("leading zeros") << QStringLiteral("007") << 7;
    // Only the first run of digits counts: 12 is read, and 34 is never looked at.
    QTest::newRow("first run only") << QStringLiteral("contest-12-ignore-34") << 12;
    QTest::newRow("digit alone") << QStringLiteral("x0y") << 0;
    QTest::newRow("int max") << QStringLiteral("id2147483647") << 2147483647;
    // One past 2147483647 gives 0 rather than a wrapped value or an exception, as does the
    // 20-digit text.
    QTest::newRow("beyond int") << QStringLiteral("id2147483648") << 0;
    QTest::newRow("far beyond int") << QStringLiteral("99999999999999999999") << 0;
    QTest::newRow("sign ignored") << QStringLiteral("contest-ignore--5") << 5;
    // Arabic-Indic digits are skipped, not read, so only the ASCII 42 counts.
    QTest::newRow("non-ascii digits skipped") << QStringLiteral("\u0663\u0664-42") << 42;
}

void TestToolBox::extractNumber()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    QCOMPARE(ToolBox::extractNumber(text), expected);
}

void TestToolBox::extractNumberWithoutDigit_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << QStringLiteral("contest-ignore");
    QTest::newRow("arabic-indic digits") << QStringLiteral("\u0663\u0664");
}

void TestToolBox::extractNumberWithoutDigit()
{
    QFETCH(QString, text);

    // The exception is thrown as a pointer; the unique_ptr takes it over so it is freed whatever
    // the checks find.
    std::unique_ptr<TolviException> caught;
    try {
        ToolBox::extractNumber(text);
    } catch (TolviException *exception) {
        caught.reset(exception);
    }
    QVERIFY(caught);
    QCOMPARE(caught->getMessage(), QString::fromUtf8("Aucun nombre trouv\xc3\xa9"));
}

void TestToolBox::exceptionMessages()
{
    QCOMPARE(TolviException().getMessage(), QStringLiteral("Une erreur s'est produite"));
    // The char and std::string constructors read their bytes as UTF-8, matching the QString built
    // from the same bytes.
    QCOMPARE(TolviException("\xc3\xa9" "chec").getMessage(), QString::fromUtf8("\xc3\xa9" "chec"));
    QCOMPARE(TolviException(std::string("\xc3\xa9" "chec")).getMessage(), QString::fromUtf8("\xc3\xa9" "chec"));
    QCOMPARE(TolviException(QStringLiteral("texte")).getMessage(), QStringLiteral("texte"));
}

void TestToolBox::inflate_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("expectedSize");

    const QByteArray small("{\"ERROR\":0,\"DATA\":\"donn\xc3\xa9" "es\"}");
    const QByteArray large = largeText();

    // Size hints: 0 means none, and 16 is far below the large text, so inflation must go past it.
    // 4096 is above the small text, so the output must stop at what was really inflated.
    QTest::newRow("no size") << small << 0;
    QTest::newRow("exact size") << small << small.size();
    QTest::newRow("size too small") << large << 16;
    QTest::newRow("size too large") << small << 4096;
    QTest::newRow("large, no size") << large << 0;
    QTest::newRow("empty payload") << QByteArray() << 0;
}

void TestToolBox::inflate()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, expectedSize);

    QCOMPARE(ToolBox::inflate(zlibStream(plain), expectedSize), plain);
}

void TestToolBox::inflateDamaged_data()
{
    QTest::addColumn<QByteArray>("data");

    const QByteArray stream = zlibStream(largeText());
    QByteArray badChecksum = stream;
    // Flipping the lowest bit of the last byte damages only the trailing checksum and leaves the
    // compressed data readable.
    badChecksum[badChecksum.size() - 1] = static_cast<char>(badChecksum.at(badChecksum.size() - 1) ^ 0x01);

    QTest::newRow("truncated") << stream.left(stream.size() / 2);
    // A zlib stream ends with a 4-byte checksum, so this cut leaves the data whole but unverified.
    QTest::newRow("checksum cut off") << stream.left(stream.size() - 4);
    QTest::newRow("bad checksum") << badChecksum;
    QTest::newRow("not zlib") << QByteArray("ceci n'est pas un flux");
    QTest::newRow("header only") << stream.left(2);
    QTest::newRow("empty") << QByteArray();
}

void TestToolBox::inflateDamaged()
{
    QFETCH(QByteArray, data);

    const LogCapture log; // Qt reports the damage in its own words
    QVERIFY(ToolBox::inflate(data, 0).isEmpty());
}

TOLVI_TEST_MAIN(TestToolBox)
#include "tst_ToolBox.moc"
