// What the keyboard autofill costs a member beyond the pace it is given: a
// text of 100 characters typed by the events simulator into a page's field
// in a WebView, with the real pauses (10 ms after each character). The time
// from the start to the run's end, less the pauses, is what delivering the
// keys adds. Run: build/bench/tolvi_bench --benchmark_filter=KeyboardRun;
// "ms_per_key" is the time of a key, pause included, "beyond_pace_ms" the
// time of a key beyond its pause.

#include "ActionsList.h"
#include "BenchApplication.h"
#include "Connectivity.h"
#include "EventsSimulator.h"
#include "FakeService.h"
#include "Globals.h"
#include "StringAction.h"
#include "TestSandbox.h"
#include "WebView.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebFrame>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int kKeys = 100;
constexpr int kPauseMs = 10;

class KeyboardBench
{
public:
    KeyboardBench()
    {
        // The view's log lines would drown the figures.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        Connectivity::setDefaultReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
        Globals::instance();
        m_view = std::make_unique<WebView>();
        m_view->resize(640, 200);
        m_view->show();
        m_simulator = new EventsSimulator(m_view.get(), m_view.get());
        // The engine may load it before the loop runs.
        QEventLoop loop;
        bool loaded = false;
        QObject::connect(m_view.get(), &QWebView::loadFinished, &loop, [&] {
            loaded = true;
            loop.quit();
        });
        m_view->setHtml(QStringLiteral("<html><body><textarea id='field'></textarea></body></html>"));
        if (!loaded)
            loop.exec();
        m_actions.emplace<StringAction>(std::string(kKeys, 'a'), false, false, false);
    }

    // In seconds; false when the run did not end, or typed something else.
    bool type(double &seconds)
    {
        evaluate(QStringLiteral("var f = document.getElementById('field'); f.value = ''; f.focus(); 1"));
        QEventLoop loop;
        bool success = false;
        const auto ended = QObject::connect(m_simulator, &EventsSimulator::sig_processEnded, &loop,
                                            [&](bool ok) {
                                                success = ok;
                                                loop.quit();
                                            });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        const auto start = std::chrono::steady_clock::now();
        m_simulator->setActions(m_actions, 0, 0);
        m_simulator->start();
        loop.exec();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        QObject::disconnect(ended);
        m_simulator->wait();
        return success && evaluate(QStringLiteral("document.getElementById('field').value.length")) == kKeys;
    }

private:
    int evaluate(const QString &script) { return m_view->page()->mainFrame()->evaluateJavaScript(script).toInt(); }

    // Before the application object, as everything that follows.
    TestSandbox m_sandbox;
    QCoreApplication *m_application = benchApplication();
    std::unique_ptr<WebView> m_view;
    EventsSimulator *m_simulator = nullptr;
    ActionsList m_actions;
};

void BM_KeyboardRun(benchmark::State &state)
{
    static KeyboardBench *bench = new KeyboardBench;
    double total = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!bench->type(seconds))
            state.SkipWithError("the run did not type the text");
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double perKeyMs = 1000 * total / double(state.iterations()) / kKeys;
    state.counters["ms_per_key"] = perKeyMs;
    state.counters["beyond_pace_ms"] = perKeyMs - kPauseMs;
}

} // namespace

BENCHMARK(BM_KeyboardRun)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
