#include "SecretMask.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace {

// The member's key, password and default password, as every line of the
// debug log and every report is masked with them.
const QStringList kSecrets{QStringLiteral("3f9a1c0d7b2e4a6f8c1d3e5f7a9b0c2d"), QStringLiteral("pa\"ss w\\rd!"),
                           QStringLiteral("D3faultPw")};

// The member's key and password, then passwords of the keyring, as many as
// the benchmark asks for: the member of many organisers has dozens.
QStringList memberSecrets(int count)
{
    QStringList secrets{QStringLiteral("3f9a1c0d7b2e4a6f8c1d3e5f7a9b0c2d"), QStringLiteral("pa\"ss w\\rd!")};
    const QString characters = QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789-_.!\u00e9");
    quint32 state = 2024;
    while (secrets.size() < count) {
        QString password;
        for (int length = 8 + secrets.size() % 7; password.size() < length;) {
            state = state * 1664525u + 1013904223u;
            password += characters.at(int((state >> 16) % uint(characters.size())));
        }
        secrets << password;
    }
    return secrets;
}

// An ordinary line of the debug log.
const QString &logLine()
{
    static const QString line = QStringLiteral(
        "[ void ContestPage::slot_loadFinished(bool) ] Step 2 of contest # 4711 loaded from \"http://organiser.example/"
        "jeu/concours.php?step=2&ref=tolvi\" in 412 ms (File: ContestPage.cpp, Line: 812, Function: slot_loadFinished)");
    return line;
}

// A reply quoted whole in one line, its quotes escaped, as an unreadable
// reply reaches a report and the log.
QString quotedReply(int characters)
{
    QString line = QStringLiteral("Unable to read the response : \"{");
    for (int row = 0; line.size() < characters; ++row)
        line += QStringLiteral("\\\"contest_%1\\\":{\\\"title\\\":\\\"Un week-end \\\\u00e0 Lyon\\\",\\\"url\\\":"
                               "\\\"http:\\\\/\\\\/organiser.example\\\\/jeu.php?id=%1&amp;s=2\\\"},")
                    .arg(row);
    return line + QStringLiteral("}\"");
}

void maskText(benchmark::State &state, const QString &text, const QStringList &secrets)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SecretMask::maskKnownSecrets(text, secrets));
    state.SetBytesProcessed(state.iterations() * text.size() * int64_t(sizeof(QChar)));
}

void BM_SecretMaskLogLine(benchmark::State &state)
{
    maskText(state, logLine(), kSecrets);
}
BENCHMARK(BM_SecretMaskLogLine)->Unit(benchmark::kMicrosecond);

// 64 KiB.
void BM_SecretMaskQuotedReply(benchmark::State &state)
{
    maskText(state, quotedReply(64 * 1024), kSecrets);
}
BENCHMARK(BM_SecretMaskQuotedReply)->Unit(benchmark::kMillisecond);

// The log line, masked with as many secrets as the argument says.
void BM_SecretMaskLogLineSecrets(benchmark::State &state)
{
    maskText(state, logLine(), memberSecrets(int(state.range(0))));
}
BENCHMARK(BM_SecretMaskLogLineSecrets)->Arg(2)->Arg(62)->Arg(103)->Unit(benchmark::kMicrosecond);

// A reply of 1 MiB that could not be read, as the member's data may come.
void BM_SecretMaskUnreadableReply(benchmark::State &state)
{
    maskText(state, quotedReply(1024 * 1024), memberSecrets(int(state.range(0))));
}
BENCHMARK(BM_SecretMaskUnreadableReply)->Arg(2)->Arg(62)->Arg(103)->Unit(benchmark::kMillisecond);

// A page of the size asked for, in KiB, as an organiser writes it, as the
// disk cache reads it for the member's secrets before it keeps it.
QByteArray organiserPage(int kib)
{
    static const char *const words[] = {"Gagnez", "un", "week-end", "&agrave;", "Lyon", "pour", "deux", "personnes",
                                        "tentez", "votre", "chance", "avant", "le", "31/12", "r&egrave;glement",
                                        "jeu", "concours", "gratuit", "sans", "obligation", "d'achat", "lot"};
    QByteArray html = "<!DOCTYPE html><html lang=\"fr\"><body>";
    quint32 state = 7;
    for (int block = 0; html.size() < kib * 1024; ++block) {
        html += "<div class=\"lot-" + QByteArray::number(block) + "\"><p>";
        for (int word = 0; word < 40; ++word) {
            state = state * 1664525u + 1013904223u;
            html += QByteArray(words[(state >> 16) % (sizeof(words) / sizeof(words[0]))]) + ' ';
        }
        html += "</p><a href=\"https://organiser.example/jeu/etape.php?lot=" + QByteArray::number(state % 10007)
                + "&amp;ref=partenaire\">Participer</a><input name=\"cp\" value=\"" + QByteArray::number(state % 99999)
                + "\"></div>\n";
    }
    return html + "</body></html>";
}

// The member's secrets (the first argument) in a page of 300 KiB or 1 MiB
// (the second).
void BM_SecretMaskHoldsPage(benchmark::State &state)
{
    const QStringList secrets = memberSecrets(int(state.range(0)));
    const QByteArray page = organiserPage(int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SecretMask::holdsKnownSecret(page, secrets));
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_SecretMaskHoldsPage)
    ->ArgsProduct({{2, 62}, {300, 1024}})
    ->ArgNames({"secrets", "kib"})
    ->Unit(benchmark::kMillisecond);

} // namespace
