#include "SecretBodyScan.h"
#include "SecretMask.h"
#include "TolviTest.h"

#include <QTextCodec>

#include <memory>

// A body is read for the member's secrets as the engine may decode it, and
// as it comes, in pieces of any size.
class TestSecretBodyScan : public QObject
{
    Q_OBJECT

private slots:
    void everyDecoding_data();
    void everyDecoding();
    void charsetOf_data();
    void charsetOf();
    void secretAcrossPieces_data();
    void secretAcrossPieces();
};

namespace {

const QString kPassword = QString::fromUtf8("oré-pw!");
const QString kKey = QStringLiteral("9e107d9d372bb6826bd81d3542a419d6");
// An organiser's password that no Western encoding writes.
const QString kCyrillic = QString::fromUtf8("пароль-7");

// Without the byte-order mark the toolkit writes first.
QByteArray encoded(const char *codec, const QString &text)
{
    const std::unique_ptr<QTextEncoder> encoder(QTextCodec::codecForName(codec)->makeEncoder(QTextCodec::IgnoreHeader));
    return encoder->fromUnicode(text);
}

QByteArray utf16(const QString &text, bool bigEndian, bool marked = false)
{
    QByteArray bytes = marked ? QByteArray(bigEndian ? "\xfe\xff" : "\xff\xfe") : QByteArray();
    return bytes + encoded(bigEndian ? "UTF-16BE" : "UTF-16LE", text);
}

} // namespace

void TestSecretBodyScan::everyDecoding_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("held");

    const QString box = QStringLiteral("<input type=\"password\" value=\"%1\">").arg(kPassword);
    const QString links = QStringLiteral("<a href=\"app.php?x=1&amp;s=%1\">suite</a>").arg(kKey);
    const QString json = QStringLiteral("{\"pass\": \"%1\"}").arg(kPassword);
    const QString plain = QStringLiteral("<p>Gagnez un week-end à Lyon</p>");
    QTest::newRow("UTF-8") << QByteArray("text/html; charset=utf-8") << box.toUtf8() << true;
    QTest::newRow("Western") << QByteArray("text/html; charset=windows-1252") << encoded("windows-1252", box) << true;
    QTest::newRow("said utf-16, no mark") << QByteArray("text/html; charset=utf-16") << utf16(box, false) << true;
    QTest::newRow("said utf-16be") << QByteArray("application/json; charset=utf-16be") << utf16(json, true) << true;
    QTest::newRow("said utf-16le, keyed links") << QByteArray("text/html; charset=UTF-16LE") << utf16(links, false)
                                                << true;
    QTest::newRow("quoted charset") << QByteArray("text/html; charset=\"utf-16\"") << utf16(box, false) << true;
    QTest::newRow("big-endian mark, said nothing") << QByteArray("text/html") << utf16(box, true, true) << true;
    QTest::newRow("little-endian mark, said UTF-8") << QByteArray("text/html; charset=utf-8")
                                                    << utf16(links, false, true) << true;
    // The engine reads an XML reply's encoding from its first bytes; a
    // page's script may have any reply read as UTF-16.
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?><k>%1</k>").arg(kKey);
    QTest::newRow("XML in UTF-16, said nothing") << QByteArray("application/xml") << utf16(xml, false) << true;
    QTest::newRow("said another single-byte charset") << QByteArray("text/html; charset=macintosh")
                                                      << encoded("macintosh", box) << true;
    // Where the headers say no charset, the document's start may.
    const QString cyrillicBox = QStringLiteral("<input value=\"%1\">").arg(kCyrillic);
    QTest::newRow("declared in a meta element") << QByteArray("text/html")
                                                << encoded("KOI8-R", "<html><head><meta charset=\"koi8-r\"></head>"
                                                                     "<body>" + cyrillicBox)
                                                << true;
    QTest::newRow("declared in a meta element's content")
        << QByteArray("text/html")
        << encoded("windows-1251", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                                   + cyrillicBox)
        << true;
    QTest::newRow("declared in an XML declaration")
        << QByteArray("application/xml")
        << encoded("KOI8-R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><p>" + kCyrillic + "</p>") << true;
    QTest::newRow("said a charset that shifts") << QByteArray("text/html; charset=utf-7") << encoded("UTF-7", box)
                                                << true;
    // Read whole: the toolkit's conversions of bytes stop at a NUL.
    QTest::newRow("a NUL byte before the key") << QByteArray("text/html")
                                               << QByteArray("<p>\0</p>", 8) + links.toUtf8() << true;
    QTest::newRow("a NUL byte before the password") << QByteArray("text/html")
                                                    << QByteArray("<p>\0</p>", 8) + box.toUtf8() << true;
    QTest::newRow("UTF-16 without a secret") << QByteArray("text/html; charset=utf-16") << utf16(plain, false)
                                             << false;
    QTest::newRow("UTF-16 with a mark, without a secret") << QByteArray("text/html") << utf16(plain, true, true)
                                                          << false;
    QTest::newRow("an unknown charset") << QByteArray("text/html; charset=x-nothing") << plain.toUtf8() << false;
}

void TestSecretBodyScan::everyDecoding()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, held);

    QCOMPARE(SecretMask::holdsKnownSecret(body, {kPassword, kKey, kCyrillic}, contentType), held);
}

void TestSecretBodyScan::charsetOf_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("none") << QByteArray("text/html") << QByteArray();
    QTest::newRow("plain") << QByteArray("text/html; charset=UTF-16") << QByteArray("utf-16");
    QTest::newRow("quoted, blanks") << QByteArray("text/html ;  Charset = \"utf-16be\" ") << QByteArray("utf-16be");
    QTest::newRow("among others") << QByteArray("application/json; q=1; charset=utf-16le; x=y")
                                  << QByteArray("utf-16le");
    QTest::newRow("empty type") << QByteArray() << QByteArray();
}

void TestSecretBodyScan::charsetOf()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);

    QCOMPARE(SecretBodyScan::charsetOf(contentType), charset);
}

void TestSecretBodyScan::secretAcrossPieces_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QStringList>("secrets");

    const QByteArray text(70 * 1024, 'a');
    QTest::newRow("UTF-8") << QByteArray("text/html; charset=utf-8") << text << kPassword.toUtf8()
                           << QStringList{kPassword};
    QTest::newRow("Western") << QByteArray("text/html") << text << encoded("windows-1252", kPassword)
                             << QStringList{kPassword};
    QTest::newRow("ASCII") << QByteArray("text/html") << text << kKey.toLatin1() << QStringList{kKey};
    QTest::newRow("percent-encoded") << QByteArray("text/html") << text
                                     << QUrl::toPercentEncoding(kPassword) << QStringList{kPassword, kKey};
    QTest::newRow("said UTF-16") << QByteArray("text/html; charset=utf-16le") << utf16(QString(text), false)
                                 << utf16(kKey, false) << QStringList{kKey};
    // The declaration is whole in the second piece only: its reading joins
    // late, from the body's start.
    QTest::newRow("declared charset") << QByteArray("text/html") << QByteArray("<meta charset=\"koi8-r\">")
                                      << encoded("KOI8-R", kCyrillic) << QStringList{kCyrillic, kKey};
    // The first NUL byte comes with the secret: the UTF-16 readings join
    // late, from what was kept of the pieces before.
    QTest::newRow("UTF-16 said nothing") << QByteArray("application/xml") << text << utf16(kPassword, false)
                                         << QStringList{kPassword};
}

// Cut anywhere, in two or in single bytes, the secret is found, and not
// before its last byte came.
void TestSecretBodyScan::secretAcrossPieces()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, secret);
    QFETCH(QStringList, secrets);

    const QByteArray body = before + secret + "</p>";
    for (int cut = before.size() - 2; cut < before.size() + secret.size(); ++cut) {
        SecretBodyScan scan(secrets, contentType);
        QVERIFY(!scan.read(body.left(cut)));
        QVERIFY2(scan.read(body.mid(cut)), qPrintable(QString::number(cut)));
    }
    SecretBodyScan byBytes(secrets, contentType);
    QVERIFY(!byBytes.read(before));
    for (int at = 0; at < secret.size() - 1; ++at)
        QVERIFY2(!byBytes.read(secret.mid(at, 1)), qPrintable(QString::number(at)));
    QVERIFY(byBytes.read(secret.right(1)));
    QVERIFY(byBytes.isFound());
    QVERIFY(byBytes.read("more"));
}

TOLVI_TEST_MAIN(TestSecretBodyScan)
#include "tst_SecretBodyScan.moc"
