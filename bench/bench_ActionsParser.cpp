// Parsing keyboard programs: (a) the parser, actions built, against (b) a
// bare tokenizer that only cuts the same text into items in one linear pass
// (string views, no copies), for programs of 1,000, 10,000 and 100,000
// items mixing keys, texts, variables and every kind of statement. Run:
// build/bench/tolvi_bench --benchmark_filter=ActionsParser. Per size the
// counters give both processor times, their ratio a/b, and the parser's
// growth from the next smaller size.

#include "ActionsParser.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A step's usual shape: an entry form filled field by field with the
// member's data, and once in a while a statement of each kind (pause, random
// number, condition, alternatives, repetition, arithmetic, wrapped list).
const char *const Items[] = {
    "{TAB}", "%firstname%", "{TAB}", "%lastname%", "{TAB}", "%mail%", "{TAB}", "%mail%",
    "#if %sexe%=1 {DOWN}$if %sexe%=2 {DOWN}|{DOWN}$\"?\"#", "{TAB}", "%adress_road%", "\" \"",
    "%adress_number%", "{TAB}", "%codepostal%", "{TAB}", "%city%", "#delay(500)#", "{TAB}",
    "%phone%", "{TAB}", "%birthdate_day%", "\"/\"", "%birthdate_month%", "\"/\"",
    "%birthdate_year%", "#<%age%-<2*9>>*{DOWN}#", "{+tab}", "\"Bonjour à tous\"", "{TAB}",
    "#rand(1,10)#", "{TAB}", "#if %country%=FR \"France\"#", "#3*{TAB}#", "{SPACE}",
    "#{TAB}|%nickname%#", "{TAB}", "%def_pwd%", "{ENTER}", "%unknown%",
};

std::string program(int items)
{
    std::string text;
    for (int i = 0; i < items; ++i) {
        if (i > 0)
            text += '|';
        text += Items[i % std::size(Items)];
    }
    return text;
}

void setReplacements()
{
    const std::pair<const char *, const char *> values[] = {
        {"firstname", "Amélie"}, {"lastname", "Poulain"}, {"nickname", "amelie75"},
        {"mail", "amelie@example.test"}, {"country", "FR"}, {"codepostal", "75018"},
        {"city", "Paris"}, {"region", "Île-de-France"}, {"phone", "612345678"},
        {"adress_road", "rue des Trois-Frères"}, {"adress_number", "15"}, {"adress_box", ""},
        {"adress_full", "15 rue des Trois-Frères 75018 Paris"}, {"birthdate_day", "27"},
        {"birthdate_month", "07"}, {"birthdate_year", "1974"}, {"birthdate_year2", "74"},
        {"age", "23"}, {"sexe", "2"}, {"def_login", "amelie"}, {"def_pwd", "Tr0is-Fr3res"},
    };
    for (const auto &value : values)
        ActionsParser::setReplacement(value.first, value.second);
}

// The cutting rules alone: an optional '|', then up to the item's closing
// character.
std::vector<std::string_view> tokenize(std::string_view text)
{
    std::vector<std::string_view> items;
    size_t start = 0;
    while (text.size() - start >= 2) {
        if (text[start] == '|')
            ++start;
        const size_t end = text.find(text[start] == '{' ? '}' : text[start], start + 1);
        if (end == std::string_view::npos)
            break;
        items.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return items;
}

size_t actionsOf(const std::string &text)
{
    ActionsParser parser;
    parser.parse(text);
    return parser.getActions().getActions().size();
}

// The thread's own processor time, so that other work on the machine does
// not tilt the ratio.
double threadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void BM_ActionsParser(benchmark::State &state)
{
    setReplacements();
    const std::string text = program(int(state.range(0)));

    double parseTime = 0;
    double tokenizeTime = 0;
    for (auto _ : state) {
        // Both results are released after the clock stops: what is measured
        // is the work of building them.
        ActionsParser parser;
        const double start = threadSeconds();
        parser.parse(text);
        const double parsed = threadSeconds();
        const std::vector<std::string_view> items = tokenize(text);
        const double tokenized = threadSeconds();
        benchmark::DoNotOptimize(parser.getActions().getActions().data());
        benchmark::DoNotOptimize(items.data());
        parseTime += parsed - start;
        tokenizeTime += tokenized - parsed;
        state.SetIterationTime(parsed - start);
    }

    static std::map<int64_t, double> parseTimes;
    const double parseMs = 1000 * parseTime / double(state.iterations());
    state.counters["parse_ms"] = parseMs;
    state.counters["tokenize_ms"] = 1000 * tokenizeTime / double(state.iterations());
    state.counters["a/b"] = parseTime / tokenizeTime;
    state.counters["actions"] = double(actionsOf(text));
    // Against the next smaller size (Google Benchmark may call a size twice).
    const auto smaller = parseTimes.lower_bound(state.range(0));
    if (smaller != parseTimes.begin())
        state.counters["growth"] = parseMs / std::prev(smaller)->second;
    parseTimes[state.range(0)] = parseMs;
}

} // namespace

BENCHMARK(BM_ActionsParser)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
