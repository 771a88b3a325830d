#include "StringTools.h"
#include "ToolBox.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// Random letters from a 16-letter alphabet compress to about half their size,
// so 2 MiB of them make a stream of about 1 MiB, like a large user-data reply.
QByteArray mixedText(int size)
{
    std::mt19937 generator(20240601);
    std::uniform_int_distribution<int> letter(0, 15);
    QByteArray text(size, '\0');
    for (char &c : text)
        c = static_cast<char>('a' + letter(generator));
    return text;
}

void BM_ToolBoxInflate(benchmark::State &state)
{
    const QByteArray plain = mixedText(2 * 1024 * 1024);
    // qCompress writes a 4-byte size before the zlib stream.
    const QByteArray stream = qCompress(plain).mid(4);
    for (auto _ : state)
        benchmark::DoNotOptimize(ToolBox::inflate(stream, 0));
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["stream_bytes"] = stream.size();
}
BENCHMARK(BM_ToolBoxInflate)->Unit(benchmark::kMillisecond);

void BM_StringToolsReplaceAll(benchmark::State &state)
{
    std::string text;
    while (text.size() < 1024 * 1024)
        text += "Bonjour %prenom%, votre code postal est %cp%. ";
    for (auto _ : state)
        benchmark::DoNotOptimize(StringTools::replaceAll("%prenom%", "Marie-Christine", text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StringToolsReplaceAll)->Unit(benchmark::kMillisecond);

} // namespace
