// What leaves the process as text (the debug log, the crash report, error
// reports) goes through the masking. A known secret long enough to be masked
// by value, written in a line, as itself, percent-encoded, form-encoded,
// quoted (as the message log quotes a text or a byte array, or a JSON text
// once more), as JavaScript's escape() and PHP's htmlentities() write it, as
// numbered references with leading zeros, or in capitals when it is
// hexadecimal as a key is, leaves no piece of four characters or more
// behind; a secret variable never keeps its value, in a line or in an
// address; masking twice changes nothing more.
#include "FuzzSupport.h"

#include "SecretMask.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// The shortest piece looked for.
constexpr int ShortestPiece = 4;

QString percentEncoded(const QString &secret)
{
    QString encoded;
    for (const char byte : secret.toUtf8())
        encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    return encoded;
}

// As a form body writes it: unreserved characters as they are, a blank as "+".
QString formEncoded(const QString &secret)
{
    return QString::fromLatin1(secret.toUtf8().toPercentEncoding(" ").replace(' ', '+'));
}

// As the message log writes a text or a byte array: quoted, escaped.
template<typename Printed>
QString printed(const Printed &value)
{
    QString line;
    QDebug(&line) << value;
    return line.trimmed();
}

// As JavaScript's escape() writes it: UTF-16 units, a few characters as they
// are, the rest as %XX below 256 and %uXXXX beyond.
QString scriptEscaped(const QString &secret)
{
    static const QString kept = QStringLiteral("@*_+-./");
    QString escaped;
    for (const QChar unit : secret) {
        const ushort code = unit.unicode();
        if ((code < 0x80 && unit.isLetterOrNumber()) || kept.contains(unit))
            escaped += unit;
        else if (code < 0x100)
            escaped += QStringLiteral("%%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += QStringLiteral("%u%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
    }
    return escaped;
}

// As PHP's htmlentities() writes it: the named references where HTML has
// one (a few of them), quotes and markup escaped, the rest as it is.
QString htmlEntities(const QString &secret)
{
    static const QList<QPair<QChar, QString>> named{
        {QLatin1Char('&'), QStringLiteral("&amp;")},    {QLatin1Char('"'), QStringLiteral("&quot;")},
        {QLatin1Char('\''), QStringLiteral("&#039;")},  {QLatin1Char('<'), QStringLiteral("&lt;")},
        {QLatin1Char('>'), QStringLiteral("&gt;")},     {QChar(0xE9), QStringLiteral("&eacute;")},
        {QChar(0xE2), QStringLiteral("&acirc;")},       {QChar(0xEB), QStringLiteral("&euml;")},
        {QChar(0xE7), QStringLiteral("&ccedil;")},      {QChar(0xA0), QStringLiteral("&nbsp;")},
        {QChar(0x153), QStringLiteral("&oelig;")},      {QChar(0x20AC), QStringLiteral("&euro;")}};
    QString written;
    for (const QChar character : secret) {
        const auto found = std::find_if(named.cbegin(), named.cend(),
                                        [character](const QPair<QChar, QString> &one) { return one.first == character; });
        written += found != named.cend() ? found->second : QString(character);
    }
    return written;
}

// Every character as a numbered reference, decimal or hexadecimal by turns,
// with leading zeros, as browsers read them; those whose number a browser
// reads as another character (none, the Western single bytes' 0x80 to 0x9F)
// as they are.
QString numberedReferences(const QString &secret)
{
    QString written;
    int turn = 0;
    for (const uint codePoint : secret.toUcs4()) {
        if (codePoint == 0 || (codePoint >= 0x80 && codePoint <= 0x9F))
            written += QString::fromUcs4(&codePoint, 1);
        else
            written += ++turn % 2 ? QStringLiteral("&#00%1;").arg(codePoint)
                                  : QStringLiteral("&#x00%1;").arg(codePoint, 0, 16);
    }
    return written;
}

bool isHexadecimal(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9a-fA-F]+\\z"));
    return digits.match(text).hasMatch();
}

// How the secret is written into the line, chosen by the input.
QString writtenForm(const QString &secret, int choice)
{
    switch (choice) {
    case 10:
        return numberedReferences(secret);
    case 7:
        return scriptEscaped(secret);
    case 8:
        return htmlEntities(secret);
    case 9:
        return isHexadecimal(secret) ? secret.toUpper() : secret;
    case 4:
        return printed(secret);
    case 5:
        return printed(secret.toUtf8());
    case 6:
        return printed(QJsonDocument(QJsonArray{secret}).toJson(QJsonDocument::Compact));
    case 1:
        return percentEncoded(secret);
    case 2:
        return formEncoded(secret);
    case 3:
        return QString::fromLatin1(QUrl::toPercentEncoding(secret));
    default:
        return secret;
    }
}

// How many characters quote the written form on each side ("...", or
// "[\"...\"]" for the JSON text): the rest is the secret's own characters,
// escaped; the quotes belong to the text around it.
int quotingSize(int choice)
{
    return choice == 6 ? 4 : choice == 4 || choice == 5 ? 1 : 0;
}

// A piece may show in the result without coming from the secret: when the
// text around it holds it, or when it leans on a mask.
bool mayShowAnyway(const QString &piece, const QString &before, const QString &after)
{
    return before.contains(piece) || after.contains(piece) || piece.startsWith(QLatin1Char('*'))
           || piece.endsWith(QLatin1Char('*')) || piece.contains(SecretMask::mask());
}

void checkNoPieceLeft(const QString &secret, const QString &written, const QString &before, const QString &after,
                      const QString &masked)
{
    for (const QString &form : {secret, percentEncoded(secret), formEncoded(secret), written}) {
        // From each start, the shortest piece that cannot show anyway is enough:
        // the longer ones hold it, so they cannot show without it.
        for (int start = 0; start + ShortestPiece <= form.size(); ++start) {
            for (int length = ShortestPiece; start + length <= form.size(); ++length) {
                const QString piece = form.mid(start, length);
                if (mayShowAnyway(piece, before, after))
                    continue;
                FUZZ_CHECK(!masked.contains(piece),
                           QStringLiteral("secret \"%1\", piece \"%2\" left in \"%3\" (around it: \"%4\")")
                               .arg(secret, piece, masked, before + QLatin1Char('|') + after));
                break;
            }
        }
    }
}

// After masking, every secret variable's value is the mask.
void checkVariablesMasked(const QString &masked)
{
    static const QRegularExpression variable(
        QStringLiteral("(^|[?&;\\s\"'])(?:auth_key|password|pwd|pwd_check)(?:\\[\\]|%5B%5D)?=(.{0,8})"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    auto matches = variable.globalMatch(masked);
    while (matches.hasNext()) {
        const QString value = matches.next().captured(2);
        FUZZ_CHECK(value == SecretMask::mask(), QStringLiteral("value \"%1\" in \"%2\"").arg(value, masked));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int choice = input.ConsumeIntegralInRange(0, 10);
    const QString secret = Fuzz::text(input, 40);
    const QString otherSecret = Fuzz::text(input, 40);
    const QString before = Fuzz::text(input, 200);
    const QString after = Fuzz::text(input, 200);

    const QString written = writtenForm(secret, choice);
    const QString line = before + written + after;
    const QString masked = SecretMask::maskKnownSecrets(line, {secret, otherSecret});
    if (SecretMask::isMatchedByValue(secret)) {
        const int quoting = quotingSize(choice);
        checkNoPieceLeft(secret, written.mid(quoting, written.size() - 2 * quoting), before + written.left(quoting),
                         written.right(quoting) + after, masked);
    }
    checkVariablesMasked(masked);
    // A secret holding the mask's own character finds itself again in a mask.
    if (!secret.contains(QLatin1Char('*')) && !otherSecret.contains(QLatin1Char('*')))
        FUZZ_CHECK(SecretMask::maskKnownSecrets(masked, {secret, otherSecret}) == masked, masked);

    const QString byName = SecretMask::maskText(line);
    checkVariablesMasked(byName);
    FUZZ_CHECK(SecretMask::maskText(byName) == byName, byName);

    const QUrlQuery maskedQuery{QUrl(SecretMask::maskUrl(QUrl(line)))};
    for (const auto &item : maskedQuery.queryItems(QUrl::FullyDecoded)) {
        if (SecretMask::isSecretName(item.first))
            FUZZ_CHECK(item.second == SecretMask::mask(), line);
    }
    return 0;
}
