// The keyboard programs of contest steps come from the service. Any text is
// read without harm and in bounded time; a text that cannot be cut adds
// nothing and says where the cutting stopped; otherwise every action stays
// within what the simulator accepts (pauses of 1 to 2500 ms, key names in
// upper case, no empty text, at most 1,000 keys per repetition), and the log
// quotes only pieces of the program. Parsing appends, the same text always
// gives the same actions, and a copy of a list is the list, even once its
// source is gone.
#include "FuzzSupport.h"

#include "ActionsParser.h"
#include "DelayAction.h"
#include "KeyAction.h"
#include "StringAction.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr size_t MaximumRepetitions = 1000;

constexpr std::string_view ActionsListStart = "{\"actions\": [";
constexpr std::string_view ActionsListEnd = "]}";
constexpr std::string_view BadAction = "Bad action at ";
constexpr std::string_view NoActionFound = "\nNo action found !\n";

// Every line a parse that succeeds may log, each followed by what it is
// about.
const std::string_view ErrorMessages[] = {
    "Raw action string is empty !",
    "Unable to parse action ",
    "Sub actions string is empty !",
    "No equal sign ('=') in ",
    "Sub actions are empty !",
    "Operator not found in ",
    "Operator is not a multiplication ('*') in ",
    "Mathematical operator not found in ",
    "Repetition count out of range in ",
    "Empty operand in ",
    "Arithmetic nested too deeply in ",
    "Arithmetic result out of range in ",
    "Nothing after ABS( in ",
};

// The member's values the programs name, with counts at the limits of the
// arithmetic and of the repetition.
bool storeReplacements()
{
    ActionsParser::setReplacement("firstname", "Am\xc3\xa9lie");
    ActionsParser::setReplacement("city", "Saint-R\xc3\xa9my-de-Provence, Bouches-du-Rh\xc3\xb4ne");
    ActionsParser::setReplacement("blank", " ");
    ActionsParser::setReplacement("empty", "");
    ActionsParser::setReplacement("sexe", "1");
    ActionsParser::setReplacement("count", "2 keys");
    ActionsParser::setReplacement("thousand", "1000");
    ActionsParser::setReplacement("max", "2147483647");
    ActionsParser::setReplacement("min", "-2147483648");
    ActionsParser::setReplacement("beyond", "99999999999");
    return true;
}

QString shown(std::string_view text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

bool hasAsciiLower(const std::string &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

void checkAction(const Action &action, const std::string &program)
{
    switch (action.getType()) {
    case Action::String:
        FUZZ_CHECK(!static_cast<const StringAction &>(action).getText().empty(), shown(program));
        return;
    case Action::Key: {
        const std::string &key = static_cast<const KeyAction &>(action).getKey();
        FUZZ_CHECK(!hasAsciiLower(key), shown(key));
        return;
    }
    case Action::Delay: {
        const int delay = static_cast<const DelayAction &>(action).getDelay();
        FUZZ_CHECK(delay > 0 && delay <= DelayAction::MaximumDelay, QString::number(delay));
        return;
    }
    case Action::Random:
        return;
    }
    Fuzz::fail("action of a known kind", __FILE__, __LINE__, QString::number(action.getType()));
}

// Each action comes from an item or piece of three characters at least, but
// a repetition, which needs its '*', makes up to its maximum from one.
void checkActions(const ActionsList &actions, const std::string &program)
{
    const size_t repetitions = size_t(std::count(program.begin(), program.end(), '*'));
    FUZZ_CHECK(actions.getActions().size() <= program.size() / 3 + repetitions * MaximumRepetitions,
               QString::number(actions.getActions().size()));
    for (const Action *action : actions.getActions())
        checkAction(*action, program);
}

void checkRefusal(const ActionsParser &parser, const std::string &program)
{
    FUZZ_CHECK(parser.getActions().getActions().empty(), shown(program));
    const std::string &errors = parser.getErrors();
    const size_t framing = BadAction.size() + NoActionFound.size();
    FUZZ_CHECK(errors.size() > framing && std::string_view(errors).substr(0, BadAction.size()) == BadAction
                   && std::string_view(errors).substr(errors.size() - NoActionFound.size()) == NoActionFound,
               shown(errors));
    // Where the cutting stopped: the rest of the program.
    const std::string rest = errors.substr(BadAction.size(), errors.size() - framing);
    FUZZ_CHECK(program.size() >= rest.size() && program.compare(program.size() - rest.size(), rest.size(), rest) == 0,
               shown(errors));
}

// A program without line feeds logs one line per error, each quoting a
// piece of the program.
void checkLog(const std::string &errors, const std::string &program)
{
    FUZZ_CHECK(errors.empty() || errors.back() == '\n', shown(errors));
    if (program.find('\n') != std::string::npos)
        return;
    std::string_view rest(errors);
    while (!rest.empty()) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(line.size() + 1);
        const auto message = std::find_if(std::begin(ErrorMessages), std::end(ErrorMessages),
                                           [line](std::string_view known) {
                                               return line.substr(0, known.size()) == known;
                                           });
        FUZZ_CHECK(message != std::end(ErrorMessages), shown(line));
        const std::string_view detail = line.substr(message->size());
        FUZZ_CHECK(program.find(detail) != std::string::npos, shown(line));
    }
}

// The actions of a list as its JSON text holds them, between the brackets.
std::string_view actionsOf(const std::string &json)
{
    const bool framed = json.size() >= ActionsListStart.size() + ActionsListEnd.size()
                        && std::string_view(json).substr(0, ActionsListStart.size()) == ActionsListStart
                        && std::string_view(json).substr(json.size() - ActionsListEnd.size()) == ActionsListEnd;
    FUZZ_CHECK(framed, shown(json));
    return std::string_view(json).substr(ActionsListStart.size(),
                                         json.size() - ActionsListStart.size() - ActionsListEnd.size());
}

std::string joined(std::initializer_list<std::string_view> lists)
{
    std::string json(ActionsListStart);
    bool first = true;
    for (const std::string_view list : lists) {
        if (list.empty())
            continue;
        if (!first)
            json += ',';
        json += list;
        first = false;
    }
    json += ActionsListEnd;
    return json;
}

struct Parsed {
    std::string json;
    std::string errors;
};

// One parse of the program by a parser of its own, with every check of a
// single parse.
Parsed parseAlone(const std::string &program)
{
    ActionsParser parser;
    if (parser.parse(program)) {
        checkActions(parser.getActions(), program);
        checkLog(parser.getErrors(), program);
    } else {
        checkRefusal(parser, program);
    }
    return {parser.getActions().toJSONString(), parser.getErrors()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool stored = storeReplacements();
    (void)stored;
    const std::string program(reinterpret_cast<const char *>(data), size);

    const Parsed whole = parseAlone(program);
    const std::string head = program.substr(0, program.size() / 2);
    const std::string tail = program.substr(program.size() / 2);
    const Parsed first = parseAlone(head);
    const Parsed second = parseAlone(tail);

    ActionsList copy;
    ActionsList assigned;
    std::string expected;
    {
        // One parser over the halves, then the whole text again: each parse
        // appends, and only the last one's log remains.
        ActionsParser parser;
        parser.parse(head);
        parser.parse(tail);
        parser.parse(program);
        expected = joined({actionsOf(first.json), actionsOf(second.json), actionsOf(whole.json)});
        FUZZ_CHECK(parser.getActions().toJSONString() == expected, shown(program));
        FUZZ_CHECK(parser.getErrors() == whole.errors, shown(program));

        copy = parser.getActions();
        assigned = copy;
        ActionsList &same = assigned;
        assigned = same;
        assigned.truncate(assigned.getActions().size() / 2);
        assigned = parser.getActions();
    }
    // The parser and its list are gone: the copies hold actions of their own.
    FUZZ_CHECK(copy.toJSONString() == expected, shown(program));
    FUZZ_CHECK(assigned.toJSONString() == expected, shown(program));
    const ActionsList copyOfCopy(copy);
    copy.clear();
    FUZZ_CHECK(copyOfCopy.toJSONString() == expected, shown(program));
    return 0;
}
