// What reading a service page's comment commands costs, against the least
// a reader built on QString::indexOf pays: one bare pass that finds each
// command's opening marker (of the form the page holds) and its closing
// marker, and nothing else. Pages of 100 KiB and 1 MiB hold 1,000 commands
// of one form only (plain or acknowledged), spread evenly through ordinary
// text: the other form is absent, which a scan that looks for it again
// after each command would pay once per command. Run:
// build/bench/tolvi_bench --benchmark_filter=CommentCommands; "a/b" is
// parseAll's time over the bare pass's. Compare the times of both sizes for
// the growth from 100 KiB to 1 MiB.

#include "HTMLAppCommand.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <chrono>

namespace {

constexpr int Commands = 1000;

QString pageOf(int bytes, bool acknowledged)
{
    const QString command = acknowledged ? QStringLiteral("<!--[+tolvi:xml:all]-->")
                                         : QStringLiteral("<!--[tolvi:xml:all]-->");
    const QString filler = QStringLiteral("<p class=\"row\">Un concours, un lot, une date.</p>\n");
    const int stretch = bytes / Commands - command.size();
    QString page;
    page.reserve(bytes + filler.size());
    for (int index = 0; index < Commands; ++index) {
        const int end = page.size() + stretch;
        while (page.size() < end)
            page += filler;
        page += command;
    }
    return page;
}

int barePass(const QString &page, const QString &opening)
{
    const QString closing = QStringLiteral("]-->");
    int found = 0;
    for (int start = page.indexOf(opening); start >= 0; start = page.indexOf(opening, start)) {
        start = page.indexOf(closing, start + opening.size());
        if (start < 0)
            break;
        ++found;
    }
    return found;
}

template <typename Work>
double secondsOf(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs the readers on the same page, in turns; the
// iteration time is parseAll's.
void BM_CommentCommands(benchmark::State &state)
{
    const bool acknowledged = state.range(1) != 0;
    const QString page = pageOf(int(state.range(0)), acknowledged);
    const QString opening = acknowledged ? QStringLiteral("<!--[+tolvi:") : QStringLiteral("<!--[tolvi:");
    double parsing = 0;
    double bare = 0;
    for (auto _ : state) {
        int parsed = 0;
        // The caller's list, emptied out of the time as the caller would.
        QList<HTMLAppCommand> commands;
        const double spent = secondsOf([&] { parsed = HTMLAppCommand::parseAll(page, commands); });
        commands.clear();
        int found = 0;
        bare += secondsOf([&] { found = barePass(page, opening); });
        if (parsed != Commands || found != Commands)
            state.SkipWithError("not every command was found");
        parsing += spent;
        state.SetIterationTime(spent);
    }
    state.counters["parseAll_us"] = 1e6 * parsing / double(state.iterations());
    state.counters["indexOf_us"] = 1e6 * bare / double(state.iterations());
    state.counters["a/b"] = parsing / bare;
}

} // namespace

BENCHMARK(BM_CommentCommands)
    ->ArgNames({"bytes", "acknowledged"})
    ->ArgsProduct({{100 * 1024, 1024 * 1024}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
