// The contest view's autofill trigger and the guard rules the service
// switches on: a page without forms, a page already filled, a step without
// autofill; the attempts tolerated, the quiet reports and the member's
// answers, each with its exact code and message.

#include "Clock.h"
#include "ContestViewTest.h"
#include "DeliveredReports.h"
#include "DialogSeam.h"
#include "FormPages.h"
#include "LogCapture.h"
#include "TolviGuiTest.h"
#include "WebFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>

using namespace ContestViewTest;

namespace {

// Title of every question the guard rules ask; the box observer in init keeps any box with this
// title, and question() builds the expected entries from it.
const QString kQuestionTitle = QStringLiteral("Oups, il semble y avoir un petit souci...");
// Second button of every rules question, whatever the first one says.
const QString kAccident = QStringLiteral("Je n'ai pas fait exprès, c'est un accident");
// Prefix of every pre-check report; an expected message is this prefix, then one of the case texts
// below, then a mode suffix, e.g. kPreCheck + kA + kYes.
const QString kPreCheck = QStringLiteral("[bool ContestWebView::autofillExecutionPreCheck()] ");
// Prefix of the reports for a step whose autofill mode is None; only kC follows it.
const QString kEmptyStep = QStringLiteral("[void ContestWebView::autofillExecutionOnEmptyStep()] ");
// Case text for an attempt on a page where no form was declared; step 2 of contest #7 matches what
// open() loads.
const QString kA = QStringLiteral("Autofill executed on a page without any form for the Contest #7 step 2 !");
// Case text for an attempt after a run completed and nothing changed on the page.
const QString kB = QStringLiteral("Autofill already executed for the Contest #7 step 2 !");
// Case text for an attempt after a completed run and a later change; the rows use it for an
// address change and for a content change alike.
const QString kBUrl = QStringLiteral("Autofill already executed but URL changed for the Contest #7 step 2 !");
// Case text for an attempt on a step whose autofill mode is None.
const QString kC = QStringLiteral("User tries to execute an autofill on the contest #7 step 2 but set to None !");
// Report suffixes: the member's yes or no in notification mode, or no box at all in quiet mode.
const QString kYes = QStringLiteral(" [Notification mode, user responded yes]");
const QString kNo = QStringLiteral(" [Notification mode, user responded no]");
const QString kQuiet = QStringLiteral(" [Quiet mode]");
// Text of the information box shown after a yes on a changed page or an empty step.
const QString kFollow = QStringLiteral("Suivez bien les instructions en haut de l'écran.");

using Roles = QList<int>;

// A box as the test tells it: "title|text|buttons".
QString describe(const Dialogs::Box &box)
{
    // Buttons are joined with '/', so a two-button question reads "title|text|first/second" and
    // the information box reads "Tolvi|text|OK".
    return box.title + QLatin1Char('|') + box.text + QLatin1Char('|') + box.buttonTexts.join(QLatin1Char('/'));
}

// Expected description of a rules question: the case's own first button, then kAccident as the
// second.
QString question(const QString &text, const QString &firstButton)
{
    return kQuestionTitle + QLatin1Char('|') + text + QLatin1Char('|') + firstButton + QLatin1Char('/') + kAccident;
}

// Expected description of an information box titled Tolvi with a single OK button.
QString information(const QString &text)
{
    return QStringLiteral("Tolvi|") + text + QStringLiteral("|OK");
}

// Joins number and message with one space, the same form guardReports produces, so expected and
// delivered lists compare directly; code(4012, m) gives "4012 m".
QString code(uint number, const QString &message)
{
    return QString::number(number) + QLatin1Char(' ') + message;
}

} // namespace

// Each test gets a fresh fake-site fixture, contest view, dialog seam and spies from init, and
// cleanup frees them, so no count or answer carries over between rows.
class TestContestWebViewGuards : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void preCheck_data();
    void preCheck();
    void emptyStep_data();
    void emptyStep();
    void keyboardWithoutProgram();
    void triesResetMeanwhile();
    void nothingDuringARun();
    void unknownMode();
    void viewClosedDuringQuestion();
    void forcedDetections_data();
    void forcedDetections();

private:
    void applyRules(const QString &rules, const QString &resetInterval = QStringLiteral("0"));
    // Loads contest #7 at the given page of the other site with its step 2 in the given autofill
    // mode; the numbers match those in the expected messages.
    bool open(const QString &page, DataContestStep::AutofillMode mode);
    // Asks for an autofill, and lets a run it started end.
    void autofill();
    // Drains the reports delivered to the service and keeps codes 4007 to 4021 as "code message"
    // lines, so reports outside that range do not disturb the comparisons.
    QStringList guardReports(DeliveredReports &reports);

    // The service and the other site whose pages the contest opens; started in init, stopped in
    // cleanup.
    WebFixture m_sites;
    std::unique_ptr<ContestWebView> m_view;
    std::unique_ptr<DialogSeam> m_dialogs;
    // Counts sig_processStarted, one entry per autofill run that actually began.
    std::unique_ptr<QSignalSpy> m_started;
    // Descriptions of the question and information boxes shown, in the order they appeared.
    QStringList m_boxes;
    // Sum, over every box shown, of blink starts minus blink stops at that moment; a box shown
    // while the actions area blinks adds 1.
    int m_blinkingAtBoxes = 0;
};

void TestContestWebViewGuards::init()
{
    // The site must run before logIn and before the form pages are served from it.
    QVERIFY(m_sites.start());
    logIn();
    FormPages::serve(m_sites.otherSite());
    // A page without any form, used by the no-form cases.
    m_sites.otherSite().setReply(QStringLiteral("/blank.html"),
                                 FakeService::Reply::text("<html><body><p>Aucun formulaire</p></body></html>"));
    m_view = std::make_unique<ContestWebView>();
    m_view->resize(800, 600);
    // The spy needs the view to exist, so it is made right after it.
    m_started = std::make_unique<QSignalSpy>(m_view.get(), &ContestWebView::sig_processStarted);
    m_dialogs = std::make_unique<DialogSeam>();
    m_boxes.clear();
    m_blinkingAtBoxes = 0;
    // Both blink spies count from here on, before any box, so their difference at a box tells
    // whether blinking is still on.
    auto *blinking = new QSignalSpy(m_view.get(), &ContestWebView::sig_startActionsAreaBlinking);
    auto *still = new QSignalSpy(m_view.get(), &ContestWebView::sig_stopActionsAreaBlinking);
    // Parented to the view, these spies are deleted with it in cleanup.
    blinking->setParent(m_view.get());
    still->setParent(m_view.get());
    m_dialogs->setBoxObserver([this, blinking, still](const Dialogs::Box &box) {
        // The run's own failure boxes are not the rules'.
        if (box.title == kQuestionTitle || box.icon == QMessageBox::Information)
            m_boxes << describe(box);
        // Runs for every box, also the ones not recorded; with 1 start and 0 stops seen, a box
        // adds 1.
        m_blinkingAtBoxes += blinking->count() - still->count();
    });
}

void TestContestWebViewGuards::cleanup()
{
    // The spy on the view goes first, then the view and its child spies; clearIntervals undoes any
    // interval a test set on the Clock, as triesResetMeanwhile does.
    m_started.reset();
    m_view.reset();
    m_dialogs.reset();
    Clock::clearIntervals();
    m_sites.stop();
}

void TestContestWebViewGuards::applyRules(const QString &rules, const QString &resetInterval)
{
    // Anything but "off" turns the rules on and only "quiet" makes them quiet; with a limit of 2
    // tries, the third attempt is the first that reaches them.
    QVERIFY(applyServerSettings(m_sites.service(),
                                {{"use_autofill_disabling_rules", rules == QLatin1String("off") ? "false" : "true"},
                                 {"quiet_autofill_disabling_rules", rules == QLatin1String("quiet") ? "true" : "false"},
                                 {"autofill_tries_limit", "2"},
                                 {"autofill_tries_reset_interval", resetInterval}}));
}

bool TestContestWebViewGuards::open(const QString &page, DataContestStep::AutofillMode mode)
{
    return openContest(*m_view, contest(7, m_sites.otherSite().baseUrl() + page),
                       step(7, 2, mode, QString(), FormPages::waitingCache(0)));
}

void TestContestWebViewGuards::autofill()
{
    // A refused attempt emits no sig_processStarted and returns at once; a started run is awaited
    // until the view releases input, so the next attempt never meets a running one.
    const int before = m_started->count();
    m_view->slot_autofill();
    if (m_started->count() == before)
        return;
    QTRY_VERIFY(!m_view->isInputBlocked());
}

QStringList TestContestWebViewGuards::guardReports(DeliveredReports &reports)
{
    QStringList codes;
    // take() empties the reader, so a second call returns only what arrived after the first.
    for (const DeliveredReports::Report &report : reports.take()) {
        if (report.code >= 4007 && report.code <= 4021)
            codes << code(report.code, report.message);
    }
    return codes;
}

// rules: "off", "on" or "quiet"; status: the page's before the attempts
// ("completed" after a run, then maybe "url" or "content" changed by the
// page); roles: the member's answers to the boxes, in order.
void TestContestWebViewGuards::preCheck_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("status");
    // attempts: how many times autofill is asked; runs: how many of them start a run.
    QTest::addColumn<int>("attempts");
    QTest::addColumn<Roles>("roles");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("blinking");

    const QString run = QStringLiteral("forms/run.html");
    const QString blank = QStringLiteral("blank.html");
    // Roles are kept as ints because the Roles column is a QList<int>; preCheck converts them back
    // to ButtonRole.
    const int yes = QMessageBox::YesRole;
    const int no = QMessageBox::NoRole;
    // A box closed without any button; its expected report is the same 4021 as a plain no.
    const int closed = QMessageBox::InvalidRole;
    const QString noForm = QStringLiteral("Pourquoi triple-cliquez vous ? Nous ne détectons aucun formulaire à l'écran.");
    const QString again = QStringLiteral("Pourquoi triple-cliquez vous à nouveau ?");
    const QString fillAgain = QStringLiteral("Je désire remplir le formulaire à nouveau");
    const QString fillShown = QStringLiteral("Je voulais remplir le formulaire affiché");

    // With the rules off nothing is counted or asked: a page without forms is only reported with
    // 4009 and the run still starts.
    QTest::newRow("rules off, no form: reported, run") << "off" << blank << "" << 1 << Roles{}
        << QStringList{code(4009, "[bool ContestWebView::autofillExecutionPreCheck()] Contest #7 step 2, an autofill "
                                  "is starting on a page with no form !")}
        << QStringList{} << 1 << 0;
    QTest::newRow("rules off, forms: run") << "off" << run << "" << 1 << Roles{} << QStringList{} << QStringList{}
                                           << 1 << 0;
    // Tries 1 and 2 stay within the limit and only count; the third asks, the yes yields 4020 and
    // an information box; the fourth shows nothing, and nothing runs.
    QTest::newRow("no form: two silent, the third asks (yes), the fourth silent") << "on" << blank << "" << 4
        << Roles{yes} << QStringList{code(4020, kPreCheck + kA + kYes)}
        << QStringList{question(noForm, QStringLiteral("Moi je vois un formulaire")),
                       information(QStringLiteral("Tolvi nous a bien remonté cette erreur, merci de le remplir à la "
                                                  "main."))}
        << 0 << 0;
    QTest::newRow("no form, no") << "on" << blank << "" << 3 << Roles{no} << QStringList{code(4021, kPreCheck + kA + kNo)}
                                 << QStringList{question(noForm, QStringLiteral("Moi je vois un formulaire"))} << 0 << 0;
    QTest::newRow("no form, box closed") << "on" << blank << "" << 3 << Roles{closed}
                                         << QStringList{code(4021, kPreCheck + kA + kNo)}
                                         << QStringList{question(noForm, QStringLiteral("Moi je vois un formulaire"))}
                                         << 0 << 0;
    // Quiet mode reports 4012 and refuses the run without any box.
    QTest::newRow("no form, quiet") << "quiet" << blank << "" << 3 << Roles{}
                                    << QStringList{code(4012, kPreCheck + kA + kQuiet)} << QStringList{} << 0 << 0;
    // Quiet after a completed run: reported as 4010 and the form is filled again, so one run
    // starts.
    QTest::newRow("completed, quiet: filled again") << "quiet" << run << "completed" << 3 << Roles{}
                                                    << QStringList{code(4010, kPreCheck + kB + kQuiet)}
                                                    << QStringList{} << 1 << 0;
    QTest::newRow("completed, yes: filled again") << "on" << run << "completed" << 3 << Roles{yes}
                                                  << QStringList{code(4016, kPreCheck + kB + kYes)}
                                                  << QStringList{question(again, fillAgain)} << 1 << 0;
    // After a completed run a no refuses the fill (4018), where a yes starts one (4016).
    QTest::newRow("completed, no") << "on" << run << "completed" << 3 << Roles{no}
                                   << QStringList{code(4018, kPreCheck + kB + kNo)}
                                   << QStringList{question(again, fillAgain)} << 0 << 0;
    // After an address change a yes refuses the run (4017) and shows the instructions; the actions
    // area blinks while a box is up, hence 1.
    QTest::newRow("completed, url changed, yes: the instructions") << "on" << run << "url" << 3 << Roles{yes}
        << QStringList{code(4017, kPreCheck + kBUrl + kYes)}
        << QStringList{question(again, fillShown), information(kFollow)} << 0 << 1;
    QTest::newRow("completed, url changed, no") << "on" << run << "url" << 3 << Roles{no}
                                                << QStringList{code(4019, kPreCheck + kBUrl + kNo)}
                                                << QStringList{question(again, fillShown)} << 0 << 0;
    // A content change after the run is reported with the same text as an address change (4011),
    // and quiet mode still fills again.
    QTest::newRow("completed, content changed, quiet") << "quiet" << run << "content" << 3 << Roles{}
                                                       << QStringList{code(4011, kPreCheck + kBUrl + kQuiet)}
                                                       << QStringList{} << 1 << 0;
    // A content change with no earlier run leaves the status ContentChanged, not a completed one,
    // so the single attempt runs without any rule.
    QTest::newRow("content changed before any run: runs at once") << "on" << run << "changed" << 1 << Roles{}
                                                                  << QStringList{} << QStringList{} << 1 << 0;
}

void TestContestWebViewGuards::preCheck()
{
    QFETCH(QString, rules);
    QFETCH(QString, page);
    QFETCH(QString, status);
    QFETCH(int, attempts);
    QFETCH(Roles, roles);
    QFETCH(QStringList, reports);
    QFETCH(QStringList, boxes);
    QFETCH(int, runs);
    QFETCH(int, blinking);

    applyRules(rules);
    QVERIFY(open(page, DataContestStep::OfflineDetection));
    // The page's checker is called directly so the status changes without any run.
    if (status == QLatin1String("changed")) {
        FormPages::evaluate(*m_view, 0, QStringLiteral("TolviFormsCheckerHost.contentChanged(0);"));
        QCOMPARE(m_view->getAutofillJSStatus(), ContestWebView::ContentChanged);
    } else if (!status.isEmpty()) {
        // Any other status needs one real run first, to reach Completed; "url" and "content" then
        // report their change through the frame-0 checker.
        autofill();
        QCOMPARE(m_view->getAutofillJSStatus(), ContestWebView::Completed);
        const QString change = status == QLatin1String("url") ? QStringLiteral("urlChanged") : QStringLiteral("contentChanged");
        if (status != QLatin1String("completed"))
            FormPages::evaluate(*m_view, 0, QStringLiteral("TolviFormsCheckerHost.%1(0);").arg(change));
    }
    // Taken after the preparatory run, so runs counts only what the attempts start.
    const int runsBefore = m_started->count();
    DeliveredReports delivered(m_sites.service());
    QList<QMessageBox::ButtonRole> answers;
    for (const int role : roles)
        answers << QMessageBox::ButtonRole(role);
    // Answers are used in the order the boxes appear; rows without a box give none.
    m_dialogs->answerBoxes(answers);

    for (int attempt = 1; attempt <= attempts; ++attempt) {
        autofill();
        // Within the limit, a refused attempt is only counted.
        if (attempts >= 3 && attempt == 2) {
            QCOMPARE(m_boxes, QStringList());
            QCOMPARE(m_view->getAutofillTries(), 2);
        }
    }

    QCOMPARE(guardReports(delivered), reports);
    QCOMPARE(m_boxes, boxes);
    QCOMPARE(m_started->count() - runsBefore, runs);
    QCOMPARE(m_blinkingAtBoxes, blinking);
    // No QMessageBox is left among the view's children once the attempts are done.
    QCOMPARE(m_view->findChildren<QMessageBox *>().size(), 0);
}

// A step without autofill reaches the rules only when they are on; with
// them off nothing happens at all, not even a log line.
void TestContestWebViewGuards::emptyStep_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<Roles>("roles");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QStringList>("boxes");
    // 1 where the instructions box is shown while the actions area blinks.
    QTest::addColumn<int>("blinking");

    const QString asked = QStringLiteral("Pourquoi triple-cliquez vous ?");
    const QString fillShown = QStringLiteral("Je voulais remplir le formulaire affiché");
    QTest::newRow("rules off") << "off" << Roles{} << QStringList{} << QStringList{} << 0;
    // Yes reports 4014 and leads to the instructions box, as after an address change.
    QTest::newRow("yes: the instructions") << "on" << Roles{QMessageBox::YesRole}
                                           << QStringList{code(4014, kEmptyStep + kC + kYes)}
                                           << QStringList{question(asked, fillShown), information(kFollow)} << 1;
    QTest::newRow("no") << "on" << Roles{QMessageBox::NoRole} << QStringList{code(4015, kEmptyStep + kC + kNo)}
                        << QStringList{question(asked, fillShown)} << 0;
    // Quiet mode reports 4013 and shows no box.
    QTest::newRow("quiet") << "quiet" << Roles{} << QStringList{code(4013, kEmptyStep + kC + kQuiet)}
                           << QStringList{} << 0;
}

void TestContestWebViewGuards::emptyStep()
{
    QFETCH(QString, rules);
    QFETCH(Roles, roles);
    QFETCH(QStringList, reports);
    QFETCH(QStringList, boxes);
    QFETCH(int, blinking);

    applyRules(rules);
    // The None mode is what sends every attempt to the empty-step rule.
    QVERIFY(open(QStringLiteral("forms/run.html"), DataContestStep::None));
    DeliveredReports delivered(m_sites.service());
    QList<QMessageBox::ButtonRole> answers;
    for (const int role : roles)
        answers << QMessageBox::ButtonRole(role);
    m_dialogs->answerBoxes(answers);

    LogCapture log;
    // Three attempts: the first two only count, the third reaches the box, yet with the rules on
    // each of the three logs the CASE 4 line.
    for (int attempt = 0; attempt < 3; ++attempt)
        autofill();
    const QStringList lines = log.getLines().filter(QStringLiteral("ContestWebView::"));
    if (rules == QLatin1String("off"))
        QCOMPARE(lines, QStringList());
    else
        QCOMPARE(lines.filter(QStringLiteral("CASE 4 : execution asks by user with a non autofill action !")).size(), 3);

    QCOMPARE(guardReports(delivered), reports);
    QCOMPARE(m_boxes, boxes);
    QCOMPARE(m_blinkingAtBoxes, blinking);
    // A step without autofill never starts a run, whatever the answer.
    QCOMPARE(m_started->count(), 0);
}

// Nothing to type: reported each time, no attempt counted, nothing runs.
void TestContestWebViewGuards::keyboardWithoutProgram()
{
    applyRules(QStringLiteral("on"));
    // open() passes an empty code, so the keyboard step has nothing to type.
    QVERIFY(open(QStringLiteral("forms/run.html"), DataContestStep::KeyboardSimulation));
    DeliveredReports delivered(m_sites.service());
    autofill();
    autofill();
    const QString message = QStringLiteral("[void ContestWebView::slot_autofill()] Contest #7 step 2 is marked as "
                                           "KeyboardSimulation without code.");
    // Both attempts are reported with 4007; none counts against the limit, so the rules are never
    // reached.
    QCOMPARE(guardReports(delivered), (QStringList{code(4007, message), code(4007, message)}));
    QCOMPARE(m_view->getAutofillTries(), 0);
    QCOMPARE(m_started->count(), 0);
    QVERIFY(!m_view->isInputBlocked());
}

// A reset tick between the second and the third attempt starts the count
// over: the third is silent.
void TestContestWebViewGuards::triesResetMeanwhile()
{
    // The service's reset interval is on; the Clock's interval of that name is set to 50, so the
    // count drops back to 0 within the QTRY wait.
    applyRules(QStringLiteral("on"), QStringLiteral("5000"));
    Clock::setInterval(QStringLiteral("autofillTriesReset"), 50);
    QVERIFY(open(QStringLiteral("blank.html"), DataContestStep::OfflineDetection));
    LogCapture log;
    autofill();
    autofill();
    QCOMPARE(m_view->getAutofillTries(), 2);
    // Waits for the reset tick, which empties the count without showing any box.
    QTRY_COMPARE(m_view->getAutofillTries(), 0);
    autofill();
    QCOMPARE(m_boxes, QStringList());
    QCOMPARE(m_view->getAutofillTries(), 1);
    // The warnings show the count going 1, 2, then 1 again after the reset.
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("] Autofill (OfflineDetection) cancelled ! (User tries : ")),
             (QStringList{"[ void ContestWebView::slot_autofill() ] Autofill (OfflineDetection) cancelled ! (User tries : 1)",
                          "[ void ContestWebView::slot_autofill() ] Autofill (OfflineDetection) cancelled ! (User tries : 2)",
                          "[ void ContestWebView::slot_autofill() ] Autofill (OfflineDetection) cancelled ! (User tries : 1)"}));
}

// While a run goes on, asking again does nothing and counts nothing.
void TestContestWebViewGuards::nothingDuringARun()
{
    applyRules(QStringLiteral("on"));
    // Step with a waiting cache of 60000, so the run it starts is still going while the further
    // calls below are made.
    QVERIFY(openContest(*m_view, contest(7, m_sites.otherSite().baseUrl() + QStringLiteral("blank.html")),
                        step(7, 2, DataContestStep::AutofillLibJSCache, QString(), FormPages::waitingCache(60000))));
    // A form is declared on frame 0, so the no-form rule does not stop the first run.
    FormPages::evaluate(*m_view, 0, QStringLiteral("TolviFormsCheckerHost.declareForm(0, 0, 1);"));
    m_view->slot_autofill();
    QCOMPARE(m_started->count(), 1);
    QVERIFY(m_view->isInputBlocked());

    // The repeated request and both forced detections are all ignored while input is blocked.
    m_view->slot_autofill();
    m_view->slot_forceOfflineAutodetection();
    m_view->slot_forceOnlineAutodetection();
    QCOMPARE(m_started->count(), 1);
    QCOMPARE(m_view->getAutofillTries(), 0);
    // Ends the pending run before cleanup deletes the view.
    m_view->slot_interruptProcess(true);
}

void TestContestWebViewGuards::unknownMode()
{
    // Mode value 7 is one slot_autofill handles only with the single warning checked below.
    QVERIFY(open(QStringLiteral("forms/run.html"), DataContestStep::AutofillMode(7)));
    LogCapture log;
    m_view->slot_autofill();
    QCOMPARE(log.getLines(QtWarningMsg), QStringList{"[ void ContestWebView::slot_autofill() ] Should never happens !"});
    QCOMPARE(m_started->count(), 0);
}

// The member's answer comes from a nested event loop, during which the
// contest may be closed and its view deleted: nothing of the view is
// touched afterwards.
void TestContestWebViewGuards::viewClosedDuringQuestion()
{
    applyRules(QStringLiteral("on"));
    QVERIFY(open(QStringLiteral("blank.html"), DataContestStep::OfflineDetection));
    // Two attempts reach the limit of 2, so the next one shows the question.
    autofill();
    autofill();
    // The real box, shown and waiting.
    m_dialogs.reset();
    // The spy is connected to the view, which the timer below deletes.
    m_started.reset();
    QPointer<QMessageBox> shown;
    bool wasShown = false;
    // Fires inside the box's loop: records the active modal box, then deletes the view while the
    // box is open.
    QTimer::singleShot(100, this, [&] {
        shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        wasShown = !shown.isNull();
        m_view.reset();
    });
    // Returns only after the timer has deleted the view; the checks below then find the view gone,
    // the box shown, and the box gone with it.
    m_view->slot_autofill();
    QVERIFY(!m_view);
    QVERIFY(wasShown);
    QVERIFY(shown.isNull());
}

// The developers' detections run whatever the step, without rule or count,
// with the analyser they name; the other settings stay as they were.
void TestContestWebViewGuards::forcedDetections_data()
{
    QTest::addColumn<bool>("offline");

    QTest::newRow("offline") << true;
    QTest::newRow("online") << false;
}

void TestContestWebViewGuards::forcedDetections()
{
    QFETCH(bool, offline);

    applyRules(QStringLiteral("on"));
    QVERIFY(open(QStringLiteral("blank.html"), DataContestStep::None));
    // The setting is changed before the forced run, to check that the run leaves it as it was.
    FormsDetector *detector = m_view->getFormsDetector();
    detector->setUniqueTextPurposePerForm(false);
    if (offline)
        m_view->slot_forceOfflineAutodetection();
    else
        m_view->slot_forceOnlineAutodetection();
    // One run starts even on a None step with no form, and the tries count stays 0.
    QCOMPARE(m_started->count(), 1);
    // The offline detection uses the built-in analyser, the online one does not.
    QCOMPARE(detector->isBuiltinAnalyser(), offline);
    QVERIFY(!detector->isUniqueTextPurposePerForm());
    QCOMPARE(m_view->getAutofillTries(), 0);
    // Waits for the forced run to end before cleanup.
    QTRY_VERIFY(!m_view->isInputBlocked());
}

TOLVI_TEST_GUI_MAIN(TestContestWebViewGuards)
#include "tst_ContestWebViewGuards.moc"
