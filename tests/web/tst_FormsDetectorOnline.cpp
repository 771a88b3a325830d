// The service's analyser page: what the detector sends, how it reads the
// answer, its failures, its time limit, and an answer that comes after its
// run ended.

#include "Clock.h"
#include "DDS.h"
#include "DeliveredReports.h"
#include "FakeService.h"
#include "FieldPurpose.h"
#include "FormPages.h"
#include "FormsDetector.h"
#include "Globals.h"
#include "LogCapture.h"
#include "PurposeReplacements.h"
#include "ServiceFixture.h"
#include "TolviGuiTest.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QWebView>

#include <memory>

namespace {

// The analyser page replies are registered under this path, and the requests to it are counted
// under the same path.
const QString kAnalyzerPage = QStringLiteral("/forms_detector/analyzer.php");
const QString kAnalyzerSignature = QStringLiteral("[ void FormsDetector::slot_analysisFinished() ]");

// What the service makes of the page: its first field is the first name.
QString analysis()
{
    DDS dds(0);
    DDSField &field = dds.addFrame(0).addForm(0).addField(0);
    field.setType(FieldType::TEXT);
    field.setNameAttribute("prenom");
    field.addDetection(FieldPurpose::FirstName, 30);
    return QString::fromStdString(dds.toJSON(false));
}

// Wraps a value as "data" in an envelope with code 0 and an empty message. The value need not be a
// string, which the "data not text" row relies on.
FakeService::Reply analysed(const QJsonValue &data)
{
    return FakeService::Reply::json(FakeService::envelope(0, QString(), {{QStringLiteral("data"), data}}));
}

} // namespace

// Registering the type lets Reply serve as a QTest data column.
Q_DECLARE_METATYPE(FakeService::Reply)

class TestFormsDetectorOnline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void analysedByService();
    void failures_data();
    void failures();
    void requestNotSent();
    void timeLimit();
    void lateAnswer();

private:
    QString firstName();

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<QWebView> m_view;
    std::unique_ptr<FormsDetector> m_detector;
    std::unique_ptr<QSignalSpy> m_ended;
};

void TestFormsDetectorOnline::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
    FormPages::serve(*m_service);
    // Sets the identity whose key "member-key" analysedByService expects as the auth_key query
    // value.
    Globals::instance()->getAccount()->setIdentity(1001, 2001, QStringLiteral("member-key"), 1);
    PurposeReplacements::setValue(FieldPurpose::FirstName, "Zo\xc3\xa9");
}

void TestFormsDetectorOnline::init()
{
    m_view = std::make_unique<QWebView>();
    m_detector = std::make_unique<FormsDetector>(m_view.get());
    QVERIFY(FormPages::load(*m_view, QUrl(m_service->baseUrl() + QStringLiteral("forms/run.html"))));
    // With the built-in analyser off, each run asks the service's analyser page.
    m_detector->setBuiltinAnalyser(false);
    // The spy is made after the page load, so it records only the runs of the test.
    m_ended = std::make_unique<QSignalSpy>(m_detector.get(), &FormsDetector::sig_processEnded);
    // Requests are cleared so that getRequests counts only the current test's.
    m_service->clearRequests();
}

void TestFormsDetectorOnline::cleanup()
{
    // Clears the short interval set by timeLimit. The detector is dropped before the view it was
    // given.
    Clock::clearIntervals();
    m_detector.reset();
    m_view.reset();
}

void TestFormsDetectorOnline::cleanupTestCase()
{
    m_service.reset();
}

QString TestFormsDetectorOnline::firstName()
{
    // Reads frame 0's state for "prenom"; the test compares it with an empty string when the field
    // was not filled.
    return FormPages::fieldStates(*m_view, 0).value(QStringLiteral("prenom")).toString();
}

// The detection document goes out as the member; the service's analysis
// fills the page.
void TestFormsDetectorOnline::analysedByService()
{
    m_service->setReply(kAnalyzerPage, analysed(analysis()));
    m_detector->execute(QString());
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(), FormsDetector::NoError);

    const QList<FakeService::Request> requests = m_service->getRequests(kAnalyzerPage);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QStringLiteral("POST"));
    // The detection document goes out as the "data" form value of a POST.
    QCOMPARE(requests.first().formValue(QStringLiteral("data")), m_detector->getDetectionJSON());
    QCOMPARE(requests.first().queryValue(QStringLiteral("auth_key")), QStringLiteral("member-key"));
    QCOMPARE(m_detector->getAnalysisJSON(), analysis());
    QCOMPARE(firstName(), QStringLiteral("Zo\u00e9"));
}

void TestFormsDetectorOnline::failures_data()
{
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<QString>("warning");

    // Server errors, bodies that are not JSON and empty bodies all share the parse warning. A
    // refusal logs the service's message, and missing or non-string data logs the empty-JSON
    // warning.
    const QString unreadable = kAnalyzerSignature + " Unable to parse raw response !";
    const QString empty = kAnalyzerSignature + " Online analyzer return an empty json string !";
    QTest::newRow("server error") << FakeService::Reply::text("", 500) << unreadable;
    QTest::newRow("not JSON") << FakeService::Reply::text("{oops") << unreadable;
    QTest::newRow("empty body") << FakeService::Reply::text("") << unreadable;
    QTest::newRow("refused") << FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("Pas aujourd'hui")))
                             << kAnalyzerSignature + " Response get error :  \"Pas aujourd'hui\"";
    QTest::newRow("no data") << FakeService::Reply::json(FakeService::envelope(0)) << empty;
    // The value 5 is a number, not a JSON string.
    QTest::newRow("data not text") << analysed(5) << empty;
}

void TestFormsDetectorOnline::failures()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(QString, warning);

    m_service->setReply(kAnalyzerPage, reply);
    LogCapture log;
    m_detector->execute(QString());
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(), FormsDetector::AnalyzeFailed);
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.getLines(QtWarningMsg).join('\n')));
    // A failed analysis leaves the field empty.
    QCOMPARE(firstName(), QString());
}

void TestFormsDetectorOnline::requestNotSent()
{
    DeliveredReports reports(*m_service);
    // A hostname containing a space keeps the request from being built.
    Connectivity::instance()->setHostname(QStringLiteral("bad host"));
    m_detector->execute(QString());
    const bool ended = m_ended->wait(TestWaits::EventMs);
    // The hostname is restored before QVERIFY, which returns on failure and would otherwise leave
    // it broken for later tests.
    Connectivity::instance()->setHostname(m_service->host());
    QVERIFY(ended);
    QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(), FormsDetector::AnalyzeFailed);

    QList<DeliveredReports::Report> analyzerReports;
    // Other reports may arrive too, so only those with code 1028 are kept.
    for (const DeliveredReports::Report &report : reports.take(1)) {
        if (report.code == 1028)
            analyzerReports << report;
    }
    QCOMPARE(analyzerReports.size(), 1);
    QCOMPARE(analyzerReports.first().message, QStringLiteral("Unable to generate the request !"));
    QCOMPARE(analyzerReports.first().file, QStringLiteral("Core/FormsDetector/FormsDetector"));
}

// The wait is bounded, and does not hold the program: the run simply
// fails when the service is too slow.
void TestFormsDetectorOnline::timeLimit()
{
    // Sets the analyser interval to 100 ms. The reply is held, so this limit passes before any
    // answer arrives.
    Clock::setInterval(QStringLiteral("formsDetectorAnalyzer"), 100);
    m_service->setReply(kAnalyzerPage, analysed(analysis()).heldUntilReleased());
    m_detector->execute(QString());
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->first().first().value<FormsDetector::DetectionStatus>(), FormsDetector::AnalyzeFailed);
    QCOMPARE(firstName(), QString());
    // Releasing the held reply keeps it from lingering into the next test.
    m_service->releaseHeld();
}

// A run the watchdog ended takes nothing from an answer that comes later.
// The watchdog leaves the detection (slow in a sanitized build) time to ask
// the service first.
void TestFormsDetectorOnline::lateAnswer()
{
    m_service->setReply(kAnalyzerPage, analysed(analysis()).heldUntilReleased());
    QSignalSpy crashed(m_detector.get(), &FormsDetector::sig_scriptsSeemsCrashed);
    m_detector->execute(QString());
    // Waiting for the request ensures the run is already waiting on the service when the watchdog
    // fires.
    QVERIFY(m_service->waitForRequests(1));
    // The watchdog's time comes while the service still holds the answer.
    QVERIFY(QMetaObject::invokeMethod(m_detector.get(), "slot_watchdogTimeout"));
    QCOMPARE(crashed.count(), 1);

    m_service->releaseHeld();
    // Waits until the held reply is delivered; processEvents then lets any queued handling run
    // before the checks.
    QTRY_VERIFY(!hasPendingReplyTo(kAnalyzerPage));
    QCoreApplication::processEvents();
    QCOMPARE(m_ended->count(), 0);
    QVERIFY(m_detector->getAnalysisJSON().isEmpty());
    QCOMPARE(firstName(), QString());
}

TOLVI_TEST_GUI_MAIN(TestFormsDetectorOnline)
#include "tst_FormsDetectorOnline.moc"
