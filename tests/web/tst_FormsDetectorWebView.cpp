// The detector test bench on real pages of the local service: when a page is
// ready for a detection, the option switches, the scripts and dumps it
// prints, the message of each end of a detection, the tester's verdict, the
// interrupt and the watchdog.

#include "Clock.h"
#include "DialogSeam.h"
#include "FakeService.h"
#include "FieldPurpose.h"
#include "FormPages.h"
#include "FormsDetector.h"
#include "FormsDetectorWebView.h"
#include "Globals.h"
#include "PurposeReplacements.h"
#include "ServiceFixture.h"
#include "TolviGuiTest.h"

#include <QSignalSpy>
#include <QWebSettings>

#include <memory>

namespace {

const QString kNotReady = QStringLiteral("Le système n'est pas prêt à lancer l'auto-détection !");
const QString kDone = QStringLiteral("[FormsDetector:process] Processus terminé !");
const QString kCrashed = QStringLiteral("[FormsDetector:process] Le script JS a crashé !");
// The same message the bench gives for a refused report in the unit-test run.
const QString kNoCurrentTest = QStringLiteral("[FormsDetector:UnitTests] Aucun test en cours, rapport ignoré.");

} // namespace

class TestFormsDetectorWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void notReadyBeforeAnyPage();
    void failedLoadStillReady();
    void readyOnlyBetweenDetections();
    void options_data();
    void options();
    void detectionAndDumps();
    void statusMessages_data();
    void statusMessages();
    void verdict_data();
    void verdict();
    void interrupt();
    void watchdog();

private:
    QUrl page(const QString &name) const;
    void open(const QString &name);
    QStringList messages() const;
    FormsDetector::DetectionStatus detect();

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FormsDetectorWebView> m_bench;
    FormsDetector *m_detector = nullptr;
    std::unique_ptr<QSignalSpy> m_messages;
    std::unique_ptr<QSignalSpy> m_ended;
};

void TestFormsDetectorWebView::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
    FormPages::serve(*m_service);
    m_service->setReply(QStringLiteral("/app_statistics.php"), FakeService::Reply::json(FakeService::envelope(0)));
    Globals::instance()->getAccount()->setIdentity(1001, 2001, QStringLiteral("bench-key"), 255);
    PurposeReplacements::setValue(FieldPurpose::FirstName, "Zo\xc3\xa9");
}

void TestFormsDetectorWebView::init()
{
    m_bench = std::make_unique<FormsDetectorWebView>();
    m_bench->resize(800, 600);
    m_detector = m_bench->findChild<FormsDetector *>();
    QVERIFY(m_detector);
    m_messages = std::make_unique<QSignalSpy>(m_bench.get(), &FormsDetectorWebView::sig_message);
    // Records each end of detection; detect() reads the status from it.
    m_ended = std::make_unique<QSignalSpy>(m_detector, &FormsDetector::sig_processEnded);
}

void TestFormsDetectorWebView::cleanup()
{
    // Drops the watchdog interval that watchdog() shortens, so later tests get the default.
    Clock::clearIntervals();
    m_ended.reset();
    m_messages.reset();
    m_bench.reset();
    m_service->clearRequests();
}

void TestFormsDetectorWebView::cleanupTestCase()
{
    m_service.reset();
}

QUrl TestFormsDetectorWebView::page(const QString &name) const
{
    return QUrl(m_service->baseUrl() + QStringLiteral("forms/") + name);
}

void TestFormsDetectorWebView::open(const QString &name)
{
    // The load messages are cleared once the page is up, so each test sees only what its detection
    // says.
    QVERIFY(FormPages::load(*m_bench, page(name)));
    m_messages->clear();
}

QStringList TestFormsDetectorWebView::messages() const
{
    QStringList lines;
    for (const QList<QVariant> &emission : *m_messages)
        lines << emission.first().toString();
    return lines;
}

FormsDetector::DetectionStatus TestFormsDetectorWebView::detect()
{
    // Counts the ends seen so far, starts a detection, and waits up to TestWaits::EventMs for a
    // new end, whose first argument is the status; with no new end it returns JSCacheEmpty, so a
    // QCOMPARE against NoError fails.
    const int ended = m_ended->count();
    m_bench->slot_executeDetection();
    if (!QTest::qWaitFor([&] { return m_ended->count() > ended; }, TestWaits::EventMs))
        return FormsDetector::JSCacheEmpty;
    return m_ended->last().first().value<FormsDetector::DetectionStatus>();
}

void TestFormsDetectorWebView::notReadyBeforeAnyPage()
{
    QSignalSpy started(m_detector, &FormsDetector::sig_processStarted);
    // No page has been loaded, so the bench refuses: it gives kNotReady and never starts the
    // detector.
    m_bench->slot_executeDetection();
    QCOMPARE(messages(), QStringList{kNotReady});
    QCOMPARE(started.count(), 0);
}

// A page that did not load is named, and still gets its detection.
void TestFormsDetectorWebView::failedLoadStillReady()
{
    // The port is closed, so the load fails; the message quotes the bench's url, which must still
    // name the page asked for.
    const QUrl unreachable(QStringLiteral("http://127.0.0.1:%1/nothing.html").arg(FakeService::closedPort()));
    QSignalSpy finished(m_bench.get(), &QWebView::loadFinished);
    m_bench->load(unreachable);
    QVERIFY(finished.wait(TestWaits::EventMs));
    QCOMPARE(messages().value(0), QLatin1Char('"') + m_bench->url().toString() + QStringLiteral("\" loading failed !"));
    QVERIFY(messages().value(0).contains(QStringLiteral("nothing.html")));

    m_messages->clear();
    // The status does not matter here; what matters is that the detection started without
    // kNotReady and ended exactly once.
    detect();
    QVERIFY(!messages().contains(kNotReady));
    QCOMPARE(m_ended->count(), 1);
}

// A second start while the first detection runs is refused by the bench;
// once it ended, the next one starts.
void TestFormsDetectorWebView::readyOnlyBetweenDetections()
{
    open(QStringLiteral("run.html"));
    QSignalSpy started(m_detector, &FormsDetector::sig_processStarted);
    m_bench->slot_executeDetection();
    // The first detection is still running, so this call is refused with kNotReady and started
    // stays at 1.
    m_bench->slot_executeDetection();
    QCOMPARE(messages(), QStringList{kNotReady});
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(started.count(), 1);

    QCOMPARE(detect(), FormsDetector::NoError);
    QCOMPARE(started.count(), 2);
    // mid(1) skips the kNotReady from the refused start; the second detection must give no new
    // one.
    QVERIFY(!messages().mid(1).contains(kNotReady));
}

void TestFormsDetectorWebView::options_data()
{
    // The slot is called by name; each row lists what each call says and the state read after it,
    // with the last state equal to the state before the first call.
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("states");

    QTest::newRow("analyser") << QByteArray("slot_switchAnalyser")
                              << QStringList{"[FormsDetector:Options] Le détecteur utilise l'analyseur online.",
                                             "[FormsDetector:Options] Le détecteur utilise l'analyseur builtin."}
                              << QStringList{"online", "builtin"};
    // The mode goes Normal, Encoder, UnitTests and back to Normal, so it takes three calls; the
    // analyser and JavaScript switches take two each.
    QTest::newRow("mode") << QByteArray("slot_switchDetectionMode")
                          << QStringList{"[FormsDetector:Options] Le détecteur est en mode encodeur.",
                                         "[FormsDetector:Options] Le détecteur est en mode tests unitaires.",
                                         "[FormsDetector:Options] Le détecteur est en mode normal."}
                          << QStringList{"Encoder", "UnitTests", "Normal"};
    QTest::newRow("javascript") << QByteArray("slot_toggleJavascriptEngine")
                                << QStringList{"[FormsDetector:Options] Moteur javascript désactivé.",
                                               "[FormsDetector:Options] Moteur javascript activé."}
                                << QStringList{"off", "on"};
}

// Each switch says what it did and cycles back to where it started.
void TestFormsDetectorWebView::options()
{
    QFETCH(QByteArray, slot);
    QFETCH(QStringList, said);
    QFETCH(QStringList, states);

    // Reads the state that the row's slot changes: the analyser kind, the mode's enum key, or the
    // page's JavaScript setting.
    const auto state = [&] {
        if (slot == "slot_switchAnalyser")
            return QString(m_detector->isBuiltinAnalyser() ? "builtin" : "online");
        if (slot == "slot_switchDetectionMode")
            return QString(QMetaEnum::fromType<FormsDetector::DetectionMode>().valueToKey(
                m_detector->getDetectionMode()));
        return QString(m_bench->settings()->testAttribute(QWebSettings::JavascriptEnabled) ? "on" : "off");
    };
    for (int call = 0; call < said.size(); ++call) {
        // invokeMethod returns false if the bench has no slot of that name, so a mistyped row
        // fails here.
        QVERIFY(QMetaObject::invokeMethod(m_bench.get(), slot.constData()));
        QCOMPARE(messages().value(call), said.at(call));
        QCOMPARE(state(), states.at(call));
    }
    // Exactly one message per call, with no extra lines.
    QCOMPARE(m_messages->count(), said.size());
}

// The whole chain on a page: filled, told, dumped; then both scripts.
void TestFormsDetectorWebView::detectionAndDumps()
{
    open(QStringLiteral("run.html"));
    QCOMPARE(detect(), FormsDetector::NoError);
    // The detection filled the "prenom" field with the FirstName replacement set in
    // initTestCase().
    QCOMPARE(FormPages::fieldStates(*m_bench, 0).value("prenom").toString(), QString::fromUtf8("Zo\xc3\xa9"));

    const QStringList said = messages();
    // Each end gives four messages: the status line, then the detection JSON, the analysis JSON
    // and the summary, each after its heading and followed by two newlines.
    QCOMPARE(said.size(), 4);
    QCOMPARE(said.at(0), kDone);
    QVERIFY(!m_detector->getDetectionJSON().isEmpty());
    QCOMPARE(said.at(1), QStringLiteral("JSON après détection : \n") + m_detector->getDetectionJSON() + "\n\n");
    QCOMPARE(said.at(2), QStringLiteral("JSON après analyse : \n") + m_detector->getAnalysisJSON() + "\n\n");
    QVERIFY(said.at(3).startsWith(QStringLiteral("Résumé de la détection : \nFrame #0 :")));
    QCOMPARE(said.at(3), QStringLiteral("Résumé de la détection : \n") + m_detector->getDetectionSummary() + "\n\n");

    m_messages->clear();
    m_bench->slot_printJavascript();
    // Both scripts exist after a detection; the bench prints each of them under its own comment
    // heading.
    QVERIFY(m_detector->getDetectionScript().contains(QStringLiteral("TolviDetectorNotifier")));
    QVERIFY(m_detector->getAutofillScript().contains(QStringLiteral("prenom")));
    QCOMPARE(messages(),
             QStringList({QStringLiteral("/* Script de détection : */\n") + m_detector->getDetectionScript() + "\n\n",
                          QStringLiteral("/* Script d'autoremplissage : */\n") + m_detector->getAutofillScript()
                              + "\n\n"}));
}

void TestFormsDetectorWebView::statusMessages_data()
{
    // The int is cast to DetectionStatus; 13 lies past the known statuses and gets the
    // unknown-error line.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QString tag = QStringLiteral("[FormsDetector:process] ");
    QTest::newRow("0") << 0 << tag + "Processus terminé !";
    QTest::newRow("1") << 1 << tag + "Aucune webview liée au détecteur !";
    QTest::newRow("2") << 2 << tag + "Le processus à échoué sur la détection de la structure HTML !";
    QTest::newRow("3") << 3 << tag + "Le processus à échoué sur l'analyse des formulaires !";
    QTest::newRow("4") << 4 << tag + "Une erreur est survenue pendant la création des scripts d'auto-remplissage !";
    QTest::newRow("5") << 5 << tag + "Time out pendeant l'exécution !";
    QTest::newRow("6") << 6 << tag + "Données invalides !";
    QTest::newRow("7") << 7 << tag + "Un formulaire n'a pas été trouvé !";
    QTest::newRow("8") << 8 << tag + "Un champ n'a pas été trouvé !";
    QTest::newRow("9") << 9 << tag + "Une erreur est survenue pendant l'exécution des scripts d'auto-remplissage !";
    QTest::newRow("10") << 10 << tag + "Le script JS a crashé !";
    QTest::newRow("11") << 11 << tag + "Le cache JS est vide ! (ne devrait pas arrivé dans ce mode)";
    QTest::newRow("12") << 12 << tag + "Le cache JS est invalide ! (ne devrait pas arrivé dans ce mode)";
    QTest::newRow("13 unknown") << 13 << tag + "Erreur inconnue !";
}

// Every end, whatever its status, is told, dumped, and leaves the page
// ready; outside a test run nobody is asked anything.
void TestFormsDetectorWebView::statusMessages()
{
    QFETCH(int, status);
    QFETCH(QString, message);

    DialogSeam dialogs;
    // Emitted by hand with no detection behind it, so all three dumps are empty, e.g. "JSON après
    // détection : \n" + "" + "\n\n".
    emit m_detector->sig_processEnded(static_cast<FormsDetector::DetectionStatus>(status));
    const QStringList said = messages();
    QCOMPARE(said.size(), 4);
    QCOMPARE(said.at(0), message);
    QCOMPARE(said.at(1), QStringLiteral("JSON après détection : \n\n\n"));
    QCOMPARE(said.at(2), QStringLiteral("JSON après analyse : \n\n\n"));
    QCOMPARE(said.at(3), QStringLiteral("Résumé de la détection : \n\n\n"));
    // The mode is Normal, so no verdict box is shown.
    QVERIFY(dialogs.boxes().isEmpty());

    m_messages->clear();
    // Whatever the status, the bench accepts a new detection afterwards.
    m_bench->slot_executeDetection();
    QVERIFY(!messages().contains(kNotReady));
}

void TestFormsDetectorWebView::verdict_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("reporting");

    // Only YesRole closes the matter; NoRole and a box closed without an answer (InvalidRole) both
    // let clicks report fields.
    QTest::newRow("yes") << int(QMessageBox::YesRole) << false;
    QTest::newRow("no") << int(QMessageBox::NoRole) << true;
    QTest::newRow("closed") << int(QMessageBox::InvalidRole) << true;
}

// In the test mode, a successful detection is judged; anything but "Yes"
// lets the tester point at the wrong fields. Outside a test run there is
// no test to file them under.
void TestFormsDetectorWebView::verdict()
{
    QFETCH(int, answer);
    QFETCH(bool, reporting);

    open(QStringLiteral("run.html"));
    // From Normal, two switches reach UnitTests: Normal, then Encoder, then UnitTests.
    m_bench->slot_switchDetectionMode();
    m_bench->slot_switchDetectionMode();
    QCOMPARE(m_detector->getDetectionMode(), FormsDetector::UnitTests);
    DialogSeam dialogs;
    // Queues a single answer for the one verdict box expected.
    dialogs.answerBoxes({QMessageBox::ButtonRole(answer)});
    m_messages->clear();
    QCOMPARE(detect(), FormsDetector::NoError);

    QCOMPARE(dialogs.boxes().size(), 1);
    const Dialogs::Box box = dialogs.boxes().first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.title, QStringLiteral("Détection"));
    QCOMPARE(box.text, QStringLiteral("Est-ce que la détection s'est bien déroulée ?"));
    QCOMPARE(box.buttonRoles, QList<QMessageBox::ButtonRole>({QMessageBox::YesRole, QMessageBox::NoRole}));
    QCOMPARE(messages().value(0), kDone);

    QSignalSpy reported(m_detector, &FormsDetector::sig_report);
    FormPages::evaluate(*m_bench, 0, QStringLiteral("document.getElementById('ville').click();"));
    if (reporting) {
        QTRY_COMPARE(reported.count(), 1);
        // The arguments are frame, form and field: field 1 of form 0 in frame 0 is 'ville'.
        QCOMPARE(reported.first(), QVariantList({0u, 0u, 1u}));
        // The report signal fires, but with no current test the bench files nothing and says
        // kNoCurrentTest.
        QCOMPARE(messages().last(), kNoCurrentTest);
    } else {
        // Waits long enough for a click to report, so a count of 0 shows none was made.
        QTest::qWait(50);
        QCOMPARE(reported.count(), 0);
    }
    // No report reaches the service in any row, since no test of a list is current.
    QCOMPARE(m_service->getRequests(QStringLiteral("/forms_detector/detection_errors_reporting.php")).size(), 0);
}

// A forced stop ends the detection without a word; the page can be
// detected again at once.
void TestFormsDetectorWebView::interrupt()
{
    // The silent page's scripts never answer, so the detection stays running until it is stopped.
    open(QStringLiteral("silent.html"));
    m_bench->slot_executeDetection();
    // The detector counts as running only a little after the start, hence the retry.
    QTRY_VERIFY(m_detector->isRunning());
    m_bench->slot_interruptProcess();
    // The interrupt takes effect at once, with no wait.
    QVERIFY(!m_detector->isRunning());
    QTest::qWait(50);
    // After 50 ms there is still no end and no message: a forced stop is silent.
    QCOMPARE(m_ended->count(), 0);
    QVERIFY(messages().isEmpty());

    QSignalSpy started(m_detector, &FormsDetector::sig_processStarted);
    m_bench->slot_executeDetection();
    QCOMPARE(started.count(), 1);
    QVERIFY(messages().isEmpty());
    // Stops the second detection too, so it does not keep running into cleanup().
    m_bench->slot_interruptProcess();
}

// Scripts that never answer: told as a crash, dumped, and the page is
// ready again.
void TestFormsDetectorWebView::watchdog()
{
    // Shortened before the detection starts, so a watchdog of 300 ms governs this run.
    Clock::setInterval(QStringLiteral("formsDetectorWatchdog"), 300);
    open(QStringLiteral("silent.html"));
    m_bench->slot_executeDetection();
    // The crash status plus the three dumps; the detection JSON starts with '{' because the
    // detection itself finished before the scripts went silent.
    QTRY_COMPARE(messages().size(), 4);
    QCOMPARE(messages().first(), kCrashed);
    QVERIFY(messages().at(1).startsWith(QStringLiteral("JSON après détection : \n{")));
    QVERIFY(!m_detector->isRunning());

    QSignalSpy started(m_detector, &FormsDetector::sig_processStarted);
    m_bench->slot_executeDetection();
    // The watchdog's end leaves the page ready, so a new start goes through at once.
    QCOMPARE(started.count(), 1);
}

TOLVI_TEST_GUI_MAIN(TestFormsDetectorWebView)
#include "tst_FormsDetectorWebView.moc"
