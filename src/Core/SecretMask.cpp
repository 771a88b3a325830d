#include "SecretMask.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QVector>

#include <algorithm>

namespace {

const QStringList &secretNames()
{
    static const QStringList names = {
        QStringLiteral("auth_key"), QStringLiteral("password"),
        QStringLiteral("pwd"), QStringLiteral("pwd_check")};
    return names;
}

QString baseName(const QString &name)
{
    static const QStringList listSuffixes = {QStringLiteral("[]"), QStringLiteral("%5B%5D")};
    for (const QString &suffix : listSuffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return name.left(name.size() - suffix.size());
    }
    return name;
}

// One character of a known secret and the ways a line may write it.
struct SecretCharacter {
    QString plain;   // the character itself (a surrogate pair stays whole)
    QString encoded; // each of its UTF-8 bytes as %XX
    bool blank;      // form bodies write a blank as "+"
};

QVector<SecretCharacter> charactersOf(const QString &secret)
{
    QVector<SecretCharacter> characters;
    for (int i = 0; i < secret.size(); ++i) {
        const bool pair = secret.at(i).isHighSurrogate() && i + 1 < secret.size()
                          && secret.at(i + 1).isLowSurrogate();
        const QString plain = secret.mid(i, pair ? 2 : 1);
        QString encoded;
        for (const char byte : plain.toUtf8())
            encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
        characters.append({plain, encoded, plain == QLatin1String(" ")});
        if (pair)
            ++i;
    }
    return characters;
}

void addEndIfWritten(const QString &text, int position, const QString &form,
                     Qt::CaseSensitivity sensitivity, QVector<int> &ends)
{
    const int end = position + form.size();
    if (end <= text.size() && text.midRef(position, form.size()).compare(form, sensitivity) == 0
        && !ends.contains(end))
        ends.append(end);
}

// Where the secret ends when it is written at start (the longest reading when
// several forms fit), or -1. Forms may mix within one secret, and "%" or "+"
// may be read both ways: every reading is followed, never only the first.
int secretEnd(const QString &text, int start, const QVector<SecretCharacter> &characters)
{
    QVector<int> ends{start};
    for (const SecretCharacter &character : characters) {
        QVector<int> next;
        for (const int position : qAsConst(ends)) {
            addEndIfWritten(text, position, character.plain, Qt::CaseSensitive, next);
            // Hexadecimal digits are the only letters of the encoded form.
            addEndIfWritten(text, position, character.encoded, Qt::CaseInsensitive, next);
            if (character.blank)
                addEndIfWritten(text, position, QStringLiteral("+"), Qt::CaseSensitive, next);
        }
        if (next.isEmpty())
            return -1;
        ends = next;
    }
    return *std::max_element(ends.cbegin(), ends.cend());
}

bool mayStartSecret(QChar character, const SecretCharacter &first)
{
    return character == first.plain.at(0) || character == QLatin1Char('%')
           || (first.blank && character == QLatin1Char('+'));
}

// Every place where a known secret is written, overlapping places merged, so
// that a secret overlapping another (or itself) is hidden whole.
QVector<QPair<int, int>> secretSpans(const QString &text, const QStringList &secrets)
{
    QVector<QPair<int, int>> spans;
    for (const QString &secret : secrets) {
        const QVector<SecretCharacter> characters = charactersOf(secret);
        if (characters.isEmpty())
            continue;
        for (int start = 0; start < text.size(); ++start) {
            if (!mayStartSecret(text.at(start), characters.first()))
                continue;
            const int end = secretEnd(text, start, characters);
            if (end > start)
                spans.append({start, end});
        }
    }
    std::sort(spans.begin(), spans.end());
    QVector<QPair<int, int>> merged;
    for (const auto &span : qAsConst(spans)) {
        if (!merged.isEmpty() && span.first <= merged.last().second)
            merged.last().second = std::max(merged.last().second, span.second);
        else
            merged.append(span);
    }
    return merged;
}

} // namespace

QString SecretMask::mask()
{
    return QStringLiteral("********");
}

bool SecretMask::isSecretName(const QString &name)
{
    return secretNames().contains(baseName(name), Qt::CaseInsensitive);
}

QString SecretMask::maskValue(const QString &name, const QString &value)
{
    return isSecretName(name) ? mask() : value;
}

QString SecretMask::maskUrl(const QUrl &url)
{
    if (!url.hasQuery())
        return url.toString();

    const QUrlQuery query(url);
    QUrlQuery masked;
    for (const auto &item : query.queryItems(QUrl::FullyEncoded)) {
        const QString name = QUrl::fromPercentEncoding(item.first.toUtf8());
        masked.addQueryItem(item.first, isSecretName(name) ? mask() : item.second);
    }
    QUrl copy(url);
    copy.setQuery(masked);
    return copy.toString();
}

QString SecretMask::maskText(const QString &text)
{
    // The name must start the text or follow a separator, so that a longer
    // name ending in a secret one ("my_pwd") is left alone.
    static const QRegularExpression pattern(
        QStringLiteral("(^|[?&;\\s\"'])((?:auth_key|password|pwd|pwd_check)(?:\\[\\]|%5B%5D)?=)[^&\\s\"'#]*"),
        QRegularExpression::CaseInsensitiveOption);
    // A reply of the service quoted whole (one that did not parse is put in
    // the error report as it came) carries the key as a JSON member.
    static const QRegularExpression member(
        QStringLiteral("(\"(?:authkey|auth_key|password|pwd|pwd_check)\"\\s*:\\s*\")(?:[^\"\\\\]|\\\\.)*\"?"),
        QRegularExpression::CaseInsensitiveOption);
    QString result(text);
    result.replace(pattern, QStringLiteral("\\1\\2") + mask());
    return result.replace(member, QStringLiteral("\\1") + mask() + QStringLiteral("\""));
}

QString SecretMask::maskText(const QString &text, const QUrl &url)
{
    QString result(text);
    const QString masked = maskUrl(url);
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded)}) {
        if (!form.isEmpty())
            result.replace(form, masked);
    }
    return maskText(result);
}

QString SecretMask::maskKnownSecrets(const QString &text, const QStringList &secrets)
{
    QString result;
    int copied = 0;
    for (const auto &span : secretSpans(text, secrets)) {
        result.append(text.midRef(copied, span.first - copied)).append(mask());
        copied = span.second;
    }
    result.append(text.midRef(copied));
    return maskText(result);
}
