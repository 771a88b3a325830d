#include "ActionsParser.h"

#include "DelayAction.h"
#include "KeyAction.h"
#include "RandomAction.h"
#include "StringAction.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>

namespace {

// Where each error comes from, as written on the error stream.
enum ErrorPlace {
    BadAction = 1,
    NoActionFound,
    UnableToParse,
    EmptyKey,
    EmptyText,
    EmptyVariable,
    EmptyStatement,
    EmptySubActions,
    NoEqualSign,
    EmptyConditionActions,
    OperatorNotFound,
    NotAMultiplication,
    MathematicalOperatorNotFound,
    CountOutOfRange,
    EmptyOperand,
    NestedTooDeeply,
    ResultOutOfRange,
    EmptyAbsolute
};

// Bounds that keep a program from the service from exhausting the stack or
// the memory.
constexpr int MaximumArithmeticDepth = 32;
constexpr int MaximumRepetitions = 1000;

constexpr std::string_view RawStringEmpty = "Raw action string is empty !";

// Byte by byte: the prefixes are a few characters long, shorter than a call
// to the library's comparison.
bool startsWith(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] != prefix[i])
            return false;
    }
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isInt32(std::int64_t value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Leading white space, an optional sign and decimal digits; the rest is
// ignored. No number, or one that does not fit in an int, reads 0.
int readInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    return isInt32(value) ? int(value) : 0;
}

// Calls handle(piece) for each piece of text between separators, in order,
// until it returns false. An empty piece between two separators counts; a
// final separator adds none.
template<typename Handler>
void forEachPiece(std::string_view text, char separator, Handler handle)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            handle(text.substr(start));
            return;
        }
        if (!handle(text.substr(start, end - start)))
            return;
        start = end + 1;
    }
}

// The text between the first '(' and the last ')', each side open when its
// parenthesis is missing.
std::string_view argumentOf(std::string_view body)
{
    const size_t open = body.find('(');
    const size_t start = open == std::string_view::npos ? 0 : open + 1;
    const size_t close = body.rfind(')');
    const size_t end = close == std::string_view::npos ? body.size() : close;
    return end > start ? body.substr(start, end - start) : std::string_view();
}

// The first '*', '+' or '-' outside angle brackets.
size_t findOperator(std::string_view text)
{
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && (c == '*' || c == '+' || c == '-'))
            return i;
    }
    return std::string_view::npos;
}

// Names of different lengths are told apart without comparing their bytes.
bool shorterOrBefore(std::string_view left, std::string_view right)
{
    return left.size() != right.size() ? left.size() < right.size() : left < right;
}

bool isAsciiLower(char c)
{
    return c >= 'a' && c <= 'z';
}

// Key names are mostly written in upper case already: the text is copied
// only when it is not.
std::string_view asciiUpper(std::string_view text, std::string &buffer)
{
    if (std::none_of(text.begin(), text.end(), isAsciiLower))
        return text;
    buffer.assign(text);
    for (char &c : buffer) {
        if (isAsciiLower(c))
            c = char(c - 'a' + 'A');
    }
    return buffer;
}

// Calls handle(item) for every item in order: each runs from its opening
// character to the next closing one ('}' for '{', the same character
// otherwise), and a single '|' may stand between two items. Returns the rest
// of the text from an item that has no closing character, empty when the
// whole text was cut.
template<typename Handler>
std::string_view forEachItem(std::string_view text, Handler handle)
{
    size_t start = 0;
    while (text.size() - start >= 2) {
        if (text[start] == '|')
            ++start;
        const char close = text[start] == '{' ? '}' : text[start];
        const size_t end = text.find(close, start + 1);
        if (end == std::string_view::npos)
            return text.substr(start);
        handle(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return {};
}

} // namespace

bool ActionsParser::parse(const std::string &text)
{
    errors.clear();
    report.clear();
    const size_t before = actions.getActions().size();
    const std::string_view bad = forEachItem(text, [this](std::string_view item) { parseItem(item); });
    if (!bad.empty()) {
        // A text that cannot be cut adds nothing: its items count as never
        // parsed, errors included.
        actions.truncate(before);
        errors.clear();
        report.clear();
        logError(BadAction, "Bad action at ", bad);
        logError(NoActionFound, "No action found !");
    }
    if (!report.empty())
        std::cerr << report;
    report.clear();
    return bad.empty();
}

void ActionsParser::parseItem(std::string_view item)
{
    if (item.size() < 2)
        return;
    const std::string_view body = item.substr(1, item.size() - 2);
    bool parsed = true;
    switch (item.front()) {
    case '%':
        if (item.back() != '%')
            return;
        parsed = parseVariable(body);
        break;
    case '{':
        if (item.back() != '}')
            return;
        parsed = parseKey(body, 1);
        break;
    case '"':
        if (item.back() != '"')
            return;
        parsed = parseText(body);
        break;
    case '#':
        if (item.back() != '#')
            return;
        parsed = parseStatement(body);
        break;
    default:
        return;
    }
    if (!parsed)
        logError(UnableToParse, "Unable to parse action ", item);
}

bool ActionsParser::parseKey(std::string_view text, int count)
{
    if (text.empty()) {
        logError(EmptyKey, RawStringEmpty);
        return false;
    }
    bool shift = false;
    bool alt = false;
    bool control = false;
    switch (text.front()) {
    case '+':
        shift = true;
        break;
    case '^':
        alt = true;
        break;
    case '%':
        control = true;
        break;
    }
    if (shift || alt || control)
        text.remove_prefix(1);
    std::string buffer;
    const std::string_view name = asciiUpper(text, buffer);
    for (int i = 0; i < count; ++i)
        actions.emplace<KeyAction>(name, shift, alt, control);
    return true;
}

bool ActionsParser::parseText(std::string_view text)
{
    if (text.empty()) {
        logError(EmptyText, RawStringEmpty);
        return false;
    }
    if (text == " ")
        actions.emplace<KeyAction>("SPACE", false, false, false);
    else
        actions.emplace<StringAction>(text, false, false, false);
    return true;
}

bool ActionsParser::parseVariable(std::string_view name)
{
    if (name.empty()) {
        logError(EmptyVariable, RawStringEmpty);
        return false;
    }
    const std::string_view value = replacement(name);
    if (!value.empty())
        actions.emplace<StringAction>(value, false, false, false);
    return true;
}

bool ActionsParser::parseStatement(std::string_view body)
{
    if (body.empty()) {
        logError(EmptyStatement, RawStringEmpty);
        return false;
    }
    if (body.find('$') != std::string_view::npos)
        return parseAlternatives(body);
    if (startsWith(body, "delay"))
        return parseDelay(body);
    if (startsWith(body, "rand"))
        return parseRandom(body);
    if (startsWith(body, "if"))
        return parseCondition(body) != Condition::Failed;
    return parseRepetition(body);
}

// The first condition that holds ends the chain; pieces that are not
// conditions always add their actions.
bool ActionsParser::parseAlternatives(std::string_view body)
{
    bool parsed = true;
    forEachPiece(body, '$', [&](std::string_view piece) {
        if (startsWith(piece, "if")) {
            const Condition condition = parseCondition(piece);
            parsed = condition != Condition::Failed;
            return condition == Condition::DoesNotHold;
        }
        parsed = parseSubActions(piece);
        return parsed;
    });
    return parsed;
}

// "if %name%=value actions": the actions are added when the replacement
// value of name is value.
ActionsParser::Condition ActionsParser::parseCondition(std::string_view text)
{
    std::string_view name;
    const size_t nameStart = text.find('%');
    const size_t nameEnd = nameStart == std::string_view::npos ? nameStart : text.find('%', nameStart + 1);
    if (nameEnd != std::string_view::npos)
        name = text.substr(nameStart + 1, nameEnd - nameStart - 1);

    const size_t equal = text.find('=');
    const size_t blank = equal == std::string_view::npos ? equal : text.find(' ', equal + 1);
    if (blank == std::string_view::npos) {
        logError(NoEqualSign, "No equal sign ('=') in ", text);
        return Condition::Failed;
    }
    if (replacement(name) != text.substr(equal + 1, blank - equal - 1))
        return Condition::DoesNotHold;

    const std::string_view subActions = text.substr(blank + 1);
    if (subActions.empty()) {
        logError(EmptyConditionActions, "Sub actions are empty !");
        return Condition::Failed;
    }
    return parseSubActions(subActions) ? Condition::Holds : Condition::Failed;
}

bool ActionsParser::parseDelay(std::string_view body)
{
    const int delay = readInt(argumentOf(body));
    if (delay <= 0)
        return false;
    actions.emplace<DelayAction>(delay);
    return true;
}

bool ActionsParser::parseRandom(std::string_view body)
{
    std::string_view bounds[2];
    int count = 0;
    forEachPiece(argumentOf(body), ',', [&](std::string_view piece) {
        if (count < 2)
            bounds[count] = piece;
        ++count;
        return count <= 2;
    });
    if (count != 2)
        return false;
    actions.emplace<RandomAction>(readInt(bounds[0]), readInt(bounds[1]));
    return true;
}

// "N*{KEY}" repeats a key; a body that looks like a list of items is one.
bool ActionsParser::parseRepetition(std::string_view body)
{
    if (body.front() == body.back() || (body.front() == '{' && body.back() == '}')
        || body.find('|') != std::string_view::npos)
        return parseSubActions(body);

    const size_t op = findOperator(body);
    if (op == std::string_view::npos) {
        logError(OperatorNotFound, "Operator not found in ", body);
        return false;
    }
    if (body[op] != '*') {
        logError(NotAMultiplication, "Operator is not a multiplication ('*') in ", body);
        return false;
    }
    if (op == 0) {
        logError(EmptyOperand, "Empty operand in ", body);
        return false;
    }
    const std::optional<int> count = numberValue(body.substr(0, op), 0);
    if (!count)
        return false;
    if (*count > MaximumRepetitions) {
        logError(CountOutOfRange, "Repetition count out of range in ", body);
        return false;
    }
    std::string_view key = body.substr(op + 1);
    if (key.size() > 2)
        key = key.substr(1, key.size() - 2);
    return parseKey(key, *count);
}

bool ActionsParser::parseSubActions(std::string_view text)
{
    if (text.empty()) {
        logError(EmptySubActions, "Sub actions string is empty !");
        return false;
    }
    forEachPiece(text, '|', [this](std::string_view piece) {
        parseItem(piece);
        return true;
    });
    return true;
}

// An operand: arithmetic between angle brackets, a replacement value between
// '%', or a plain integer. Nothing when the statement must fail.
std::optional<int> ActionsParser::numberValue(std::string_view text, int depth)
{
    if (text.front() == '<')
        return arithmetic(text, depth + 1);
    if (text.size() >= 2 && text.front() == '%' && text.back() == '%')
        return readInt(replacement(text.substr(1, text.size() - 2)));
    return readInt(text);
}

// "<left op right>", where op is the first '*', '+' or '-' outside nested
// brackets and "<ABS(...)>" takes the absolute value. The right operand is
// not split further: longer expressions nest brackets.
std::optional<int> ActionsParser::arithmetic(std::string_view text, int depth)
{
    if (depth > MaximumArithmeticDepth) {
        logError(NestedTooDeeply, "Arithmetic nested too deeply in ", text);
        return std::nullopt;
    }
    const size_t close = text.rfind('>');
    std::string_view inner = text.substr(1, close == std::string_view::npos ? text.npos : close - 1);
    const bool absolute = startsWith(inner, "ABS(");
    if (absolute) {
        if (inner.size() == 4) {
            logError(EmptyAbsolute, "Nothing after ABS( in ", text);
            return std::nullopt;
        }
        inner = inner.substr(4, inner.size() - 5);
    }

    const size_t op = findOperator(inner);
    if (op == std::string_view::npos) {
        logError(MathematicalOperatorNotFound, "Mathematical operator not found in ", text);
        return 0;
    }
    if (op == 0 || op + 1 == inner.size()) {
        logError(EmptyOperand, "Empty operand in ", text);
        return std::nullopt;
    }
    const std::optional<int> left = numberValue(inner.substr(0, op), depth);
    if (!left)
        return std::nullopt;
    const std::optional<int> right = numberValue(inner.substr(op + 1), depth);
    if (!right)
        return std::nullopt;

    std::int64_t result = *left;
    switch (inner[op]) {
    case '+':
        result += *right;
        break;
    case '-':
        result -= *right;
        break;
    default:
        result *= *right;
        break;
    }
    if (absolute && result < 0)
        result = -result;
    if (!isInt32(result)) {
        logError(ResultOutOfRange, "Arithmetic result out of range in ", text);
        return std::nullopt;
    }
    return int(result);
}

// The log is kept for the contest view, which shows it to developers when a
// program fails; the lines go to the error stream once the parse is over.
void ActionsParser::logError(int place, std::string_view message, std::string_view detail)
{
    errors += message;
    errors += detail;
    errors += '\n';
    report += "[ACTIONS_PARSER:";
    report += std::to_string(place);
    report += "] ";
    report += message;
    report += detail;
    report += '\n';
}

void ActionsParser::setReplacement(const std::string &name, const std::string &value)
{
    replacements()[name] = value;
    std::vector<IndexEntry> &entries = index();
    entries.clear();
    for (const auto &entry : replacements())
        entries.push_back({entry.first, entry.second});
    std::sort(entries.begin(), entries.end(), [](const IndexEntry &left, const IndexEntry &right) {
        return shorterOrBefore(left.name, right.name);
    });
}

const ActionsParser::Replacements &ActionsParser::getReplacements()
{
    return replacements();
}

std::string_view ActionsParser::replacement(std::string_view name)
{
    const std::vector<IndexEntry> &entries = index();
    const auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                        [](const IndexEntry &entry, std::string_view wanted) {
                                            return shorterOrBefore(entry.name, wanted);
                                        });
    return found != entries.end() && found->name == name ? found->value : std::string_view();
}

ActionsParser::Replacements &ActionsParser::replacements()
{
    // Built on first use, so that no static initialisation order matters;
    // never emptied, a disconnection included.
    static Replacements table;
    return table;
}

std::vector<ActionsParser::IndexEntry> &ActionsParser::index()
{
    static std::vector<IndexEntry> entries;
    return entries;
}
