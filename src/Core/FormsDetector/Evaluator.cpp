/*
 * Evaluates custom-value texts by repeatedly replacing the last "{...}" expression. A term that
 * holds a parenthesis goes to evalCalls, and any other term is looked up by purpose name in
 * PurposeReplacements. evalCalls peels calls from the last "(" outwards, parsing each with
 * parseFunction into a Function and writing its execute() result in its place. Failures print a
 * signature and a message to standard error.
 */
#include "Evaluator.h"

#include "FieldPurpose.h"
#include "Function.h"
#include "PurposeReplacements.h"
#include "StringTools.h"

#include <iostream>

namespace {

const char *const kEvalSignature = "static std::string Evaluator::eval(std::string)";
const char *const kExpressionSignature =
    "static bool Evaluator::extractTopExpression(const string&, Evaluator::InnerTerm&)";
const char *const kFunctionSignature =
    "static Evaluator::ExtractResult Evaluator::extractTopFunction(const string&, Evaluator::InnerTerm&)";
const char *const kParseSignature = "static bool Evaluator::parseFunction(const string&, Function&)";

// A value that holds its own expression ("{City}" as the city) would
// otherwise be replaced for ever, or double at each turn.
constexpr int kMaxReplacements = 1000;
// The growth bound: a 100-byte input stops being evaluated once it passes 100 + 65536 = 65636
// bytes.
constexpr std::string::size_type kMaxGrowth = 64 * 1024;

void report(const char *signature, const char *message)
{
    std::cerr << signature << message << '\n';
}

void setTerm(Evaluator::InnerTerm &term, const std::string &text, std::string::size_type begin,
             std::string::size_type end, std::string::size_type innerBegin,
             std::string::size_type innerEnd)
{
    term.position = static_cast<int>(begin);
    term.length = static_cast<int>(end - begin);
    term.text = StringTools::trim(text.substr(innerBegin, innerEnd - innerBegin));
}

} // namespace

std::string Evaluator::eval(std::string text)
{
    const std::string::size_type sizeLimit = text.size() + kMaxGrowth;
    for (int replacements = 0; hasExpression(text); ++replacements) {
        InnerTerm term;
        if (replacements >= kMaxReplacements || text.size() > sizeLimit
            || !extractTopExpression(text, term)) {
            report(kEvalSignature, ", failed to extract an expression !");
            return text;
        }
        // "{City}" becomes a lookup, while "{random(1, 10)}" becomes a call.
        const bool isCall = term.text.find_first_of("()") != std::string::npos;
        const std::string value = isCall ? evalCalls(term.text)
                                         : PurposeReplacements::getValue(FieldPurpose::fromString(term.text));
        // Because the last "{" is taken first, "{if(strcmp({Sexe}, 0), Madame, Monsieur)}"
        // replaces {Sexe} before the outer expression.
        text.replace(static_cast<std::string::size_type>(term.position),
                     static_cast<std::string::size_type>(term.length), value);
    }
    return text;
}

// Calls are run from the innermost-last one outwards, each result written
// in place of its call, until the outermost call has run.
std::string Evaluator::evalCalls(const std::string &expression)
{
    std::string text = expression;
    for (;;) {
        InnerTerm call;
        const ExtractResult found = extractTopFunction(text, call);
        if (found == Failed) {
            report(kEvalSignature, ", failed to extract a function !");
            // Only a missing "(" or ")" fails. The whole expression then becomes "ERRONEOUS_EXPR",
            // dropping results already written in place.
            return "ERRONEOUS_EXPR";
        }
        Function function;
        // A call that does not parse becomes "ERROR" in place, and the calls around it still run.
        const std::string result = parseFunction(call.text, function) ? function.execute() : "ERROR";
        text.replace(static_cast<std::string::size_type>(call.position),
                     static_cast<std::string::size_type>(call.length), result);
        if (found == Outermost)
            return text;
    }
}

bool Evaluator::hasExpression(const std::string &text)
{
    return text.find('{') != std::string::npos && text.find('}') != std::string::npos;
}

bool Evaluator::extractTopExpression(const std::string &text, InnerTerm &term)
{
    const std::string::size_type open = text.rfind('{');
    if (open == std::string::npos) {
        report(kExpressionSignature, ", no opening brace found !");
        return false;
    }
    const std::string::size_type close = text.find('}', open);
    if (close == std::string::npos) {
        report(kExpressionSignature, ", no closing brace found !");
        return false;
    }
    // For "a{City}b": open 1 and close 6 give position 1, length 6 (both braces) and text "City".
    setTerm(term, text, open, close + 1, open + 1, close);
    return true;
}

Evaluator::ExtractResult Evaluator::extractTopFunction(const std::string &text, InnerTerm &term)
{
    const std::string::size_type last = text.rfind('(');
    if (last == std::string::npos) {
        report(kFunctionSignature, ", no opening parenthesis found !");
        return Failed;
    }
    const std::string::size_type before = last == 0 ? std::string::npos : text.rfind('(', last - 1);
    const std::string::size_type begin = before == std::string::npos ? 0 : before + 1;
    // Trace of "if(strcmp(a, 0), M, N)": the last "(" is at 9 and the one before it at 2, so the
    // term is "strcmp(a, 0)", spanning 3 to 15, and is Nested. After replacement, only the "(" at
    // 2 is left, so that call is Outermost and spans from 0 to the first ")".
    const std::string::size_type close = text.find(')', last == 0 ? 0 : last - 1);
    if (close == std::string::npos) {
        report(kFunctionSignature, ", no closing parenthesis found !");
        return Failed;
    }
    // An Outermost term starts at 0, so any text before the name becomes part of it. Text after
    // the closing ")" stays outside the term.
    setTerm(term, text, begin, close + 1, begin, close + 1);
    return before == std::string::npos ? Outermost : Nested;
}

bool Evaluator::parseFunction(const std::string &text, Function &function)
{
    function.clear();
    const std::string::size_type open = text.find('(');
    if (open == std::string::npos) {
        report(kParseSignature, ", no opening parenthesis found !");
        return false;
    }
    // The name is set before the ")" check, so a failed parse can leave a name without parameters.
    function.setName(text.substr(0, open));
    const std::string::size_type close = text.find(')', open);
    if (close == std::string::npos) {
        report(kParseSignature, ", no closing parenthesis found !");
        return false;
    }
    const std::string arguments = text.substr(open + 1, close - open - 1);
    // "f()" is a call with no parameters.
    if (arguments.empty())
        return true;
    // Every "," ends a parameter; one that ends the list opens none.
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type comma = arguments.find(',', start);
        if (comma == std::string::npos) {
            if (start < arguments.size())
                function.addParameter(arguments.substr(start));
            return true;
        }
        // Parameters are not trimmed here: "1, 10" gives "1" and " 10", and "a,,b" gives an empty
        // middle parameter.
        function.addParameter(arguments.substr(start, comma - start));
        start = comma + 1;
    }
}
