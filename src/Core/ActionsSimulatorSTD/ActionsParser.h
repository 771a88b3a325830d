#ifndef ACTIONSPARSER_H
#define ACTIONSPARSER_H

#include "ActionsList.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The actions language of contest steps: key names between braces, quoted
// texts, the member's data by name between '%', and statements between '#'
// (pauses, random numbers, conditions with alternatives, repeated keys with
// small integer arithmetic), one item after the other, separated by '|'.
//
// The service writes these programs, so a malformed one never stops the
// parser: the faulty item is logged and skipped, and only a text that cannot
// be cut into items fails as a whole. Every comparison is byte-wise.
//
// The named replacement values ("firstname", "keyring_login", ...) are
// program-wide: the data loader and the contest view fill them, every parser
// reads them. Both happen on the GUI thread.
class ActionsParser
{
public:
    using Replacements = std::map<std::string, std::string, std::less<>>;

    ActionsParser() = default;

    // Appends the program's actions to the list and replaces the error log.
    // False only when the text cannot be cut into items; then nothing is
    // added.
    bool parse(const std::string &text);

    const ActionsList &getActions() const { return actions; }
    // One line per error of the last parse, in the order they occurred.
    const std::string &getErrors() const { return errors; }

    static void setReplacement(const std::string &name, const std::string &value);
    static const Replacements &getReplacements();

private:
    enum class Condition { Failed, Holds, DoesNotHold };

    void parseItem(std::string_view item);
    bool parseKey(std::string_view text, int count);
    bool parseText(std::string_view text);
    bool parseVariable(std::string_view name);
    bool parseStatement(std::string_view body);
    bool parseAlternatives(std::string_view body);
    Condition parseCondition(std::string_view text);
    bool parseDelay(std::string_view body);
    bool parseRandom(std::string_view body);
    bool parseRepetition(std::string_view body);
    bool parseSubActions(std::string_view text);
    std::optional<int> numberValue(std::string_view text, int depth);
    std::optional<int> arithmetic(std::string_view text, int depth);

    void logError(int place, std::string_view message, std::string_view detail = {});

    // The table's entries ordered by length first, so that a lookup compares
    // the bytes of names of its own length only. Rebuilt at every change of
    // the table: a few dozen per load of the member's data, against a lookup
    // for every variable of every program.
    struct IndexEntry {
        std::string_view name;
        std::string_view value;
    };

    static std::string_view replacement(std::string_view name);
    static Replacements &replacements();
    static std::vector<IndexEntry> &index();

    ActionsList actions;
    std::string errors;
    // The error lines of the parse under way, for the error stream.
    std::string report;
};

#endif // ACTIONSPARSER_H
