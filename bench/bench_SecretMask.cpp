#include "SecretMask.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace {

// The member's key, password and default password, as every line of the
// debug log and every report is masked with them.
const QStringList kSecrets{QStringLiteral("3f9a1c0d7b2e4a6f8c1d3e5f7a9b0c2d"), QStringLiteral("pa\"ss w\\rd!"),
                           QStringLiteral("D3faultPw")};

// An ordinary line of the debug log.
void BM_SecretMaskLogLine(benchmark::State &state)
{
    const QString line = QStringLiteral(
        "[ void ContestPage::slot_loadFinished(bool) ] Step 2 of contest # 4711 loaded from \"http://organiser.example/"
        "jeu/concours.php?step=2&ref=tolvi\" in 412 ms (File: ContestPage.cpp, Line: 812, Function: slot_loadFinished)");
    for (auto _ : state)
        benchmark::DoNotOptimize(SecretMask::maskKnownSecrets(line, kSecrets));
    state.SetBytesProcessed(state.iterations() * line.size() * int64_t(sizeof(QChar)));
}
BENCHMARK(BM_SecretMaskLogLine)->Unit(benchmark::kMicrosecond);

// A reply of 64 KiB quoted whole in one line, its quotes escaped, as an
// unreadable reply reaches a report and the log.
void BM_SecretMaskQuotedReply(benchmark::State &state)
{
    QString line = QStringLiteral("Unable to read the response : \"{");
    for (int row = 0; line.size() < 64 * 1024; ++row)
        line += QStringLiteral("\\\"contest_%1\\\":{\\\"title\\\":\\\"Un week-end \\\\u00e0 Lyon\\\",\\\"url\\\":"
                               "\\\"http:\\\\/\\\\/organiser.example\\\\/jeu.php?id=%1&amp;s=2\\\"},")
                    .arg(row);
    line += QStringLiteral("}\"");
    for (auto _ : state)
        benchmark::DoNotOptimize(SecretMask::maskKnownSecrets(line, kSecrets));
    state.SetBytesProcessed(state.iterations() * line.size() * int64_t(sizeof(QChar)));
}
BENCHMARK(BM_SecretMaskQuotedReply)->Unit(benchmark::kMillisecond);

} // namespace
