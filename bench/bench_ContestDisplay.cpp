// Formatting the instruction lines of contest steps: (a) the formatter
// against (b) the bare work of its rules on the same 2,000 lines, in the
// same run: ten prefix removals and fourteen case-insensitive replacements
// per line, without quotes, pictograms or choices between keys. Run:
// build/bench/tolvi_bench --benchmark_filter=ContestDisplay. The counters
// give both processor times and their ratio a/b.

#include "ContestDisplay.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <QVector>

#include <time.h>

#include <iterator>

namespace {

// What the service's editors write: numbered lines, quoted button names,
// leading verbs (some of which overlap) and the words that stand out.
const char *const Lines[] = {
    "(1) Cliquez sur \"Je participe\" en bas de la page",
    "(2) Complétez le formulaire avec vos coordonnées",
    "(3) Répondez à la Question Subsidiaire : combien de participants ?",
    "Cochez la case \"J'accepte le règlement\" IMPORTANT",
    "(4) Vérifiez votre boîte email et cliquez sur le lien reçu",
    "Triple-cliquez dans la case du code postal",
    "ATTENTION : les réponses doivent être exactes, oui ou non",
    "Acceptez (ou non) les offres du site partenaire",
    "(5) Fermez la publicité si elle s'affiche",
    "Votez pour votre photo préférée puis \"Valider\"",
    "NOTES : il faut être majeur et accepter les CGU",
    "Choisissez une réponse parmi les questions personnelles",
    "Sélectionnez votre région dans la liste",
    "(6) Laissez un commentaire sous l'article",
    "Grattez le ticket pour découvrir votre lot",
    "Lisez les conditions générales puis \"Continuer\"",
    "REPONSES : 1 \"Paris\", 2 \"Lyon\", 3 \"Marseille\"",
    "Connectez-vous à Facebook pour valider",
};

QStringList lines(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QString::fromUtf8(Lines[i % std::size(Lines)]);
    return result;
}

struct BareRules {
    QStringList prefixes;
    QVector<QPair<QString, QString>> keywords;

    BareRules()
    {
        prefixes << QStringLiteral("\n");
        for (char digit = '1'; digit <= '9'; ++digit)
            prefixes << QStringLiteral("(%1) ").arg(QLatin1Char(digit));
        for (const char *key : {"NOTES", "IMPORTANT", "ATTENTION", "Triple-Cliquez", "réponse", "réponses",
                                "question personnelle", "questions personnelles", "question subsidiaire",
                                "questions subsidiaires", "être majeur", "CGU", "conditions générales", " OU "}) {
            const QString text = QString::fromUtf8(key);
            keywords.append({text, QStringLiteral("<b>") + text + QStringLiteral("</b>")});
        }
    }

    void apply(QString &line) const
    {
        for (const QString &prefix : prefixes)
            line.remove(prefix, Qt::CaseInsensitive);
        for (const auto &keyword : keywords)
            line.replace(keyword.first, keyword.second, Qt::CaseInsensitive);
    }
};

// The thread's own processor time, so that other work on the machine does
// not tilt the ratio.
double threadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void BM_ContestDisplayFormatStepText(benchmark::State &state)
{
    const QStringList source = lines(int(state.range(0)));
    const BareRules bare;
    // The formatter's tables are built by its first call, outside the clock.
    QString warmUp = source.first();
    ContestDisplay::formatStepText(warmUp);

    double formatTime = 0;
    double bareTime = 0;
    for (auto _ : state) {
        // Fresh copies for both, made and released outside the clock.
        QStringList formatted = source;
        QStringList rewritten = source;
        formatted.detach();
        rewritten.detach();
        for (QString &line : formatted)
            line.detach();
        for (QString &line : rewritten)
            line.detach();

        const double start = threadSeconds();
        for (QString &line : formatted)
            ContestDisplay::formatStepText(line);
        const double done = threadSeconds();
        for (QString &line : rewritten)
            bare.apply(line);
        const double bareDone = threadSeconds();

        benchmark::DoNotOptimize(formatted.last().constData());
        benchmark::DoNotOptimize(rewritten.last().constData());
        formatTime += done - start;
        bareTime += bareDone - done;
        state.SetIterationTime(done - start);
    }
    state.counters["format_ms"] = 1000 * formatTime / double(state.iterations());
    state.counters["bare_ms"] = 1000 * bareTime / double(state.iterations());
    state.counters["a/b"] = formatTime / bareTime;
}

} // namespace

BENCHMARK(BM_ContestDisplayFormatStepText)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
