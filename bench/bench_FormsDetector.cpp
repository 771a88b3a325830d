// Forms detection in real pages.
//
// BM_FormsDetectorExecute: 200 fields in 10 forms across three
// same-origin frames, loaded once. (a) FormsDetector::execute until the
// page's detection document is read into a DDS (library injected in each
// frame, notifiers, the document assembled, then DDS::fromJSON) against
// (b) each frame described by the same library function, run through the
// frame's channel with a paint probe as a run gives it (what the engine
// paints at each field is judged in both), its JSON read by JsonCpp. Both run in every iteration, timed on the wall clock (the script
// engine compiles on threads of its own). Counters: a_ms, b_ms, a/b (should stay at 2 or below; a_ms
// under 50 on an idle core).
//
// BM_FormsDetectorCorpus: the French entry pages of tests/data/forms/corpus,
// each loaded once in a view of its own (its detector there before the
// load): in every iteration, each page's run from FormsDetector::execute
// until the autofill starts (detection in every frame, the built-in
// analysis, the rules), then a forced stop. Counters: pages, fields (as
// detected), ms_per_page. TOLVI_BENCH_CORPUS, a regular expression, keeps
// only the pages whose file name it matches (to compare with a build whose
// corpus had fewer pages).
//
// BM_FormsDetectorFirstRun: the same pages and the same runs, each page
// loaded anew (not timed) before its run, so that every run is the first in
// its document: the engine compiles the libraries there instead of going on
// with the page model and the detector the document holds.
//
// Run: build/bench/tolvi_bench --benchmark_filter=FormsDetector.

#include "BenchApplication.h"
#include "DDS.h"
#include "DetectionCounts.h"
#include "FakeService.h"
#include "FormsCorpus.h"
#include "FormsDetector.h"
#include "FrameLibraries.h"
#include "FrameWalk.h"
#include "LibraryChannel.h"
#include "PaintProbe.h"
#include "ScriptLibraries.h"
#include "TestSandbox.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <benchmark/benchmark.h>

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kFieldsPerForm = 20;

QString options(int first, int last)
{
    QString html = QStringLiteral("<option value=\"\">--</option>");
    for (int value = first; value <= last; ++value)
        html += QStringLiteral("<option value=\"%1\">%1</option>").arg(value);
    return html;
}

// One entry form of 20 fields in a table, as contest organisers write them.
QString entryForm(int number)
{
    const QString row = QStringLiteral("<tr><td><label for=\"%1-%2\">%3</label></td><td>%4</td></tr>\n");
    const auto text = [&](const QString &name, const QString &label) {
        return row.arg(name).arg(number).arg(label,
                                             QStringLiteral("<input type=\"text\" id=\"%1-%2\" name=\"%1\">").arg(name).arg(number));
    };
    QString html = QStringLiteral("<form id=\"form%1\"><table>\n").arg(number);
    html += QStringLiteral("<tr><td>Civilit\u00e9</td><td><input type=\"radio\" name=\"civ\" id=\"mme-%1\" value=\"mme\">"
                           "<label for=\"mme-%1\">Madame</label><input type=\"radio\" name=\"civ\" id=\"m-%1\" value=\"m\">"
                           "<label for=\"m-%1\">Monsieur</label></td></tr>\n").arg(number);
    const QList<QPair<QString, QString>> texts{
        {"prenom", "Pr\u00e9nom"}, {"nom", "Nom"}, {"email", "Adresse e-mail"}, {"tel", "T\u00e9l\u00e9phone"},
        {"cp", "Code postal"}, {"ville", "Ville"}, {"numero", "Num\u00e9ro"}, {"boite", "Bo\u00eete"},
        {"age", "Quel \u00e2ge avez-vous ?"}, {"question", "Combien de participants ?"}, {"pseudo", "Pseudo"}};
    for (const auto &field : texts)
        html += text(field.first, field.second);
    html += QStringLiteral("<tr><td>Date de naissance</td><td><select name=\"jour\">%1</select>"
                           "<select name=\"mois\">%2</select><select name=\"annee\">%3</select></td></tr>\n")
                .arg(options(1, 31), options(1, 12), options(1920, 2010));
    html += QStringLiteral("<tr><td><label for=\"pays-%1\">Pays</label></td><td><select id=\"pays-%1\" name=\"pays\">"
                           "<option value=\"BE\">Belgique</option><option value=\"FR\">France</option>"
                           "<option value=\"LU\">Luxembourg</option><option value=\"CH\">Suisse</option>"
                           "<option value=\"CA\">Canada</option></select></td></tr>\n").arg(number);
    html += QStringLiteral("<tr><td><label for=\"rue-%1\">Rue</label></td><td><textarea id=\"rue-%1\" name=\"rue\">"
                           "</textarea></td></tr>\n").arg(number);
    html += QStringLiteral("<tr><td colspan=\"2\"><label><input type=\"checkbox\" name=\"ok\" value=\"1\"> "
                           "J'accepte le r\u00e8glement</label></td></tr>\n");
    html += QStringLiteral("</table><input type=\"submit\" value=\"Participer\"></form>\n");
    return html;
}

QByteArray page(int firstForm, int forms, const QString &frames)
{
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n");
    for (int form = firstForm; form < firstForm + forms; ++form)
        html += entryForm(form);
    return (html + frames + QStringLiteral("</body></html>\n")).toUtf8();
}

// The page and the program state, made once for the whole run.
class DetectionBench
{
public:
    DetectionBench()
    {
        m_service.start();
        m_service.setReply("/main.html", FakeService::Reply::text(page(0, 4, "<iframe src=\"/first.html\"></iframe>"
                                                                          "<iframe src=\"/second.html\"></iframe>")));
        m_service.setReply("/first.html", FakeService::Reply::text(page(4, 3, QString())));
        m_service.setReply("/second.html", FakeService::Reply::text(page(7, 3, QString())));
        m_view.resize(1024, 768);
        m_detector = std::make_unique<FormsDetector>(&m_view);
        QSignalSpy loaded(&m_view, &QWebView::loadFinished);
        m_view.load(QUrl(m_service.baseUrl() + QStringLiteral("main.html")));
        if (!loaded.wait(10000))
            std::abort();
        QString notifier;
        QString detector;
        FormsDetector::loadLibrary(notifier, ScriptLibraries::DetectorNotifier, true);
        FormsDetector::loadLibrary(detector, ScriptLibraries::Detector, true);
        for (QWebFrame *frame : FrameWalk::frames(m_view.page())) {
            m_detector->evaluateLibrary(frame, notifier);
            m_detector->evaluateLibrary(frame, detector);
        }
    }

    // (a): the detector's own way, to the document in a DDS.
    size_t detect()
    {
        m_detector->execute(QString());
        while (m_detector->isRunning() && m_detector->getDetectionJSON().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const size_t fields = fieldsOf(m_detector->getDetectionJSON());
        // The analysis waits for the next turn of the event loop: none of it
        // is counted here, which the fields counter (0 otherwise) shows.
        const bool analysed = !m_detector->getAnalysisJSON().isEmpty();
        m_detector->interrupt(true);
        return analysed ? 0 : fields;
    }

    // (b): each frame's description by the library function, read by
    // JsonCpp.
    size_t describe()
    {
        static const QString script = QStringLiteral("return JSON.stringify(TolviDetector.describe(document));");
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        size_t fields = 0;
        for (QWebFrame *frame : FrameWalk::frames(m_view.page())) {
            // A new one, as each run has (a run's own are gone with it).
            PaintProbe probe(frame);
            LibraryChannel *channel = m_detector->getFrameLibraries()->channelOf(frame);
            channel->setPaintProbe(&probe);
            const std::string json = channel->run(script).toString().toStdString();
            channel->setPaintProbe(nullptr);
            Json::Value root;
            reader->parse(json.data(), json.data() + json.size(), &root, nullptr);
            for (const Json::Value &form : root["forms"])
                fields += form["fields"].size();
        }
        return fields;
    }

private:
    // Before the application object, as everything that follows.
    TestSandbox m_sandbox;
    QCoreApplication *m_application = benchApplication();
    FakeService m_service;
    QWebView m_view;
    std::unique_ptr<FormsDetector> m_detector;
};

void BM_FormsDetectorExecute(benchmark::State &state)
{
    static DetectionBench *bench = new DetectionBench;
    double detecting = 0;
    double describing = 0;
    size_t fields = 0;
    for (auto _ : state) {
        const double start = wallSeconds();
        fields = bench->detect();
        const double middle = wallSeconds();
        benchmark::DoNotOptimize(bench->describe());
        const double end = wallSeconds();
        detecting += middle - start;
        describing += end - middle;
        state.SetIterationTime(middle - start);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["a_ms"] = 1000 * detecting / iterations;
    state.counters["b_ms"] = 1000 * describing / iterations;
    state.counters["a/b"] = detecting / describing;
    state.counters["fields"] = static_cast<double>(fields);
}
BENCHMARK(BM_FormsDetectorExecute)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The corpus, served and loaded once for the whole run.
class CorpusBench
{
public:
    CorpusBench()
    {
        m_service.start();
        m_platform.start();
        FormsCorpus::serve(m_service, m_platform.baseUrl());
        FormsCorpus::serve(m_platform, m_platform.baseUrl());
        FormsCorpus::useDemoMember();
        const QRegularExpression kept(qEnvironmentVariable("TOLVI_BENCH_CORPUS"));
        if (!kept.isValid()) {
            std::fprintf(stderr, "TOLVI_BENCH_CORPUS: %s\n", qPrintable(kept.errorString()));
            std::abort();
        }
        for (const QString &name : FormsCorpus::pages()) {
            if (!kept.match(name).hasMatch())
                continue;
            Page page;
            page.view = std::make_unique<QWebView>();
            page.view->resize(1024, 768);
            page.detector = std::make_unique<FormsDetector>(page.view.get());
            page.url = QUrl(m_service.baseUrl() + QStringLiteral("forms/corpus/") + name);
            if (!FormsCorpus::load(*page.view, page.url))
                std::abort();
            m_pages.push_back(std::move(page));
        }
    }

    size_t pages() const { return m_pages.size(); }

    // Every page once, up to its autofill, in a document loaded anew when
    // asked; the fields detected, and the seconds the runs took.
    size_t analyseAll(bool newDocuments, double &seconds)
    {
        size_t fields = 0;
        seconds = 0;
        for (Page &page : m_pages) {
            if (newDocuments && !FormsCorpus::load(*page.view, page.url))
                std::abort();
            FormsDetector &detector = *page.detector;
            const double start = wallSeconds();
            detector.execute(QString());
            while (detector.isRunning() && detector.getAnalysisJSON().isEmpty())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            fields += fieldsOf(detector.getAnalysisJSON());
            detector.interrupt(true);
            seconds += wallSeconds() - start;
        }
        return fields;
    }

private:
    struct Page {
        QUrl url;
        std::unique_ptr<QWebView> view;
        std::unique_ptr<FormsDetector> detector;
    };

    TestSandbox m_sandbox;
    QCoreApplication *m_application = benchApplication();
    FakeService m_service;
    FakeService m_platform;
    std::vector<Page> m_pages;
};

void runCorpus(benchmark::State &state, bool newDocuments)
{
    static CorpusBench *bench = new CorpusBench;
    double elapsed = 0;
    size_t fields = 0;
    for (auto _ : state) {
        double seconds = 0;
        fields = bench->analyseAll(newDocuments, seconds);
        elapsed += seconds;
        state.SetIterationTime(seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["pages"] = static_cast<double>(bench->pages());
    state.counters["fields"] = static_cast<double>(fields);
    state.counters["ms_per_page"] = 1000 * elapsed / iterations / static_cast<double>(bench->pages());
}

void BM_FormsDetectorCorpus(benchmark::State &state)
{
    runCorpus(state, false);
}
BENCHMARK(BM_FormsDetectorCorpus)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FormsDetectorFirstRun(benchmark::State &state)
{
    runCorpus(state, true);
}
BENCHMARK(BM_FormsDetectorFirstRun)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace
