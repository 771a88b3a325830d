// The contest view's autofill runs from start to end: the page's hooks, the
// statistics and error reports the service receives, the boxes, the retry
// of failed cached rules, the watchdog, interruptions, the shared e-mail,
// and typing that must stop with its contest. Runs end as the libraries end
// them: the real libraries on a real form, or the page's own script calling
// its notifier.

#include "Clock.h"
#include "DDS.h"
#include "DataKeyring.h"
#include "ContestViewTest.h"
#include "DeliveredReports.h"
#include "DialogSeam.h"
#include "EventsSimulator.h"
#include "FieldPurpose.h"
#include "FormPages.h"
#include "LogCapture.h"
#include "Profile.h"
#include "PurposeReplacements.h"
#include "ServiceFixture.h"
#include "TolviGuiTest.h"
#include "WebFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebFrame>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace ContestViewTest;

namespace {

const QString kAnalyzerPage = QStringLiteral("/forms_detector/analyzer.php");
const QString kSharedEmails = QStringLiteral("/w_data/shared_emails/shared_emails_FR.json");
const QString kTechnicalBox = QStringLiteral(
    "Oops, Tolvi a rencontré un petit souci technique.\nMerci de bien suivre les instructions affichées en haut de "
    "l'écran ou de remplir le formulaire à la main si cela ne fonctionne pas.");
const QString kShortBox = QStringLiteral("L'auto-remplissage n'a pas fonctionné.");
const QString kProcessEnded = QStringLiteral("[void ContestWebView::slot_processEnded(FormsDetector::DetectionStatus)] ");

// The entry form, with the hooks a page may define to learn of runs.
const QByteArray kHookedPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<form id="entry"><input id="prenom" name="prenom" autocomplete="off"> <input id="ville" name="ville"></form>
<script>
window.hooks = [];
function TolviEventsSimulatorStarted() { window.hooks.push('started'); }
function TolviEventsSimulatorEnded(success) { window.hooks.push('ended:' + success); }
</script>
</body></html>)";

// An entry form whose own script watches, from its first line to the end
// of a run, for anything of the program's on its window beyond the objects
// pages are given, and tries to catch what the program hands its libraries:
// accessors under the names it uses, read and assigned at every turn
// (a timer, every event of the member's kind, every change of the page).
const QByteArray kWatchingPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<script>
window.seen = {};
var given = ['TolviDetectorNotifier', 'TolviFormsCheckerHost', 'TolviEventsSimulator'];
var program = ['TolviBuiltins', 'TolviLibraryChannel', 'TolviPaintProbe', 'TolviPageModel', 'TolviPageVisibility',
               'TolviNotifier', 'TolviDetector', 'TolviAutofill', 'TolviFormsChecker'];
program.forEach(function (name) {
  try {
    Object.defineProperty(window, name, { configurable: true,
      get: function () { seen[name + ' read'] = true; },
      set: function (value) { seen[name + ' given'] = typeof value; } });
  } catch (error) {
    seen[name + ' held'] = true;
  }
});
var baseline = Object.getOwnPropertyNames(window).concat(['look', 'lookAt']);
// The page's own frames too (empty, written in place, made during the
// member's input): they are of its origin.
function lookAt(win, where, when) {
  program.forEach(function (name) {
    var property = Object.getOwnPropertyDescriptor(win, name);
    if (property && !property.get) seen[where + name] = when + ': ' + typeof property.value;
  });
}
function look(when) {
  Object.getOwnPropertyNames(window).forEach(function (name) {
    if (baseline.indexOf(name) < 0 && given.indexOf(name) < 0) seen[name] = when;
  });
  lookAt(window, '', when);
  for (var i = 0; i < frames.length; ++i) {
    try { lookAt(frames[i], 'frame ' + i + ': ', when); } catch (error) { seen['frame ' + i] = 'unreachable'; }
  }
}
window.addEventListener('focus', function () {
  if (document.getElementById('made')) return;
  var made = document.createElement('iframe'); made.id = 'made'; document.body.appendChild(made);
  lookAt(made.contentWindow, 'made: ', 'at once');
}, true);
setInterval(function () { look('timer'); }, 1);
['scroll', 'focus', 'blur', 'keydown', 'input', 'keyup', 'change', 'mousemove'].forEach(function (type) {
  window.addEventListener(type, function () { look(type); }, true);
});
new MutationObserver(function () { look('change of the page'); })
  .observe(document, { subtree: true, childList: true, attributes: true });
</script></head><body>
<form id="entry"><label for="prenom">Prénom</label> <input id="prenom" name="prenom">
<label for="ville">Ville</label> <input id="ville" name="ville"></form>
<iframe></iframe>
<iframe srcdoc="<p>Conditions</p><script>window.written = true;</script>"></iframe>
</body></html>)";

// An old form that refuses a key with a box, as such forms do on keydown
// (an invalid character, caps lock): the third, or the one its address
// numbers ("?22"), on its keydown or just after it ("later"). What the page
// saw is kept in order.
const QByteArray kRefusingPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<form><input id="prenom" autocomplete="off"> <input id="email" autocomplete="off"></form>
<script>
window.hooks = [];
var keys = 0;
function refuse() {
  window.hooks.push('box');
  alert('Caractère refusé');
  window.hooks.push('answered');
}
var refused = parseInt(location.search.slice(1)) || 3;
document.addEventListener('keydown', function () {
  if (++keys != refused) return;
  if (/later/.test(location.search)) setTimeout(refuse, 0); else refuse();
}, true);
function TolviEventsSimulatorStarted() { window.hooks.push('started'); }
function TolviEventsSimulatorEnded(success) { window.hooks.push('ended:' + success); }
</script>
</body></html>)";

const QString kTypingCut = QStringLiteral(
    "L'auto-remplissage s'est arrêté : la page a été quittée pendant qu'une de ses boîtes de dialogue attendait "
    "votre réponse. Le formulaire n'a pas été entièrement rempli.");

} // namespace

class TestContestWebViewRuns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void completedRun_data();
    void completedRun();
    void detectionUnderStyleSheets_data();
    void detectionUnderStyleSheets();
    void pageFindsNothingOfTheProgram();
    void failedRuns_data();
    void failedRuns();
    void errorReportHidesSecrets_data();
    void errorReportHidesSecrets();
    void fieldsLeftToMember();
    void watchdog_data();
    void watchdog();
    void interrupt_data();
    void interrupt();
    void keyboardRun_data();
    void keyboardRun();
    void sharedEmail();
    void sharedEmailRefused();
    void contestZeroSendsNothing();
    void typingStopsWithItsContest_data();
    void typingStopsWithItsContest();
    void typingWaitsForTheBox_data();
    void typingWaitsForTheBox();
    void detectionStopsWithItsContest();
    void strayEndsDropped();

private:
    bool open(DataContestStep::AutofillMode mode, const QString &cache = QString(),
              const QString &program = QString(), uint contestID = 7);
    QVariant evaluate(const QString &script);
    QStringList hooks();
    QList<FakeService::Request> statsOf(const QString &type) const;

    WebFixture m_sites;
    std::unique_ptr<ContestWebView> m_view;
    std::unique_ptr<QSignalSpy> m_started;
    std::unique_ptr<QSignalSpy> m_ended;
    qint64 m_now = 0;
    // The program's own, which a case may replace.
    const QString m_applicationStyleSheet = qApp->styleSheet();
};

void TestContestWebViewRuns::init()
{
    QVERIFY(m_sites.start());
    logIn();
    PurposeReplacements::setValue(FieldPurpose::FirstName, "Zo\xc3\xa9");
    FormPages::serve(m_sites.otherSite());
    m_sites.otherSite().setReply(QStringLiteral("/hooked.html"), FakeService::Reply::text(kHookedPage));
    m_sites.otherSite().setReply(QStringLiteral("/watching.html"), FakeService::Reply::text(kWatchingPage));
    m_sites.otherSite().setReply(QStringLiteral("/refusing.html"), FakeService::Reply::text(kRefusingPage));
    m_sites.service().setReply(kStatsPage, FakeService::Reply::json(FakeService::envelope(0)));
    m_sites.service().setReply(kErrorPage, FakeService::Reply::json(FakeService::envelope(0)));
    m_now = 1700000000;
    Clock::setNowProvider([this] { return QDateTime::fromSecsSinceEpoch(m_now); });
    m_view = std::make_unique<ContestWebView>();
    m_view->resize(800, 600);
    m_view->show();
    m_started = std::make_unique<QSignalSpy>(m_view.get(), &ContestWebView::sig_processStarted);
    m_ended = std::make_unique<QSignalSpy>(m_view.get(), &ContestWebView::sig_processEnded);
}

void TestContestWebViewRuns::cleanup()
{
    m_started.reset();
    m_ended.reset();
    m_view.reset();
    qApp->setStyleSheet(m_applicationStyleSheet);
    Clock::setNowProvider(nullptr);
    Clock::clearIntervals();
    m_sites.stop();
}

bool TestContestWebViewRuns::open(DataContestStep::AutofillMode mode, const QString &cache, const QString &program,
                                  uint contestID)
{
    return openContest(*m_view, contest(contestID, m_sites.otherSite().baseUrl() + QStringLiteral("hooked.html")),
                       step(contestID, 2, mode, program, cache));
}

QVariant TestContestWebViewRuns::evaluate(const QString &script)
{
    return FormPages::evaluate(*m_view, 0, script);
}

QStringList TestContestWebViewRuns::hooks()
{
    return evaluate(QStringLiteral("window.hooks.join(',')")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QList<FakeService::Request> TestContestWebViewRuns::statsOf(const QString &type) const
{
    QList<FakeService::Request> matching;
    for (const FakeService::Request &request : stats(m_sites.service())) {
        if (request.queryValue(QStringLiteral("type")) == type)
            matching << request;
    }
    return matching;
}

// The real libraries fill the page's form: statistics at both ends with the
// run's length, the page filled, the input back. Also on a page whose
// security policy forbids its scripts eval (and inline scripts: its hooks
// never run), which the program's lines do not need.
void TestContestWebViewRuns::completedRun_data()
{
    QTest::addColumn<QByteArray>("policy");
    QTest::addColumn<QStringList>("hooks");

    QTest::newRow("page's own scripts") << QByteArray() << QStringList{"started"};
    QTest::newRow("no eval, no inline script") << QByteArray("script-src 'self'") << QStringList();
}

void TestContestWebViewRuns::completedRun()
{
    QFETCH(QByteArray, policy);
    QFETCH(QStringList, hooks);

    if (!policy.isEmpty()) {
        FakeService::Reply page = FakeService::Reply::text(kHookedPage);
        page.headers.append(qMakePair(QByteArray("Content-Security-Policy"), policy));
        m_sites.otherSite().setReply(QStringLiteral("/hooked.html"), page);
    }
    QVERIFY(open(DataContestStep::OfflineDetection));
    QCOMPARE(m_view->getFormsCount(), 1u);
    DeliveredReports reports(m_sites.service());
    DialogSeam dialogs;
    bool blockedWhenStarted = false;
    connect(m_view.get(), &ContestWebView::sig_processStarted, this, [&] {
        blockedWhenStarted = m_view->isInputBlocked();
        m_now += 3;
    });

    m_view->slot_autofill();
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QVERIFY(blockedWhenStarted);
    QCOMPARE(m_ended->size(), 1);
    QCOMPARE(m_ended->first().first().toBool(), true);
    QVERIFY(!m_view->isInputBlocked());
    QCOMPARE(m_view->getAutofillJSStatus(), ContestWebView::Completed);
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QStringLiteral("Zo\u00e9"));
    QCOMPARE(this->hooks(), hooks);

    QTRY_COMPARE(stats(m_sites.service()).size(), 2);
    const FakeService::Request start = statsOf(QStringLiteral("start")).value(0);
    QCOMPARE(start.queryValue(QStringLiteral("contest_id")), QStringLiteral("7"));
    QCOMPARE(start.queryValue(QStringLiteral("action_number")), QStringLiteral("2"));
    QCOMPARE(start.queryValue(QStringLiteral("auth_key")), kAuthKey);
    const FakeService::Request end = statsOf(QStringLiteral("end")).value(0);
    QCOMPARE(end.queryValue(QStringLiteral("status")), QStringLiteral("NoError"));
    QCOMPARE(end.queryValue(QStringLiteral("delay")), QStringLiteral("3"));
    QCOMPARE(end.queryValue(QStringLiteral("contest_id")), QStringLiteral("7"));
    QCOMPARE(reports.take().size(), 0);
    QCOMPARE(m_sites.service().getRequests(kErrorPage).size(), 0);
    QVERIFY(dialogs.boxes().isEmpty());
}

// Whatever the application's style sheet, a detection judges what a member
// sees of each field as the engine paints it, and fills the form: started by
// the member, or where the step's cached rules no longer fit the page (a
// field renamed since) and the built-in analyser takes over. The engine
// draws the page's boxes with the style, which a style sheet's style once
// made read a widget that painting onto an image has not.
void TestContestWebViewRuns::detectionUnderStyleSheets_data()
{
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<bool>("staleCache");

    const QList<QPair<const char *, QString>> sheets{
        {"no style sheet", QString()},
        {"tooltips", QStringLiteral("QToolTip {color:#333333;background-color:#fffcc4;border:0}")},
        {"every widget", QStringLiteral("* { color: #202020 }")},
        {"line edits", QStringLiteral("QLineEdit { border: 2px solid #c00000; background: #ffeeee }")},
    };
    for (const auto &sheet : sheets) {
        QTest::addRow("%s, detection", sheet.first) << sheet.second << false;
        QTest::addRow("%s, stale cached rules", sheet.first) << sheet.second << true;
    }
}

void TestContestWebViewRuns::detectionUnderStyleSheets()
{
    QFETCH(QString, styleSheet);
    QFETCH(bool, staleCache);

    qApp->setStyleSheet(styleSheet);
    DDS stale(0);
    DDSField &renamed = stale.addFrame(0).addForm(0).addField(0);
    renamed.setType(FieldType::TEXT);
    renamed.setNameAttribute("prenom_avant");
    renamed.addDetection(FieldPurpose::FirstName, 10);
    const QString cache = staleCache ? QString::fromStdString(stale.toJSON(false)) : QString();
    QVERIFY(open(staleCache ? DataContestStep::AutofillLibJSCache : DataContestStep::OfflineDetection, cache));
    DeliveredReports reports(m_sites.service());
    DialogSeam dialogs;
    // The detector's end reaches everyone who listens before the analyser's
    // run starts: not from inside the handlers of the end.
    QStringList order;
    FormsDetector *detector = m_view->getFormsDetector();
    connect(detector, &FormsDetector::sig_processStarted, this, [&] { order << QStringLiteral("start"); });
    connect(detector, &FormsDetector::sig_processEnded, this, [&] { order << QStringLiteral("end"); });

    m_view->slot_autofill();
    QTRY_COMPARE_WITH_TIMEOUT(m_ended->size(), staleCache ? 2 : 1, TestWaits::EventMs);
    const QStringList run{QStringLiteral("start"), QStringLiteral("end")};
    QCOMPARE(order, staleCache ? run + run : run);
    QCOMPARE(m_ended->last().first().toBool(), true);
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QStringLiteral("Zo\u00e9"));
    QVERIFY(!m_view->isInputBlocked());
    QVERIFY(dialogs.boxes().isEmpty());
    // The cached rules' failure, and nothing else.
    QCOMPARE(reports.take(staleCache ? 1 : 0).size(), staleCache ? 1 : 0);
}

// A page's own script, from its load through the whole run (the wait for
// the page to settle, the paint judgement, the autofill), finds nothing of
// the program's on its window but the objects pages are given, and the
// accessors it put under the names the program uses are never read nor
// handed anything: the libraries and what the program lends them are out
// of its reach. The run fills the form all the same.
void TestContestWebViewRuns::pageFindsNothingOfTheProgram()
{
    QVERIFY(openContest(*m_view, contest(7, m_sites.otherSite().baseUrl() + QStringLiteral("watching.html")),
                        step(7, 2, DataContestStep::OfflineDetection)));
    DialogSeam dialogs;
    m_view->slot_autofill();
    QTRY_COMPARE_WITH_TIMEOUT(m_ended->size(), 1, TestWaits::EventMs);
    QCOMPARE(m_ended->first().first().toBool(), true);
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QStringLiteral("Zo\u00e9"));
    evaluate(QStringLiteral("look('end');"));
    QCOMPARE(evaluate(QStringLiteral("JSON.stringify(seen)")).toString(), QStringLiteral("{}"));
}

// How a run that did not work ends, by how it failed and by the detector's
// mode. "analyser": the service's analyser refuses an online detection;
// "page:N": the page's script ends the autofill from cached rules with code N.
void TestContestWebViewRuns::failedRuns_data()
{
    QTest::addColumn<int>("stepMode");
    QTest::addColumn<int>("detectionMode");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("endStatuses");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QString>("errorStatus");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QList<bool>>("ends");

    const int online = DataContestStep::OnlineDetection;
    const int cache = DataContestStep::AutofillLibJSCache;
    QTest::newRow("analyser refused, normal mode") << online << int(FormsDetector::Normal) << "analyser"
        << QStringList{"AnalyzeFailed"} << QStringList{kProcessEnded + "Error during process with contest #7 : AnalyzeFailed"}
        << "AnalyzeFailed" << kTechnicalBox << QList<bool>{false};
    QTest::newRow("analyser refused, unit tests mode") << online << int(FormsDetector::UnitTests) << "analyser"
        << QStringList{"AnalyzeFailed"} << QStringList{kProcessEnded + "Error during process with contest #7 : AnalyzeFailed"}
        << "" << kShortBox << QList<bool>{false};
    QTest::newRow("cached rules failed: reported invalid, one offline retry") << cache << int(FormsDetector::Normal)
        << "page:5" << QStringList{"AutofillScriptExecutionFieldNotFound", "NoError"}
        << QStringList{kProcessEnded + "Error during process with contest #7 : AutofillScriptExecutionFieldNotFound"}
        << "JSCacheInvalid" << "" << QList<bool>{false, true};
    QTest::newRow("cached rules failed, encoder mode: no retry") << cache << int(FormsDetector::Encoder) << "page:5"
        << QStringList{"AutofillScriptExecutionFieldNotFound"}
        << QStringList{kProcessEnded + "Error during process with contest #7 : AutofillScriptExecutionFieldNotFound"}
        << "" << kShortBox << QList<bool>{false};
    QTest::newRow("unknown code") << cache << int(FormsDetector::UnitTests) << "page:9" << QStringList{"Unknow"}
        << QStringList{kProcessEnded + "Error during process with contest #7 : Unknow"} << "" << kShortBox
        << QList<bool>{false};
    QTest::newRow("interrupted by the page") << cache << int(FormsDetector::Normal) << "page:1"
                                             << QStringList{"UserInterruption"} << QStringList{} << "" << ""
                                             << QList<bool>{true};
}

void TestContestWebViewRuns::failedRuns()
{
    QFETCH(int, stepMode);
    QFETCH(int, detectionMode);
    QFETCH(QString, failure);
    QFETCH(QStringList, endStatuses);
    QFETCH(QStringList, reported);
    QFETCH(QString, errorStatus);
    QFETCH(QString, box);
    QFETCH(QList<bool>, ends);

    m_sites.service().setReply(kAnalyzerPage,
                               FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("Non"))).withDelay(300));
    QVERIFY(open(DataContestStep::AutofillMode(stepMode), FormPages::waitingCache(60000)));
    m_view->getFormsDetector()->setDetectionMode(FormsDetector::DetectionMode(detectionMode));
    DeliveredReports reports(m_sites.service());
    DialogSeam dialogs;
    QList<bool> blockedAtBoxes;
    QList<int> errorsAtBoxes;
    dialogs.setBoxObserver([&](const Dialogs::Box &) {
        blockedAtBoxes << m_view->isInputBlocked();
        errorsAtBoxes << m_ended->size();
    });

    m_view->slot_autofill();
    QVERIFY(m_view->getFormsDetector()->isRunning());
    evaluate(QStringLiteral("TolviDetectorNotifier.log('page', 'first line', false);"
                            "TolviDetectorNotifier.log('page', 'second line', false);"));
    if (failure.startsWith(QLatin1String("page:")))
        evaluate(QStringLiteral("TolviDetectorNotifier.simulationEnded(%1, 'done');").arg(failure.mid(5)));
    QTRY_COMPARE(m_ended->size(), ends.size());
    QTest::qWait(50);

    QList<bool> results;
    for (const QList<QVariant> &end : *m_ended)
        results << end.first().toBool();
    QCOMPARE(results, ends);
    QCOMPARE(m_started->size(), ends.size());
    QVERIFY(!m_view->isInputBlocked());

    QStringList statuses;
    QTRY_COMPARE(statsOf(QStringLiteral("end")).size(), endStatuses.size());
    for (const FakeService::Request &end : statsOf(QStringLiteral("end")))
        statuses << end.queryValue(QStringLiteral("status"));
    QCOMPARE(statuses, endStatuses);
    QCOMPARE(statsOf(QStringLiteral("start")).size(), ends.size());

    QStringList messages;
    for (const DeliveredReports::Report &report : reports.take(reported.size())) {
        if (report.code == 4001)
            messages << report.message;
    }
    QCOMPARE(messages, reported);

    QTRY_COMPARE(m_sites.service().getRequests(kErrorPage).size(), errorStatus.isEmpty() ? 0 : 1);
    const QList<FakeService::Request> errors = m_sites.service().getRequests(kErrorPage);
    if (!errorStatus.isEmpty()) {
        const QString expected = QStringLiteral("Erreur automatique (auto-remplissage) avec le concours #7 à l'étape #2 : ")
                                 + errorStatus + QStringLiteral("\nExecution logs :\n");
        const QString errstr = errors.first().formValue(QStringLiteral("errstr"));
        QVERIFY2(errstr.startsWith(expected), qPrintable(errstr));
        QVERIFY2(errstr.endsWith(QStringLiteral("[page] first line\n[page] second line\n")), qPrintable(errstr));
    }

    QCOMPARE(dialogs.boxes().size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(dialogs.boxes().first().text, box);
        QCOMPARE(dialogs.boxes().first().buttonTexts, QStringList{"OK"});
        // Shown once the run was told ended, while the input stayed blocked.
        QCOMPARE(blockedAtBoxes, QList<bool>{true});
        QCOMPARE(errorsAtBoxes, QList<int>{1});
    }
    const bool retried = ends.size() > 1;
    QCOMPARE(m_view->getCurrentStep().getAutofillMode(),
             retried ? DataContestStep::OfflineDetection : DataContestStep::AutofillMode(stepMode));
    QCOMPARE(m_view->getAutofillJSStatus(), retried ? ContestWebView::Completed : ContestWebView::InitialState);
}

void TestContestWebViewRuns::errorReportHidesSecrets_data()
{
    QTest::addColumn<QString>("script"); // the member's key, password and keyring password in key, password, pw
    QTest::addColumn<QString>("expected");

    QTest::newRow("the member's")
        << "var box = document.createElement('input'); box.type = 'password'; box.value = password;"
           "TolviDetectorNotifier.log('page', 'at http://127.0.0.1/p.php?auth_key=' + key + '&step=2', false);"
           "TolviDetectorNotifier.log('form', 'typed ' + box.value, false);"
           "TolviDetectorNotifier.log('form', JSON.stringify({value: box.value}), false);"
           "TolviDetectorNotifier.log('page', 'token ' + key + ' seen', false);"
        << "\n[page] at http://127.0.0.1/p.php?auth_key=********&step=2\n"
           "[form] typed ********\n"
           "[form] {\"value\":\"********\"}\n"
           "[page] token ******** seen\n";
    // An organiser's password that the keyring keeps is a secret like the
    // member's own, in the forms pages write it; the key is read in
    // capitals too, and across two of the page's lines.
    QTest::newRow("the keyring's, and the key in other forms")
        << "TolviDetectorNotifier.log('page', 'key ' + key.slice(0, 12), false);"
           "TolviDetectorNotifier.log('page', key.slice(12) + ' cut', false);"
           "TolviDetectorNotifier.log('page', 'K=' + key.toUpperCase(), false);"
           "TolviDetectorNotifier.log('form', 'typed ' + pw, false);"
           "TolviDetectorNotifier.log('form', escape(pw) + ' P&acirc;t&eacute;&amp;No&euml;l', false);"
        << "\n[page] key ********\n"
           "[page] ******** cut\n"
           "[page] K=********\n"
           "[form] typed ********\n"
           "[form] ******** ********\n";
}

// The page's own lines reach the service as it wrote them, but for the
// member's secrets: its address with the key, the password typed in a box,
// as it stands and as the page quotes it, the key alone.
void TestContestWebViewRuns::errorReportHidesSecrets()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);

    const QString key = QStringLiteral("9e107d9d372bb6826bd81d3542a419d6");
    const QString password = QStringLiteral("pa\"ss w\\rd");
    const QString keyringPassword = QString::fromUtf8("Pâté&Noël");
    Account *account = Globals::instance()->getAccount();
    account->setCredentials(QStringLiteral("bob"), password);
    account->setIdentity(1001, 2001, key, 1);
    account->getProfile()->getKeyrings().insert(
        5, DataKeyring(QJsonObject{{"id", "1"}, {"manager_id", "5"}, {"profile_id", "2001"}, {"login", "zoe"},
                                   {"password", keyringPassword}}));
    m_sites.service().setReply(
        kAnalyzerPage, FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("Non"))).heldUntilReleased());
    QVERIFY(open(DataContestStep::OnlineDetection));
    DeliveredReports reports(m_sites.service());
    DialogSeam dialogs;

    m_view->slot_autofill();
    QVERIFY(m_view->getFormsDetector()->isRunning());
    evaluate(QStringLiteral("var key = '%1', password = %2[0], pw = '%3';")
                 .arg(key, QString::fromUtf8(QJsonDocument(QJsonArray{password}).toJson(QJsonDocument::Compact)),
                      keyringPassword)
             + script + QStringLiteral("TolviDetectorNotifier.log('page', 'last line', false);"));
    QTRY_VERIFY(m_view->getFormsDetector()->getExecutionLogs().endsWith(QStringLiteral("[page] last line")));
    QTRY_COMPARE(m_sites.service().getRequests(kAnalyzerPage).size(), 1);
    m_sites.service().releaseHeld();

    QTRY_COMPARE(m_sites.service().getRequests(kErrorPage).size(), 1);
    const QString errstr = m_sites.service().getRequests(kErrorPage).first().formValue(QStringLiteral("errstr"));
    QVERIFY2(errstr.endsWith(expected + QStringLiteral("[page] last line\n")), qPrintable(errstr));
    QCOMPARE(reports.take(1).value(0).code, 4001u);
    account->setCredentials(QString(), QString());
    account->getProfile()->getKeyrings().clear();
}

// A fill that left fields to the member ends as a failure: the boxes say
// nothing of fields, the log names them.
void TestContestWebViewRuns::fieldsLeftToMember()
{
    const QString left = QStringLiteral("Left to fill by hand: \"Pays\" (form #0, field #2): no such option.");
    QVERIFY(open(DataContestStep::AutofillLibJSCache, FormPages::waitingCache(60000)));
    m_view->getFormsDetector()->setDetectionMode(FormsDetector::Encoder);
    DeliveredReports reports(m_sites.service());
    DialogSeam dialogs;
    LogCapture log;
    m_view->slot_autofill();
    QVERIFY(m_view->getFormsDetector()->isRunning());
    evaluate(QStringLiteral("TolviDetectorNotifier.simulationEnded(3, '%1');").arg(QString(left).replace("\"", "\\\"")));
    QVERIFY(m_ended->wait(10000));
    QCOMPARE(m_ended->first().first().toBool(), false);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ void ContestWebView::slot_processEnded(FormsDetector::"
                                                      "DetectionStatus) ] ") + left));
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes().first().text, kShortBox);
    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().message,
             kProcessEnded + QStringLiteral("Error during process with contest #7 : AutofillScriptExecutionInvalidData"));
}

// Scripts that take too long: the run ends for the view as a failure, the
// member has the page back and nothing more is typed into it; the next run
// can start at once.
void TestContestWebViewRuns::watchdog_data()
{
    QTest::addColumn<int>("detectionMode");

    QTest::newRow("normal") << int(FormsDetector::Normal);
    QTest::newRow("encoder") << int(FormsDetector::Encoder);
}

void TestContestWebViewRuns::watchdog()
{
    QFETCH(int, detectionMode);

    Clock::setInterval(QStringLiteral("formsDetectorWatchdog"), 100);
    // The first name is typed 400 ms after its field is focused.
    QVERIFY(open(DataContestStep::AutofillLibJSCache, FormPages::waitingCache(400)));
    m_view->getFormsDetector()->setDetectionMode(FormsDetector::DetectionMode(detectionMode));
    DeliveredReports reports(m_sites.service());
    DialogSeam dialogs;
    m_view->slot_autofill();
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->first().first().toBool(), false);
    QVERIFY(!m_view->isInputBlocked());
    QVERIFY(dialogs.boxes().isEmpty());
    QTest::qWait(600);
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QString());

    QTRY_COMPARE(statsOf(QStringLiteral("end")).size(), 1);
    const FakeService::Request end = statsOf(QStringLiteral("end")).first();
    QCOMPARE(end.queryValue(QStringLiteral("status")), QStringLiteral("ScriptsCrashed"));
    QCOMPARE(end.queryValue(QStringLiteral("delay")), QStringLiteral("0"));
    const QList<DeliveredReports::Report> delivered = reports.take(1);
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, 4002u);
    QCOMPARE(delivered.first().message, QStringLiteral("[void ContestWebView::slot_scriptsSeemsCrashed()] The script "
                                                       "seems crashed during autofill process with contest #7"));
    QTRY_COMPARE(m_sites.service().getRequests(kErrorPage).size(), detectionMode == FormsDetector::Normal ? 1 : 0);
    const QList<FakeService::Request> errors = m_sites.service().getRequests(kErrorPage);
    if (!errors.isEmpty())
        QVERIFY(errors.first().formValue(QStringLiteral("errstr")).section(QLatin1Char('\n'), 0, 0).endsWith(
            QStringLiteral("#7 à l'étape #2 : ScriptsCrashed")));

    Clock::clearIntervals();
    m_view->slot_autofill();
    QCOMPARE(m_started->size(), 2);
    QVERIFY(m_view->isInputBlocked());
    m_view->slot_interruptProcess(true);
}

// Without force the run goes on until the page answers; with force the
// input is back at once and the run is over for the contest page.
void TestContestWebViewRuns::interrupt_data()
{
    QTest::addColumn<bool>("force");

    QTest::newRow("asked") << false;
    QTest::newRow("forced") << true;
}

void TestContestWebViewRuns::interrupt()
{
    QFETCH(bool, force);

    QVERIFY(open(DataContestStep::AutofillLibJSCache, FormPages::waitingCache(60000)));
    evaluate(QStringLiteral("window.TolviAutofillInterrupted = 0;"));
    m_view->slot_autofill();
    QVERIFY(m_view->isInputBlocked());
    LogCapture log;
    m_view->slot_interruptProcess(force);
    QCOMPARE(m_view->isInputBlocked(), !force);
    QCOMPARE(m_ended->size(), force ? 1 : 0);
    QCOMPARE(log.contains(QtDebugMsg, QStringLiteral("[ void ContestWebView::slot_interruptProcess(bool) ] Forced stop !")),
             force);
    QTRY_VERIFY(!m_view->isInputBlocked());
    QTest::qWait(50);
    QCOMPARE(m_ended->size(), 1);
    QCOMPARE(m_ended->first().first().toBool(), !force);
    QVERIFY(!m_view->getFormsDetector()->isRunning());
    QTRY_COMPARE(statsOf(QStringLiteral("end")).size(), force ? 0 : 1);
    if (!force)
        QCOMPARE(statsOf(QStringLiteral("end")).first().queryValue(QStringLiteral("status")),
                 QStringLiteral("UserInterruption"));
}

// A keyboard run tells the page its start and end, and sends the service
// nothing.
void TestContestWebViewRuns::keyboardRun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("interrupted");
    QTest::addColumn<QString>("typed");

    QTest::newRow("complete") << "\"Zo\u00e9\"|{TAB}|\"Lyon\"" << false << "Zo\u00e9";
    QTest::newRow("interrupted") << "\"ab\"|#delay(2500)#|\"cd\"" << true << "ab";
}

void TestContestWebViewRuns::keyboardRun()
{
    QFETCH(QString, program);
    QFETCH(bool, interrupted);
    QFETCH(QString, typed);

    QVERIFY(open(DataContestStep::KeyboardSimulation, QString(), program));
    evaluate(QStringLiteral("document.getElementById('prenom').focus();"));
    m_view->slot_autofill();
    QVERIFY(m_started->wait(TestWaits::EventMs));
    QVERIFY(m_view->isInputBlocked());
    if (interrupted) {
        QTRY_COMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), typed);
        m_view->slot_interruptProcess();
    }
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->first().first().toBool(), !interrupted);
    QVERIFY(!m_view->isInputBlocked());
    QCOMPARE(hooks(), (QStringList{"started", interrupted ? "ended:false" : "ended:true"}));
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), typed);
    if (!interrupted)
        QCOMPARE(FormPages::fieldStates(*m_view, 0).value("ville").toString(), QStringLiteral("Lyon"));
    QCOMPARE(m_view->getAutofillJSStatus(), ContestWebView::InitialState);
    QTest::qWait(50);
    QVERIFY(stats(m_sites.service()).isEmpty());
}

// The next shared address is typed into the field the member is in.
void TestContestWebViewRuns::sharedEmail()
{
    Account *account = Globals::instance()->getAccount();
    account->setShareGameEmail(true);
    Profile *profile = account->getProfile();
    profile->setCountry(QStringLiteral("FR"));
    m_sites.service().setReply(kSharedEmails,
                               FakeService::Reply::json(QJsonObject{{"emails", QJsonArray{"a@x.fr", "b@x.fr"}}}));
    profile->updateSharedEmails();
    // Asking for an address before the list came would ask for the list
    // again: wait for the answer itself.
    QTRY_VERIFY(!hasReplyTo(kSharedEmails));
    QCOMPARE(profile->getNextSharedEmail(), QStringLiteral("a@x.fr"));

    QVERIFY(open(DataContestStep::OnlineDetection));
    evaluate(QStringLiteral("document.getElementById('ville').focus();"));
    DialogSeam dialogs;
    m_view->slot_autofillRandomEmailAddress();
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->first().first().toBool(), true);
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("ville").toString(), QStringLiteral("b@x.fr"));
    QCOMPARE(hooks(), (QStringList{"started", "ended:true"}));
    QVERIFY(dialogs.boxes().isEmpty());
    QVERIFY(stats(m_sites.service()).isEmpty());
}

// Sharing off: the member learns how to switch it on, nothing is typed. And
// a run already going on is never replaced.
void TestContestWebViewRuns::sharedEmailRefused()
{
    QVERIFY(open(DataContestStep::KeyboardSimulation, QString(), QStringLiteral("\"ab\"|#delay(2500)#|\"cd\"")));
    evaluate(QStringLiteral("document.getElementById('prenom').focus();"));
    DialogSeam dialogs;
    m_view->slot_autofillRandomEmailAddress();
    QCOMPARE(dialogs.boxes().size(), 1);
    const Dialogs::Box box = dialogs.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Partage d'emails"));
    QCOMPARE(box.text, QStringLiteral("Vous devez partager votre email de jeu pour utiliser cette fonction. Pour "
                                      "l'activer, rendez vous sur votre profil et allez sur \"Configuration Tolvi\" et "
                                      "cochez \"Je désire utiliser la fonction de partage des emails avec mon adresse\""));
    QCOMPARE(box.buttonTexts, QStringList{"OK"});
    QCOMPARE(m_started->size(), 0);

    Globals::instance()->getAccount()->setShareGameEmail(true);
    m_view->slot_autofill();
    QVERIFY(m_started->wait(TestWaits::EventMs));
    // In the program's pause after "ab": a loaded machine types late.
    QTRY_COMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QStringLiteral("ab"));
    LogCapture log;
    m_view->slot_autofillRandomEmailAddress();
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ void ContestWebView::slot_autofillRandomEmailAddress() ] An "
                                                       "autofill is in progress, the shared e-mail waits !")));
    m_view->slot_interruptProcess();
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QStringLiteral("ab"));
}

// No statistic and no error report for a contest the service does not know.
void TestContestWebViewRuns::contestZeroSendsNothing()
{
    QVERIFY(!m_view->sendContestAutofillStartStat(0, 1));
    QVERIFY(!m_view->sendContestAutofillEndStat(0, 1, FormsDetector::NoError, 2));
    QVERIFY(!m_view->sendContestAutofillError(0, 1, FormsDetector::AnalyzeFailed));

    // A whole run of such a step, failed, too.
    QVERIFY(openContest(*m_view, contest(0, m_sites.otherSite().baseUrl() + QStringLiteral("hooked.html")),
                        step(0, 2, DataContestStep::AutofillLibJSCache, QString(), FormPages::waitingCache(60000))));
    DialogSeam dialogs;
    m_view->getFormsDetector()->setDetectionMode(FormsDetector::UnitTests);
    m_view->slot_autofill();
    evaluate(QStringLiteral("TolviDetectorNotifier.simulationEnded(5, '');"));
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QTest::qWait(50);
    QVERIFY(stats(m_sites.service()).isEmpty());
    QVERIFY(m_sites.service().getRequests(kErrorPage).isEmpty());
}

// A contest closed, or another one opened, while a program is being typed:
// the run ends for the contest page at once, and not one more key reaches
// any page.
void TestContestWebViewRuns::typingStopsWithItsContest_data()
{
    QTest::addColumn<bool>("closed");

    QTest::newRow("contest closed") << true;
    QTest::newRow("next contest opened") << false;
}

void TestContestWebViewRuns::typingStopsWithItsContest()
{
    QFETCH(bool, closed);

    // The simulator stops in its sixth pause until the test lets it go on
    // with the rest of its text.
    std::mutex mutex;
    std::condition_variable changed;
    int pauses = 0;
    bool released = false;
    const QString program = QLatin1Char('"') + QString(40, QLatin1Char('x')) + QLatin1Char('"');
    QVERIFY(open(DataContestStep::KeyboardSimulation, QString(), program));
    m_view->getEventsSimulator()->setPauseFunction([&](int) {
        std::unique_lock<std::mutex> lock(mutex);
        if (++pauses == 6)
            changed.wait(lock, [&] { return released; });
    });
    evaluate(QStringLiteral("document.getElementById('prenom').focus();"));
    m_view->slot_autofill();
    QTRY_COMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QStringLiteral("xxxxxx"));

    LogCapture log;
    QSignalSpy loaded(m_view.get(), &QWebView::loadFinished);
    if (closed) {
        m_view->showLoadingPage();
    } else {
        m_view->loadContestPage(contest(8, m_sites.otherSite().baseUrl() + QStringLiteral("hooked.html")));
        m_view->loadStep(step(8, 1, DataContestStep::KeyboardSimulation, QStringLiteral("\"z\"")), 1);
    }
    QCOMPARE(m_ended->size(), 1);
    QCOMPARE(m_ended->first().first().toBool(), false);
    QVERIFY(!m_view->isInputBlocked());
    QTRY_VERIFY(loaded.size() > 0);
    if (!closed)
        evaluate(QStringLiteral("document.getElementById('prenom').focus();"));

    // The stopped thread still runs: the next run waits for it.
    m_view->slot_autofill();
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ bool ContestWebView::startKeyboardRun(const ActionsList&) ] "
                                                       "The keyboard simulator is busy, run refused !")));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    // What the simulator still had on its way is dropped with its end.
    QTRY_VERIFY(log.contains(QtDebugMsg, QStringLiteral("[ void ContestWebView::slot_processEnded(bool) ] "
                                                         "End of a stopped keyboard run dropped.")));
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QString());
    QCOMPARE(m_ended->size(), 1);

    // The simulator is free for the next run.
    m_view->loadStep(step(8, 1, DataContestStep::KeyboardSimulation, QStringLiteral("\"z\"")), 1);
    m_view->slot_autofill();
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->last().first().toBool(), true);
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), closed ? QString() : QStringLiteral("z"));
}

// The page answers the third key typed with a box, which stays up a while
// (the member reads it). Nothing is typed under it: the run goes on, in
// order, once the member has answered, and ends only then. A contest closed
// or left for the next while the box waits ends the run as failed, and the
// member learns that the form is not complete.
void TestContestWebViewRuns::typingWaitsForTheBox_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("when");
    // Under the box, as it came: first name|e-mail; left to the page's
    // timing when empty.
    QTest::addColumn<QString>("typed");

    QTest::newRow("answered") << "answer" << "" << "Ca|";
    QTest::newRow("answered, box just after the key") << "answer" << "?later" << "";
    // The last key of the e-mail: the run has nothing left to type.
    QTest::newRow("answered, box after the last key") << "answer" << "?22later" << "Camille|demo@127.0.0.1";
    QTest::newRow("contest closed") << "close" << "" << "Ca|";
    QTest::newRow("next contest") << "next" << "" << "Ca|";
}

void TestContestWebViewRuns::typingWaitsForTheBox()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, when);
    QFETCH(QString, typed);

    const QString program = QStringLiteral("\"Camille\"|{TAB}|\"demo@127.0.0.1\"");
    QVERIFY(openContest(*m_view, contest(7, m_sites.otherSite().baseUrl() + QStringLiteral("refusing.html") + when),
                        step(7, 2, DataContestStep::KeyboardSimulation, program)));
    evaluate(QStringLiteral("document.getElementById('prenom').focus();"));
    // The pause after the last key lasts until the box is up: the run's end
    // then comes while the member reads it, whenever the box comes.
    std::mutex mutex;
    std::condition_variable changed;
    bool boxUp = false;
    int pauses = 0;
    m_view->getEventsSimulator()->setPauseFunction([&](int) {
        std::unique_lock<std::mutex> lock(mutex);
        if (++pauses == 22)
            changed.wait_for(lock, std::chrono::milliseconds(TestWaits::EventMs), [&] { return boxUp; });
    });
    DialogSeam dialogs;
    QStringList underTheBox;
    dialogs.setBoxObserver([&](const Dialogs::Box &box) {
        if (box.title != QLatin1String("Tolvi - Message de la page"))
            return;
        const auto fields = [this] {
            return FormPages::fieldStates(*m_view, 0).value("prenom").toString() + QLatin1Char('|')
                   + FormPages::fieldStates(*m_view, 0).value("email").toString();
        };
        underTheBox << fields();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            boxUp = true;
        }
        changed.notify_all();
        // The member takes a while to read it.
        QTest::qWait(400);
        underTheBox << fields() << QString::number(m_ended->size());
        if (meanwhile == QLatin1String("close"))
            m_view->showLoadingPage();
        else if (meanwhile == QLatin1String("next"))
            m_view->loadContestPage(contest(8, m_sites.otherSite().baseUrl() + QStringLiteral("hooked.html")));
    });
    m_view->slot_autofill();
    QVERIFY(m_ended->wait(TestWaits::EventMs));

    QCOMPARE(underTheBox.size(), 3);
    if (!typed.isEmpty())
        QCOMPARE(underTheBox.first(), typed);
    QCOMPARE(underTheBox.at(1), underTheBox.first());
    QCOMPARE(underTheBox.last(), QStringLiteral("0"));
    QCOMPARE(m_ended->size(), 1);
    if (meanwhile == QLatin1String("answer")) {
        QCOMPARE(m_ended->first().first().toBool(), true);
        QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QStringLiteral("Camille"));
        QCOMPARE(FormPages::fieldStates(*m_view, 0).value("email").toString(), QStringLiteral("demo@127.0.0.1"));
        QCOMPARE(hooks(), (QStringList{"started", "box", "answered", "ended:true"}));
        QCOMPARE(dialogs.boxes().size(), 1);
        return;
    }
    QCOMPARE(m_ended->first().first().toBool(), false);
    QTRY_COMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(dialogs.boxes().at(1).title, QStringLiteral("Tolvi"));
    QCOMPARE(dialogs.boxes().at(1).text, kTypingCut);
    // Nothing more of the run reaches any page.
    QTRY_VERIFY(!m_view->getEventsSimulator()->isRunning());
    if (meanwhile == QLatin1String("next")) {
        QTRY_VERIFY(m_view->url().path() == QLatin1String("/hooked.html")
                    && evaluate(QStringLiteral("document.readyState")).toString() == QLatin1String("complete"));
        QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QString());
    }
}

// Another contest opened while a detection run fills the page: the run
// ends for the contest page at once, as a forced stop does, without a word
// to the service about the contest that is left, and the next run can start.
void TestContestWebViewRuns::detectionStopsWithItsContest()
{
    QVERIFY(open(DataContestStep::AutofillLibJSCache, FormPages::waitingCache(400)));
    DeliveredReports reports(m_sites.service());
    DialogSeam dialogs;
    m_view->slot_autofill();
    QVERIFY(m_view->isInputBlocked());

    QSignalSpy loaded(m_view.get(), &QWebView::loadFinished);
    m_view->loadContestPage(contest(8, m_sites.otherSite().baseUrl() + QStringLiteral("hooked.html")));
    m_view->loadStep(step(8, 1, DataContestStep::AutofillLibJSCache, QString(), FormPages::waitingCache(0)), 1);
    QCOMPARE(m_ended->size(), 1);
    QCOMPARE(m_ended->first().first().toBool(), false);
    QVERIFY(!m_view->isInputBlocked());
    QVERIFY(!m_view->getFormsDetector()->isRunning());
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QTest::qWait(600);
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QString());
    QCOMPARE(m_ended->size(), 1);
    QVERIFY(statsOf(QStringLiteral("end")).isEmpty());
    // Reports of earlier tests may still be on their way.
    for (const DeliveredReports::Report &report : reports.take())
        QVERIFY2(!report.message.contains(QLatin1String("contest #7")) && !report.message.contains(QLatin1String("contest #8")),
                 qPrintable(report.message));
    QVERIFY(m_sites.service().getRequests(kErrorPage).isEmpty());
    QVERIFY(dialogs.boxes().isEmpty());

    m_view->slot_autofill();
    QVERIFY(m_ended->wait(TestWaits::EventMs));
    QCOMPARE(m_ended->last().first().toBool(), true);
    QCOMPARE(FormPages::fieldStates(*m_view, 0).value("prenom").toString(), QStringLiteral("Zo\u00e9"));
}

// Ends that no run of the view waits for are dropped: the contest page hears
// of each run once.
void TestContestWebViewRuns::strayEndsDropped()
{
    LogCapture log;
    emit m_view->getFormsDetector()->sig_processEnded(FormsDetector::AnalyzeFailed);
    emit m_view->getFormsDetector()->sig_scriptsSeemsCrashed();
    emit m_view->getEventsSimulator()->sig_processEnded(true);
    QTest::qWait(50);
    QCOMPARE(m_ended->size(), 0);
    QVERIFY(stats(m_sites.service()).isEmpty());
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral(" in progress, ")).size(), 3);
}

TOLVI_TEST_GUI_MAIN(TestContestWebViewRuns)
#include "tst_ContestWebViewRuns.moc"
