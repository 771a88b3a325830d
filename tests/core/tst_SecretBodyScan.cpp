#include "EngineCharsets.h"
#include "SecretBodyScan.h"
#include "SecretMask.h"
#include "TolviTest.h"

#include <QTextCodec>
#include <QUrl>

#include <memory>

// A body is read for the member's secrets in every encoding the engine may
// decode it from, whatever it says of its own, and as it comes, in pieces
// of any size.
class TestSecretBodyScan : public QObject
{
    Q_OBJECT

private slots:
    void everyEncoding_data();
    void everyEncoding();
    void writtenForms_data();
    void writtenForms();
    void secretAcrossPieces_data();
    void secretAcrossPieces();
};

namespace {

const QString kPassword = QString::fromUtf8("oré-pw!");
const QString kKey = QStringLiteral("9e107d9d372bb6826bd81d3542a419d6");

// Without the byte-order mark the toolkit writes first.
QByteArray encoded(const QByteArray &codec, const QString &text)
{
    const std::unique_ptr<QTextEncoder> encoder(QTextCodec::codecForName(codec)->makeEncoder(QTextCodec::IgnoreHeader));
    return encoder->fromUnicode(text);
}

QByteArray byteOrderMark(const QByteArray &codec)
{
    static const QHash<QByteArray, QByteArray> marks{{"UTF-16LE", QByteArray("\xff\xfe")},
                                                     {"UTF-16BE", QByteArray("\xfe\xff")},
                                                     {"UTF-32LE", QByteArray("\xff\xfe\0\0", 4)},
                                                     {"UTF-32BE", QByteArray("\0\0\xfe\xff", 4)}};
    return marks.value(codec);
}

// A password of letters and digits that the set writes, in its lower half
// and in its upper half.
QString passwordWrittenIn(QTextCodec *codec)
{
    QString password;
    for (const int half : {0x30, 0x80}) {
        for (int byte = half, taken = 0; byte < 0x100 && taken < 5; ++byte) {
            const QString character = codec->toUnicode(QByteArray(1, char(byte)));
            if (character.size() != 1 || !character.at(0).isLetterOrNumber() || password.contains(character))
                continue;
            password += character;
            ++taken;
        }
    }
    return password;
}

} // namespace

// In each, a box holding the password is found; the same box empty is
// not.
void TestSecretBodyScan::everyEncoding_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("held");

    const auto addRows = [](const QByteArray &codec, const QByteArray &opening, const QString &password) {
        const QString page = QStringLiteral("<p>Gagnez un lot</p><input type=\"password\" value=\"%1\">");
        const char *const marked = opening.isEmpty() ? "" : ", marked";
        QTest::addRow("%s%s", codec.constData(), marked) << opening + encoded(codec, page.arg(password)) << password
                                                        << true;
        QTest::addRow("%s%s, no password", codec.constData(), marked)
            << opening + encoded(codec, page.arg(QString())) << password << false;
    };
    const QString everywhere = kPassword + QString::fromUtf8("-€œ-пароль");
    for (const QByteArray codec : {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
        addRows(codec, QByteArray(), everywhere);
        if (!byteOrderMark(codec).isEmpty())
            addRows(codec, byteOrderMark(codec), everywhere);
    }
    for (const QString &name : EngineCharsets::singleByteNames()) {
        QTextCodec *const codec = QTextCodec::codecForName(name.toLatin1());
        QVERIFY2(codec, qPrintable(name));
        addRows(name.toLatin1(), QByteArray(), passwordWrittenIn(codec));
    }
}

void TestSecretBodyScan::everyEncoding()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, password);
    QFETCH(bool, held);

    QCOMPARE(SecretMask::holdsKnownSecret(body, {password, kKey}), held);
}

// As the secrets are written in a page or a reply, in encodings of one byte
// to the character and of several.
void TestSecretBodyScan::writtenForms_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("held");

    const QString link = QStringLiteral("<a href=\"login.php?p=%1\">suite</a>")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(kPassword)));
    const QString json = QStringLiteral("{\"pass\": \"or\\u00e9-pw!\"}");
    const QString references = QStringLiteral("<input value=\"or&eacute;-pw&#x21;\">");
    const QString keyed = QStringLiteral("<a href=\"app.php?auth_key=%1\">").arg(kKey.toUpper());
    const QString plain = QStringLiteral("<p>Gagnez un week-end \u00e0 Lyon</p>");
    for (const QByteArray codec : {"UTF-8", "windows-1252", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
        QTest::addRow("%s, percent-encoded", codec.constData()) << codec << link << true;
        QTest::addRow("%s, escaped in JSON", codec.constData()) << codec << json << true;
        QTest::addRow("%s, HTML references", codec.constData()) << codec << references << true;
        QTest::addRow("%s, the key in capitals", codec.constData()) << codec << keyed << true;
        QTest::addRow("%s, no secret", codec.constData()) << codec << plain << false;
    }
}

void TestSecretBodyScan::writtenForms()
{
    QFETCH(QByteArray, codec);
    QFETCH(QString, text);
    QFETCH(bool, held);

    QCOMPARE(SecretMask::holdsKnownSecret(encoded(codec, text), {kPassword, kKey}), held);
}

void TestSecretBodyScan::secretAcrossPieces_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QStringList>("secrets");

    const QString text(70 * 1024, QLatin1Char('a'));
    QTest::newRow("UTF-8") << text.toLatin1() << kPassword.toUtf8() << QStringList{kPassword};
    QTest::newRow("Western") << text.toLatin1() << encoded("windows-1252", kPassword) << QStringList{kPassword};
    QTest::newRow("ASCII") << text.toLatin1() << kKey.toLatin1() << QStringList{kKey};
    QTest::newRow("percent-encoded") << text.toLatin1() << QUrl::toPercentEncoding(kPassword)
                                     << QStringList{kPassword, kKey};
    QTest::newRow("UTF-16") << encoded("UTF-16BE", text) << encoded("UTF-16BE", kKey) << QStringList{kKey};
    QTest::newRow("UTF-32") << encoded("UTF-32BE", text) << encoded("UTF-32BE", kPassword)
                            << QStringList{kPassword};
    // The first NUL byte comes with the secret: the decodings of UTF-16 and
    // UTF-32 begin late, from what was kept of the pieces before.
    QTest::newRow("escaped in UTF-16, the first NUL byte late")
        << text.toLatin1() << encoded("UTF-16LE", QStringLiteral("or\\u00e9-pw!")) << QStringList{kPassword};
}

// Cut anywhere, in two or in single bytes, the secret is found, and not
// before its last byte came.
void TestSecretBodyScan::secretAcrossPieces()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, secret);
    QFETCH(QStringList, secrets);

    const QByteArray body = before + secret + "</p>";
    for (int cut = before.size() - 2; cut < before.size() + secret.size(); ++cut) {
        SecretBodyScan scan(secrets);
        QVERIFY(!scan.read(body.left(cut)));
        QVERIFY2(scan.read(body.mid(cut)), qPrintable(QString::number(cut)));
    }
    SecretBodyScan byBytes(secrets);
    QVERIFY(!byBytes.read(before));
    for (int at = 0; at < secret.size() - 1; ++at)
        QVERIFY2(!byBytes.read(secret.mid(at, 1)), qPrintable(QString::number(at)));
    QVERIFY(byBytes.read(secret.right(1)));
    QVERIFY(byBytes.isFound());
    QVERIFY(byBytes.read("more"));
}

TOLVI_TEST_MAIN(TestSecretBodyScan)
#include "tst_SecretBodyScan.moc"
