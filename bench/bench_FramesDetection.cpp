// A later detection run on a page of many frames, most of them
// advertisements that hold no field (BM_FormsDetectorLaterRun/N: N frames
// in all): the main frame's entry form, and a newsletter form in one child
// frame of 20, the others a line of text and a picture each. The page is
// loaded once and detected once before the timing, so that every run timed
// is a later one in documents that already ran the libraries: from
// FormsDetector::execute until the page's detection document is assembled,
// then a forced stop. Counters: frames, fields (as detected), ms_per_frame.
//
// The benchmark uses only what the program offered before the libraries'
// channel, so that it builds against older trees for comparison.
//
// Run: build/bench/tolvi_bench --benchmark_filter=LaterRun.

#include "BenchApplication.h"
#include "DDS.h"
#include "DetectionCounts.h"
#include "FakeService.h"
#include "FormsDetector.h"
#include "TestSandbox.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QWebPage>
#include <QWebView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

// One child frame of so many holds a form.
constexpr int kFormEvery = 20;

const QByteArray kEntryForm = R"html(<form id="entry">
<p><label for="prenom">Pr&eacute;nom</label> <input id="prenom" name="prenom"></p>
<p><label for="nom">Nom</label> <input id="nom" name="nom"></p>
<p><label for="email">Adresse e-mail</label> <input type="email" id="email" name="email"></p>
<p><label for="cp">Code postal</label> <input id="cp" name="cp"> <label for="ville">Ville</label>
<input id="ville" name="ville"></p>
<p><label for="tel">T&eacute;l&eacute;phone</label> <input type="tel" id="tel" name="tel"></p>
<p><select name="pays"><option value="">Pays</option><option value="FR">France</option>
<option value="BE">Belgique</option></select></p>
<p><label><input type="checkbox" name="ok" value="1"> J'accepte le r&egrave;glement</label></p>
<p><input type="submit" value="Participer"></p>
</form>)html";

const QByteArray kNewsletter = R"html(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<form><label for="courriel">Votre e-mail</label> <input type="email" id="courriel" name="courriel">
<input type="submit" value="OK"></form></body></html>)html";

const QByteArray kAdvertisement = R"html(<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body style="margin: 0; background: #fc3"><p style="margin: 4px">Jouez encore : un s&eacute;jour &agrave; gagner !</p>
<div style="width: 120px; height: 20px; background: linear-gradient(#f80, #fc3)"></div></body></html>)html";

QByteArray mainPage(int frames)
{
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n" + kEntryForm + "\n";
    for (int frame = 1; frame < frames; ++frame) {
        const char *page = frame % kFormEvery == 0 ? "newsletter" : "advertisement";
        html += QByteArray("<iframe src=\"/") + page + "-" + QByteArray::number(frame)
                + ".html\" width=\"300\" height=\"60\"></iframe>\n";
    }
    return html + "</body></html>\n";
}

class FramesBench
{
public:
    explicit FramesBench(int frames)
    {
        m_service.start();
        m_service.setReply("/main.html", FakeService::Reply::text(mainPage(frames)));
        for (int frame = 1; frame < frames; ++frame) {
            const QString number = QString::number(frame);
            m_service.setReply("/newsletter-" + number + ".html", FakeService::Reply::text(kNewsletter));
            m_service.setReply("/advertisement-" + number + ".html", FakeService::Reply::text(kAdvertisement));
        }
        m_view.resize(1024, 768);
        m_detector = std::make_unique<FormsDetector>(&m_view);
        QSignalSpy loaded(&m_view, &QWebView::loadFinished);
        m_view.load(QUrl(m_service.baseUrl() + QStringLiteral("main.html")));
        if (!loaded.wait(30000))
            std::abort();
        // The first run in each document, not timed.
        detect();
    }

    size_t detect()
    {
        m_detector->execute(QString());
        while (m_detector->isRunning() && m_detector->getDetectionJSON().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const size_t fields = fieldsOf(m_detector->getDetectionJSON());
        m_detector->interrupt(true);
        return fields;
    }

private:
    TestSandbox m_sandbox;
    QCoreApplication *m_application = benchApplication();
    FakeService m_service;
    QWebView m_view;
    std::unique_ptr<FormsDetector> m_detector;
};

void BM_FormsDetectorLaterRun(benchmark::State &state)
{
    const int frames = static_cast<int>(state.range(0));
    // Kept to the end of the process, as the application.
    static std::map<int, FramesBench *> benches;
    FramesBench *&bench = benches[frames];
    if (!bench)
        bench = new FramesBench(frames);
    double elapsed = 0;
    size_t fields = 0;
    for (auto _ : state) {
        const double start = wallSeconds();
        fields = bench->detect();
        const double seconds = wallSeconds() - start;
        elapsed += seconds;
        state.SetIterationTime(seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frames"] = frames;
    state.counters["fields"] = static_cast<double>(fields);
    state.counters["ms_per_frame"] = 1000 * elapsed / iterations / frames;
}
BENCHMARK(BM_FormsDetectorLaterRun)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
