// The bench's runs of the service's detection tests: reading the test list
// (every way it can be unusable), a whole run over three pages of the local
// service with the tester's verdicts, one page whose scripts never answer,
// the error reports filed under the current test, and what is refused.

#include "BuiltinAnalyzer.h"
#include "Clock.h"
#include "Dialogs.h"
#include "FakeService.h"
#include "FieldPurpose.h"
#include "FormPages.h"
#include "FormsDetector.h"
#include "FormsDetectorWebView.h"
#include "Globals.h"
#include "LogCapture.h"
#include "PurposeReplacements.h"
#include "ServiceFixture.h"
#include "TolviGuiTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {

const QString kListPage = QStringLiteral("/forms_detector/tests_list.php");
const QString kReportPage = QStringLiteral("/forms_detector/detection_errors_reporting.php");
const QString kAnalyzerPage = QStringLiteral("/forms_detector/analyzer.php");
const QString kTag = QStringLiteral("[FormsDetector:UnitTests] ");

FakeService::Reply listReply(const QJsonValue &data)
{
    // Wraps a value as the "data" member of a success envelope (code 0, empty message), the shape
    // that both the list page and the analyzer page answer with.
    return FakeService::Reply::json(FakeService::envelope(0, QString(), {{QStringLiteral("data"), data}}));
}

// Builds the list text the bench parses; QJsonValue::Undefined leaves a member out, so a row can
// lack the count or the tests array, e.g. listText(2, Undefined) gives {"unit_tests_count":2}.
QString listText(const QJsonValue &count, const QJsonValue &tests)
{
    QJsonObject root;
    if (!count.isUndefined())
        root.insert(QStringLiteral("unit_tests_count"), count);
    if (!tests.isUndefined())
        root.insert(QStringLiteral("unit_tests"), tests);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

QJsonObject test(const QJsonValue &id, const QJsonValue &url)
{
    QJsonObject element;
    if (!id.isUndefined())
        element.insert(QStringLiteral("id"), id);
    if (!url.isUndefined())
        element.insert(QStringLiteral("url"), url);
    return element;
}

// The service's analyser, played by the program's own.
FakeService::Reply analyse(const FakeService::Request &request)
{
    std::string analysis;
    BuiltinAnalyzer().analyse(request.formValue(QStringLiteral("data")).toStdString(), analysis);
    return listReply(QString::fromStdString(analysis));
}

QJsonObject postedData(const FakeService::Request &request)
{
    // A body that is not a JSON object decodes to an empty object, so a malformed report makes the
    // comparison fail rather than stop the test.
    return QJsonDocument::fromJson(request.formValue(QStringLiteral("data")).toUtf8()).object();
}

QJsonObject reportOf(const QString &testId, const QString &frame, const QString &form, const QString &field)
{
    // All four values are strings, so the expected report is built from "0", not 0; a numeric
    // value would not compare equal.
    return {{"unit_test_id", testId}, {"frame_index", frame}, {"form_index", form}, {"field_index", field}};
}

} // namespace

// Lets a Reply travel through a QTest data column and QFETCH.
Q_DECLARE_METATYPE(FakeService::Reply)

class TestFormsDetectorUnitTests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void testList_data();
    void testList();
    void requestNotMade();
    void run();
    void reportWithoutCurrentTest();

private:
    QStringList messages() const;
    QString page(const QString &name) const;

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FormsDetectorWebView> m_bench;
    // Not owned: it is found among the bench's children and goes away with m_bench.
    FormsDetector *m_detector = nullptr;
    // Recreated for each bench in init(); messages() reads the first argument of each recorded
    // emission.
    std::unique_ptr<QSignalSpy> m_messages;
};

void TestFormsDetectorUnitTests::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
    FormPages::serve(*m_service);
    m_service->setReply(QStringLiteral("/app_statistics.php"), FakeService::Reply::json(FakeService::envelope(0)));
    m_service->setReply(kReportPage, FakeService::Reply::json(FakeService::envelope(0)));
    // The dictionaries are built here, before the service's thread uses them.
    BuiltinAnalyzer::init();
    m_service->setHandler(kAnalyzerPage, &analyse);
    // "bench-key" is the auth_key that testList() and run() expect on the list and report
    // requests.
    Globals::instance()->getAccount()->setIdentity(1001, 2001, QStringLiteral("bench-key"), 255);
    PurposeReplacements::setValue(FieldPurpose::FirstName, "Zo\xc3\xa9");
}

void TestFormsDetectorUnitTests::init()
{
    // A new bench per test function, so a kept list, a current test or a switched mode never
    // carries into the next function.
    m_bench = std::make_unique<FormsDetectorWebView>();
    m_bench->resize(800, 600);
    m_detector = m_bench->findChild<FormsDetector *>();
    m_messages = std::make_unique<QSignalSpy>(m_bench.get(), &FormsDetectorWebView::sig_message);
}

void TestFormsDetectorUnitTests::cleanup()
{
    // The box handler set by run() captures that function's local counter by reference, so it is
    // dropped before anything else; the interval run() set goes with it.
    Dialogs::setBoxHandler({});
    Clock::clearIntervals();
    m_messages.reset();
    m_bench.reset();
    m_service->clearRequests();
    // Leaves the list page answering an empty 404, so a test that fetches without setting its own
    // list never sees an earlier test's entries.
    m_service->setReply(kListPage, FakeService::Reply::text(QByteArray(), 404));
}

void TestFormsDetectorUnitTests::cleanupTestCase()
{
    m_service.reset();
}

QStringList TestFormsDetectorUnitTests::messages() const
{
    QStringList lines;
    for (const QList<QVariant> &emission : *m_messages)
        lines << emission.first().toString();
    return lines;
}

// Returned as text, because it serves both as the url inside list entries and inside the expected
// "Chargement du test" messages.
QString TestFormsDetectorUnitTests::page(const QString &name) const
{
    return m_service->baseUrl() + QStringLiteral("forms/") + name;
}

void TestFormsDetectorUnitTests::testList_data()
{
    // Each row gives the list page's reply, the messages expected in order, and the ids the bench
    // must keep; getUnitTestsFromServer() must return true exactly when that id list is not empty.
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QList<int>>("ids");

    const QJsonArray two{test(1, "http://127.0.0.1:1/a.html"), test(2, "https://127.0.0.1:1/b.html")};
    const QString invalid = kTag + "La réponse (JSON) du serveur est vide ou invalide !";
    const QString noneValid = kTag + "Aucun test n'est valide pour lancer la vérification !";

    QTest::newRow("two tests") << listReply(listText(2, two)) << QStringList{kTag + "2 test(s) disponible(s) !"}
                               << QList<int>{1, 2};
    // The count only decides whether the entries are read at all: a count of 1 with two entries
    // still keeps both and announces 2, while a count of 0 or no count keeps none.
    QTest::newRow("count is all the list needs")
        << listReply(listText(1, two)) << QStringList{kTag + "2 test(s) disponible(s) !"} << QList<int>{1, 2};
    QTest::newRow("count 0 with tests") << listReply(listText(0, two))
                                        << QStringList{kTag + "Il n'y a pas de test disponible en db !"}
                                        << QList<int>{};
    QTest::newRow("no count") << listReply(listText(QJsonValue::Undefined, two))
                              << QStringList{kTag + "Il n'y a pas de test disponible en db !"} << QList<int>{};
    QTest::newRow("tests not an array") << listReply(listText(2, QJsonObject{{"1", test(1, "http://h/")}}))
                                        << QStringList{kTag + "La réponse (JSON) du serveur est malformée."}
                                        << QList<int>{};
    QTest::newRow("no tests") << listReply(listText(2, QJsonValue::Undefined))
                              << QStringList{kTag + "La réponse (JSON) du serveur est malformée."} << QList<int>{};
    QTest::newRow("invalid JSON") << listReply(QStringLiteral("{\"unit_tests_count\": 2,")) << QStringList{invalid}
                                  << QList<int>{};
    QTest::newRow("no data") << listReply(QJsonValue()) << QStringList{invalid} << QList<int>{};
    QTest::newRow("data not a text") << listReply(QJsonObject{{"unit_tests_count", 1}}) << QStringList{invalid}
                                     << QList<int>{};
    // Ids 0, -3 and a missing id each yield "Test sans ID !" and are dropped; only 7 remains, so
    // the bench announces 1 test although the count says 4.
    QTest::newRow("bad ids")
        << listReply(listText(4, QJsonArray{test(0, "http://127.0.0.1:1/0.html"), test(-3, "http://127.0.0.1:1/n.html"),
                                            test(QJsonValue::Undefined, "http://127.0.0.1:1/x.html"),
                                            test(7, "http://127.0.0.1:1/7.html")}))
        << QStringList{kTag + "Test sans ID !", kTag + "Test sans ID !", kTag + "Test sans ID !",
                       kTag + "1 test(s) disponible(s) !"}
        << QList<int>{7};
    // Only http and https addresses count as pages: a missing or empty url, file:, javascript:, a
    // relative path and ftp: are each named, and when nothing is left the bench says noneValid and
    // keeps nothing.
    QTest::newRow("addresses that are not web pages")
        << listReply(listText(6, QJsonArray{test(3, QJsonValue::Undefined), test(4, ""),
                                            test(5, "file:///etc/passwd"), test(6, "javascript:alert(1)"),
                                            test(8, "forms/run.html"), test(9, "ftp://127.0.0.1/run.html")}))
        << QStringList{kTag + "Test #3 sans URL !", kTag + "Test #4 sans URL !", kTag + "Test #5 sans URL !",
                       kTag + "Test #6 sans URL !", kTag + "Test #8 sans URL !", kTag + "Test #9 sans URL !", noneValid}
        << QList<int>{};
    // A non-zero envelope code: its message is shown, and testList() also checks that the warning
    // reaches the log.
    QTest::newRow("error envelope")
        << FakeService::Reply::json(FakeService::envelope(3, QStringLiteral("Accès refusé")))
        << QStringList{"Response get error : Accès refusé"} << QList<int>{};
    // Neither a dropped connection nor an HTML body parses as an envelope; the parser's own text
    // follows "Error message : ", so only the prefix is fixed.
    QTest::newRow("no answer") << FakeService::Reply::dropped()
                               << QStringList{"Unable to parse the raw response ! Error message : "} << QList<int>{};
    QTest::newRow("not the envelope") << FakeService::Reply::text("<html>maintenance</html>")
                                      << QStringList{"Unable to parse the raw response ! Error message : "}
                                      << QList<int>{};
}

// What the bench keeps of the list and says about it; the request goes out
// as the member, for the desktop's tests.
void TestFormsDetectorUnitTests::testList()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(QStringList, said);
    QFETCH(QList<int>, ids);

    m_service->setReply(kListPage, reply);
    LogCapture log;
    QCOMPARE(m_bench->getUnitTestsFromServer(), !ids.isEmpty());

    const QStringList lines = messages();
    QCOMPARE(lines.size(), said.size());
    for (int line = 0; line < said.size(); ++line) {
        // For those lines the text after the prefix comes from the JSON parser, so the check asks
        // only that the line starts with the prefix and adds something after it.
        if (said.at(line).endsWith(QStringLiteral("Error message : ")))
            QVERIFY2(lines.at(line).startsWith(said.at(line)) && lines.at(line).size() > said.at(line).size(),
                     qPrintable(lines.at(line)));
        else
            QCOMPARE(lines.at(line), said.at(line));
    }
    QList<int> kept;
    for (const FormsDetectorWebView::UnitTest &unitTest : m_bench->getUnitTests())
        kept << unitTest.id;
    QCOMPARE(kept, ids);

    // Every row expects the list request to have gone out, with device=desktop and the account's
    // key in its query.
    const FakeService::Request request = m_service->getRequests(kListPage).first();
    QCOMPARE(request.queryValue(QStringLiteral("device")), QStringLiteral("desktop"));
    QCOMPARE(request.queryValue(QStringLiteral("auth_key")), QStringLiteral("bench-key"));
    if (said.first().startsWith(QStringLiteral("Response get error")))
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ bool FormsDetectorWebView::getUnitTestsFromServer() ] "
                                                          "Response get error : \"Accès refusé\"")));
}

// An address with letters beyond ASCII arrives whole; a list that cannot
// be asked for is said so, in the log too.
void TestFormsDetectorUnitTests::requestNotMade()
{
    // A path with letters beyond ASCII; url().path() returns the decoded path, so the comparison
    // passes only if the address was kept whole.
    const QString address = QString::fromUtf8("http://127.0.0.1:1/forms/\xc3\xa9t\xc3\xa9.html");
    m_service->setReply(kListPage, listReply(listText(1, QJsonArray{test(12, address)})));
    QVERIFY(m_bench->getUnitTestsFromServer());
    QCOMPARE(m_bench->getUnitTests().first().url.path(), QString::fromUtf8("/forms/\xc3\xa9t\xc3\xa9.html"));

    // Clears the first fetch's messages, so only the failed fetch's single line is compared.
    m_messages->clear();
    LogCapture log;
    // A hostname containing a space means no request can be built; the real host is restored
    // before any check, so a failing check cannot leave later tests on the bad host.
    Connectivity::instance()->setHostname(QStringLiteral("bad host"));
    const bool fetched = m_bench->getUnitTestsFromServer();
    Connectivity::instance()->setHostname(m_service->host());
    QVERIFY(!fetched);
    // The list kept by the first fetch does not survive a failed fetch.
    QVERIFY(m_bench->getUnitTests().isEmpty());
    QCOMPARE(messages(), QStringList{"Unable to generate the request !"});
    QVERIFY(log.contains(QtCriticalMsg, QStringLiteral("[ bool FormsDetectorWebView::getUnitTestsFromServer() ] "
                                                       "Unable to generate the request !")));
}

// Three pages, one whose scripts never answer. The first is judged good;
// a report made meanwhile goes under it, and a second start is refused.
// The last is judged bad: the field the tester clicks goes under it.
void TestFormsDetectorUnitTests::run()
{
    // The silent page's run ends by its watchdog, once its detection has
    // reached the analyzer even on a loaded machine (a run under the
    // sanitizers takes several hundred milliseconds there); the others must
    // end by their own answers however slow the run, so theirs never ends
    // them.
    const QString watchdog = QStringLiteral("formsDetectorWatchdog");
    // The interval is set when the bench announces a test, before that test's detection starts;
    // the test id in the message picks 2000 ms for #12 and TestWaits::EventMs for the rest.
    connect(m_bench.get(), &FormsDetectorWebView::sig_message, this, [watchdog](const QString &message) {
        if (message.contains(QStringLiteral("Chargement du test #")))
            Clock::setInterval(watchdog, message.contains(QStringLiteral("#12")) ? 2000 : TestWaits::EventMs);
    });
    m_service->setReply(kListPage, listReply(listText(3, QJsonArray{test(11, page("run.html")),
                                                                     test(12, page("silent.html")),
                                                                     test(13, page("frame-same.html"))})));
    int boxes = 0;
    // The first box is the verdict on #11: while #11 is still current, it files a report for frame
    // 0, form 0, field 0, tries a second start that must be refused, and answers Yes. The second
    // box, for #13, answers No. The silent #12 crashes and asks nothing, so there are exactly two
    // boxes.
    Dialogs::setBoxHandler([&](const Dialogs::Box &) {
        if (++boxes > 1)
            return QMessageBox::NoRole;
        emit m_detector->sig_report(0, 0, 0);
        m_bench->slot_startUnitTests();
        return QMessageBox::YesRole;
    });

    // Starting a run fetches the list once and puts the detector in UnitTests mode with the online
    // analyser, so every detection reaches the analyzer page.
    m_bench->slot_startUnitTests();
    QCOMPARE(m_detector->getDetectionMode(), FormsDetector::UnitTests);
    QVERIFY(!m_detector->isBuiltinAnalyser());
    const QString finished = kTag + QStringLiteral("Les tests unitaires sont terminés.");
    QTRY_VERIFY(messages().contains(finished));

    QStringList story;
    // Only lines starting with '[' are the bench's status lines; the JSON dumps and summaries that
    // follow each end are left out.
    for (const QString &line : messages()) {
        if (line.startsWith(QLatin1Char('[')))
            story << line;
    }
    const QStringList expected{
        kTag + "3 test(s) disponible(s) !",
        kTag + "Chargement du test #11 : " + page("run.html") + " ...",
        kTag + "Des tests sont déjà en cours.",
        "[FormsDetector:process] Processus terminé !",
        kTag + "Chargement du test #12 : " + page("silent.html") + " ...",
        "[FormsDetector:process] Le script JS a crashé !",
        kTag + "Chargement du test #13 : " + page("frame-same.html") + " ...",
        "[FormsDetector:process] Processus terminé !",
        finished,
    };
    QCOMPARE(story, expected);
    QCOMPARE(boxes, 2);
    // The refused second start fetched nothing, so there is still only one list request.
    QCOMPARE(m_service->getRequests(kListPage).size(), 1);
    // One analysis per page, including the silent one, whose detection reached the analyzer before
    // its scripts went silent.
    QCOMPARE(m_service->getRequests(kAnalyzerPage).size(), 3);
    // After the last test the bench stays on the last page, so the click below lands on the page
    // of #13.
    QCOMPARE(m_bench->url().toString(), page("frame-same.html"));

    // Clicking 'ville' in frame 0 after the No verdict points at field 1 of form 0, which is filed
    // under #13.
    FormPages::evaluate(*m_bench, 0, QStringLiteral("document.getElementById('ville').click();"));
    QTRY_COMPARE(m_service->getRequests(kReportPage).size(), 2);
    const QList<FakeService::Request> reports = m_service->getRequests(kReportPage);
    // The report made inside the first box was filed under #11, before the click's report.
    QCOMPARE(postedData(reports.at(0)), reportOf("11", "0", "0", "0"));
    QCOMPARE(postedData(reports.at(1)), reportOf("13", "0", "0", "1"));
    QCOMPARE(reports.at(1).method, QStringLiteral("POST"));
    QCOMPARE(reports.at(1).queryValue(QStringLiteral("auth_key")), QStringLiteral("bench-key"));

    // The run's connections are gone: a page loaded by hand is not
    // detected, and an end of detection loads nothing.
    QSignalSpy started(m_detector, &FormsDetector::sig_processStarted);
    QVERIFY(FormPages::load(*m_bench, QUrl(page("run.html"))));
    QSignalSpy loads(m_bench.get(), &QWebView::loadStarted);
    // Emitted by hand: if the run were still connected, this end would load another page, and
    // loadStarted would count it.
    emit m_detector->sig_processEnded(FormsDetector::DetectionFailed);
    // Gives any queued reaction time to happen before both counts are checked.
    QTest::qWait(100);
    QCOMPARE(started.count(), 0);
    QCOMPARE(loads.count(), 0);
}

// Nothing is filed before a test of the list was detected.
void TestFormsDetectorUnitTests::reportWithoutCurrentTest()
{
    const QString noTest = kTag + QStringLiteral("Aucun test en cours, rapport ignoré.");
    // No list has been fetched yet, so there is no test to file under.
    m_bench->slot_report(0, 0, 1);
    QCOMPARE(messages(), QStringList{noTest});

    m_service->setReply(kListPage, listReply(listText(1, QJsonArray{test(21, page("run.html"))})));
    // Having a list is not enough: no test has been loaded, so a report is still refused.
    QVERIFY(m_bench->getUnitTestsFromServer());
    m_messages->clear();
    m_bench->slot_report(0, 0, 1);
    QCOMPARE(messages(), QStringList{noTest});
    // Leaves time for a queued report to reach the service, so a count of 0 means none was sent.
    QTest::qWait(50);
    QCOMPARE(m_service->getRequests(kReportPage).size(), 0);
}

TOLVI_TEST_GUI_MAIN(TestFormsDetectorUnitTests)
#include "tst_FormsDetectorUnitTests.moc"
