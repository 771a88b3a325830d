#ifndef EVALUATOR_H
#define EVALUATOR_H

#include <string>

class Function;

// The custom values of fields: texts in which expressions between braces
// stand for the member's data ("{FirstName}", by purpose name) or for calls
// ("{random(1, 10)}", "{if(strcmp({Sexe}, 0), Madame, Monsieur)}").
//
// Malformed text never stops an evaluation: an error text takes the place
// of what failed ("ERRONEOUS_RPL", "ERRONEOUS_EXPR", "ERROR" or a
// function's own), a line goes to the standard error stream, and the rest
// of the text is evaluated.
class Evaluator
{
public:
    // A piece of a text: where it starts, how many characters it covers and
    // its inner text, trimmed.
    struct InnerTerm {
        int position = 0;
        int length = 0;
        std::string text;
    };

    enum ExtractResult {
        Outermost = 0, // a call that no other "(" precedes
        Nested = 1,    // a call inside another one
        Failed = 2
    };

    Evaluator() = delete;

    // Replaces the innermost-last expression until none is left. A value
    // is scanned again once in place; a text that keeps producing
    // expressions is given up after a bounded number of turns, as it then
    // stands.
    static std::string eval(std::string text);
    // A "{" and a "}" anywhere, in any order.
    static bool hasExpression(const std::string &text);
    // The last "{" and the first "}" after it, both covered by the term.
    static bool extractTopExpression(const std::string &text, InnerTerm &term);
    // The call that ends at the first ")" from the last "(" on, starting
    // after the "(" before it (Nested) or at the start (Outermost).
    static ExtractResult extractTopFunction(const std::string &text, InnerTerm &term);
    // "name(a, b, ...)": the name before the first "(", the parameters up to
    // the first ")" after it, split at every ",". No quoting.
    static bool parseFunction(const std::string &text, Function &function);

private:
    static std::string evalCalls(const std::string &expression);
};

#endif // EVALUATOR_H
