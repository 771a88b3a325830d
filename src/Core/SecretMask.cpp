#include "SecretMask.h"

#include "HtmlEntities.h"
#include "SecretBodyScan.h"
#include "SecretMatcher.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QVector>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Places in a text, as [start, end).
using Spans = QVector<QPair<int, int>>;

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

// What qualifies "key" or "keys" as a secret's name, as a word of its own
// ("auth_keys") or joined ("authkey", "apikeys"). Other words that merely end
// in "key" ("monkey", "hotkey") name no secret.
bool qualifiesKey(const QString &word)
{
    static const QStringList qualifiers{QStringLiteral("auth"),    QStringLiteral("api"),
                                        QStringLiteral("access"),  QStringLiteral("secret"),
                                        QStringLiteral("private"), QStringLiteral("session"),
                                        QStringLiteral("app"),     QStringLiteral("client")};
    return qualifiers.contains(word);
}

// The word "key" says a secret wherever it stands; "keys" only after a
// qualifier, else it names a list of names ("keys", "sort_keys").
bool saysKey(const QStringList &words, int index)
{
    const QString &word = words.at(index);
    if (word == QLatin1String("key"))
        return true;
    if (word == QLatin1String("keys"))
        return index > 0 && qualifiesKey(words.at(index - 1));
    for (const QLatin1String ending : {QLatin1String("keys"), QLatin1String("key")}) {
        if (word.endsWith(ending))
            return qualifiesKey(word.chopped(ending.size()));
    }
    return false;
}

// A place in a text, as [start, end), and what replaces it.
struct Masking {
    int start;
    int end;
    QString replacement;
};

// The text with each place replaced; places that overlap are replaced as
// one, by the longest of their replacements (a JSON text's quoted mask).
QString replaced(const QString &text, QVector<Masking> maskings)
{
    std::sort(maskings.begin(), maskings.end(),
              [](const Masking &one, const Masking &other) { return one.start < other.start; });
    QString result;
    int copied = 0;
    for (int i = 0; i < maskings.size();) {
        Masking merged = maskings.at(i);
        for (++i; i < maskings.size() && maskings.at(i).start < merged.end; ++i) {
            merged.end = std::max(merged.end, maskings.at(i).end);
            if (maskings.at(i).replacement.size() > merged.replacement.size())
                merged.replacement = maskings.at(i).replacement;
        }
        result.append(text.midRef(copied, merged.start - copied)).append(merged.replacement);
        copied = merged.end;
    }
    return result.append(text.midRef(copied));
}

QString replaced(const QString &text, const Spans &spans, const QString &replacement)
{
    QVector<Masking> maskings;
    for (const auto &span : spans)
        maskings.append({span.first, span.second, replacement});
    return replaced(text, maskings);
}

// An address quoted as a query value has its separators percent-encoded once
// ("%3F", "%3D", "%26"), one quoted inside that one twice ("%253D"), and so
// on. How many times the character that `at` starts is encoded when it is one
// of `codes` (hexadecimal, upper case), else 0.
int encodingLevel(const QString &text, int at, const QStringList &codes)
{
    if (at >= text.size() || text.at(at) != QLatin1Char('%'))
        return 0;
    int level = 1;
    for (int position = at + 1; position + 2 <= text.size(); position += 2, ++level) {
        const QString code = text.mid(position, 2).toUpper();
        if (codes.contains(code))
            return level;
        if (code != QLatin1String("25"))
            return 0;
    }
    return 0;
}

bool startsVariable(const QString &text, int at)
{
    static const QRegularExpression name(QStringLiteral("[A-Za-z0-9_.$\\[\\]%-]+="));
    return name.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption).hasMatch();
}

// Where a variable's value ends: at the next '&', white space, quote or
// fragment, or at one of those encoded no more times than the variable's own
// '=' (an encoded address ends there, while its values' own separators are
// encoded once more). An escaped quote ends it too: the variable is quoted in
// a JSON text or a printed string, which the mask must leave whole. In text
// written for HTML ("&eacute;", "&period;", "&#0233"), the value's own
// characters are references, read as a browser reads an attribute's, and an
// escaped '&' ends it only where another variable follows: that one is the
// address's separator, written "&amp;".
int variableValueEnd(const QString &text, const QRegularExpressionMatch &head)
{
    static const QStringList encodedEnds{QStringLiteral("26"), QStringLiteral("20"), QStringLiteral("22"),
                                         QStringLiteral("27"), QStringLiteral("23")};
    const int level = head.capturedLength(2) / 2;
    int at = head.capturedEnd(0);
    for (; at < text.size(); ++at) {
        const QChar character = text.at(at);
        if (character == QLatin1Char('&')) {
            const HtmlEntities::Reference reference = HtmlEntities::read(text, at, HtmlEntities::InAttribute);
            const bool separator =
                reference.characters == QLatin1String("&") && startsVariable(text, reference.end);
            if (reference.end < 0 || separator)
                return at;
            at = reference.end - 1;
            continue;
        }
        if (character.isSpace() || QStringLiteral("\"'#").contains(character))
            return at;
        const QChar next = at + 1 < text.size() ? text.at(at + 1) : QChar();
        if (character == QLatin1Char('\\') && next == QLatin1Char('"'))
            return at;
        if (character == QLatin1Char('\\') && next == QLatin1Char('\\')) {
            ++at;
            continue;
        }
        const int ending = level > 0 ? encodingLevel(text, at, encodedEnds) : 0;
        if (ending > 0 && ending <= level)
            return at;
    }
    return at;
}

// Where a quoted text that opens at `at` (with its quote, double or single)
// ends: after its closing quote, or at the end of a text cut short.
int quotedEnd(const QString &text, int at)
{
    const QChar quote = text.at(at);
    for (++at; at < text.size(); ++at) {
        if (text.at(at) == QLatin1Char('\\'))
            ++at;
        else if (text.at(at) == quote)
            return at + 1;
    }
    return text.size();
}

// Where the first bracket that closes more than opens from `at` on stands,
// quoted texts skipped: the end of the nesting that is open at `at`. The end
// of a text cut short otherwise.
int unmatchedCloser(const QString &text, int at)
{
    int depth = 0;
    while (at < text.size()) {
        const QChar character = text.at(at);
        if (character == QLatin1Char('"')) {
            at = quotedEnd(text, at);
            continue;
        }
        if (QStringLiteral("([{").contains(character))
            ++depth;
        else if (QStringLiteral(")]}").contains(character) && --depth < 0)
            return at;
        ++at;
    }
    return at;
}

// Where a JSON member's value ends: after its closing quote or bracket (the
// end of a text cut short), or at the next separator for a bare value. An
// object or a list goes whole: the mask, a JSON text, keeps the text JSON.
int memberValueEnd(const QString &text, const QRegularExpressionMatch &head)
{
    int at = head.capturedEnd(0);
    if (at >= text.size())
        return at;
    const QChar first = text.at(at);
    if (first == QLatin1Char('"'))
        return quotedEnd(text, at);
    if (first == QLatin1Char('{') || first == QLatin1Char('['))
        return std::min(unmatchedCloser(text, at + 1) + 1, int(text.size()));
    while (at < text.size() && !text.at(at).isSpace() && !QStringLiteral(",}]\"").contains(text.at(at)))
        ++at;
    return at;
}

// Where the value of a pair that the toolkit printed ends: before the
// parenthesis that closes the pair.
int printedValueEnd(const QString &text, const QRegularExpressionMatch &head)
{
    return unmatchedCloser(text, head.capturedEnd(0));
}

int lineEnd(const QString &text, int at)
{
    const int end = text.indexOf(QLatin1Char('\n'), at);
    return end < 0 ? text.size() : end;
}

int lineStart(const QString &text, int at)
{
    return at > 0 ? text.lastIndexOf(QLatin1Char('\n'), at - 1) + 1 : 0;
}

int indentationAt(const QString &text, int start)
{
    int end = start;
    while (end < text.size() && text.at(end) == QLatin1Char(' '))
        ++end;
    return end - start;
}

// Where the lines after the one that holds `at` stop being indented deeper
// than it: xdebug writes a nested array or object of its text dumps so, with
// no bracket to close it.
int indentedBlockEnd(const QString &text, int at)
{
    const int depth = indentationAt(text, lineStart(text, at));
    int end = lineEnd(text, at);
    while (end < text.size()) {
        const int next = end + 1;
        if (indentationAt(text, next) <= depth)
            break;
        end = lineEnd(text, next);
    }
    return end;
}

// Where a nested array or object of a PHP dump that opens at `at` ends
// ("Array\n    (" and "Foo Object\n    (" of print_r, "array(2) {" and
// "object(Foo)#1 (2) {" of var_dump, "class Foo#1 (2) {" of xdebug's,
// "array (" of var_export), or -1 when none opens there. xdebug's older
// dumps ("array (size=2)", "object(Foo)[1]") close nothing: their members
// are the lines indented below.
int nestedBlockEnd(const QString &text, int at)
{
    static const QRegularExpression indented(
        QStringLiteral("(?:array \\(size=\\d+\\)|object\\([^)\\n]*\\)\\[\\d+\\])[ \\t]*(?:\\n|$)"));
    if (indented.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption).hasMatch())
        return indentedBlockEnd(text, at);
    static const QRegularExpression opening(QStringLiteral(
        "(?:Array|[A-Za-z_\\\\][A-Za-z0-9_\\\\]* Object|array\\(\\d+\\)|object\\([^)\\n]*\\)#\\d+ \\(\\d+\\)"
        "|class [A-Za-z_\\\\][A-Za-z0-9_\\\\]*#\\d+ \\(\\d+\\)|array)"
        "\\s*[({]"));
    const QRegularExpressionMatch match =
        opening.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
    if (!match.hasMatch())
        return -1;
    return std::min(unmatchedCloser(text, match.capturedEnd(0)) + 1, int(text.size()));
}

// After print_r's "[name] => ": the line, or the nested block.
int printedArrayValueEnd(const QString &text, const QRegularExpressionMatch &head)
{
    const int nested = nestedBlockEnd(text, head.capturedEnd(0));
    return nested >= 0 ? nested : lineEnd(text, head.capturedEnd(0));
}

// Where a text of var_dump's ("string(5) \"value\"") that opens at `at` ends,
// or -1 when none opens there: its length in bytes says where (its quotes
// are not escaped).
int dumpedStringEnd(const QString &text, int at)
{
    static const QRegularExpression string(QStringLiteral("string\\((\\d{1,9})\\) \""));
    const QRegularExpressionMatch dumped =
        string.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
    if (!dumped.hasMatch())
        return -1;
    int position = dumped.capturedEnd(0);
    for (int bytes = dumped.captured(1).toInt(); bytes > 0 && position < text.size(); ++position) {
        const ushort unit = text.at(position).unicode();
        bytes -= unit < 0x80 ? 1 : unit < 0x800 || QChar::isSurrogate(unit) ? 2 : 3;
    }
    // The closing quote, or the end of a text cut short.
    return std::min(position + 1, int(text.size()));
}

// Where a text of xdebug's older dumps that opens at `at` ("'text'
// (length=4)") ends, after its length, or -1: the length in bytes tells
// which quote closes it, whether or not the text's own are escaped.
int measuredQuoteEnd(const QString &text, int at)
{
    static const QRegularExpression closing(QStringLiteral("'[ \\t]*\\(length=(\\d{1,9})\\)"));
    QRegularExpressionMatchIterator closings = closing.globalMatch(text, at + 1);
    while (closings.hasNext()) {
        const QRegularExpressionMatch match = closings.next();
        if (text.midRef(at + 1, match.capturedStart(0) - at - 1).toUtf8().size() == match.captured(1).toInt())
            return match.capturedEnd(0);
    }
    return -1;
}

// After var_dump's "["name"]=>": a text, the nested block, or the line.
int dumpedValueEnd(const QString &text, const QRegularExpressionMatch &head)
{
    const int at = head.capturedEnd(0);
    const int dumped = dumpedStringEnd(text, at);
    if (dumped >= 0)
        return dumped;
    const int nested = nestedBlockEnd(text, at);
    return nested >= 0 ? nested : lineEnd(text, at);
}

// After var_export's "'name' => " and xdebug's ("'name' =>" and
// "public $name =>", then "string(6) \"text\"", or "string 'text'
// (length=6)" in its older dumps, whose length goes with the text: a secret's
// length is no one's business): a quoted text, the nested block, or a word
// (a number, true).
int exportedValueEnd(const QString &text, const QRegularExpressionMatch &head)
{
    int at = head.capturedEnd(0);
    const int nested = nestedBlockEnd(text, at);
    if (nested >= 0)
        return nested;
    const int dumped = dumpedStringEnd(text, at);
    if (dumped >= 0)
        return dumped;
    if (text.midRef(at).startsWith(QLatin1String("string '"))) {
        at += 7;
        const int measured = measuredQuoteEnd(text, at);
        if (measured >= 0)
            return measured;
    }
    if (at < text.size() && text.at(at) == QLatin1Char('\''))
        return quotedEnd(text, at);
    while (at < text.size() && text.at(at) != QLatin1Char(',') && !text.at(at).isSpace())
        ++at;
    return at;
}

using ValueEnd = int (*)(const QString &, const QRegularExpressionMatch &);

// Text with the value after each head (whose first group is a name) masked
// when the name is a secret's. A value that is no secret is not skipped:
// it may quote an address that holds one.
QString maskValuesAfter(const QString &text, const QRegularExpression &head, ValueEnd valueEnd, const QString &masked)
{
    Spans spans;
    int covered = 0;
    QRegularExpressionMatchIterator matches = head.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart(0) < covered
            || !SecretMask::isSecretName(QUrl::fromPercentEncoding(match.captured(1).toUtf8())))
            continue;
        covered = valueEnd(text, match);
        spans.append({match.capturedEnd(0), covered});
    }
    return replaced(text, spans, masked);
}

// A variable's name starts the text or follows a character that no name
// holds, written as itself or encoded up to three times (an address quoted
// in a value quoted in a value). Its '=' may be encoded as well.
QRegularExpression variableHead()
{
    const QString separator = QStringLiteral("(?:20|22|26|27|28|2C|2F|3A|3B|3D|3F|7B)");
    return QRegularExpression(
        QStringLiteral("(?:^|(?<=[^A-Za-z0-9_.$\\[\\]%-]|%") + separator + QStringLiteral("|%25") + separator
            + QStringLiteral("|%2525") + separator
            + QStringLiteral("))((?:[A-Za-z0-9_.$\\[\\]-]|%(?:25)*(?:5B|5D|5F|24|2E|2D))+)(=|%(?:25)*3D)"),
        QRegularExpression::CaseInsensitiveOption);
}

// One way a text names a value: the head that holds the name (its first
// group), where the value ends, and what replaces a secret value.
struct NamingForm {
    QRegularExpression head;
    ValueEnd valueEnd;
    QString masked;
};

const QVector<NamingForm> &namingForms()
{
    const QString mask = SecretMask::mask();
    static const QVector<NamingForm> forms{
        {variableHead(), &variableValueEnd, mask},
        // A reply of the service quoted whole (one that did not parse is put
        // in the error report as it came) carries secrets as JSON members;
        // the mask, a JSON text, keeps the text JSON.
        {QRegularExpression(QStringLiteral("\"([A-Za-z0-9_.$\\[\\]-]{1,100})\"\\s*:\\s*")), &memberValueEnd,
         QLatin1Char('"') + mask + QLatin1Char('"')},
        // The toolkit prints a map's or a list's pairs as ("name", value).
        {QRegularExpression(QStringLiteral("\\(\\s*\"([A-Za-z0-9_.$\\[\\]-]{1,100})\"\\s*,\\s*")), &printedValueEnd,
         mask},
        // A record that PHP dumped, as a reply of the service may be, names
        // its members "[name] => " (print_r, also "[name:protected] => "),
        // "["name"]=>" (var_dump, also "["name":"Foo":private]=>") or
        // "'name' => " (var_export).
        {QRegularExpression(QStringLiteral("\\[([A-Za-z0-9_.$-]{1,100})(?::[^\\]\\n]*)?\\][ \\t]*=>[ \\t]*")),
         &printedArrayValueEnd, mask},
        {QRegularExpression(QStringLiteral("\\[\"([A-Za-z0-9_.$-]{1,100})\"(?::[^\\]\\n]*)?\\]\\s*=>\\s*")),
         &dumpedValueEnd, mask},
        {QRegularExpression(QStringLiteral("(?|'([A-Za-z0-9_.$-]{1,100})'|(?:public|protected|private) \\$([A-Za-z0-9_]{1,100}))"
                                           "\\s*=>\\s*")),
         &exportedValueEnd, mask},
    };
    return forms;
}

// The values of the secrets' names that the spans touch, found in the text as
// it is: masked, such a name (a short secret may be written inside "pwd")
// would no longer say that its value is a secret.
QVector<Masking> valuesOfNamesTouched(const QString &text, const Spans &spans)
{
    QVector<Masking> values;
    for (const NamingForm &form : namingForms()) {
        QRegularExpressionMatchIterator matches = form.head.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const int start = match.capturedStart(1);
            const int end = match.capturedEnd(1);
            const bool touched = std::any_of(spans.cbegin(), spans.cend(), [start, end](const QPair<int, int> &span) {
                return span.first < end && span.second > start;
            });
            if (touched && SecretMask::isSecretName(QUrl::fromPercentEncoding(match.captured(1).toUtf8())))
                values.append({match.capturedEnd(0), form.valueEnd(text, match), form.masked});
        }
    }
    return values;
}

// The password of an address's user part ("http://member:password@host/").
QString maskUserPasswords(const QString &text)
{
    static const QRegularExpression userPart(QStringLiteral("://[^\\s/?#@:\"'<>]*:([^\\s/?#@\"'<>]+)@"));
    Spans spans;
    QRegularExpressionMatchIterator matches = userPart.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        spans.append({match.capturedStart(1), match.capturedEnd(1)});
    }
    return replaced(text, spans, SecretMask::mask());
}

QStringList matchedByValue(const QStringList &secrets)
{
    QStringList matched;
    for (const QString &secret : secrets) {
        if (SecretMask::isMatchedByValue(secret))
            matched.append(secret);
    }
    return matched;
}

// The matchers of the lists of secrets last in use, the latest first: every
// line of the log is masked with the member's, every body the disk cache
// takes is read for them, and a login or a registration masks its report
// with the password just typed. Shared by every thread; never destroyed,
// since a worker may still write a line while the process ends.
constexpr int KeptMatchers = 8;

struct KeptMatcher {
    QStringList secrets;
    SecretMatcher::Reading reading;
    std::shared_ptr<const SecretMatcher> matcher;
};

} // namespace

QString SecretMask::mask()
{
    return QStringLiteral("********");
}

// Read as written and lower-cased: capitals in odd places ("auth_kEy",
// "pWd") split no word.
bool SecretMask::isSecretName(const QString &name)
{
    for (const QString &form : {name, name.toLower()}) {
        const QStringList words = wordsOf(form);
        for (int index = 0; index < words.size(); ++index) {
            if (saysPassword(words.at(index)) || saysKey(words, index))
                return true;
        }
    }
    return false;
}

// A shorter secret is a common token (a year, a postal code, a letter) that a
// line or a page holds for reasons of its own. Characters are counted as
// the matcher reads them: a surrogate pair is one.
bool SecretMask::isMatchedByValue(const QString &secret)
{
    int characters = 0;
    for (int i = 0; i < secret.size(); ++i, ++characters) {
        if (secret.at(i).isHighSurrogate() && i + 1 < secret.size() && secret.at(i + 1).isLowSurrogate())
            ++i;
    }
    return characters >= ShortestMatchedSecret;
}

QString SecretMask::maskValue(const QString &name, const QString &value)
{
    return isSecretName(name) ? mask() : value;
}

QString SecretMask::maskUrl(const QUrl &url)
{
    QUrl copy(url);
    if (!url.password().isEmpty())
        copy.setPassword(mask());
    if (!url.hasQuery())
        return copy.toString();

    const QUrlQuery query(url);
    QUrlQuery masked;
    for (const auto &item : query.queryItems(QUrl::FullyEncoded)) {
        const QString name = QUrl::fromPercentEncoding(item.first.toUtf8());
        masked.addQueryItem(item.first, isSecretName(name) ? mask() : maskText(item.second));
    }
    copy.setQuery(masked);
    return copy.toString();
}

QString SecretMask::maskText(const QString &text)
{
    QString masked = maskUserPasswords(text);
    for (const NamingForm &form : namingForms())
        masked = maskValuesAfter(masked, form.head, form.valueEnd, form.masked);
    return masked;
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
    return maskKnownSecrets(text, secrets, {});
}

QString SecretMask::maskKnownSecrets(const QString &text, const QStringList &secrets, Cuts cuts)
{
    std::sort(cuts.begin(), cuts.end());
    const Spans spans = matcherFor(secrets)->find(text, cuts);
    if (spans.isEmpty())
        return maskText(text);
    QVector<Masking> maskings = valuesOfNamesTouched(text, spans);
    for (const auto &span : spans)
        maskings.append({span.first, span.second, mask()});
    return maskText(replaced(text, maskings));
}

// Masked whole, the text could cost what its writer chose: it is cut first,
// far enough beyond the length that no secret read in what is kept runs into
// the cut. A mask replaces at most a few characters that were not in the
// text: what the masks leave after the length is at least that far beyond.
QString SecretMask::maskAndCut(const QString &text, const QStringList &secrets, int length)
{
    const int reach = matcherFor(secrets)->getLongestReading();
    const int maskedMost = mask().size() + 2;
    for (int taken = 8 * std::max(length, reach);; taken *= 2) {
        if (taken >= text.size())
            return maskKnownSecrets(text, secrets).left(length);
        const QString masked = maskKnownSecrets(text.left(taken), secrets);
        const int beyond = masked.size() - length - maskedMost * masked.midRef(length).count(mask());
        if (beyond >= reach + maskedMost)
            return masked.left(length);
    }
}

bool SecretMask::holdsKnownSecret(const QString &text, const QStringList &secrets)
{
    return matcherFor(secrets)->isFoundIn(text);
}

bool SecretMask::holdsKnownSecret(const QByteArray &bytes, const QStringList &secrets)
{
    return SecretBodyScan(secrets).read(bytes);
}

std::shared_ptr<const SecretMatcher> SecretMask::matcherFor(const QStringList &secrets,
                                                            SecretMatcher::Reading reading)
{
    static QMutex *const lock = new QMutex;
    static auto *const kept = new QList<KeptMatcher>;
    QMutexLocker locker(lock);
    for (int i = 0; i < kept->size(); ++i) {
        if (kept->at(i).secrets == secrets && kept->at(i).reading == reading) {
            kept->move(i, 0);
            return kept->first().matcher;
        }
    }
    // Compiled without the lock: the other threads' lines do not wait.
    locker.unlock();
    auto matcher = std::make_shared<const SecretMatcher>(matchedByValue(secrets), reading);
    locker.relock();
    kept->prepend({secrets, reading, matcher});
    while (kept->size() > KeptMatchers)
        kept->removeLast();
    return matcher;
}
