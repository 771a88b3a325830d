/*
 * Checks whether a text is plain JSON in one pass, building nothing: a recursive descent in which
 * value() dispatches on the first character to the object, array, string, keyword or number
 * reader. Each reader either moves m_at past what it accepts or returns false at the first unit it
 * rejects. m_depth counts the open objects and arrays: it rises when a body is entered and falls
 * in leave(). Reserved names are tested only on the top object's own members. A false anywhere
 * ends the whole scan, so no reader restores the position or the depth.
 */
#include "PlainJson.h"

namespace {

// A detection document nests about ten deep.
constexpr int kDepthLimit = 32;
// A double keeps every integer and decimal of 15 digits.
constexpr int kDigitLimit = 15;

class Scanner
{
public:
    Scanner(const QString &text, const QStringList &reserved)
        : m_at(text.constData()), m_end(text.constData() + text.size()), m_reserved(reserved)
    {
    }

    bool isPlainObject()
    {
        skipSpace();
        if (!take(u'{'))
            return false;
        skipSpace();
        // The top object must have at least one member, so "{}" fails here. Empty nested objects
        // still pass through objectBody.
        if (at(u'}') || !objectBody(true))
            return false;
        skipSpace();
        // Anything after the object other than white space makes the text not plain, as in {"a":1}
        // x.
        return m_at == m_end;
    }

private:
    bool take(char16_t wanted)
    {
        if (m_at == m_end || m_at->unicode() != wanted)
            return false;
        ++m_at;
        return true;
    }

    bool at(char16_t wanted) const { return m_at != m_end && m_at->unicode() == wanted; }

    // Only the four JSON white-space characters are skipped. A byte order mark or a no-break space
    // stops the scan here, and the next take() fails.
    void skipSpace()
    {
        while (m_at != m_end) {
            const ushort code = m_at->unicode();
            if (code != ' ' && code != '\t' && code != '\n' && code != '\r')
                return;
            ++m_at;
        }
    }

    // After the opening brace.
    bool objectBody(bool top)
    {
        // The top object counts as depth 1, so 32 nested containers pass and the 33rd fails.
        if (++m_depth > kDepthLimit)
            return false;
        skipSpace();
        if (take(u'}'))
            return leave();
        do {
            // string() skips no white space of its own, unlike value(), so it must be skipped
            // before the name.
            skipSpace();
            // name points one past the opening quote. After string(), m_at is past the closing
            // quote, so m_at - 1 - name is the raw length: for "ab" it is 2.
            const QChar *const name = m_at + 1;
            bool escaped = false;
            if (!string(escaped))
                return false;
            if (top && (escaped || m_reserved.contains(QString(name, int(m_at - 1 - name)))))
                return false;
            skipSpace();
            if (!take(u':') || !value())
                return false;
            skipSpace();
        } while (take(u','));
        return take(u'}') && leave();
    }

    // After the opening bracket.
    bool arrayBody()
    {
        if (++m_depth > kDepthLimit)
            return false;
        skipSpace();
        if (take(u']'))
            return leave();
        do {
            if (!value())
                return false;
            skipSpace();
        } while (take(u','));
        return take(u']') && leave();
    }

    bool leave()
    {
        --m_depth;
        return true;
    }

    bool value()
    {
        skipSpace();
        if (m_at == m_end)
            return false;
        const ushort code = m_at->unicode();
        bool escaped = false;
        switch (code) {
        case '{':
            ++m_at;
            return objectBody(false);
        case '[':
            ++m_at;
            return arrayBody();
        case '"':
            return string(escaped);
        // The first letter only chooses which word to expect; word() then needs every letter, so
        // "tru" or "nul" fails.
        case 't':
            return word(u"true");
        case 'f':
            return word(u"false");
        case 'n':
            return word(u"null");
        default:
            // Any other character, such as a stray '}' or '+', lands in number(), which fails when
            // no digit follows the optional '-'.
            return number();
        }
    }

    bool word(const char16_t *letters)
    {
        for (; *letters; ++letters) {
            if (!take(*letters))
                return false;
        }
        return true;
    }

    int digits()
    {
        int count = 0;
        while (m_at != m_end && m_at->unicode() >= '0' && m_at->unicode() <= '9') {
            ++m_at;
            ++count;
        }
        return count;
    }

    bool number()
    {
        take(u'-');
        const bool zero = at(u'0');
        int count = digits();
        // A leading zero must stand alone: "0", "-0" and "0.5" pass, while "01" and "-012" fail.
        if (!count || (zero && count > 1))
            return false;
        if (take(u'.')) {
            const int decimals = digits();
            if (!decimals)
                return false;
            count += decimals;
        }
        // The count covers both integer and fraction digits: "123456789.123456" has 15 and passes,
        // and one more digit fails. Any exponent fails.
        return count <= kDigitLimit && !at(u'e') && !at(u'E');
    }

    static int hexDigit(ushort code)
    {
        if (code >= '0' && code <= '9')
            return code - '0';
        if (code >= 'a' && code <= 'f')
            return code - 'a' + 10;
        if (code >= 'A' && code <= 'F')
            return code - 'A' + 10;
        return -1;
    }

    // The code unit of a \u escape, after its backslash; -1 when it is none.
    int escapedUnit()
    {
        // Four units must remain before they are read, so m_at[index] never reads past m_end.
        if (!take(u'u') || m_end - m_at < 4)
            return -1;
        int unit = 0;
        for (int index = 0; index < 4; ++index) {
            const int digit = hexDigit(m_at[index].unicode());
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        m_at += 4;
        return unit;
    }

    // After a backslash.
    bool escape()
    {
        if (m_at == m_end)
            return false;
        switch (m_at->unicode()) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            ++m_at;
            return true;
        default:
            break;
        }
        const int unit = escapedUnit();
        if (unit < 0 || QChar::isLowSurrogate(uint(unit)))
            return false;
        if (!QChar::isHighSurrogate(uint(unit)))
            return true;
        if (!take(u'\\'))
            return false;
        const int low = escapedUnit();
        return low >= 0 && QChar::isLowSurrogate(uint(low));
    }

    bool string(bool &escaped)
    {
        if (!take(u'"'))
            return false;
        while (m_at != m_end) {
            // The unit is read with a post-increment, so when the closing quote is found m_at
            // already stands after it.
            const QChar unit = *m_at++;
            const ushort code = unit.unicode();
            if (code == '"')
                return true;
            // Raw control characters below 0x20 are not allowed inside a JSON string; they must be
            // escaped.
            if (code < 0x20)
                return false;
            if (code == '\\') {
                // Set for every escape, even \n, because objectBody refuses any escaped top-level
                // name.
                escaped = true;
                if (!escape())
                    return false;
            } else if (unit.isHighSurrogate()) {
                // An unescaped surrogate must be a high half directly followed by a low half.
                if (m_at == m_end || !m_at->isLowSurrogate())
                    return false;
                ++m_at;
            } else if (unit.isLowSurrogate()) {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    const QChar *m_at;
    const QChar *const m_end;
    // A reference: the caller's list must outlive the scanner, which holds here because each
    // scanner lives inside one isPlainObject call.
    const QStringList &m_reserved;
    int m_depth = 0;
};

} // namespace

bool PlainJson::isPlainObject(const QString &text, const QStringList &reserved)
{
    // A fresh Scanner is built for each call, so no position or depth carries over between texts.
    return Scanner(text, reserved).isPlainObject();
}
