#include "ScriptText.h"

namespace {

constexpr ushort kLineSeparator = 0x2028;
constexpr ushort kParagraphSeparator = 0x2029;
constexpr ushort kDelete = 0x7f;

bool isControl(ushort unit)
{
    return unit < 0x20 || unit == kDelete;
}

void appendUnicodeEscape(QString &target, ushort unit)
{
    target += QStringLiteral("\\u") + QString::number(unit, 16).rightJustified(4, QLatin1Char('0'));
}

} // namespace

QString ScriptText::escaped(const QString &text)
{
    QString result;
    // Reserves room for about one escape per eight characters; more escapes only make the string
    // grow further.
    result.reserve(text.size() + text.size() / 8);
    for (const QChar character : text) {
        const ushort unit = character.unicode();
        switch (unit) {
        case '\\':
            result += QLatin1String("\\\\");
            break;
        case '\'':
            result += QLatin1String("\\'");
            break;
        case '"':
            result += QLatin1String("\\\"");
            break;
        case '\r':
            result += QLatin1String("\\r");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case kLineSeparator:
        case kParagraphSeparator:
            appendUnicodeEscape(result, unit);
            break;
        default:
            if (isControl(unit))
                appendUnicodeEscape(result, unit);
            else
                result += character;
        }
    }
    return result;
}
