/*
 * Turns a web view into the forms detector's test bench: it runs the detector on the page shown,
 * flips its options from the function keys, and writes every outcome as text through sig_message.
 * m_pageReady is cleared when a load starts or F5 starts a detection, and set when a load finishes
 * or a detection ends or is forced to stop, so F5 is refused while a page loads or a detection
 * runs. A test run fetches the service's list, then loads each test in turn: each finished load
 * starts one detection, and each detection's end loads the next test until the list runs out.
 * Error reports a tester makes go to the service under the test being run.
 */
#include "FormsDetectorWebView.h"

#include "Connectivity.h"
#include "Dialogs.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "ToolBox.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QWebSettings>

namespace {

// Prefixes that mark which part of the bench a log line comes from.
const QString kOptionsTag = QStringLiteral("[FormsDetector:Options] ");
const QString kProcessTag = QStringLiteral("[FormsDetector:process] ");
const QString kUnitTestsTag = QStringLiteral("[FormsDetector:UnitTests] ");
// How long the test-list fetch waits for the service before giving up.
const int kTestListTimeoutSeconds = 30;

// Whatever ToolBox::isWebAddress accepts, an address with an empty host is refused here.
bool isWebAddress(const QUrl &url)
{
    return ToolBox::isWebAddress(url) && !url.host().isEmpty();
}

} // namespace

FormsDetectorWebView::FormsDetectorWebView(QWidget *parent)
    : WebView(parent, false),
      m_detector(new FormsDetector(this, this))
{
    // These connections last the bench's life; a test run adds its own on top and removes them
    // when it ends.
    connect(m_detector, &FormsDetector::sig_processEnded, this, &FormsDetectorWebView::slot_processEnded);
    connect(m_detector, &FormsDetector::sig_report, this, &FormsDetectorWebView::slot_report);
    // A page whose scripts never answer would otherwise hold the bench, and
    // a test run, for ever.
    connect(m_detector, &FormsDetector::sig_scriptsSeemsCrashed, this,
            &FormsDetectorWebView::slot_scriptsSeemsCrashed);
}

// ---------------------------------------------------------------------------
// Page readiness

void FormsDetectorWebView::slot_loadStarted()
{
    WebView::slot_loadStarted();
    // After the base handler: from here until the load finishes, F5 is refused.
    m_pageReady = false;
}

void FormsDetectorWebView::slot_loadFinished(bool success)
{
    WebView::slot_loadFinished(success);
    if (!success)
        emit sig_message(QLatin1Char('"') + url().toString() + QStringLiteral("\" loading failed !"));
    // Ready even after a failed load: the failure is only logged, and detection may still be asked
    // on what the view holds.
    m_pageReady = true;
}

// ---------------------------------------------------------------------------
// Options

void FormsDetectorWebView::slot_switchAnalyser()
{
    // Each press switches between the builtin and the online analyser and logs which one is now in
    // use.
    const bool builtin = !m_detector->isBuiltinAnalyser();
    m_detector->setBuiltinAnalyser(builtin);
    emit sig_message(kOptionsTag + (builtin ? QStringLiteral("Le détecteur utilise l'analyseur builtin.")
                                            : QStringLiteral("Le détecteur utilise l'analyseur online.")));
}

void FormsDetectorWebView::slot_switchDetectionMode()
{
    // One press moves one step round the cycle Normal, Encoder, UnitTests, back to Normal.
    switch (m_detector->getDetectionMode()) {
    case FormsDetector::Normal:
        m_detector->setDetectionMode(FormsDetector::Encoder);
        emit sig_message(kOptionsTag + QStringLiteral("Le détecteur est en mode encodeur."));
        break;
    case FormsDetector::Encoder:
        m_detector->setDetectionMode(FormsDetector::UnitTests);
        emit sig_message(kOptionsTag + QStringLiteral("Le détecteur est en mode tests unitaires."));
        break;
    case FormsDetector::UnitTests:
        m_detector->setDetectionMode(FormsDetector::Normal);
        emit sig_message(kOptionsTag + QStringLiteral("Le détecteur est en mode normal."));
        break;
    }
}

void FormsDetectorWebView::slot_toggleJavascriptEngine()
{
    QWebSettings *viewSettings = settings();
    // Flips the attribute in this view's own settings; the new value is logged.
    const bool enabled = !viewSettings->testAttribute(QWebSettings::JavascriptEnabled);
    viewSettings->setAttribute(QWebSettings::JavascriptEnabled, enabled);
    emit sig_message(kOptionsTag + (enabled ? QStringLiteral("Moteur javascript activé.")
                                            : QStringLiteral("Moteur javascript désactivé.")));
}

void FormsDetectorWebView::slot_printJavascript()
{
    // Both scripts are printed as the detector holds them at this moment.
    emit sig_message(QStringLiteral("/* Script de détection : */\n") + m_detector->getDetectionScript()
                     + QStringLiteral("\n\n"));
    emit sig_message(QStringLiteral("/* Script d'autoremplissage : */\n") + m_detector->getAutofillScript()
                     + QStringLiteral("\n\n"));
}

// ---------------------------------------------------------------------------
// Detection on the page shown

void FormsDetectorWebView::slot_executeDetection()
{
    // False while a page loads or a detection runs, so a second F5 is refused rather than started
    // on top.
    if (!m_pageReady) {
        emit sig_message(QStringLiteral("Le système n'est pas prêt à lancer l'auto-détection !"));
        return;
    }
    // Ready again when the page loads again or the detection ends.
    m_pageReady = false;
    if (!m_detector->execute(QString()))
        emit sig_message(QStringLiteral("L'auto-détection ne s'est pas déroulée correctement !"));
}

void FormsDetectorWebView::slot_interruptProcess()
{
    // A forced stop ends the detection without telling: the page it ran on
    // is ready for the next one.
    const bool wasRunning = m_detector->isRunning();
    m_detector->interrupt(true);
    if (wasRunning)
        m_pageReady = true;
}

void FormsDetectorWebView::slot_processEnded(FormsDetector::DetectionStatus status)
{
    // In unit-test mode a detection that ended cleanly asks the tester for a verdict before
    // anything is logged.
    if (status == FormsDetector::NoError && m_detector->getDetectionMode() == FormsDetector::UnitTests)
        askVerdict();

    emit sig_message(statusMessage(status));
    emit sig_message(QStringLiteral("JSON après détection : \n") + m_detector->getDetectionJSON()
                     + QStringLiteral("\n\n"));
    emit sig_message(QStringLiteral("JSON après analyse : \n") + m_detector->getAnalysisJSON()
                     + QStringLiteral("\n\n"));
    // A detection that ended before its analysis has nothing to sum up.
    const QString summary = m_detector->getAnalysisJSON().isEmpty() ? QString() : m_detector->getDetectionSummary();
    emit sig_message(QStringLiteral("Résumé de la détection : \n") + summary + QStringLiteral("\n\n"));
    // Set last, so F5 works again once everything is logged.
    m_pageReady = true;
}

void FormsDetectorWebView::slot_scriptsSeemsCrashed()
{
    // Logged as a script crash by a direct call, so the run's connection to sig_processEnded does
    // not fire; during a run the next test is loaded here instead.
    slot_processEnded(FormsDetector::ScriptsCrashed);
    if (m_runState == RunState::Running)
        slot_loadNextUnitTest();
}

// Takes an int so any value maps to text; one outside the listed statuses gets the unknown-error
// line.
QString FormsDetectorWebView::statusMessage(int status)
{
    switch (status) {
    case FormsDetector::NoError:
        return kProcessTag + QStringLiteral("Processus terminé !");
    case FormsDetector::NoWebView:
        return kProcessTag + QStringLiteral("Aucune webview liée au détecteur !");
    case FormsDetector::DetectionFailed:
        return kProcessTag + QStringLiteral("Le processus à échoué sur la détection de la structure HTML !");
    case FormsDetector::AnalyzeFailed:
        return kProcessTag + QStringLiteral("Le processus à échoué sur l'analyse des formulaires !");
    case FormsDetector::AutofillScriptGenerationFailed:
        return kProcessTag
               + QStringLiteral("Une erreur est survenue pendant la création des scripts d'auto-remplissage !");
    case FormsDetector::AutofillScriptExecutionTimedOut:
        return kProcessTag + QStringLiteral("Time out pendeant l'exécution !");
    case FormsDetector::AutofillScriptExecutionInvalidData:
        return kProcessTag + QStringLiteral("Données invalides !");
    case FormsDetector::AutofillScriptExecutionFormNotFound:
        return kProcessTag + QStringLiteral("Un formulaire n'a pas été trouvé !");
    case FormsDetector::AutofillScriptExecutionFieldNotFound:
        return kProcessTag + QStringLiteral("Un champ n'a pas été trouvé !");
    case FormsDetector::UserInterruption:
        return kProcessTag
               + QStringLiteral("Une erreur est survenue pendant l'exécution des scripts d'auto-remplissage !");
    case FormsDetector::ScriptsCrashed:
        return kProcessTag + QStringLiteral("Le script JS a crashé !");
    case FormsDetector::JSCacheEmpty:
        return kProcessTag + QStringLiteral("Le cache JS est vide ! (ne devrait pas arrivé dans ce mode)");
    case FormsDetector::JSCacheInvalid:
        return kProcessTag + QStringLiteral("Le cache JS est invalide ! (ne devrait pas arrivé dans ce mode)");
    default:
        return kProcessTag + QStringLiteral("Erreur inconnue !");
    }
}

void FormsDetectorWebView::askVerdict()
{
    // No is the default button; any answer but Yes turns on error reporting.
    const QMessageBox::StandardButton answer =
        Dialogs::question(this, QStringLiteral("Détection"),
                          QStringLiteral("Est-ce que la détection s'est bien déroulée ?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The tester then points at the fields that were detected wrongly.
    if (answer != QMessageBox::Yes)
        m_detector->enableErrorReporting(true);
}

// ---------------------------------------------------------------------------
// The service's test list

bool FormsDetectorWebView::getUnitTestsFromServer()
{
    // Cleared first: a fetch that fails leaves the run with no tests.
    m_unitTests.clear();
    m_nextUnitTest = 0;

    ServerRequest request(Connectivity::FormsDetectorTestsList, false);
    request.addGETVariable(QStringLiteral("device"), QStringLiteral("desktop"), true);
    QNetworkReply *reply = request.generateRequest();
    if (!reply) {
        qCritical() << "[" << Q_FUNC_INFO << "] Unable to generate the request !";
        emit sig_message(QStringLiteral("Unable to generate the request !"));
        return false;
    }
    ServerResponse response(true);
    // Waits for the reply for up to kTestListTimeoutSeconds, 30 seconds.
    const ServerResponse::ParseResult result = response.waitForReply(reply, kTestListTimeoutSeconds);
    // A reply that failed on the network is released here.
    if (result == ServerResponse::NetworkError)
        reply->deleteLater();
    // Any result but Parsed ends the fetch, with the response's last error logged.
    if (result != ServerResponse::Parsed) {
        emit sig_message(QStringLiteral("Unable to parse the raw response ! Error message : ")
                         + response.getLastError());
        return false;
    }
    // An error code of 1 or more from the service ends the fetch with its message.
    if (response.getError() >= 1) {
        qWarning() << "[" << Q_FUNC_INFO << "] Response get error :" << response.getMessage();
        emit sig_message(QStringLiteral("Response get error : ") + response.getMessage());
        return false;
    }

    // UTF-8, as the service writes it: a test address may hold any letter.
    const QString data = response.getCustomVariable(QStringLiteral("data")).toString();
    QJsonParseError parseError;
    // The custom variable "data" is itself JSON text, parsed here a second time.
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        emit sig_message(kUnitTestsTag + QStringLiteral("La réponse (JSON) du serveur est vide ou invalide !"));
        return false;
    }
    const QJsonObject root = document.object();
    // A missing or non-numeric count reads 0 and ends the fetch; the count only gates the run, and
    // the array's own length decides how many tests there are.
    if (root.value(QStringLiteral("unit_tests_count")).toInt(0) < 1) {
        emit sig_message(kUnitTestsTag + QStringLiteral("Il n'y a pas de test disponible en db !"));
        return false;
    }
    const QJsonValue tests = root.value(QStringLiteral("unit_tests"));
    if (!tests.isArray()) {
        emit sig_message(kUnitTestsTag + QStringLiteral("La réponse (JSON) du serveur est malformée."));
        return false;
    }
    // Elements are read one by one: a non-object reads as an empty object, has no id, and is
    // skipped without ending the list.
    for (const QJsonValue &element : tests.toArray())
        readUnitTest(element.toObject());

    // Reached when every element was refused.
    if (m_unitTests.isEmpty()) {
        emit sig_message(kUnitTestsTag + QStringLiteral("Aucun test n'est valide pour lancer la vérification !"));
        return false;
    }
    emit sig_message(kUnitTestsTag + QString::number(m_unitTests.size())
                     + QStringLiteral(" test(s) disponible(s) !"));
    return true;
}

void FormsDetectorWebView::readUnitTest(const QJsonObject &element)
{
    const int id = element.value(QStringLiteral("id")).toInt(0);
    // A missing or non-numeric id reads 0 and is refused.
    if (id < 1) {
        emit sig_message(kUnitTestsTag + QStringLiteral("Test sans ID !"));
        return;
    }
    // The bench loads it as it stands: only a web page will do.
    const QUrl url(element.value(QStringLiteral("url")).toString(), QUrl::TolerantMode);
    if (!isWebAddress(url)) {
        emit sig_message(kUnitTestsTag + QStringLiteral("Test #") + QString::number(id)
                         + QStringLiteral(" sans URL !"));
        return;
    }
    // Tests keep the service's order. From three elements, one with id 3 and a web address, one
    // without an id, and one with id 4 and an empty url, only test 3 is kept.
    m_unitTests.append({id, url});
}

// ---------------------------------------------------------------------------
// A test run

void FormsDetectorWebView::slot_startUnitTests()
{
    // A second run would double the run's connections; the fetch waits in a
    // nested loop, where the keys still work.
    if (m_runState != RunState::Idle) {
        emit sig_message(kUnitTestsTag + QStringLiteral("Des tests sont déjà en cours."));
        return;
    }
    // Set before the fetch: F12 pressed during its wait finds the run busy and is refused.
    m_runState = RunState::Fetching;
    if (!getUnitTestsFromServer()) {
        // A failed fetch has connected nothing yet, so the bench is simply idle again.
        m_runState = RunState::Idle;
        return;
    }
    // A run forces unit-test mode and the online analyser; both stay set after it ends.
    m_detector->setDetectionMode(FormsDetector::UnitTests);
    m_detector->setBuiltinAnalyser(false);
    m_nextUnitTest = 0;

    m_runState = RunState::Running;
    // Kept as handles, so endUnitTests() removes exactly these two and not the constructor's.
    m_loadedConnection = connect(this, &QWebView::loadFinished, this, &FormsDetectorWebView::slot_runLoadedUnitTest);
    // After the constructor's connection: a detection is reported, and
    // judged, before the next test loads.
    m_endedConnection = connect(m_detector, &FormsDetector::sig_processEnded, this,
                                &FormsDetectorWebView::slot_loadNextUnitTest);
    // Trace with tests A and B: A loads with the index at 0; its load finishing starts a detection
    // with the index at 1; the detection's end is logged, then loads B; B's detection leaves the
    // index at 2, and the next end finds the list exhausted and ends the run.
    slot_loadNextUnitTest();
}

void FormsDetectorWebView::slot_loadNextUnitTest()
{
    // Also the run's exit: reached once the index passes the last test.
    if (m_nextUnitTest >= m_unitTests.size()) {
        endUnitTests();
        return;
    }
    const UnitTest &test = m_unitTests.at(m_nextUnitTest);
    emit sig_message(kUnitTestsTag + QStringLiteral("Chargement du test #") + QString::number(test.id)
                     + QStringLiteral(" : ") + test.url.toString() + QStringLiteral(" ..."));
    // Before the load: a page that fails at once may finish inside load().
    m_unitTestStarted = false;
    load(test.url);
}

void FormsDetectorWebView::slot_runLoadedUnitTest()
{
    // One detection per test, however many loads the page finishes.
    if (m_unitTestStarted)
        return;
    m_unitTestStarted = true;
    // Before the run: a run that ends inside execute() must find this test
    // current and load the next one.
    ++m_nextUnitTest;
    // Its result is not checked here; the next test is loaded from sig_processEnded or
    // slot_scriptsSeemsCrashed, not from here.
    m_detector->execute(QString());
}

void FormsDetectorWebView::endUnitTests()
{
    // Afterwards, loads and detections on the bench no longer advance a run; the constructor's
    // connections stay.
    disconnect(m_loadedConnection);
    disconnect(m_endedConnection);
    m_runState = RunState::Idle;
    emit sig_message(kUnitTestsTag + QStringLiteral("Les tests unitaires sont terminés."));
}

const FormsDetectorWebView::UnitTest *FormsDetectorWebView::currentUnitTest() const
{
    // The index is advanced before a detection starts, so the test being detected sits one before
    // it; before the first detection this is -1 and no test is current.
    const int current = m_nextUnitTest - 1;
    return current >= 0 && current < m_unitTests.size() ? &m_unitTests.at(current) : nullptr;
}

void FormsDetectorWebView::slot_report(uint frameIndex, uint formIndex, uint fieldIndex)
{
    // The service files each report under a real test.
    const UnitTest *test = currentUnitTest();
    if (!test) {
        emit sig_message(kUnitTestsTag + QStringLiteral("Aucun test en cours, rapport ignoré."));
        return;
    }
    // Every value goes as a string. Test 12, frame 0, form 1, field 3 gives
    // {"unit_test_id":"12","frame_index":"0","form_index":"1","field_index":"3"}, sent compact as
    // the POST variable data.
    const QJsonObject report{
        {QStringLiteral("unit_test_id"), QString::number(test->id)},
        {QStringLiteral("frame_index"), QString::number(frameIndex)},
        {QStringLiteral("form_index"), QString::number(formIndex)},
        {QStringLiteral("field_index"), QString::number(fieldIndex)},
    };
    ServerRequest request(Connectivity::FormsDetectorErrorsReporting, false);
    request.addPOSTVariable(QStringLiteral("data"),
                            QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)), true);
    QNetworkReply *reply = request.generateRequest();
    if (!reply) {
        qCritical() << "[" << Q_FUNC_INFO << "] Unable to generate the request !";
        return;
    }
    // The reply is freed when it finishes; its answer is never read.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
