// Loading the member's data: (a) the loader end to end once the reply is in
// (decoding, JSON, tables into the profile) against (b) the bare pipeline the
// payload format forces (Base64, Blowfish, zlib, JSON document), for 1,000,
// 5,000 and 50,000 contests. Run: build/bench/tolvi_bench
// --benchmark_filter=UserData. Per size the counters give both processor
// times and their ratio a/b, the loader's growth from the next smaller size,
// and the peak memory that one run of each adds (in a fresh child process)
// against the size of the inflated JSON.

#include "Account.h"
#include "BlowfishCipher.h"
#include "DataDecoder.h"
#include "DataLoader.h"
#include "Globals.h"
#include "Profile.h"
#include "ServerResponse.h"
#include "ToolBox.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <malloc.h>
#include <time.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <map>
#include <memory>
#include <zlib.h>

namespace {

const QByteArray AuthKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

constexpr int StepsPerContest = 3;
constexpr int PrizesPerContest = 5;
constexpr int ContestTypes = 12;
constexpr int PrizeCategories = 40;
constexpr int Countries = 60;
constexpr int Managers = 400;

// Keeps settings and data of the benchmark away from the real home.
void sandbox()
{
    static QTemporaryDir root;
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, root.path().toLocal8Bit());
    // Without TZ, the C library checks the zone file on disk at every local
    // time conversion (four per contest); the program's own platform does
    // not, so the figures leave that check out unless TZ is already set.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // The loader's log lines would drown the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication::setOrganizationName(QStringLiteral("Dunmarel"));
    QCoreApplication::setApplicationName(QStringLiteral("TolviBench"));
    Globals::instance()->getAccount()->setIdentity(1, 1, QString::fromLatin1(AuthKey), 0);
}

QString text(const char *prefix, int id, int repeat)
{
    QString result = QStringLiteral("%1 %2 ").arg(QLatin1String(prefix)).arg(id);
    for (int i = 0; i < repeat; ++i)
        result += QStringLiteral("Gagnez un séjour et des lots ");
    return result;
}

QJsonObject contestRow(int id)
{
    QStringList prizeIDs;
    for (int i = 0; i < PrizesPerContest; ++i)
        prizeIDs << QString::number(id * PrizesPerContest + i);
    return {
        {"id", QString::number(id)},
        {"c_date", QString::number(1767225600 + id * 97)},
        {"title", text("Concours", id, 1)},
        {"description", text("Description", id, 6)},
        {"prize_id", prizeIDs.join(QLatin1Char(','))},
        {"prize_cat", QStringLiteral("%1,%2").arg(1 + id % PrizeCategories).arg(1 + (id + 7) % PrizeCategories)},
        {"begining_date", QString::number(1767225600 + id * 3600)},
        {"ending_date", QString::number(1798761600 + id * 3600)},
        {"type_id", QString::number(1 + id % ContestTypes)},
        {"instawin", id % 3 == 0 ? "1" : "0"},
        {"manager_id", QString::number(2 + id % Managers)},
        {"participation_type_id", "1"},
        {"check_cookie", "0"},
        {"check_ip", "1"},
        {"country", "FR,BE,CH"},
        {"site_url", QStringLiteral("https://organisateur%1.example/").arg(id)},
        {"page_url", QStringLiteral("https://organisateur%1.example/jeu/inscription?id=%1").arg(id)},
        {"indice", QString::number(id * 10)},
        {"rating", "4.5"},
        {"enable_webkit_plugins", "0"},
        {"app_deletes_cookies", "1"},
        {"enable_webkit_links_delegation", "0"},
        {"disable_referer", "0"},
        {"disable_webkit_javascript", "0"},
        {"disable_javascript_windows", "1"},
        {"inject_javascript", ""},
        {"_cron_ready", QString::number(1767225600 + id * 61)},
    };
}

QJsonObject stepRow(int contestID, int number)
{
    return {
        {"contest_id", QString::number(contestID)},
        {"action_number", QString::number(number)},
        {"description", text("Étape", number, 2)},
        {"autofill_mode", number == 1 ? "KeyboardSimulation" : "OnlineDetection"},
        {"list", "[wait:500][click:#email][type:{mail}][tab][type:{firstname}][enter]"},
        {"autofill_lib_js_cache", ""},
        {"simplified_string", "0"},
        {"disable_focusing", "0"},
        {"disable_events_generation", "0"},
        {"enable_smart_autofill", "1"},
    };
}

QJsonObject prizeRow(int id)
{
    return {{"id", QString::number(id)}, {"title", text("Lot", id, 1)},
            {"value", QString::number(10 + id % 500)}, {"count", "1"}};
}

// The member's data as the service sends it for `contests` contests.
QByteArray userDataJson(int contests)
{
    QJsonArray types, categories, countries, contestRows, prizes, steps, statuses, keyrings;
    for (int id = 1; id <= ContestTypes; ++id)
        types.append(QJsonObject{{"id", id}, {"title", text("Type", id, 1)}, {"description", text("", id, 2)}});
    for (int id = 1; id <= PrizeCategories; ++id)
        categories.append(QJsonObject{{"id", id}, {"title", text("Catégorie", id, 1)},
                                      {"url_title", QStringLiteral("categorie-%1").arg(id)}});
    for (int id = 1; id <= Countries; ++id)
        countries.append(QJsonObject{{"id", id}, {"name", text("Pays", id, 0)}, {"iso", "FR"}, {"phone", "+33"}});
    for (int id = 1; id <= contests; ++id) {
        contestRows.append(contestRow(id));
        for (int i = 0; i < PrizesPerContest; ++i)
            prizes.append(prizeRow(id * PrizesPerContest + i));
        for (int number = 1; number <= StepsPerContest; ++number)
            steps.append(stepRow(id, number));
        statuses.append(QJsonObject{{"contest_id", QString::number(id)}, {"status", QString::number(id % 4)}});
    }
    for (int manager = 2; manager < 2 + Managers; ++manager)
        keyrings.append(QJsonObject{{"id", manager}, {"manager_id", manager}, {"profile_id", 1},
                                    {"login", QStringLiteral("membre%1").arg(manager)},
                                    {"password", "secret-du-site"}});
    const QJsonObject userData{
        {"pz_users", QJsonArray{QJsonObject{{"app_autostart", "1"}, {"share_game_email", "0"},
                                            {"register_key", "0"}, {"update_app_to", "0.9.20"}}}},
        {"pz_users_profiles", QJsonArray{QJsonObject{{"firstname", "Marie"}, {"lastname", "Curie"},
                                                     {"sexe", "1"}, {"birthdate", "1985-03-01"},
                                                     {"country", "FR"}, {"email", "marie@example.org"}}}},
        {"pz_contests_types", types}, {"pz_prizes_categories", categories}, {"pz_countries", countries},
        {"pz_contests", contestRows}, {"pz_prizes", prizes}, {"pz_actions_list", steps},
        {"pz_quiquoi", statuses}, {"pz_keyring", keyrings},
    };
    return QJsonDocument(userData).toJson(QJsonDocument::Compact);
}

// zlib, then Blowfish under the processed key with the service's padding,
// then Base64: the reply's "user_data".
QByteArray encodePayload(const QByteArray &json)
{
    uLongf size = compressBound(static_cast<uLong>(json.size()));
    QByteArray compressed(static_cast<int>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
              reinterpret_cast<const Bytef *>(json.constData()), static_cast<uLong>(json.size()), Z_DEFAULT_COMPRESSION);
    compressed.resize(static_cast<int>(size));
    BlowfishCipher cipher(ToolBox::processKey(AuthKey));
    cipher.setPaddingEnabled(true);
    return cipher.encrypt(compressed).toBase64();
}

struct Payload {
    int jsonSize = 0;
    QByteArray base64;
    ServerResponse response{true};
};

// Built once per size: generating and compressing is the service's work.
const Payload &payload(int contests)
{
    static std::map<int, std::unique_ptr<Payload>> payloads;
    std::unique_ptr<Payload> &entry = payloads[contests];
    if (entry)
        return *entry;
    entry = std::make_unique<Payload>();
    const QByteArray json = userDataJson(contests);
    entry->jsonSize = json.size();
    entry->base64 = encodePayload(json);
    const QJsonObject variables{{"user_data", QString::fromLatin1(entry->base64)},
                                {"encoded", true}, {"encrypted", true},
                                {"key_processed", true}, {"compressed", true}};
    entry->response.parse(QJsonDocument(QJsonObject{{"ERROR", 0}, {"CUSTOM_VARIABLES", variables}})
                              .toJson(QJsonDocument::Compact));
    return *entry;
}

// (a) What a load of the full set does once the reply is in: decode, read
// the JSON, fill the account and the profile table by table.
bool loadUserData(const ServerResponse &response)
{
    return DataLoader::readUserData(response, DataLoader::All);
}

// (b) The least any reader of this format must do.
QJsonDocument barePipeline(const QByteArray &base64)
{
    const QByteArray enciphered = QByteArray::fromBase64(base64);
    const QByteArray compressed = BlowfishCipher(ToolBox::processKey(AuthKey)).decrypt(enciphered);
    return QJsonDocument::fromJson(ToolBox::inflate(compressed, 0));
}

long currentRssKb()
{
    long pages = 0;
    long resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Peak memory that one load adds, measured in a child process so that no
// earlier size or iteration has raised the high-water mark already.
template <typename Load>
long peakKb(Load load)
{
    // Memory the parent freed but kept would hide part of the child's growth.
    malloc_trim(0);
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const long before = currentRssKb();
        load();
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        const long peak = usage.ru_maxrss - before;
        if (write(channel[1], &peak, sizeof peak) != sizeof peak)
            _exit(1);
        _exit(0);
    }
    close(channel[1]);
    long peak = -1;
    if (read(channel[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return peak;
}

// The thread's own processor time: other work on the machine neither adds
// to it nor takes from it, which keeps the ratio of the two steady.
double cpuSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_UserData(benchmark::State &state)
{
    sandbox();
    const int contests = static_cast<int>(state.range(0));
    const Payload &data = payload(contests);
    Profile &profile = *Globals::instance()->getAccount()->getProfile();
    const long loaderPeakKb = peakKb([&data] { loadUserData(data.response); });
    const long pipelinePeakKb = peakKb([&data] { barePipeline(data.base64); });

    double loaderTime = 0;
    double pipelineTime = 0;
    for (auto _ : state) {
        profile.clear();
        const double start = cpuSeconds();
        benchmark::DoNotOptimize(loadUserData(data.response));
        const double loaded = cpuSeconds();
        benchmark::DoNotOptimize(barePipeline(data.base64));
        const double piped = cpuSeconds();
        loaderTime += loaded - start;
        pipelineTime += piped - loaded;
        state.SetIterationTime(loaded - start);
    }
    profile.clear();

    static std::map<int, double> loaderTimes;
    const double iterations = static_cast<double>(state.iterations());
    const double loaderMs = 1000 * loaderTime / iterations;
    const double jsonMb = data.jsonSize / 1e6;
    state.counters["loader_ms"] = loaderMs;
    state.counters["pipeline_ms"] = 1000 * pipelineTime / iterations;
    state.counters["a/b"] = loaderTime / pipelineTime;
    state.counters["json_MB"] = jsonMb;
    state.counters["peak_MB"] = loaderPeakKb * 1024.0 / 1e6;
    state.counters["peak/json"] = loaderPeakKb * 1024.0 / data.jsonSize;
    state.counters["pipeline_peak/json"] = pipelinePeakKb * 1024.0 / data.jsonSize;
    // Against the next smaller size (Google Benchmark may call a size twice).
    const auto smaller = loaderTimes.lower_bound(contests);
    if (smaller != loaderTimes.begin())
        state.counters["growth"] = loaderMs / std::prev(smaller)->second;
    loaderTimes[contests] = loaderMs;
}

} // namespace

BENCHMARK(BM_UserData)->Arg(1000)->Arg(5000)->Arg(50000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
