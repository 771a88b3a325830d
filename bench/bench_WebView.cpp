// What the program's web view adds to a page load: a page of the local fake
// service with 100 sub-resources, loaded (a) in a WebView, on the shared
// access manager with its cookie jar, disk cache, Referer rule and reply
// accounting, and (b) in a bare QWebView on a plain access manager, in the
// same run; a bare QWebView on the shared manager shows what the manager
// alone adds. Every load asks for new addresses, so neither the engine's
// memory cache nor the disk cache answers for the network. Run:
// build/bench/tolvi_bench --benchmark_filter=PageLoad; "a/b" is the ratio of
// the load times, "cpu_a/b" that of the GUI thread's processor time.

#include "AppWebView.h"
#include "BenchApplication.h"
#include "Connectivity.h"
#include "FakeService.h"
#include "Globals.h"
#include "WebView.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSettings>
#include <QWebView>

#include <array>
#include <chrono>

#include <time.h>

namespace {

constexpr int SubResources = 100;

// A 1x1 transparent GIF.
const QByteArray Pixel = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

constexpr int Views = 3;

void serveThePage(FakeService &site)
{
    site.setRecording(false);
    site.start();
    site.setDefaultReply(FakeService::Reply::text(Pixel, 200, "image/gif").withHeader("Cache-Control", "no-store"));
    site.setHandler(QStringLiteral("/page.html"), [](const FakeService::Request &request) {
        QByteArray page = "<html><body>";
        const QByteArray load = request.queryValue(QStringLiteral("n")).toUtf8();
        for (int index = 0; index < SubResources; ++index)
            page += "<img src='/r/" + QByteArray::number(index) + ".gif?n=" + load + "'>";
        return FakeService::Reply::text(page + "</body></html>").withHeader("Cache-Control", "no-store");
    });
}

// One application and sandboxed paths for the whole run, and one site per
// view: a site serves as many keep-alive connections at once as it has
// threads, which one access manager's connections fill.
FakeService &site(int view)
{
    static QTemporaryDir root;
    static bool ready = false;
    static FakeService sites[Views];
    if (ready)
        return sites[view];
    ready = true;

    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, root.path().toLocal8Bit());
    benchApplication();
    // The views' log lines would drown the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication::setOrganizationName(QStringLiteral("Dunmarel"));
    QCoreApplication::setApplicationName(QStringLiteral("TolviBench"));

    for (FakeService &each : sites)
        serveThePage(each);
    Connectivity::setDefaultReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
    Globals::instance();
    // The program's view shows a page of its service.
    Connectivity::instance()->setHostname(sites[0].host());
    return sites[view];
}

void loadPage(QWebView &view, const FakeService &from, int load, const QString &page = QStringLiteral("page.html"))
{
    QEventLoop loop;
    QObject::connect(&view, &QWebView::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    const QChar separator = page.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    view.load(QUrl(from.baseUrl() + page + separator + QStringLiteral("n=") + QString::number(load)));
    loop.exec();
}

struct LoadTimes {
    double wall = 0; // seconds, summed over the iterations
    double cpu = 0;  // of this thread: the engine, the views and the manager
};

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void timeLoad(QWebView &view, const FakeService &from, int load, LoadTimes &times,
              const QString &page = QStringLiteral("page.html"))
{
    QWebSettings::clearMemoryCaches();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    loadPage(view, from, load, page);
    times.cpu += threadCpuSeconds() - cpuStart;
    times.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One view of a comparison, the site it loads from and the page.
struct Turn {
    QWebView *view;
    const FakeService *site;
    QString page;
};

// Two views load their pages in turns, each going first every other
// iteration; the iteration time is the first one's.
void loadInTurns(benchmark::State &state, const std::array<Turn, 2> &turns, std::array<LoadTimes, 2> &times)
{
    int load = 0;
    for (auto _ : state) {
        const double before = times[0].wall;
        const int first = load / 2 % 2;
        for (int turn = 0; turn < 2; ++turn) {
            const int index = (turn + first) % 2;
            timeLoad(*turns[index].view, *turns[index].site, ++load, times[index], turns[index].page);
        }
        state.SetIterationTime(times[0].wall - before);
    }
}

// Each iteration loads the page in every view, in turns, so that all see the
// same machine; the iteration time is that of the program's view.
void BM_PageLoad(benchmark::State &state)
{
    site(0);
    WebView programView;
    QNetworkAccessManager plainManager;
    QWebView bareView;
    bareView.page()->setNetworkAccessManager(&plainManager);
    QWebView sharedManagerView;
    sharedManagerView.page()->setNetworkAccessManager(Connectivity::instance()->getNetworkAccessManager());

    QWebView *const views[Views] = {&programView, &bareView, &sharedManagerView};
    LoadTimes times[Views];
    int load = 0;
    for (auto _ : state) {
        const double before = times[0].wall;
        for (int turn = 0; turn < Views; ++turn) {
            const int index = (turn + load) % Views;
            timeLoad(*views[index], site(index), ++load, times[index]);
        }
        state.SetIterationTime(times[0].wall - before);
    }
    state.counters["view_ms"] = 1000 * times[0].wall / double(state.iterations());
    state.counters["bare_ms"] = 1000 * times[1].wall / double(state.iterations());
    state.counters["a/b"] = times[0].wall / times[1].wall;
    state.counters["cpu_a/b"] = times[0].cpu / times[1].cpu;
    // What the shared manager alone adds to a bare view.
    state.counters["manager/b"] = times[2].wall / times[1].wall;
}

// A service page of 1 MiB: text, and 1,000 comment commands spread through
// it. The application view also checks the login and reads the commands of
// every service page it loads.
QByteArray bigServicePage()
{
    constexpr int Size = 1024 * 1024;
    constexpr int Commands = 1000;
    const QByteArray row = "<p class=\"row\">Un concours, un lot, une date de fin.</p>\n";
    QByteArray page = "<html><body>";
    for (int command = 0; command < Commands; ++command) {
        while (page.size() < (command + 1) * (Size / Commands))
            page += row;
        page += "<!--[tolvi:xml:all]-->";
    }
    return page + "</body></html>";
}

// The application view against a bare QWebView on a plain access manager,
// in turns, each on its own site; the iteration time is the application
// view's. Run: build/bench/tolvi_bench --benchmark_filter=AppPageLoad.
void BM_AppPageLoad(benchmark::State &state)
{
    const auto page = FakeService::Reply::text(bigServicePage()).withHeader("Cache-Control", "no-store");
    site(0).setReply(QStringLiteral("/big.html"), page);
    site(1).setReply(QStringLiteral("/big.html"), page);
    AppWebView appView;
    QNetworkAccessManager plainManager;
    QWebView bareView;
    bareView.page()->setNetworkAccessManager(&plainManager);

    int commands = 0;
    QObject::connect(&appView, &AppWebView::sig_executeHTMLAppCommand, [&commands] { ++commands; });
    const std::array<Turn, 2> turns = {{{&appView, &site(0), QStringLiteral("big.html")},
                                        {&bareView, &site(1), QStringLiteral("big.html")}}};
    std::array<LoadTimes, 2> times;
    loadInTurns(state, turns, times);
    if (commands != 1000 * int(state.iterations()))
        state.SkipWithError("the application view did not read every command");
    state.counters["app_ms"] = 1000 * times[0].wall / double(state.iterations());
    state.counters["bare_ms"] = 1000 * times[1].wall / double(state.iterations());
    state.counters["a/b"] = times[0].wall / times[1].wall;
    state.counters["cpu_a/b"] = times[0].cpu / times[1].cpu;
}

// A keyed service page of 5 MB against the same page without the key, each
// in a WebView of its own, in turns: the key in an address must cost a page
// nothing. Run: build/bench/tolvi_bench --benchmark_filter=KeyedPageLoad.
void BM_KeyedPageLoad(benchmark::State &state)
{
    constexpr int Size = 5 * 1024 * 1024;
    const QByteArray row = "<p>" + QByteArray("Un concours, un lot, une date de fin. ").repeated(25) + "</p>\n";
    QByteArray page = "<!DOCTYPE html><html><body>";
    while (page.size() < Size)
        page += row;
    const auto reply = FakeService::Reply::text(page + "</body></html>").withHeader("Cache-Control", "no-store");
    site(0).setReply(QStringLiteral("/large.html"), reply);
    WebView keyedView;
    WebView plainView;
    const std::array<Turn, 2> turns = {{{&keyedView, &site(0), QStringLiteral("large.html?auth_key=k3y")},
                                        {&plainView, &site(0), QStringLiteral("large.html?plain=1")}}};
    std::array<LoadTimes, 2> times;
    loadInTurns(state, turns, times);
    state.counters["keyed_ms"] = 1000 * times[0].wall / double(state.iterations());
    state.counters["plain_ms"] = 1000 * times[1].wall / double(state.iterations());
    state.counters["keyed/plain"] = times[0].wall / times[1].wall;
    state.counters["cpu_keyed/plain"] = times[0].cpu / times[1].cpu;
}

} // namespace

BENCHMARK(BM_PageLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_AppPageLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_KeyedPageLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
