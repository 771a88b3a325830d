// What the contest view adds to a page load: a page of the local fake
// service with 4 frames (the main one and three iframes) holding 20 forms,
// loaded (a) by ContestWebView::loadContestPage, through to the end of its
// load handling (the forms checker in every frame that runs scripts, the
// contest's script, the view notification sent), and (b) in a bare QWebView
// on a plain access manager, in turns in the same run. Every load asks for
// new addresses, sent not to be stored, so that no cache answers for the
// network; the engine keeps what it compiled from one load to the next, as
// it does while a member plays contests one after another. Run:
// build/bench/tolvi_bench --benchmark_filter=ContestWebView; "a/b" is the
// ratio of the load times (1.5 at most), "forms" what the checker declared
// (20, read after the timed load where a frame runs no script). keyed:0 is an
// organiser's page, the usual contest; keyed:1 a page of the service itself,
// whose documents all state the origin referrer policy.

#include "BenchApplication.h"
#include "Connectivity.h"
#include "ContestWebView.h"
#include "DataContest.h"
#include "DataContestStep.h"
#include "FakeService.h"
#include "Globals.h"
#include "TestSandbox.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QWebView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kFormsPerFrame = 5;
constexpr int kChildFrames = 3;

QByteArray formsHtml(int frame)
{
    QByteArray html;
    for (int form = 0; form < kFormsPerFrame; ++form) {
        html += "<form id='f" + QByteArray::number(frame) + "-" + QByteArray::number(form) + "'><table>";
        for (const char *name : {"prenom", "nom", "email", "ville", "cp"})
            html += "<tr><td><label>" + QByteArray(name) + "</label></td><td><input type='text' name='" + name
                    + "'></td></tr>";
        html += "<tr><td colspan='2'><input type='checkbox' name='ok'> J'accepte</td></tr>"
                "</table><input type='submit' value='Participer'></form>";
    }
    return html;
}

// The main page asks for its frames with its own load number, so that each
// load fetches all of them afresh.
FakeService::Reply page(const FakeService::Request &request, int frame)
{
    const QByteArray load = request.queryValue(QStringLiteral("n")).toUtf8();
    QByteArray html = "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>" + formsHtml(frame);
    if (frame == 0) {
        for (int child = 1; child <= kChildFrames; ++child)
            html += "<iframe src='/frame" + QByteArray::number(child) + ".html?n=" + load + "'></iframe>";
    }
    return FakeService::Reply::text(html + "</body></html>").withHeader("Cache-Control", "no-store");
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool waitForLoad(QWebView &view)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&view, &QWebView::loadFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return finished;
}

class ContestViewBench
{
public:
    ContestViewBench()
    {
        // The views' log lines would drown the figures.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        m_service.setRecording(false);
        m_service.start();
        m_service.setDefaultReply(FakeService::Reply::json(FakeService::envelope(0)));
        for (int frame = 0; frame <= kChildFrames; ++frame) {
            const QString path = frame == 0 ? QStringLiteral("/main.html")
                                            : QStringLiteral("/frame%1.html").arg(frame);
            m_service.setHandler(path, [frame](const FakeService::Request &request) { return page(request, frame); });
        }
        Connectivity::setDefaultReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
        Globals::instance()->getAccount()->setIdentity(1, 2, QStringLiteral("key"), 1);
        Connectivity::instance()->setHostname(m_service.host());
        m_contestView = std::make_unique<ContestWebView>();
        m_bareView = std::make_unique<QWebView>();
        m_bareView->page()->setNetworkAccessManager(&m_plainManager);
        m_contestView->resize(1024, 768);
        m_bareView->resize(1024, 768);
        m_contest.setID(7);
        m_contest.setManagerID(1);
        m_contest.setInjectJavascript(QStringLiteral("window.contestScript = document.forms.length;"));
        m_step.setContestID(7);
        m_step.setAutofillMode(DataContestStep::OfflineDetection);
    }

    // (a), in seconds; false when the load did not end.
    bool loadInContestView(double &seconds)
    {
        m_contest.setPageURL(nextAddress());
        const double start = wallSeconds();
        m_contestView->loadContestPage(m_contest);
        m_contestView->loadStep(m_step, 1);
        const bool loaded = waitForLoad(*m_contestView);
        seconds = wallSeconds() - start;
        return loaded;
    }

    // (b), in seconds.
    bool loadInBareView(double &seconds)
    {
        const QUrl address(nextAddress());
        const double start = wallSeconds();
        m_bareView->load(address);
        const bool loaded = waitForLoad(*m_bareView);
        seconds = wallSeconds() - start;
        return loaded;
    }

    uint declaredForms() const { return m_contestView->getFormsCount(); }

    // The service answers at another name of the same machine when the pages
    // are an organiser's.
    void setKeyed(bool keyed)
    {
        Connectivity::instance()->setHostname(keyed ? m_service.host() : QStringLiteral("localhost"));
    }

private:
    QString nextAddress()
    {
        return m_service.baseUrl() + QStringLiteral("main.html?n=") + QString::number(++m_loads);
    }

    // Before the application object, as everything that follows.
    TestSandbox m_sandbox;
    QCoreApplication *m_application = benchApplication();
    FakeService m_service;
    QNetworkAccessManager m_plainManager;
    std::unique_ptr<ContestWebView> m_contestView;
    std::unique_ptr<QWebView> m_bareView;
    DataContest m_contest;
    DataContestStep m_step;
    int m_loads = 0;
};

// Both loads run in every iteration, in alternating order, so that both see
// the same machine; the iteration time is the contest view's.
void BM_ContestWebViewLoad(benchmark::State &state)
{
    static ContestViewBench *bench = new ContestViewBench;
    bench->setKeyed(state.range(0) != 0);
    double contestView = 0;
    double bareView = 0;
    int iteration = 0;
    for (auto _ : state) {
        double a = 0;
        double b = 0;
        const bool contestFirst = ++iteration % 2 == 0;
        if (contestFirst && !bench->loadInContestView(a))
            state.SkipWithError("the contest view's load did not end");
        if (!bench->loadInBareView(b))
            state.SkipWithError("the bare view's load did not end");
        if (!contestFirst && !bench->loadInContestView(a))
            state.SkipWithError("the contest view's load did not end");
        contestView += a;
        bareView += b;
        state.SetIterationTime(a);
    }
    const double iterations = double(state.iterations());
    state.counters["a_ms"] = 1000 * contestView / iterations;
    state.counters["b_ms"] = 1000 * bareView / iterations;
    state.counters["a/b"] = contestView / bareView;
    state.counters["forms"] = bench->declaredForms();
}

} // namespace

BENCHMARK(BM_ContestWebViewLoad)->ArgName("keyed")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
