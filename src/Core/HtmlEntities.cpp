#include "HtmlEntities.h"


#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct Entity {
    const char *name;
    uint first;
    uint second;
};

const Entity kEntities[] = {
#include "HtmlEntitiesTable.inc"
};

// The longest name, its ";" included.
constexpr int LongestName = 32;

// What a number between 0x80 and 0x9F stands for: pages long wrote the
// characters of the Western single-byte encoding so, and browsers read them
// as that encoding's (0 where it has none: the number stands for itself).
const uint kWesternBytes[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr uint Replacement = 0xFFFD;
constexpr uint LastCodePoint = 0x10FFFF;

bool isAsciiAlphanumeric(QChar character)
{
    const ushort unit = character.unicode();
    return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
}

int digitValue(QChar character, int base)
{
    const ushort unit = character.unicode();
    int value = -1;
    if (unit >= '0' && unit <= '9')
        value = unit - '0';
    else if (unit >= 'a' && unit <= 'f')
        value = unit - 'a' + 10;
    else if (unit >= 'A' && unit <= 'F')
        value = unit - 'A' + 10;
    return value < base ? value : -1;
}

QString charactersOf(uint first, uint second = 0)
{
    QString characters;
    for (const uint codePoint : {first, second}) {
        if (codePoint == 0)
            continue;
        if (QChar::requiresSurrogates(codePoint))
            characters.append(QChar(QChar::highSurrogate(codePoint))).append(QChar(QChar::lowSurrogate(codePoint)));
        else
            characters.append(QChar(ushort(codePoint)));
    }
    return characters;
}

// A number that names no character (none, beyond Unicode, half of a
// surrogate pair) stands for the replacement character.
uint characterOfNumber(uint number)
{
    if (number == 0 || number > LastCodePoint || QChar::isSurrogate(number))
        return Replacement;
    if (number >= 0x80 && number <= 0x9F && kWesternBytes[number - 0x80] != 0)
        return kWesternBytes[number - 0x80];
    return number;
}

// "&#" then decimal digits, or "x" and hexadecimal ones, then ";" if any.
HtmlEntities::Reference readNumber(const QString &text, int at)
{
    int position = at + 2;
    int base = 10;
    if (position < text.size() && (text.at(position) == QLatin1Char('x') || text.at(position) == QLatin1Char('X'))) {
        base = 16;
        ++position;
    }
    const int digitsStart = position;
    uint number = 0;
    for (int digit; position < text.size() && (digit = digitValue(text.at(position), base)) >= 0; ++position)
        number = std::min(number * uint(base) + uint(digit), LastCodePoint + 1);
    if (position == digitsStart)
        return {};
    if (position < text.size() && text.at(position) == QLatin1Char(';'))
        ++position;
    return {position, charactersOf(characterOfNumber(number))};
}

const Entity *findName(const QString &text, int start, int length)
{
    const auto compare = [&text, start, length](const Entity &entity) {
        for (int i = 0; i < length; ++i) {
            const char wanted = entity.name[i];
            if (wanted == '\0')
                return -1;
            const ushort unit = text.at(start + i).unicode();
            if (uchar(wanted) != unit)
                return uchar(wanted) < unit ? -1 : 1;
        }
        return entity.name[length] == '\0' ? 0 : 1;
    };
    const Entity *const end = std::end(kEntities);
    const Entity *found = std::partition_point(std::begin(kEntities), end,
                                               [&compare](const Entity &entity) { return compare(entity) < 0; });
    return found != end && compare(*found) == 0 ? found : nullptr;
}

// The longest name that the text spells after the '&': one closed by ";", or
// else one of the old names that parsers read without it.
HtmlEntities::Reference readName(const QString &text, int at, HtmlEntities::Context context)
{
    const int start = at + 1;
    int run = start;
    while (run < text.size() && run - start < LongestName && isAsciiAlphanumeric(text.at(run)))
        ++run;
    if (run < text.size() && text.at(run) == QLatin1Char(';')) {
        if (const Entity *entity = findName(text, start, run + 1 - start))
            return {run + 1, charactersOf(entity->first, entity->second)};
    }
    for (int end = run; end > start; --end) {
        const Entity *entity = findName(text, start, end - start);
        if (!entity)
            continue;
        const bool glued = end < text.size() && (isAsciiAlphanumeric(text.at(end)) || text.at(end) == QLatin1Char('='));
        if (context == HtmlEntities::InAttribute && glued)
            return {};
        return {end, charactersOf(entity->first, entity->second)};
    }
    return {};
}

} // namespace

HtmlEntities::Reference HtmlEntities::read(const QString &text, int at, Context context)
{
    if (at < 0 || at + 1 >= text.size() || text.at(at) != QLatin1Char('&'))
        return {};
    if (text.at(at + 1) == QLatin1Char('#'))
        return readNumber(text, at);
    return readName(text, at, context);
}
