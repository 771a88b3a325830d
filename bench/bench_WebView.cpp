// What the program's web view adds to a page load: a page of the local fake
// service with 100 sub-resources, loaded (a) in a WebView, on the shared
// access manager with its cookie jar, disk cache, Referer rule and reply
// accounting, and (b) in a bare QWebView on a plain access manager, in the
// same run; (c) a bare QWebView on the shared manager shows what the
// manager alone adds. Every load asks for new addresses, so neither the engine's
// memory cache nor the disk cache answers for the network. Run:
// build/bench/tolvi_bench --benchmark_filter=PageLoad; the ratio is the
// time of (a) over that of (b).

#include "Connectivity.h"
#include "FakeService.h"
#include "Globals.h"
#include "WebView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSettings>
#include <QWebView>

#include <memory>

namespace {

constexpr int SubResources = 100;

// A 1x1 transparent GIF.
const QByteArray Pixel = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

// One application, sandboxed paths and one fake service for the whole run.
FakeService &service()
{
    static QTemporaryDir root;
    static int argc = 1;
    static char name[] = "tolvi_bench";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application;
    static FakeService fake;
    if (application)
        return fake;

    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, root.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_EXCLUDE_GENERIC_BEARER", "1");
    application = std::make_unique<QApplication>(argc, argv);
    // The views' log lines would drown the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication::setOrganizationName(QStringLiteral("Dunmarel"));
    QCoreApplication::setApplicationName(QStringLiteral("TolviBench"));

    fake.setRecording(false);
    fake.start();
    fake.setDefaultReply(FakeService::Reply::text(Pixel, 200, "image/gif").withHeader("Cache-Control", "no-store"));
    fake.setHandler(QStringLiteral("/page.html"), [](const FakeService::Request &request) {
        QByteArray page = "<html><body>";
        const QByteArray load = request.queryValue(QStringLiteral("n")).toUtf8();
        for (int index = 0; index < SubResources; ++index)
            page += "<img src='/r/" + QByteArray::number(index) + ".gif?n=" + load + "'>";
        return FakeService::Reply::text(page + "</body></html>").withHeader("Cache-Control", "no-store");
    });
    Connectivity::setDefaultReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
    Globals::instance();
    Connectivity::instance()->setHostname(fake.host());
    return fake;
}

void loadPage(QWebView &view, int load)
{
    QEventLoop loop;
    QObject::connect(&view, &QWebView::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    view.load(QUrl(service().baseUrl() + QStringLiteral("page.html?n=") + QString::number(load)));
    loop.exec();
}

void runLoads(benchmark::State &state, QWebView &view)
{
    static int load = 0;
    for (auto _ : state) {
        QWebSettings::clearMemoryCaches();
        loadPage(view, ++load);
    }
    state.counters["sub-resources"] = SubResources;
}

void BM_PageLoadWebView(benchmark::State &state)
{
    service();
    WebView view;
    runLoads(state, view);
}

// The part of (a) that the shared access manager alone accounts for.
void BM_PageLoadBareOnSharedManager(benchmark::State &state)
{
    service();
    QWebView view;
    view.page()->setNetworkAccessManager(Connectivity::instance()->getNetworkAccessManager());
    runLoads(state, view);
}

void BM_PageLoadBareView(benchmark::State &state)
{
    service();
    QNetworkAccessManager manager;
    QWebView view;
    view.page()->setNetworkAccessManager(&manager);
    runLoads(state, view);
}

} // namespace

BENCHMARK(BM_PageLoadBareView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PageLoadWebView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PageLoadBareOnSharedManager)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
