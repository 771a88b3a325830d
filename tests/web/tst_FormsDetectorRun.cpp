// The forms detector's run control on a real page: refused and missing-view
// runs, the watchdog, interrupts, the answers it must ignore, the page's
// calls of the notifier (logs, versions, reports) with their caps, and the
// scripts it assembles.

#include "Clock.h"
#include "DDS.h"
#include "DeliveredReports.h"
#include "FakeService.h"
#include "FieldPurpose.h"
#include "FormPages.h"
#include "FormsDetector.h"
#include "FrameWalk.h"
#include "Globals.h"
#include "LogCapture.h"
#include "PurposeReplacements.h"
#include "RemoteLog.h"
#include "SecretMask.h"
#include "ServiceFixture.h"
#include "TolviGuiTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <functional>
#include <memory>

namespace {

const QString kStatisticsPage = QStringLiteral("/app_statistics.php");
const QString kWatchdog = QStringLiteral("formsDetectorWatchdog");

const QString kLongWait = FormPages::waitingCache(60000);
const QString kNoWait = FormPages::waitingCache(0);

// Answers the page's alert boxes at once, telling the test first.
class AlertPage : public QWebPage
{
public:
    using QWebPage::QWebPage;
    std::function<void()> onAlert;

protected:
    void javaScriptAlert(QWebFrame *, const QString &) override
    {
        if (onAlert)
            onAlert();
    }
};

} // namespace

class TestFormsDetectorRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void noWebView();
    void secondRunRefused();
    void watchdogEndsRun();
    void forcedInterruptIsSilent();
    void pageScriptAtTheEndFindsNoRun_data();
    void pageScriptAtTheEndFindsNoRun();
    void runEndsWithItsDocument_data();
    void runEndsWithItsDocument();
    void interrupt_data();
    void interrupt();
    void failingFrames_data();
    void failingFrames();
    void pageAnswersFirst_data();
    void pageAnswersFirst();
    void autofillCodes_data();
    void autofillCodes();
    void autofillNameThePageTook_data();
    void autofillNameThePageTook();
    void ignoredAnswers();
    void staleAnswerOfEndedRun();
    void pageDeleteLater();
    void executionLog();
    void logCaps();
    void secretsMaskedBeforeTheCut_data();
    void secretsMaskedBeforeTheCut();
    void scriptVersions();
    void detectionScript_data();
    void detectionScript();
    void laterRunsGoOnWithTheKeptLibraries_data();
    void laterRunsGoOnWithTheKeptLibraries();
    void framesWithoutFieldsTakeNoLibrary();
    void autofillScript();
    void errorReporting();
    void statusNames_data();
    void statusNames();
    void summary();

private:
    void openPage(const QString &page = QStringLiteral("run.html"), QWebPage *webPage = nullptr);
    QVariant evaluate(int frameIndex, const QString &script);
    QString detect();

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<QWebView> m_view;
    std::unique_ptr<FormsDetector> m_detector;
    std::unique_ptr<QSignalSpy> m_started;
    std::unique_ptr<QSignalSpy> m_ended;
    std::unique_ptr<QSignalSpy> m_crashed;
};

void TestFormsDetectorRun::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
    FormPages::serve(*m_service);
    m_service->setReply(kStatisticsPage, FakeService::Reply::json(FakeService::envelope(0)));
    Globals::instance()->getAccount()->setIdentity(1001, 2001, QStringLiteral("key"), 1);
    PurposeReplacements::setValue(FieldPurpose::FirstName, "Zo\xc3\xa9");
}

void TestFormsDetectorRun::init()
{
    // Each test starts as a new process would.
    FormsDetector::unloadLibraries();
    openPage();
}

void TestFormsDetectorRun::openPage(const QString &page, QWebPage *webPage)
{
    m_detector.reset();
    m_view = std::make_unique<QWebView>();
    if (webPage) {
        webPage->setParent(m_view.get());
        m_view->setPage(webPage);
    }
    m_view->resize(800, 600);
    // There before the page, as in the contest view.
    m_detector = std::make_unique<FormsDetector>(m_view.get());
    QVERIFY(FormPages::load(*m_view, QUrl(m_service->baseUrl() + QStringLiteral("forms/") + page)));
    m_started = std::make_unique<QSignalSpy>(m_detector.get(), &FormsDetector::sig_processStarted);
    m_ended = std::make_unique<QSignalSpy>(m_detector.get(), &FormsDetector::sig_processEnded);
    m_crashed = std::make_unique<QSignalSpy>(m_detector.get(), &FormsDetector::sig_scriptsSeemsCrashed);
}

void TestFormsDetectorRun::cleanup()
{
    Clock::clearIntervals();
    m_detector.reset();
    m_view.reset();
    m_service->clearRequests();
    Globals::instance()->getAccount()->setIdentity(1001, 2001, QStringLiteral("key"), 1);
}

void TestFormsDetectorRun::cleanupTestCase()
{
    m_service.reset();
}

QVariant TestFormsDetectorRun::evaluate(int frameIndex, const QString &script)
{
    return FormPages::evaluate(*m_view, frameIndex, script);
}

// Started, then ended at once, and idle again for the next run.
void TestFormsDetectorRun::noWebView()
{
    FormsDetector detector(nullptr);
    QSignalSpy started(&detector, &FormsDetector::sig_processStarted);
    QSignalSpy ended(&detector, &FormsDetector::sig_processEnded);
    connect(&detector, &FormsDetector::sig_processStarted, this, [&] { QVERIFY(detector.isRunning()); });

    QVERIFY(!detector.execute(QString()));
    QVERIFY(!detector.isRunning());
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().value<FormsDetector::DetectionStatus>(), FormsDetector::NoWebView);

    QVERIFY(!detector.execute(kNoWait));
    QCOMPARE(ended.count(), 2);
}

void TestFormsDetectorRun::secondRunRefused()
{
    QVERIFY(m_detector->execute(kLongWait));
    LogCapture log;
    QVERIFY(m_detector->execute(QString()));
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("[ bool FormsDetector::execute(const QString&) ] A process is already running !")));
    QCOMPARE(m_started->count(), 1);
    QVERIFY(m_detector->isRunning());
    QVERIFY(!m_detector->getAutofillScript().isEmpty());
    QTest::qWait(20);
    QCOMPARE(m_ended->count(), 0);
}

// The watchdog ends the run before it tells: the contest view may start the
// next one from its handler, and the page can no longer reach the old run.
void TestFormsDetectorRun::watchdogEndsRun()
{
    Clock::setInterval(kWatchdog, 100);
    bool runningInHandler = true;
    connect(m_detector.get(), &FormsDetector::sig_scriptsSeemsCrashed, this,
            [&] { runningInHandler = m_detector->isRunning(); });
    m_detector->execute(kLongWait);
    QVERIFY(m_crashed->wait(TestWaits::EventMs));
    QVERIFY(!runningInHandler);

    evaluate(0, QStringLiteral("TolviDetectorNotifier.simulationEnded(0, '');"));
    QTest::qWait(20);
    QCOMPARE(m_ended->count(), 0);

    Clock::clearIntervals();
    QVERIFY(m_detector->execute(kNoWait));
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(), FormsDetector::NoError);
    QCOMPARE(m_crashed->count(), 1);
}

void TestFormsDetectorRun::forcedInterruptIsSilent()
{
    Clock::setInterval(kWatchdog, 100);
    m_detector->execute(kLongWait);
    LogCapture log;
    m_detector->interrupt(true);
    QVERIFY(!m_detector->isRunning());
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ void FormsDetector::interrupt(bool) ] Forced stop !")));
    QTest::qWait(300);
    QCOMPARE(m_crashed->count(), 0);
    QCOMPARE(m_ended->count(), 0);
    QVERIFY(m_detector->execute(kNoWait));
}

// The end of a run stops the autofill in the page, whose script then runs
// (here the page's own timer functions open a box): by then the run has
// ended, so that nothing done while the box is up finds it in progress.
void TestFormsDetectorRun::pageScriptAtTheEndFindsNoRun_data()
{
    QTest::addColumn<bool>("forced");

    QTest::newRow("watchdog") << false;
    QTest::newRow("forced stop") << true;
}

void TestFormsDetectorRun::pageScriptAtTheEndFindsNoRun()
{
    QFETCH(bool, forced);

    auto *page = new AlertPage;
    QList<bool> runningWhileShown;
    page->onAlert = [&] { runningWhileShown << m_detector->isRunning(); };
    openPage(QStringLiteral("run.html"), page);
    evaluate(0, QStringLiteral("window.clearTimeout = function () { alert('Vous partez d\u00e9j\u00e0 ?'); };"));
    Clock::setInterval(kWatchdog, 100);
    m_detector->execute(kLongWait);
    QVERIFY(m_detector->isRunning());
    if (forced)
        m_detector->interrupt(true);
    else
        QVERIFY(m_crashed->wait(TestWaits::EventMs));
    QVERIFY(!runningWhileShown.isEmpty());
    QVERIFY(!runningWhileShown.contains(true));
}

// A page that loads another document during the run takes its forms with
// it: the run ends at once, not when the watchdog gives up. A frame without
// rules may come and go.
void TestFormsDetectorRun::runEndsWithItsDocument_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("ends");

    QTest::newRow("main frame") << 0 << true;
    QTest::newRow("frame without rules") << 1 << false;
}

void TestFormsDetectorRun::runEndsWithItsDocument()
{
    QFETCH(int, frame);
    QFETCH(bool, ends);

    m_detector->execute(kLongWait);
    evaluate(frame, QStringLiteral("location.href = location.href + '?again';"));
    QTRY_COMPARE(evaluate(frame, QStringLiteral("location.search")).toString(), QStringLiteral("?again"));
    QTest::qWait(100);
    QCOMPARE(m_ended->count(), ends ? 1 : 0);
    if (ends)
        QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(),
                 FormsDetector::AutofillScriptExecutionFormNotFound);
    QCOMPARE(m_detector->isRunning(), !ends);
    QCOMPARE(m_crashed->count(), 0);
}

// Before the autofill nothing in the page would answer an interrupt: the
// run ends at once. During it, the autofill answers.
void TestFormsDetectorRun::interrupt_data()
{
    QTest::addColumn<QString>("cache");
    QTest::addColumn<bool>("endsAtOnce");

    QTest::newRow("during detection") << QString() << true;
    QTest::newRow("during autofill") << kLongWait << false;
}

void TestFormsDetectorRun::interrupt()
{
    QFETCH(QString, cache);
    QFETCH(bool, endsAtOnce);

    m_detector->execute(cache);
    m_detector->interrupt(false);
    QCOMPARE(m_ended->count(), endsAtOnce ? 1 : 0);
    QTRY_COMPARE(m_ended->count(), 1);
    QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(), FormsDetector::UserInterruption);
    QTest::qWait(20);
    QCOMPARE(m_ended->count(), 1);
    QVERIFY(!m_detector->isRunning());
}

// A failing main frame fails the detection; a failing child frame is only
// left out. The size cap holds whatever the page makes of the library.
void TestFormsDetectorRun::failingFrames_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<FormsDetector::DetectionStatus>("status");

    QTest::newRow("main frame") << "broken.html" << FormsDetector::DetectionFailed;
    QTest::newRow("child frame") << "broken-frame.html" << FormsDetector::NoError;
    QTest::newRow("too large") << "huge.html" << FormsDetector::DetectionFailed;
    QTest::newRow("too large in bytes") << "huge.html#octets" << FormsDetector::DetectionFailed;
}

void TestFormsDetectorRun::failingFrames()
{
    QFETCH(QString, page);
    QFETCH(FormsDetector::DetectionStatus, status);

    openPage(page);
    QVERIFY(m_detector->execute(QString()));
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(), status);
    if (status == FormsDetector::DetectionFailed) {
        QVERIFY(m_detector->getDetectionJSON().isEmpty());
        return;
    }
    const QJsonObject frame = QJsonDocument::fromJson(m_detector->getDetectionJSON().toUtf8())
                                  .object().value("frames").toArray().at(1).toObject();
    QVERIFY(frame.value("is_skippable").toBool());
    QCOMPARE(frame.value("forms_count").toInt(), 0);
}

// A page may answer for its frame before the library does. The document
// stays one, with the program's own members once, and the built-in
// analyzer's reader, stricter than the one that checks the answer, reads
// it; an answer that describes nothing fails the run.
void TestFormsDetectorRun::pageAnswersFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QString>("note");

    QTest::newRow("the program's members") << R"({"forms_count":0,"forms":[],"is_skippable":true,"index":7,)"
                                              R"("url":"eA==","main_url":"eA==","frame_count":9})"
                                           << QStringList{"forms", "forms_count", "frame_count", "index",
                                                          "is_skippable", "main_url", "url"}
                                           << QString();
    const QStringList noted{"forms", "index", "note", "url"};
    QTest::newRow("a brace in a text") << "{\"forms\":[],\"note\":\"}\"}\n" << noted << "}";
    QTest::newRow("a mark before the object") << QStringLiteral("\uFEFF{\"forms\":[]}")
                                              << QStringList{"forms", "index", "url"} << QString();
    QTest::newRow("a number without its 0") << R"({"forms":[],"note":.5})" << noted << QString();
    QTest::newRow("another language's escape") << R"({"forms":[],"note":"\x41"})" << noted << QString();
    QTest::newRow("halves of pairs") << R"({"forms":[],"note":"\ud800 \\udc00 \udfff\ud83d\ude00"})" << noted
                                     << QStringLiteral("\uFFFD \\udc00 \uFFFD\U0001F600");
    QTest::newRow("a number beyond a double") << R"({"forms":[],"note":1e400})" << QStringList() << QString();
    QTest::newRow("a number below a double") << R"({"forms":[],"note":1e-400})" << QStringList() << QString();
    QTest::newRow("more digits than a double keeps") << R"({"forms":[],"note":123456789012345678901234})"
                                                    << noted << QString();
    QTest::newRow("the program's member escaped") << R"({"forms":[],"\u0069ndex":7,"note":"x"})" << noted << "x";
    QTest::newRow("no member") << " {} " << QStringList() << QString();
    QTest::newRow("more than one object") << R"({"forms":[]},"main_url":"eA==")" << QStringList() << QString();
    QTest::newRow("no object") << R"([{"forms":[]}])" << QStringList() << QString();
}

void TestFormsDetectorRun::pageAnswersFirst()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, members);
    QFETCH(QString, note);

    const QString page = QStringLiteral("answers-first.html#") + QString::fromLatin1(QUrl::toPercentEncoding(answer));
    openPage(page);
    QVERIFY(m_detector->execute(QString()));
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QVERIFY(evaluate(0, QStringLiteral("window.answered")).toBool());
    if (members.isEmpty()) {
        QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(), FormsDetector::DetectionFailed);
        QVERIFY(m_detector->getDetectionJSON().isEmpty());
        return;
    }
    const QString json = m_detector->getDetectionJSON();
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Once each: a reader may take either of two.
    QCOMPARE(json.count(QStringLiteral("\"index\":")), 1);
    QCOMPARE(json.count(QStringLiteral("\"url\":")), 1);
    DDS dds(0);
    QVERIFY(dds.fromJSON(json.toStdString()));
    QCOMPARE(document.value("frame_count").toInt(), 1);
    QCOMPARE(document.value("main_url").toString(),
             QString::fromLatin1(m_view->page()->mainFrame()->url().toString().toUtf8().toBase64()));
    const QJsonObject frame = document.value("frames").toArray().at(0).toObject();
    QCOMPARE(frame.keys(), members);
    QCOMPARE(frame.value("index").toInt(), 0);
    QCOMPARE(frame.value("url").toString(), document.value("main_url").toString());
    if (!note.isEmpty())
        QCOMPARE(frame.value("note").toString(), note);
}

void TestFormsDetectorRun::autofillCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");

    QTest::newRow("0") << 0 << int(FormsDetector::NoError);
    QTest::newRow("1") << 1 << int(FormsDetector::UserInterruption);
    QTest::newRow("2") << 2 << int(FormsDetector::AutofillScriptExecutionTimedOut);
    QTest::newRow("3") << 3 << int(FormsDetector::AutofillScriptExecutionInvalidData);
    QTest::newRow("4") << 4 << int(FormsDetector::AutofillScriptExecutionFormNotFound);
    QTest::newRow("5") << 5 << int(FormsDetector::AutofillScriptExecutionFieldNotFound);
    QTest::newRow("7") << 7 << FormsDetector::UnknownStatus;
}

void TestFormsDetectorRun::autofillCodes()
{
    QFETCH(int, code);
    QFETCH(int, status);

    m_detector->execute(kLongWait);
    LogCapture log;
    evaluate(0, QStringLiteral("TolviDetectorNotifier.simulationEnded(%1, 'it went so');").arg(code));
    QVERIFY2(m_ended->isEmpty(), "nothing runs inside the page's call");
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(int(m_ended->first().first().value<FormsDetector::DetectionStatus>()), status);
    QVERIFY(!m_detector->isRunning());
    const QString warning = QStringLiteral("[ void FormsDetector::handleSimulationEnded(quint64, uint, uint, const "
                                           "QString&) ] Error during autofill :  \"it went so\"");
    QCOMPARE(log.contains(QtWarningMsg, warning), code != 0);
}

// Only the frame being filled ends the autofill, once; a description after
// the detection counts for nothing.
// A page can take no name the program's lines use: its own object under the
// autofill's name (a constant its script made before any library came,
// which no later definition replaces) changes nothing, the field is filled.
// Only the name the libraries are handed their registry under, held by the
// page for good, keeps them out of its document: the run then ends as soon
// as the autofill's lines return, as for a form that is not there, instead
// of leaving the member waiting for the watchdog with nothing said.
void TestFormsDetectorRun::autofillNameThePageTook_data()
{
    QTest::addColumn<QString>("taken");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("filled");

    QTest::newRow("the autofill's name") << "const TolviAutofill = { execute: function () {} };"
                                         << int(FormsDetector::NoError) << "Zo\u00e9";
    QTest::newRow("the hand-over's name")
        << "Object.defineProperty(window, 'TolviBuiltins', { value: function (library) { library({}); } });"
        << int(FormsDetector::AutofillScriptExecutionFormNotFound) << "";
}

void TestFormsDetectorRun::autofillNameThePageTook()
{
    QFETCH(QString, taken);
    QFETCH(int, status);
    QFETCH(QString, filled);

    openPage(QStringLiteral("autofill-name-taken.html#") + QString::fromLatin1(QUrl::toPercentEncoding(taken)));
    LogCapture log;
    QVERIFY(m_detector->execute(kNoWait));
    QTRY_COMPARE(m_ended->count(), 1);
    QCOMPARE(int(m_ended->first().first().value<FormsDetector::DetectionStatus>()), status);
    QVERIFY(!m_detector->isRunning());
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("[ void FormsDetector::startNextAutofillFrame() ] The autofill "
                                                       "did not start in frame # 0  !")),
             status != FormsDetector::NoError);
    QTest::qWait(20);
    QCOMPARE(m_crashed->count(), 0);
    QCOMPARE(evaluate(0, QStringLiteral("document.getElementById('prenom').value")).toString(), filled);
}

void TestFormsDetectorRun::ignoredAnswers()
{
    m_detector->execute(kLongWait);
    evaluate(1, QStringLiteral("TolviDetectorNotifier.simulationEnded(0, '');"));
    evaluate(0, QStringLiteral("TolviDetectorNotifier.detectionEnded(false, '');"));
    QTest::qWait(20);
    QVERIFY(m_detector->isRunning());

    evaluate(0, QStringLiteral("TolviDetectorNotifier.simulationEnded(5, 'first');"
                               "TolviDetectorNotifier.simulationEnded(0, 'second');"));
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QTest::qWait(20);
    QCOMPARE(m_ended->count(), 1);
    QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(),
             FormsDetector::AutofillScriptExecutionFieldNotFound);
}

// An answer still on its way when its run ended is not the next run's.
void TestFormsDetectorRun::staleAnswerOfEndedRun()
{
    m_detector->execute(kLongWait);
    evaluate(0, QStringLiteral("TolviDetectorNotifier.simulationEnded(5, 'late');"));
    m_detector->interrupt(true);
    m_detector->execute(kLongWait);
    QTest::qWait(50);
    QVERIFY(m_detector->isRunning());
    QCOMPARE(m_ended->count(), 0);
}

// The page may ask any exposed object to delete itself: the run goes on.
void TestFormsDetectorRun::pageDeleteLater()
{
    m_detector->execute(FormPages::waitingCache(200));
    evaluate(0, QStringLiteral("TolviDetectorNotifier.deleteLater();"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(), FormsDetector::NoError);
}

void TestFormsDetectorRun::executionLog()
{
    const int queued = RemoteLog::instance()->getQueueSize();
    m_detector->execute(kLongWait);
    evaluate(0, QStringLiteral("TolviDetectorNotifier.log('Page', 'two fields', false);"));
    QTRY_COMPARE(m_detector->getExecutionLogs().value(1), QStringLiteral("[Page] two fields"));
    QCOMPARE(RemoteLog::instance()->getQueueSize(), queued);

    m_detector->interrupt(true);
    m_detector->execute(kLongWait);
    QVERIFY(m_detector->getExecutionLogs().isEmpty());
}

// Whatever the page sends: 200 lines of 1,000 characters, 10 reports.
void TestFormsDetectorRun::logCaps()
{
    DeliveredReports reports(*m_service);
    m_detector->execute(kLongWait);
    evaluate(0, QStringLiteral("var line = new Array(5001).join('x');"
                               "for (var i = 0; i < 250; ++i)"
                               "  TolviDetectorNotifier.log('Page', line, i < 15);"));
    QTRY_COMPARE(m_detector->getExecutionLogs().size(), FormsDetector::MaxLogLines);
    QCOMPARE(m_detector->getExecutionLogs().last().size(), FormsDetector::MaxLogLineChars);

    // Every report is queued by now; other tests' reports may be there too.
    QList<DeliveredReports::Report> fromPage;
    for (const DeliveredReports::Report &report : reports.take()) {
        if (report.message.startsWith(QStringLiteral("[Page] ")))
            fromPage << report;
    }
    QCOMPARE(fromPage.size(), FormsDetector::MaxOnlineReports);
    QCOMPARE(fromPage.first().code, 7000u);
    QCOMPARE(fromPage.first().file, QStringLiteral("Core/FormsDetector/FormsDetector"));
}

// A message of the page is cut to its length only once masked: the key
// across the cut leaves no piece of itself, whether the notifier library
// passed the line on or the autofill's end said it.
void TestFormsDetectorRun::secretsMaskedBeforeTheCut_data()
{
    QTest::addColumn<QString>("script"); // %1: the message
    QTest::addColumn<QString>("kept");   // log: the last execution log line; end: the autofill's message
    QTest::addColumn<bool>("library");   // run with the document's libraries, else by the page

    QTest::newRow("library's log line") << "TolviNotifier.log('Page', '%1', false);" << "log" << true;
    QTest::newRow("autofill's end") << "TolviDetectorNotifier.simulationEnded(5, '%1');" << "end" << false;
    QTest::newRow("fields left to the member") << "TolviDetectorNotifier.simulationEnded(3, '%1');" << "end"
                                               << false;
}

void TestFormsDetectorRun::secretsMaskedBeforeTheCut()
{
    QFETCH(QString, script);
    QFETCH(QString, kept);
    QFETCH(bool, library);

    const QString key = QStringLiteral("3f9a1c0d7b2e4a6f8c1d3e5f7a9b0c2d");
    Globals::instance()->getAccount()->setIdentity(1001, 2001, key, 1);
    m_detector->execute(kLongWait);
    const LogCapture log;
    const QString said = script.arg(QString(FormsDetector::MaxLogLineChars - 20, QLatin1Char('x')) + key);
    if (library)
        m_detector->runLines(m_view->page()->mainFrame(), said);
    else
        evaluate(0, said);
    if (kept == QLatin1String("log"))
        QTRY_COMPARE(m_detector->getExecutionLogs().size(), 2);
    else
        QVERIFY(m_ended->wait(TestWaits::EventMs));

    const QString text = kept == QLatin1String("log") ? m_detector->getExecutionLogs().last()
                                                      : m_detector->getAutofillMessage();
    QVERIFY2(text.contains(SecretMask::mask()), qPrintable(text));
    const QStringList written = log.getLines() << text;
    for (int start = 0; start + 4 <= key.size(); ++start) {
        for (const QString &line : written)
            QVERIFY2(!line.contains(key.mid(start, 4)), qPrintable(line));
    }
}

// One statistic per library and process, under the exact name only.
void TestFormsDetectorRun::scriptVersions()
{
    m_detector->execute(kLongWait);
    evaluate(0, QStringLiteral("TolviDetectorNotifier.sendScriptVersion('tolvi.detector.lib.js', 9, 9, 9);"
                               "TolviDetectorNotifier.sendScriptVersion('Tolvi.Detector.lib.js', 2, 1, 0);"
                               "TolviDetectorNotifier.sendScriptVersion('Tolvi.Detector.lib.js', 3, 0, 0);"));
    const auto detectorVersions = [this] {
        QStringList versions;
        for (const FakeService::Request &request : m_service->getRequests(kStatisticsPage)) {
            const QJsonObject statistics
                = QJsonDocument::fromJson(request.formValue(QStringLiteral("statistics")).toUtf8()).object();
            if (statistics.contains(QStringLiteral("31")))
                versions << statistics.value(QStringLiteral("31")).toString();
        }
        return versions;
    };
    QTRY_VERIFY(!detectorVersions().isEmpty());
    QTest::qWait(50);
    QCOMPARE(detectorVersions(), QStringList({QStringLiteral("2.1.0")}));
}

void TestFormsDetectorRun::detectionScript_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("minimumLine");

    QTest::newRow("member") << 1 << false;
    QTest::newRow("administrator") << 255 << true;
}

// The version request only in the first detection script of the process.
void TestFormsDetectorRun::detectionScript()
{
    QFETCH(int, level);
    QFETCH(bool, minimumLine);

    Globals::instance()->getAccount()->setIdentity(1001, 2001, QStringLiteral("key"), level);
    const QString expectedEnd = QStringLiteral("TolviDetector.debug = true;\n")
                                + (minimumLine ? QStringLiteral("TolviDetector.minimumFieldsCountRequired = 1;\n")
                                               : QString())
                                + QStringLiteral("TolviDetector.execute();\n");
    for (const bool first : {true, false}) {
        QVERIFY(m_detector->execute(QString()));
        m_detector->interrupt(true);
        const QString script = m_detector->getDetectionScript();
        QVERIFY(script.contains(QStringLiteral("var NAME = 'TolviNotifier';")));
        QVERIFY(script.endsWith(expectedEnd + (first ? QStringLiteral("TolviDetector.sendScriptVersion();\n")
                                                     : QString())));
    }
}

QString TestFormsDetectorRun::detect()
{
    m_ended->clear();
    if (!m_detector->execute(QString()))
        return QString();
    if (!QTest::qWaitFor([this] { return !m_detector->getDetectionJSON().isEmpty(); }, TestWaits::EventMs))
        return QString();
    const QString detection = m_detector->getDetectionJSON();
    m_detector->interrupt(true);
    return detection;
}

// A later run in the same documents goes on with the libraries they keep,
// whatever a page made of their names in between (this page declared them
// before the libraries came, and assigns its own objects to them): it
// describes the page as the first did, none of the page's members is
// called, and the libraries kept are those of the first run. What only the
// program can do, through a library it evaluates (an earlier copy of a
// library kept in the document), makes the detector anew.
void TestFormsDetectorRun::laterRunsGoOnWithTheKeptLibraries_data()
{
    QTest::addColumn<QString>("pageBetweenRuns");
    QTest::addColumn<QString>("libraryBetweenRuns"); // the body of a library the program evaluates
    // Whether each library kept after the second run is the one kept after
    // the first: the model, the visibility library, the notifier, the
    // detector.
    QTest::addColumn<QString>("kept");

    const QString replace = QStringLiteral("(function () {%1 window[name] = theirs; })();");
    const QString allKept = QStringLiteral("true true true true");
    QTest::newRow("nothing") << QString() << QString() << allKept;
    for (const char *name : {"TolviPageModel", "TolviPageVisibility", "TolviNotifier", "TolviDetector"})
        QTest::newRow(qPrintable(QLatin1String(name) + " replaced by the page"))
            << replace.arg(FormPages::pageObjectFor(QLatin1String(name))) << QString() << allKept;
    QTest::newRow("a new model") << QString()
                                 << QStringLiteral("B.keep('TolviPageModel', Object.freeze(Object.assign({},"
                                                   " B.kept('TolviPageModel', 'TolviPageModel'))));")
                                 << QStringLiteral("false true true false");
    QTest::newRow("an earlier detector")
        << QString()
        << QStringLiteral("B.keep('TolviDetector', Object.freeze({ library: 'Tolvi.Detector.lib.js',"
                          " execute: function () { window.taken.push('earlier'); } }));")
        << QStringLiteral("true true true false");
}

void TestFormsDetectorRun::laterRunsGoOnWithTheKeptLibraries()
{
    QFETCH(QString, pageBetweenRuns);
    QFETCH(QString, libraryBetweenRuns);
    QFETCH(QString, kept);

    // A library of the test's own keeps what it compares, where only the
    // libraries see it.
    const auto library = [](const QString &body) {
        return QStringLiteral("this.TolviBuiltins(function (B) {\n"
                              "var names = [['TolviPageModel', 'TolviPageModel'], ['TolviPageVisibility',"
                              " 'TolviPageVisibility'], ['TolviNotifier', 'TolviNotifier'], ['TolviDetector',"
                              " 'Tolvi.Detector.lib.js']];\n"
                              "function current() { return names.map(function (name) {"
                              " return B.kept(name[0], name[1]); }); }\n")
               + body + QStringLiteral("\n});");
    };
    openPage(QStringLiteral("names-declared.html"));
    QWebFrame *const frame = m_view->page()->mainFrame();
    evaluate(0, QStringLiteral("window.taken = [];"));
    const QString first = detect();
    QVERIFY(first.contains(QLatin1String("\"prenom\"")));
    QVERIFY(m_detector->evaluateLibrary(
        frame, library(QStringLiteral("B.keep('TestFirstRun', { library: 'TestFirstRun', kept: current() });"))));
    evaluate(0, pageBetweenRuns);
    if (!libraryBetweenRuns.isEmpty())
        QVERIFY(m_detector->evaluateLibrary(frame, library(libraryBetweenRuns)));

    QCOMPARE(detect(), first);
    QCOMPARE(evaluate(0, QStringLiteral("taken.join(' ')")).toString(), QString());
    QVERIFY(m_detector->evaluateLibrary(
        frame, library(QStringLiteral("var before = B.kept('TestFirstRun', 'TestFirstRun').kept;"
                                      "window.keptAgain = current().map(function (library, at) {"
                                      " return library === before[at]; }).join(' ');"))));
    QCOMPARE(evaluate(0, QStringLiteral("window.keptAgain")).toString(), kept);
    QVERIFY(m_detector->runLines(frame, QStringLiteral("return TolviDetector.model === TolviPageModel;")).toBool());
}

// A child frame that holds no field (an advertisement) is read as a
// frame without forms, first run and later ones, without a library
// evaluated in it; the frame with a form beside it is described.
void TestFormsDetectorRun::framesWithoutFieldsTakeNoLibrary()
{
    openPage(QStringLiteral("advertised.html"));
    for (int run = 0; run < 2; ++run) {
        const QJsonArray frames
            = QJsonDocument::fromJson(detect().toUtf8()).object().value(QStringLiteral("frames")).toArray();
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames.at(1).toObject().value(QStringLiteral("forms_count")).toInt(), 0);
        QVERIFY(frames.at(1).toObject().value(QStringLiteral("is_skippable")).toBool());
        QCOMPARE(frames.at(2).toObject().value(QStringLiteral("forms_count")).toInt(), 1);
    }
    const QList<QWebFrame *> walk = FrameWalk::frames(m_view->page());
    const QString kept = QStringLiteral("return typeof TolviDetector;");
    QCOMPARE(m_detector->runLines(walk.at(1), kept).toString(), QStringLiteral("undefined"));
    QCOMPARE(m_detector->runLines(walk.at(2), kept).toString(), QStringLiteral("object"));
}

void TestFormsDetectorRun::autofillScript()
{
    m_detector->setFocusingDisabled(true);
    m_detector->setEventsGenerationDisabled(true);
    for (const bool first : {true, false}) {
        QVERIFY(m_detector->execute(kLongWait));
        m_detector->interrupt(true);
        const QString script = m_detector->getAutofillScript();
        QVERIFY2(script.startsWith(QStringLiteral("/*")), "cached rules bring the notifier library");
        QVERIFY(script.contains(QStringLiteral("install(api);")));
        const QString tail = QStringLiteral(
            "TolviAutofill.debug = true;\n"
            "TolviAutofill.enableFocusing = false;\n"
            "TolviAutofill.enableEventsGeneration = false;\n"
            "TolviAutofill.automaticInterruptDelay = 15;\n"
            "TolviAutofill.newForm(0, 0, 1);\n"
            "TolviAutofill.addField({type:'regular', fieldIndex:0, variableName:'prenom'}, 'Zo\u00e9', "
            "{delayAfterFocus:60000, delayBeforeBlurring:0, delayBeforeNextField:0});\n"
            "TolviAutofill.execute();\n");
        QVERIFY(script.endsWith(tail + (first ? QStringLiteral("TolviAutofill.sendScriptVersion();\n") : QString())));
    }
}

// While reporting is on, also after the run, the field the member clicks
// is reported, with the frame of the notifier that heard it.
void TestFormsDetectorRun::errorReporting()
{
    QSignalSpy reported(m_detector.get(), &FormsDetector::sig_report);
    m_detector->execute(kNoWait);
    QVERIFY(m_ended->wait(TestWaits::EventMs));

    m_detector->enableErrorReporting(true);
    evaluate(0, QStringLiteral("document.getElementById('ville').click();"));
    evaluate(1, QStringLiteral("TolviDetectorNotifier.report(9, 0, 1);"));
    QTRY_COMPARE(reported.count(), 2);
    QCOMPARE(reported.at(0), QVariantList({0u, 0u, 1u}));
    QCOMPARE(reported.at(1), QVariantList({1u, 0u, 1u}));

    m_detector->enableErrorReporting(false);
    evaluate(0, QStringLiteral("document.getElementById('ville').click();"));
    QTest::qWait(20);
    QCOMPARE(reported.count(), 2);
}

void TestFormsDetectorRun::statusNames_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");

    QTest::newRow("0") << 0 << "NoError";
    QTest::newRow("4") << 4 << "AutofillScriptGenerationFailed";
    QTest::newRow("9") << 9 << "UserInterruption";
    QTest::newRow("12") << 12 << "JSCacheInvalid";
    QTest::newRow("13") << 13 << "Unknow";
    QTest::newRow("-1") << -1 << "Unknow";
}

void TestFormsDetectorRun::statusNames()
{
    QFETCH(int, status);
    QFETCH(QString, name);

    QCOMPARE(FormsDetector::detectionStatusToString(static_cast<FormsDetector::DetectionStatus>(status)), name);
}

void TestFormsDetectorRun::summary()
{
    const QString analysis = QStringLiteral(
        "{\"frames\":[{\"index\":0,\"forms_count\":1,\"forms\":[{\"index\":2,\"fields_count\":2,\"fields\":["
        "{\"index\":0,\"type\":\"SELECT\",\"name\":\"pays\",\"values\":{\"BE\":\"Belgique\",\"FR\":\"France\"},"
        "\"associated_texts\":[\"Pays\"],\"probable_associated_texts\":[\"pays\",\"Votre pays\"],"
        "\"detections\":{\"Country\":{\"score\":15,\"links\":{\"be\":\"BE\"}},\"Sexe\":{\"score\":10}}},"
        "{\"index\":1,\"type\":\"TEXT\",\"name\":\"x\"}]}]}]}");
    m_detector->execute(analysis);
    m_detector->interrupt(true);
    QCOMPARE(m_detector->getDetectionSummary(),
             QStringLiteral("Frame #0 :\n  Form #2 :\n    Field #0 : \n"
                            "      - Type: SELECT\n      - Name: pays\n"
                            "      - Texts (1): (Pays), \n"
                            "      - Probable texts (2): (pays), (Votre pays), \n"
                            "      - Values (2): (BE:Belgique), (FR:France), \n"
                            "    D\u00e9tections:\n"
                            "      [Sexe]\n        - Score: 10\n        - Links (0): \n"
                            "      [Country]\n        - Score: 15\n        - Links (1): (be:BE), \n"
                            "\n"
                            "Frame #0 :\n  Form #2 :\n    Field #1 : \n"
                            "      - Type: TEXT\n      - Name: x\n"
                            "      - Texts (0): \n      - Probable texts (0): \n      - Values (0): \n"
                            "    D\u00e9tections: Ind\u00e9termin\u00e9\n"));
}

TOLVI_TEST_GUI_MAIN(TestFormsDetectorRun)
#include "tst_FormsDetectorRun.moc"
