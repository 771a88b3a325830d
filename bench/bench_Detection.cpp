// Forms detection data: (a) the built-in analyser on the detection document
// of an entry page of 200 fields in 10 forms and of 2,000 fields (the
// "2000/200" counter should stay near 10: linear), and (b) reading and
// writing the analysed 2,000-field document (DDS::fromJSON + DDS::toJSON)
// against a bare JsonCpp parse and compact write of the same text, in the
// same run ("a/b" counter). Run: build/bench/tolvi_bench
// --benchmark_filter='Analyse|DetectionJson'.

#include "BuiltinAnalyzer.h"
#include "DDS.h"

#include <benchmark/benchmark.h>

#include <json/json.h>

#include <time.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Labels for the country select in each entry form; the loop in addEntryForm gives entry i the
// value i + 1, so the option values start at 1 rather than 0.
const char *const kCountries[] = {
    "Afghanistan", "Afrique du Sud", "Albanie", "Alg\xc3\xa9rie", "Allemagne", "Andorre", "Angola",
    "Arabie saoudite", "Argentine", "Arm\xc3\xa9nie", "Australie", "Autriche", "Belgique", "B\xc3\xa9nin",
    "Br\xc3\xa9sil", "Bulgarie", "Cameroun", "Canada", "Chili", "Chine", "Chypre", "Colombie", "Cor\xc3\xa9" "e du Sud",
    "Croatie", "Danemark", "\xc3\x89gypte", "Espagne", "Estonie", "\xc3\x89tats-Unis", "Finlande", "France",
    "Gabon", "Gr\xc3\xa8" "ce", "Guin\xc3\xa9" "e", "Hongrie", "Inde", "Irlande", "Islande", "Italie", "Japon",
    "Lettonie", "Liban", "Lituanie", "Luxembourg", "Madagascar", "Mali", "Malte", "Maroc", "Mexique",
    "Monaco", "Norv\xc3\xa8ge", "Pays-Bas", "Pologne", "Portugal", "Roumanie", "Royaume-Uni", "S\xc3\xa9n\xc3\xa9gal",
    "Slovaquie", "Slov\xc3\xa9nie", "Su\xc3\xa8" "de", "Suisse", "Tch\xc3\xa9quie", "Tunisie", "Turquie", "Ukraine",
};

// Month labels indexed by month number minus one, so month 1 takes the first entry and month 12
// the last.
const char *const kMonths[] = {"Janvier", "F\xc3\xa9vrier", "Mars", "Avril", "Mai", "Juin", "Juillet",
                               "Ao\xc3\xbbt", "Septembre", "Octobre", "Novembre", "D\xc3\xa9" "cembre"};

// Appends a field at an index equal to the form's current field count, so fields are numbered 0,
// 1, 2 in the order added. The id joins the name and the form index, e.g. "nom" in form 3 gets
// "nom-3": names repeat across forms but ids stay distinct.
DDSField &addField(DDSForm &form, FieldType type, const std::string &name, const std::string &label)
{
    DDSField &field = form.addField(static_cast<int>(form.getFields().size()));
    field.setType(type);
    field.setIdAttribute(name + "-" + std::to_string(form.getIndex()));
    field.setNameAttribute(name);
    // Only the submit button passes an empty label, so it alone gets no associated text.
    if (!label.empty())
        field.addAssociatedText(label);
    field.setDelayBeforeNextField(150);
    return field;
}

DDSField &addSelect(DDSForm &form, const std::string &name, const std::string &label,
                    const std::string &placeholder)
{
    // The day, month and year selects share this probable text. Each gets an empty-valued
    // placeholder option before its real options.
    DDSField &field = addField(form, FieldType::SELECT, name, label);
    field.addProbableAssociatedText("Date de naissance");
    field.setValue("", placeholder);
    return field;
}

// One entry form of 20 fields, as contest organisers write them.
void addEntryForm(DDSFrame &frame, int index)
{
    DDSForm &form = frame.addForm(index);
    // Both radios share the name "civilite" and the value "0"; only their label and value text
    // differ.
    for (const auto &civility : {std::make_pair("Mme", "Madame"), std::make_pair("M", "Monsieur")}) {
        DDSField &radio = addField(form, FieldType::RADIO, "civilite", civility.second);
        radio.addProbableAssociatedText("Civilit\xc3\xa9 *");
        radio.setValue("0", civility.first);
    }
    addField(form, FieldType::TEXT, "prenom", "Pr\xc3\xa9nom *");
    addField(form, FieldType::TEXT, "nom", "Nom *");
    addField(form, FieldType::TEXT, "email", "Adresse e-mail *");
    addField(form, FieldType::TEXT, "email2", "Confirmez votre adresse e-mail");
    addField(form, FieldType::TEXT, "rue", "Adresse");
    addField(form, FieldType::TEXT, "numero", "N\xc2\xb0");
    addField(form, FieldType::TEXT, "cp", "Code postal");
    addField(form, FieldType::TEXT, "ville", "Ville / Localit\xc3\xa9");
    DDSField &country = addField(form, FieldType::SELECT, "pays", "Pays");
    for (size_t i = 0; i < std::size(kCountries); ++i)
        country.setValue(std::to_string(i + 1), kCountries[i]);
    addField(form, FieldType::TEXT, "tel", "T\xc3\xa9l\xc3\xa9phone (GSM)");
    DDSField &day = addSelect(form, "jour", "Jour", "JJ");
    for (int d = 1; d <= 31; ++d)
        day.setValue(std::to_string(d), (d < 10 ? "0" : "") + std::to_string(d));
    DDSField &month = addSelect(form, "mois", "Mois", "MM");
    for (int m = 1; m <= 12; ++m)
        month.setValue(std::to_string(m), kMonths[m - 1]);
    DDSField &year = addSelect(form, "annee", "Ann\xc3\xa9" "e", "AAAA");
    // Years run downward from 2008 to 1909, giving 100 options whose value and text are the same
    // year.
    for (int y = 2008; y > 1908; --y)
        year.setValue(std::to_string(y), std::to_string(y));
    addField(form, FieldType::CHECKBOX, "reglement", "J'accepte le r\xc3\xa8glement du jeu").setValue("0", "1");
    addField(form, FieldType::CHECKBOX, "optin", "Je souhaite recevoir les offres des partenaires")
        .setValue("0", "oui");
    addField(form, FieldType::TEXT, "subsidiaire",
             "Question subsidiaire : combien de participations recevrons-nous ?");
    addField(form, FieldType::TEXT, "website", "Ne pas remplir ce champ").setSkippable(true);
    addField(form, FieldType::SUBMIT, "envoyer", "").setValue("0", "Je participe");
}

// Builds one frame of fields / 20 entry forms, so 200 gives 10 forms and 2000 gives 100. The
// division is integer, so a count that is not a multiple of 20 rounds down.
std::string detectionDocument(int fields)
{
    DDS dds(0);
    dds.setMainUrl("http://127.0.0.1:8080/concours/grand-jeu-ete?utm_source=newsletter");
    DDSFrame &frame = dds.addFrame(0);
    for (int form = 0; form < fields / 20; ++form)
        addEntryForm(frame, form);
    return dds.toJSON(false);
}

std::string analysedDocument(int fields)
{
    // The analyser is initialised before its first use here and in each benchmark, outside any
    // timed loop.
    BuiltinAnalyzer::init();
    std::string analysed;
    // A failed analysis ends the process, since the round-trip benchmark needs a real analysed
    // document.
    if (!BuiltinAnalyzer().analyse(detectionDocument(fields), analysed))
        std::abort();
    return analysed;
}

// Processor time of this thread: the other benchmarks' threads and the
// machine's other work neither add to it nor take from it.
double cpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Joins whole seconds and nanoseconds into seconds, e.g. 2 s and 500,000,000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string ddsRoundTrip(const std::string &json)
{
    DDS dds(0);
    dds.fromJSON(json);
    return dds.toJSON(false);
}

std::string bareRoundTrip(const std::string &json)
{
    Json::CharReaderBuilder readerBuilder;
    const std::unique_ptr<Json::CharReader> reader(readerBuilder.newCharReader());
    Json::Value root;
    reader->parse(json.data(), json.data() + json.size(), &root, nullptr);
    Json::StreamWriterBuilder writerBuilder;
    // An empty indentation makes the JsonCpp writer emit its output without indentation or line
    // breaks.
    writerBuilder["indentation"] = "";
    return Json::writeString(writerBuilder, root);
}

void BM_BuiltinAnalyse(benchmark::State &state)
{
    const std::string json = detectionDocument(static_cast<int>(state.range(0)));
    BuiltinAnalyzer::init();
    for (auto _ : state) {
        std::string analysed;
        // DoNotOptimize keeps the analysis from being dropped as unused. A fresh output string is
        // made each iteration, so earlier results are never appended to.
        benchmark::DoNotOptimize(BuiltinAnalyzer().analyse(json, analysed));
    }
    // Reports the input size in kilobytes of 1000 bytes.
    state.counters["json_kB"] = static_cast<double>(json.size()) / 1000;
}
BENCHMARK(BM_BuiltinAnalyse)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// Average thread CPU seconds per iteration spent by the first and the second callable of
// runPaired.
struct PairedTimes {
    double first = 0;  // seconds per iteration
    double second = 0;
};

// Runs both in every iteration, so that both see the same machine; the
// iteration time is the first one's, or both's with timeBoth.
template<typename First, typename Second>
PairedTimes runPaired(benchmark::State &state, First first, Second second, bool timeBoth)
{
    PairedTimes total;
    for (auto _ : state) {
        // Three readings bracket the two calls, so each duration excludes the other call and the
        // loop's own bookkeeping.
        const double start = cpuSeconds();
        benchmark::DoNotOptimize(first());
        const double middle = cpuSeconds();
        benchmark::DoNotOptimize(second());
        const double end = cpuSeconds();
        total.first += middle - start;
        total.second += end - middle;
        // With manual time, this is the duration the framework reports and uses to decide how many
        // iterations to run.
        state.SetIterationTime(timeBoth ? end - start : middle - start);
    }
    // Totals are divided by the framework's own iteration count to give per-iteration averages.
    const double iterations = static_cast<double>(state.iterations());
    return {total.first / iterations, total.second / iterations};
}

void BM_AnalyseGrowth(benchmark::State &state)
{
    const std::string small = detectionDocument(200);
    const std::string large = detectionDocument(2000);
    BuiltinAnalyzer::init();
    const auto analyse = [](const std::string &json) {
        std::string analysed;
        BuiltinAnalyzer().analyse(json, analysed);
        return analysed;
    };
    const PairedTimes times = runPaired(
        state, [&] { return analyse(small); }, [&] { return analyse(large); }, true);
    state.counters["200_ms"] = 1000 * times.first;
    state.counters["2000_ms"] = 1000 * times.second;
    state.counters["2000/200"] = times.second / times.first;
}
// UseManualTime makes the framework take the times set by runPaired instead of wall-clock time.
// MinTime gives it at least two seconds of them.
BENCHMARK(BM_AnalyseGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DetectionJsonRoundTrip(benchmark::State &state)
{
    const std::string json = analysedDocument(2000);
    // timeBoth is false, so only the DDS round trip sets the iteration time. The bare JsonCpp
    // round trip still runs each iteration to feed the comparison counters.
    const PairedTimes times = runPaired(
        state, [&] { return ddsRoundTrip(json); }, [&] { return bareRoundTrip(json); }, false);
    state.counters["dds_ms"] = 1000 * times.first;
    state.counters["bare_ms"] = 1000 * times.second;
    // Above 1 means the DDS round trip takes longer than the bare parse and write, e.g. 30 ms
    // against 10 ms gives 3.
    state.counters["a/b"] = times.first / times.second;
    // Document size in megabytes of 1,000,000 bytes.
    state.counters["json_MB"] = static_cast<double>(json.size()) / 1e6;
}
BENCHMARK(BM_DetectionJsonRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
