/*
 * Byte-level string helpers built on the standard library alone. Each one takes or copies its
 * input and returns a new string or number, with no shared state. Case mapping goes byte by byte
 * through fixed ASCII tests rather than the locale, and number parsing uses the classic locale, so
 * results never depend on the process locale. replaceAll and split share one loop: find the next
 * match from a start position, take what lies before it, and move the start past the match.
 */
#include "StringTools.h"

#include <locale>
#include <sstream>
#include <utility>

namespace {

// The C locale's case mapping, whatever locale the process runs in: the
// bytes of UTF-8 sequences must never change.
char asciiLower(char c)
{
    // Only 'A' to 'Z' move. Bytes of 0x80 and up, negative where char is signed, fail both tests
    // and stay as they are.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

template<typename Map>
std::string mapBytes(std::string text, Map map)
{
    for (char &c : text)
        c = map(c);
    return text;
}

void appendIfNotEmpty(std::vector<std::string> &pieces, std::string piece)
{
    if (!piece.empty())
        pieces.push_back(std::move(piece));
}

const char *const kWhiteSpace = " \f\n\r\t\v";

} // namespace

std::string StringTools::replaceAll(const std::string &search, const std::string &replacement,
                                    const std::string &text)
{
    if (search.empty())
        return text;
    // Scanning the source rather than the growing result keeps long texts
    // linear and never looks into inserted text.
    std::string result;
    result.reserve(text.size());
    std::string::size_type start = 0;
    std::string::size_type found;
    while ((found = text.find(search, start)) != std::string::npos) {
        result.append(text, start, found - start);
        result.append(replacement);
        // Moving past the whole match keeps matches from overlapping: replacing "aa" in "aaa" by
        // "b" gives "ba".
        start = found + search.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

std::string StringTools::toLower(const std::string &text)
{
    return mapBytes(text, asciiLower);
}

std::string StringTools::toUpper(const std::string &text)
{
    return mapBytes(text, asciiUpper);
}

std::string StringTools::trim(const std::string &text)
{
    const std::string::size_type first = text.find_first_not_of(kWhiteSpace);
    // With no byte other than white space, the text is empty or all white space and is returned as
    // it is, so "  " stays "  ".
    if (first == std::string::npos)
        return text;
    const std::string::size_type last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

std::string StringTools::between(const std::string &text, char delimiter)
{
    const std::string::size_type first = text.find(delimiter);
    if (first == std::string::npos)
        return std::string();
    const std::string::size_type second = text.find(delimiter, first + 1);
    if (second == std::string::npos)
        return std::string();
    // The delimiters themselves are left out: between("a|bc|d", '|') gives "bc", and "||" gives an
    // empty text.
    return text.substr(first + 1, second - first - 1);
}

std::string StringTools::stripEnds(std::string text)
{
    // Two bytes or fewer come back whole: "ab" stays "ab", while "abc" gives "b".
    if (text.size() <= 2)
        return text;
    return text.substr(1, text.size() - 2);
}

int StringTools::toInt(const std::string &text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    int value = 0;
    // Leading white space is skipped and bytes after the number are ignored, so " 42px" gives 42.
    // A failed read, overflow included, gives 0.
    if (!(stream >> value))
        return 0;
    return value;
}

std::string StringTools::toString(int value)
{
    return std::to_string(value);
}

std::vector<std::string> StringTools::split(const std::string &separator, const std::string &text)
{
    std::vector<std::string> pieces;
    if (separator.empty()) {
        appendIfNotEmpty(pieces, text);
        return pieces;
    }
    std::string::size_type start = 0;
    std::string::size_type found;
    while ((found = text.find(separator, start)) != std::string::npos) {
        // Adjacent or trailing separators give empty pieces, which are dropped: split(",",
        // "a,,b,") gives "a" and "b".
        appendIfNotEmpty(pieces, text.substr(start, found - start));
        start = found + separator.size();
    }
    appendIfNotEmpty(pieces, text.substr(start));
    return pieces;
}
