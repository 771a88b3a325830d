// Start-up, as the member sees it: from the program's start to its login
// window on the screen, beside a bare QWebView window (tolvi_bare_webview)
// started the same way. The two are started in turns, as processes, on an X
// server of their own (Xvfb, without a window manager), each going first
// every other iteration; each is timed from its start to the mapping of its
// first window, which the X server reports as it happens. The program runs
// against the local fake service, in locations of its own, with an empty web
// cache (/0) or a full one (/1: 4,500 pages of 10 KB, the 50 MiB the cache
// keeps at most). Before the timed runs each program starts once, as the
// member's first start of a version, which the figures leave out.
// Run: build/bench/tolvi_bench --benchmark_filter=StartUp; with
// TOLVI_PROGRAM=<another build's program> it times that one instead.
// "program_s" and "bare_s" are the medians of the runs, "ratio" is
// program_s / bare_s; "cpu_ratio" is that of the processor time each spent
// up to its window (all its threads), which other work on the machine
// disturbs less. The iteration time is the program's.
//
// The start as a developer sees it (RunScript): ./scripts/run on this built
// tree, from the script's start to the login window, beside the program
// started directly against a development service of its own, in turns on the
// same X server and in the same locations.
// The run checks its packages, builds (nothing, on a built tree), starts the
// development service and the program against it. Run:
// build/bench/tolvi_bench --benchmark_filter=RunScript; with
// TOLVI_RUN_SCRIPT=<another tree's scripts/run> it times that one instead, on
// BUILD_DIR or else that tree's build/ (TOLVI_PROGRAM then names that
// build's program).
// "run_s" and "program_s" are medians, "ratio" is run_s / program_s, the
// "_min_s" and "_max_s" counters their spread, "load" the machine's mean
// load (one minute) over the iterations.

#include "BenchApplication.h"
#include "DevServiceProcess.h"
#include "FakeService.h"
#include "VirtualDisplay.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FullCachePages = 4500;
constexpr int PageBytes = 10 * 1024;
constexpr qint64 CacheBytes = 50 * 1024 * 1024;
constexpr int WindowTimeoutMs = 30000;

// Tells when a top-level window is mapped on the display.
class MapWatcher
{
public:
    explicit MapWatcher(const QString &display)
        : m_connection(xcb_connect(qPrintable(display), nullptr), xcb_disconnect)
    {
        if (xcb_connection_has_error(m_connection.get()))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection.get(), screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection.get());
    }

    bool isValid() const { return !xcb_connection_has_error(m_connection.get()); }

    // Forgets what the display did before.
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection.get()))
            std::free(event);
    }

    // When the next window that is no pop-up (tooltips, menus) is mapped;
    // false when none comes in time.
    bool waitForWindow(Clock::time_point &mapped)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(WindowTimeoutMs);
        pollfd descriptor {xcb_get_file_descriptor(m_connection.get()), POLLIN, 0};
        while (isValid()) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection.get())) {
                const bool window = (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                                    && !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect;
                std::free(event);
                if (window) {
                    mapped = Clock::now();
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            poll(&descriptor, 1, int(left.count()));
        }
        return false;
    }

private:
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> m_connection;
};

// The display, the service and the watcher, for the whole run.
struct Stage {
    VirtualDisplay display;
    FakeService service;
    std::unique_ptr<MapWatcher> watcher;
    bool ready = false;
};

Stage &stage()
{
    static Stage stage;
    if (stage.watcher)
        return stage;
    benchApplication();
    stage.service.setRecording(false);
    stage.ready = stage.display.start() && stage.service.start();
    stage.service.setDefaultReply(FakeService::Reply::json(FakeService::envelope(0)));
    const QString display = stage.display.environment(QProcessEnvironment()).value(QStringLiteral("DISPLAY"));
    stage.watcher = std::make_unique<MapWatcher>(display);
    stage.ready = stage.ready && stage.watcher->isValid();
    return stage;
}

// A member's cache after months of browsing: pages of the organisers'
// sites, each with the headers a web server sends.
bool fillCache(const QString &folder)
{
    QNetworkDiskCache cache;
    cache.setCacheDirectory(folder);
    cache.setMaximumCacheSize(CacheBytes);
    const QByteArray body(PageBytes, 'x');
    for (int page = 0; page < FullCachePages; ++page) {
        QNetworkCacheMetaData metaData;
        metaData.setUrl(QUrl(QStringLiteral("http://organiser%1.example/concours/page-%2.html?ref=%3")
                                 .arg(page % 97)
                                 .arg(page)
                                 .arg(page * 7919)));
        metaData.setSaveToDisk(true);
        metaData.setRawHeaders({{"Content-Type", "text/html; charset=UTF-8"},
                                {"Date", "Mon, 06 May 2024 10:00:00 GMT"},
                                {"Last-Modified", "Mon, 29 Apr 2024 08:30:00 GMT"},
                                {"Cache-Control", "max-age=86400"},
                                {"ETag", "\"" + QByteArray::number(page, 16) + "-2800\""},
                                {"Server", "Apache"}});
        QIODevice *entry = cache.prepare(metaData);
        if (!entry)
            return false;
        entry->write(body);
        cache.insert(entry);
    }
    return cache.cacheSize() > CacheBytes / 2;
}

// The processor time of a running process so far, all its threads.
double processorSeconds(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    qint64 nanoseconds = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedule(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (schedule.open(QIODevice::ReadOnly))
            nanoseconds += schedule.readAll().split(' ').value(0).toLongLong();
    }
    return double(nanoseconds) / 1e9;
}

struct Start {
    double wall = -1; // seconds from the start to the window; negative: none came
    double processor = 0;
};

// How a started process is ended: the program alone, or a script with all
// it started (it runs in a session of its own).
enum class Ending { Process, Session };

// Ends a session as at the end of the member's desktop session, and waits
// until none of its processes is left.
void endSession(QProcess &leader)
{
    const pid_t group = pid_t(leader.processId());
    ::kill(-group, SIGTERM);
    leader.waitForFinished(WindowTimeoutMs);
    QElapsedTimer waited;
    waited.start();
    while (::kill(-group, 0) == 0) {
        if (waited.hasExpired(WindowTimeoutMs))
            ::kill(-group, SIGKILL);
        QThread::msleep(20);
    }
    leader.waitForFinished();
}

// Starts the program, waits for its first window, and ends it.
Start timeToWindow(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                   Ending ending = Ending::Process)
{
    Stage &bench = stage();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    bench.watcher->drain();
    const Clock::time_point start = Clock::now();
    process.start(program, arguments);
    Clock::time_point mapped;
    Start times;
    if (process.waitForStarted() && bench.watcher->waitForWindow(mapped)) {
        times.wall = std::chrono::duration<double>(mapped - start).count();
        times.processor = processorSeconds(process.processId());
    }
    if (ending == Ending::Session) {
        endSession(process);
        return times;
    }
    // The program ends as at the end of a session, cookies saved.
    process.terminate();
    if (!process.waitForFinished(WindowTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    return times;
}

int cachePages(const QString &folder)
{
    int pages = 0;
    for (QDirIterator entries(folder, {QStringLiteral("*.d")}, QDir::Files, QDirIterator::Subdirectories);
         entries.hasNext(); entries.next())
        ++pages;
    return pages;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The display's environment, with the member's locations in home.
QProcessEnvironment memberEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = stage().display.environment(QProcessEnvironment::systemEnvironment());
    // Whether the system is online is the platform's answer, as for the
    // member, and the windows load the system's GL driver as the member's
    // do: the start is timed with it.
    environment.remove(QStringLiteral("QT_EXCLUDE_GENERIC_BEARER"));
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const QString glIntegration = QStringLiteral("QT_XCB_GL_INTEGRATION");
    if (system.contains(glIntegration))
        environment.insert(glIntegration, system.value(glIntegration));
    else
        environment.remove(glIntegration);
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char *location : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QLatin1String(location), home.path() + QLatin1Char('/') + QLatin1String(location));
    return environment;
}

bool isStageReady(benchmark::State &state)
{
    if (stage().ready)
        return true;
    state.SkipWithError("no X server (Xvfb) or no service");
    return false;
}

// Two starts, the first one going first when firstGoesFirst; the others
// take turns with it.
std::pair<Start, Start> inTurns(bool firstGoesFirst, const std::function<Start()> &first,
                                const std::function<Start()> &second)
{
    if (firstGoesFirst) {
        const Start firstStart = first();
        return {firstStart, second()};
    }
    const Start secondStart = second();
    return {first(), secondStart};
}

QString programUnderTest()
{
    return qEnvironmentVariable("TOLVI_PROGRAM", QStringLiteral(TOLVI_EXECUTABLE));
}

void BM_StartUp(benchmark::State &state)
{
    if (!isStageReady(state))
        return;
    QTemporaryDir home;
    const QProcessEnvironment environment = memberEnvironment(home);
    const QString cacheFolder = environment.value(QStringLiteral("XDG_CACHE_HOME")) + QStringLiteral("/Dunmarel/Tolvi");
    if (state.range(0) == 1 && !fillCache(cacheFolder)) {
        state.SkipWithError("the cache could not be filled");
        return;
    }

    const QString program = programUnderTest();
    const QStringList arguments{QStringLiteral("-s"), stage().service.host()};
    const QString bare = QStringLiteral(TOLVI_BARE_WEBVIEW_EXECUTABLE);
    if (timeToWindow(program, arguments, environment).wall < 0 || timeToWindow(bare, {}, environment).wall < 0) {
        state.SkipWithError("a window did not show");
        return;
    }

    std::vector<double> programTimes;
    std::vector<double> bareTimes;
    std::vector<double> programProcessor;
    std::vector<double> bareProcessor;
    for (auto _ : state) {
        const auto [programStart, bareStart] = inTurns(
            programTimes.size() % 2 == 0, [&]() { return timeToWindow(program, arguments, environment); },
            [&]() { return timeToWindow(bare, {}, environment); });
        if (programStart.wall < 0 || bareStart.wall < 0) {
            state.SkipWithError("a window did not show");
            return;
        }
        programTimes.push_back(programStart.wall);
        bareTimes.push_back(bareStart.wall);
        programProcessor.push_back(programStart.processor);
        bareProcessor.push_back(bareStart.processor);
        state.SetIterationTime(programStart.wall);
    }
    state.counters["program_s"] = median(programTimes);
    state.counters["bare_s"] = median(bareTimes);
    state.counters["ratio"] = median(programTimes) / median(bareTimes);
    state.counters["cpu_ratio"] = median(programProcessor) / median(bareProcessor);
    state.counters["cache_pages"] = double(cachePages(cacheFolder));
}
BENCHMARK(BM_StartUp)->Arg(0)->Arg(1)->ArgNames({"full_cache"})->UseManualTime()->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// The machine's load over the last minute.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// Whether a run of the build directory goes on: a run then would hand its
// arguments over instead of starting.
bool isRunGoingOn(const QString &buildDirectory)
{
    QFile lock(buildDirectory + QStringLiteral("/run.lock"));
    if (!lock.open(QIODevice::ReadOnly))
        return false;
    if (::flock(lock.handle(), LOCK_EX | LOCK_NB) != 0)
        return true;
    ::flock(lock.handle(), LOCK_UN);
    return false;
}

void BM_RunScript(benchmark::State &state)
{
    if (!isStageReady(state))
        return;
    QTemporaryDir home;
    QProcessEnvironment environment = memberEnvironment(home);
    QString script = qEnvironmentVariable("TOLVI_RUN_SCRIPT");
    QString buildDirectory = qEnvironmentVariable(
        "BUILD_DIR", QFileInfo(script).absolutePath() + QStringLiteral("/../build"));
    if (script.isEmpty()) {
        script = QStringLiteral(TOLVI_SOURCE_DIR "/scripts/run");
        buildDirectory = QStringLiteral(TOLVI_BUILD_DIR);
    }
    environment.insert(QStringLiteral("BUILD_DIR"), buildDirectory);
    if (isRunGoingOn(buildDirectory)) {
        state.SkipWithError("a ./scripts/run of this build is going on");
        return;
    }

    DevServiceProcess service;
    if (!service.start()) {
        state.SkipWithError("the development service did not start");
        return;
    }
    const QString program = programUnderTest();
    const QStringList programArguments{QStringLiteral("-s"), service.host()};
    const QStringList runArguments{QStringLiteral("bash"), script};
    const auto run = [&]() { return timeToWindow(QStringLiteral("setsid"), runArguments, environment, Ending::Session); };
    if (timeToWindow(program, programArguments, environment).wall < 0 || run().wall < 0) {
        state.SkipWithError("a window did not show");
        return;
    }

    std::vector<double> runTimes;
    std::vector<double> programTimes;
    double load = 0;
    for (auto _ : state) {
        const auto [runStart, programStart] = inTurns(runTimes.size() % 2 == 0, run, [&]() {
            return timeToWindow(program, programArguments, environment);
        });
        if (runStart.wall < 0 || programStart.wall < 0) {
            state.SkipWithError("a window did not show");
            return;
        }
        runTimes.push_back(runStart.wall);
        programTimes.push_back(programStart.wall);
        load += loadAverage();
        state.SetIterationTime(runStart.wall);
    }
    const auto [runMin, runMax] = std::minmax_element(runTimes.begin(), runTimes.end());
    const auto [programMin, programMax] = std::minmax_element(programTimes.begin(), programTimes.end());
    state.counters["run_s"] = median(runTimes);
    state.counters["run_min_s"] = *runMin;
    state.counters["run_max_s"] = *runMax;
    state.counters["program_s"] = median(programTimes);
    state.counters["program_min_s"] = *programMin;
    state.counters["program_max_s"] = *programMax;
    state.counters["ratio"] = median(runTimes) / median(programTimes);
    state.counters["load"] = load / double(runTimes.size());
}
BENCHMARK(BM_RunScript)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace
