#include "TolviTest.h"

#include "Base64.h"
#include "StdStrings.h"

class TestBase64 : public QObject
{
    Q_OBJECT

private slots:
    void vectors_data();
    void vectors();
    void decodeStops_data();
    void decodeStops();
};

void TestBase64::vectors_data()
{
    QTest::addColumn<std::string>("plain");
    QTest::addColumn<std::string>("encoded");

    // RFC 4648, section 10.
    QTest::newRow("empty") << std::string() << std::string();
    QTest::newRow("f") << std::string("f") << std::string("Zg==");
    QTest::newRow("fo") << std::string("fo") << std::string("Zm8=");
    QTest::newRow("foo") << std::string("foo") << std::string("Zm9v");
    QTest::newRow("foob") << std::string("foob") << std::string("Zm9vYg==");
    QTest::newRow("fooba") << std::string("fooba") << std::string("Zm9vYmE=");
    QTest::newRow("foobar") << std::string("foobar") << std::string("Zm9vYmFy");
    QTest::newRow("high bytes") << std::string("\xff\xfe\x80\x00", 4) << std::string("//6AAA==");
    QTest::newRow("address") << std::string("http://127.0.0.1:8081/jeu?id=3&p=\xc3\xa9t\xc3\xa9")
                             << std::string("aHR0cDovLzEyNy4wLjAuMTo4MDgxL2pldT9pZD0zJnA9w6l0w6k=");
}

void TestBase64::vectors()
{
    QFETCH(std::string, plain);
    QFETCH(std::string, encoded);

    QCOMPARE(base64Encode(plain), encoded);
    QCOMPARE(base64Encode(reinterpret_cast<const unsigned char *>(plain.data()),
                          static_cast<unsigned>(plain.size())),
             encoded);
    QCOMPARE(base64Decode(encoded), plain);
}

void TestBase64::decodeStops_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("decoded");

    QTest::newRow("at the first =, alphabet after it") << std::string("Zm9v=YmFy") << std::string("foo");
    QTest::newRow("at a blank") << std::string("Zm9v YmFy") << std::string("foo");
    QTest::newRow("at a line feed") << std::string("Zm9v\nYmFy") << std::string("foo");
    QTest::newRow("at the URL-safe alphabet") << std::string("Zm9v-_") << std::string("foo");
    QTest::newRow("at a byte above 0x7f") << std::string("Zm9v\xc3\xa9YmFy") << std::string("foo");
    QTest::newRow("at 0xff") << std::string("\xffZm9v") << std::string();
    QTest::newRow("at a NUL byte") << std::string("Zm9v\0YmFy", 9) << std::string("foo");
    QTest::newRow("one character left") << std::string("Zm9vY") << std::string("foo");
    QTest::newRow("two characters left") << std::string("Zm9vYg") << std::string("foob");
    QTest::newRow("three characters left") << std::string("Zm9vYmE") << std::string("fooba");
    QTest::newRow("one character") << std::string("Z") << std::string();
    QTest::newRow("only padding") << std::string("====") << std::string();
}

void TestBase64::decodeStops()
{
    QFETCH(std::string, text);
    QFETCH(std::string, decoded);

    QCOMPARE(base64Decode(text), decoded);
}

TOLVI_TEST_MAIN(TestBase64)
#include "tst_Base64.moc"
