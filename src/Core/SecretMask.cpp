#include "SecretMask.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QVector>

#include <algorithm>
#include <utility>

namespace {

// The words of a variable's name, lower-cased: split at anything but a
// letter or a digit, and where a capital follows a small letter
// ("authKey", "ctl00$pwdNew", "pwd%5B%5D").
QStringList wordsOf(const QString &name)
{
    QStringList words;
    QString word;
    QChar previous;
    for (const QChar character : name) {
        const bool boundary = !character.isLetterOrNumber() || (character.isUpper() && previous.isLower());
        if (boundary && !word.isEmpty())
            words.append(std::exchange(word, QString()));
        if (character.isLetterOrNumber())
            word.append(character.toLower());
        previous = character;
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool saysPassword(const QString &word)
{
    return word.contains(QLatin1String("pwd")) || word.contains(QLatin1String("passw"))
           || word.startsWith(QLatin1String("passphrase")) || word == QLatin1String("pass")
           || word == QLatin1String("passe") || word == QLatin1String("mdp")
           || word == QLatin1String("motdepasse");
}

bool saysKey(const QString &word)
{
    return word.endsWith(QLatin1String("key")) || word.endsWith(QLatin1String("keys"));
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

// Where a variable's value ends: at the next '&', white space, quote or
// fragment.
int variableValueEnd(const QString &text, int at)
{
    while (at < text.size() && !text.at(at).isSpace() && !QStringLiteral("&\"'#").contains(text.at(at)))
        ++at;
    return at;
}

// Where a JSON member's value ends: after its closing quote (the end of a
// text cut short), or at the next separator for a bare value.
int memberValueEnd(const QString &text, int at)
{
    if (at < text.size() && text.at(at) == QLatin1Char('"')) {
        for (++at; at < text.size(); ++at) {
            if (text.at(at) == QLatin1Char('\\'))
                ++at;
            else if (text.at(at) == QLatin1Char('"'))
                return at + 1;
        }
        return text.size();
    }
    while (at < text.size() && !text.at(at).isSpace() && !QStringLiteral(",}]\"").contains(text.at(at)))
        ++at;
    return at;
}

// Text with the value after each head (whose first group is a name) masked
// when the name is a secret's. A value that is no secret is not skipped:
// it may quote an address that holds one.
QString maskValuesAfter(const QString &text, const QRegularExpression &head, int (*valueEnd)(const QString &, int),
                        const QString &masked)
{
    QString result;
    int copied = 0;
    QRegularExpressionMatchIterator matches = head.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart(0) < copied
            || !SecretMask::isSecretName(QUrl::fromPercentEncoding(match.captured(1).toUtf8())))
            continue;
        const int start = match.capturedEnd(0);
        result.append(text.midRef(copied, start - copied)).append(masked);
        copied = valueEnd(text, start);
    }
    return result.append(text.midRef(copied));
}

} // namespace

QString SecretMask::mask()
{
    return QStringLiteral("********");
}

bool SecretMask::isSecretName(const QString &name)
{
    const QStringList words = wordsOf(name);
    return std::any_of(words.cbegin(), words.cend(),
                       [](const QString &word) { return saysPassword(word) || saysKey(word); });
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
    // A variable's name starts the text or follows a separator.
    static const QRegularExpression variable(
        QStringLiteral("(?:^|(?<=[?&;\\s\"']))([A-Za-z0-9_.$%\\[\\]-]+)="));
    // A reply of the service quoted whole (one that did not parse is put in
    // the error report as it came) carries secrets as JSON members.
    static const QRegularExpression member(QStringLiteral("\"([A-Za-z0-9_.$\\[\\]-]{1,100})\"\\s*:\\s*"));
    const QString variables = maskValuesAfter(text, variable, &variableValueEnd, mask());
    return maskValuesAfter(variables, member, &memberValueEnd, QLatin1Char('"') + mask() + QLatin1Char('"'));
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
