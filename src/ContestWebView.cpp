/*
 * Shows a contest's pages and runs their autofill, either as keys typed by EventsSimulator on its
 * own thread or as a form detection by FormsDetector. Loading a contest gives pages of the service
 * the account key, sets the page's switches and starts a timer that resets the member's tries. On
 * each finished load a checker object goes into every frame and declares its forms, which the
 * getters and guard rules read. A triple-click or a slot starts a run, and the guard rules may
 * refuse it, ask the member or report it. The start and end slots share m_run, inputBlocked and
 * the count of abandoned keyboard runs; statistics and errors go to the service without waiting
 * for replies.
 */
#include "ContestWebView.h"

#include "Account.h"
#include "ActionsParser.h"
#include "Clock.h"
#include "Connectivity.h"
#include "DataContest.h"
#include "Dialogs.h"
#include "EventsSimulator.h"
#include "EventsSimulatorScriptObject.h"
#include "FormsCheckerHost.h"
#include "FrameWalk.h"
#include "Globals.h"
#include "MismatchReporter.h"
#include "Profile.h"
#include "RemoteLog.h"
#include "SecretMask.h"
#include "ServerRequest.h"
#include "ServerSettings.h"
#include "StringAction.h"
#include "ToolBox.h"

#include <QAbstractButton>
#include <QDebug>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QTimerEvent>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWheelEvent>

#include <climits>

namespace {

// Source name put on every remote error report of this file.
const char *const kSourceFile = "ContestWebView";
// The window in which three releases make the member's autofill gesture.
constexpr int kClickWindow = 800;
// Texts and buttons of the guard rules' boxes; askQuestion gives the first button YesRole and adds
// its own second one.
const QString kNoFormText = QStringLiteral("Pourquoi triple-cliquez vous ? Nous ne détectons aucun formulaire à l'écran.");
const QString kAgainText = QStringLiteral("Pourquoi triple-cliquez vous à nouveau ?");
const QString kNoAutofillText = QStringLiteral("Pourquoi triple-cliquez vous ?");
const QString kSeeAFormButton = QStringLiteral("Moi je vois un formulaire");
const QString kFillAgainButton = QStringLiteral("Je désire remplir le formulaire à nouveau");
const QString kFillShownButton = QStringLiteral("Je voulais remplir le formulaire affiché");
const QString kFollowInstructions = QStringLiteral("Suivez bien les instructions en haut de l'écran.");
// Appended to a guard rule's remote report to tell how it ended: the member's answer to the box,
// or quiet mode with no box shown.
const QString kYesEnding = QStringLiteral(" [Notification mode, user responded yes]");
const QString kNoEnding = QStringLiteral(" [Notification mode, user responded no]");
const QString kQuietEnding = QStringLiteral(" [Quiet mode]");
// Shown by tellTypingCut when a keyboard run stops because the page went while one of its dialogs
// waited.
const QString kTypingCutText = QStringLiteral(
    "L'auto-remplissage s'est arrêté : la page a été quittée pendant qu'une de ses boîtes de dialogue attendait "
    "votre réponse. Le formulaire n'a pas été entièrement rempli.");

// The function name comes in as text, so a helper split out of a method can log under that
// method's name.
void debugLine(const char *function, const QString &text)
{
    qDebug().noquote() << "[" << function << "] " + text;
}

void warningLine(const char *function, const QString &text)
{
    qWarning().noquote() << "[" << function << "] " + text;
}

// The code picks the report's kind at each call site, and line is the caller's __LINE__.
void report(uint code, const char *function, const QString &text, int line)
{
    RemoteLog::instance()->sendError(code, function, text, kSourceFile, line);
}

// The server's rules: autofill disabling rules, quiet mode, the tries limit and its reset
// interval.
const ServerSettings *serverSettings()
{
    return Globals::instance()->getServerSettings();
}

// The three modes that FormsDetector runs; only these track autofillJSStatus and send a step's
// interrupt to the detector.
bool isDetectionMode(DataContestStep::AutofillMode mode)
{
    return mode == DataContestStep::OnlineDetection || mode == DataContestStep::OfflineDetection
           || mode == DataContestStep::AutofillLibJSCache;
}

// The engine writes an address without a path with "/".
QUrl comparable(const QUrl &url)
{
    QUrl normalized = url.adjusted(QUrl::NormalizePathSegments);
    if (normalized.path().isEmpty())
        normalized.setPath(QStringLiteral("/"));
    return normalized;
}

// The replies are never read: each goes once finished.
bool sendAndForget(const ServerRequest &request)
{
    // A null reply means the request could not be built, and the caller reports that.
    QNetworkReply *reply = request.generateRequest();
    if (!reply)
        return false;
    // The reply deletes itself on finishing, so nothing here has to keep it.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return true;
}

// Gives the script literals true and false.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The page's hook runs only if the page defines it; with success false the script ends in
// "TolviEventsSimulatorEnded(false);};".
QString simulatorEndedHook(bool success)
{
    return QStringLiteral("if ( typeof(TolviEventsSimulatorEnded) === 'function' ) {TolviEventsSimulatorEnded(")
           + boolText(success) + QStringLiteral(");};");
}

// Names for logs and the information box; a value outside the enum gives "Unknow".
QString modeName(DataContestStep::AutofillMode mode)
{
    switch (mode) {
    case DataContestStep::KeyboardSimulation:
        return QStringLiteral("KeyboardSimulation");
    case DataContestStep::OnlineDetection:
        return QStringLiteral("OnlineDetection");
    case DataContestStep::OfflineDetection:
        return QStringLiteral("OfflineDetection");
    case DataContestStep::AutofillLibJSCache:
        return QStringLiteral("AutofillLibJSCache");
    case DataContestStep::None:
        return QStringLiteral("None");
    }
    return QStringLiteral("Unknow");
}

// Same for the status of detection steps.
QString statusName(ContestWebView::AutofillJSStatus status)
{
    switch (status) {
    case ContestWebView::InitialState:
        return QStringLiteral("InitialState");
    case ContestWebView::ContentChanged:
        return QStringLiteral("ContentChanged");
    case ContestWebView::URLChanged:
        return QStringLiteral("URLChanged");
    case ContestWebView::Completed:
        return QStringLiteral("Completed");
    case ContestWebView::CompletedAndContentChanged:
        return QStringLiteral("CompletedAndContentChanged");
    case ContestWebView::CompletedAndURLChanged:
        return QStringLiteral("CompletedAndURLChanged");
    }
    return QStringLiteral("Unknow");
}

} // namespace

// Both engines are children of the view and get the view as their second argument.
ContestWebView::ContestWebView(QWidget *parent)
    // Only a page of the service holds the member's key: an organiser's
    // pages keep the referrers they give one another.
    : WebView(parent, false, WebPage::OriginPolicy::WhileServiceShown),
      eventsSimulator(new EventsSimulator(this, this)),
      formsDetector(new FormsDetector(this, this))
{
    // Both engines report their start to one slot, which tells them apart by sender().
    connect(eventsSimulator, &EventsSimulator::sig_processStarted, this, &ContestWebView::slot_processStarted);
    // slot_processEnded has two overloads, so each connection names its own with qOverload.
    connect(eventsSimulator, &EventsSimulator::sig_processEnded, this,
            qOverload<bool>(&ContestWebView::slot_processEnded));
    connect(formsDetector, &FormsDetector::sig_processStarted, this, &ContestWebView::slot_processStarted);
    connect(formsDetector, &FormsDetector::sig_processEnded, this,
            qOverload<FormsDetector::DetectionStatus>(&ContestWebView::slot_processEnded));
    connect(formsDetector, &FormsDetector::sig_scriptsSeemsCrashed, this, &ContestWebView::slot_scriptsSeemsCrashed);
    // The main frame exists before any frameCreated connect, so bindPage hooks it directly.
    bindPage();
    renewPageOnPark();

    showCacheSettings();
    showWebSettings();
    qDebug() << "[" << Q_FUNC_INFO << "] ContestFrame built.";
}

void ContestWebView::bindPage()
{
    // Run again for each new page, because settings and frame signals belong to the page that is
    // shown.
    settings()->setAttribute(QWebSettings::JavaEnabled, true);
    // Which frames load a new document tells a new page from a frame of the
    // page that navigated on its own.
    connect(page(), &QWebPage::frameCreated, this, &ContestWebView::slot_frameCreated);
    // frameCreated only comes for frames made after the connect.
    slot_frameCreated(page()->mainFrame());
}

// No run goes on into the new page: what it filled is gone.
void ContestWebView::pageReplaced()
{
    // The order matters: the keyboard run is abandoned and the held end released before the
    // detector stops, so no end of the old page's runs comes after the reset.
    abandonKeyboardRun();
    // The old page's box will not close: the end it held goes now.
    releaseHeldEnd();
    // A forced interrupt; abandonDetectionRun then ends the run for the view if one was in
    // progress.
    if (formsDetector->isRunning())
        formsDetector->interrupt(true);
    abandonDetectionRun();
    declaredForms.clear();
    // The hosts belong to the old page's frames and are deleted with them.
    qDeleteAll(m_checkerHosts);
    m_checkerHosts.clear();
    // The load flags and frame lists name the old page's frames and would mix with the new page's
    // loads.
    m_mainFrameLoaded = false;
    m_loadedChildFrames.clear();
    m_scriptedFrames.clear();
    m_waitingFrames.clear();
    bindPage();
    // The detector binds its own hooks to the new page after the view has rebound its own.
    formsDetector->bindPage();
    // The switches are the page's.
    if (m_switches)
        applyBrowsingSwitches(*m_switches);
}

// The simulator is shut down before the members go, and every frame and the detector lose their
// connections to the view.
ContestWebView::~ContestWebView()
{
    // No key may be posted to a view that is going away.
    eventsSimulator->shutdown();
    // No frame signal may reach a slot of a view that is being destroyed.
    for (QWebFrame *frame : FrameWalk::frames(page()))
        frame->disconnect(this);
    formsDetector->disconnect(this);
}

// ---------------------------------------------------------------------------
// Loading

void ContestWebView::loadContestPage(const DataContest &contest)
{
    // Nothing of the last contest goes on into this one: neither the windows
    // its pages opened nor typing.
    closeOpenedWindows();
    // Both runs end before the step and URL are cleared, so their ends do not read the new
    // contest's data.
    abandonKeyboardRun();
    abandonDetectionRun();
    stopTriesResetTimer();
    // The step is cleared, then keeps only the contest ID until loadStep gives it a whole step.
    const uint contestID = contest.getID();
    currentStep.clear();
    contestURL.clear();
    // The next finished load is compared with the new contest URL once more.
    firstLoadChecked = false;
    injectJavascript = contest.getInjectJavascript();
    currentStep.setContestID(contestID);
    formsDetector->setContestID(contestID);

    // Kept so that pageReplaced can apply the same switches to a new page.
    m_switches = contest;
    applyBrowsingSwitches(contest);

    // Sent before the address is checked, so a contest without a page is still counted as viewed.
    ServerRequest notification(Connectivity::AppContestViewNotifier, false);
    notification.addGETVariable(QStringLiteral("id"), QString::number(contestID), true);
    if (!sendAndForget(notification))
        report(1000, Q_FUNC_INFO, QStringLiteral("Unable to generate the request to send a contest view notification."),
               __LINE__);

    const QString contestText = QStringLiteral("Contest #") + QString::number(contestID);
    // An address that is not a web address loads nothing and leaves contestURL empty.
    const QUrl address(contest.getPageURL(), QUrl::TolerantMode);
    if (!ToolBox::isWebAddress(address)) {
        warningLine(Q_FUNC_INFO, contestText + QStringLiteral(" has no web page to load !"));
        return;
    }
    contestURL = address;
    // The key goes to the service's own pages only, never to another port or
    // scheme of its host.
    if (Connectivity::instance()->isServiceOrigin(contestURL)) {
        debugLine(Q_FUNC_INFO, contestText + QStringLiteral(" is an internal contest, injecting user authkey !"));
        // The key is percent-encoded and joined with '&': a query "a=1" becomes
        // "a=1&auth_key=<key>", and no query gives "auth_key=<key>".
        QString query = contestURL.query(QUrl::FullyEncoded);
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QStringLiteral("auth_key=")
                 + QString::fromLatin1(QUrl::toPercentEncoding(Globals::instance()->getAccount()->getAuthKey()));
        contestURL.setQuery(query);
    }
    // The contest may go before the callback runs, so its referrer switch is copied into the
    // lambda by value.
    abandonPage([this, refererDisabled = contest.isRefererDisabled()] {
        if (refererDisabled)
            load(contestURL);
        else
            loadWithReferer(contestURL, Connectivity::instance()->getBaseURL());
    });
    // Stopped earlier in this method, so only one reset timer runs per contest.
    startTriesResetTimer();
}

void ContestWebView::applyBrowsingSwitches(const DataContest &contest)
{
    // Logs carry loadContestPage's name, whether the call comes from it or from pageReplaced.
    const char *const function = "void ContestWebView::loadContestPage(const DataContest&)";
    const QString contestText = QStringLiteral("Contest #") + QString::number(contest.getID());
    QWebSettings *webSettings = settings();

    webSettings->setAttribute(QWebSettings::JavascriptEnabled, !contest.isJavascriptDisabled());
    if (contest.isJavascriptDisabled())
        debugLine(function, contestText + QStringLiteral(" requests to disable javascript engine."));

    // A single switch allows both opening and closing windows from scripts.
    const bool windows = !contest.isJavascriptWindowsDisabled();
    webSettings->setAttribute(QWebSettings::JavascriptCanOpenWindows, windows);
    webSettings->setAttribute(QWebSettings::JavascriptCanCloseWindows, windows);
    if (windows)
        debugLine(function, contestText + QStringLiteral(" allows javascript pop-up/pop-under."));

    // No plug-in is ever loaded: the request is only noted.
    webSettings->setAttribute(QWebSettings::PluginsEnabled, false);
    if (contest.isWebkitPluginsEnabled())
        debugLine(function, contestText + QStringLiteral(" requests plugins loading."));

    // With DelegateAllLinks the page no longer follows links itself: each click goes through
    // slot_linkClicked.
    if (contest.isWebkitLinksDelegationEnabled()) {
        page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
        // Once, however many delegating contests follow each other.
        connect(this, &QWebView::linkClicked, this, &ContestWebView::slot_linkClicked, Qt::UniqueConnection);
        debugLine(function, contestText + QStringLiteral(" requests links delegation."));
    } else {
        // Without delegation the slot is disconnected, so a click is never handled twice.
        disconnect(this, &QWebView::linkClicked, this, &ContestWebView::slot_linkClicked);
        page()->setLinkDelegationPolicy(QWebPage::DontDelegateLinks);
    }
}

void ContestWebView::startTriesResetTimer()
{
    // An interval of 0 turns the reset off.
    const quint32 interval = serverSettings()->getAutofillTriesResetInterval();
    if (interval == 0)
        return;
    // startTimer takes an int, so 3,000,000,000 ms is cut to 2,147,483,647.
    const int milliseconds = int(qMin<quint32>(interval, INT_MAX));
    // The timer repeats until stopped, and each time it fires the tries go back to 0.
    triesResetTimerId = startTimer(Clock::interval(QStringLiteral("autofillTriesReset"), milliseconds),
                                   Qt::CoarseTimer);
}

void ContestWebView::stopTriesResetTimer()
{
    // An id of 0 means that no reset timer runs.
    if (triesResetTimerId == 0)
        return;
    killTimer(triesResetTimerId);
    triesResetTimerId = 0;
}

void ContestWebView::loadStep(const DataContestStep &step, uint managerID)
{
    // A new step starts with no actions, InitialState and no tries, whatever the last one left.
    actions.clear();
    currentStep = step;
    autofillJSStatus = InitialState;
    autofillTries = 0;
    formsDetector->setActionNumber(step.getNumber());

    // Keyboard steps parse their instructions, and a cache step with an empty cache falls back to
    // offline detection; other steps need nothing more.
    if (currentStep.getAutofillMode() == DataContestStep::KeyboardSimulation)
        prepareKeyboardStep(managerID);
    else if (currentStep.getAutofillMode() == DataContestStep::AutofillLibJSCache
             && currentStep.getAutofillLibJSCache().isEmpty())
        prepareCacheStep();
}

void ContestWebView::prepareKeyboardStep(uint managerID)
{
    // Logged under loadStep's name, the method it belongs to.
    const char *const function = "void ContestWebView::loadStep(const DataContestStep&, uint)";
    // A site never gets the previous organiser's login and password.
    std::string login;
    std::string password;
    // IDs 0 and 1 never look a keyring up, and an ID without a keyring also leaves both values
    // empty.
    if (managerID >= 2) {
        const QMap<uint, DataKeyring> &keyrings = Globals::instance()->getAccount()->getProfile()->getKeyrings();
        const auto keyring = keyrings.constFind(managerID);
        if (keyring != keyrings.constEnd()) {
            login = keyring->getLogin().toStdString();
            password = keyring->getPassword().toStdString();
        }
    }
    // Set before each parse, so the instructions' placeholders take this step's keyring values or
    // empty ones.
    ActionsParser::setReplacement("keyring_login", login);
    ActionsParser::setReplacement("keyring_pwd", password);

    ActionsParser parser;
    // On success the step stays a keyboard step with its parsed actions.
    if (parser.parse(currentStep.getKSInstructions().toStdString())) {
        actions = parser.getActions();
        return;
    }
    report(4008, function,
           QStringLiteral("Unable to parse contest #") + QString::number(currentStep.getContestID())
               + QStringLiteral(" step ") + QString::number(currentStep.getNumber()) + QLatin1Char('.'),
           __LINE__);
    // In encoder mode the parser's errors are shown; if the view goes during the box, nothing more
    // is done.
    if (encoderMode) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Erreurs dans les actions"),
                                    QString::fromStdString(parser.getErrors()), QMessageBox::Ok, this);
        if (!showBox(box))
            return;
    }
    // The step falls back to offline detection after a failed parse.
    currentStep.setAutofillMode(DataContestStep::OfflineDetection);
}

void ContestWebView::prepareCacheStep()
{
    const char *const function = "void ContestWebView::loadStep(const DataContestStep&, uint)";
    // The step falls back before the report, and the service gets the error only in Normal mode,
    // not while mismatches are reported.
    currentStep.setAutofillMode(DataContestStep::OfflineDetection);
    report(4000, function, stepText() + QStringLiteral(" is set to JS cache mode, but cache is empty !"), __LINE__);
    if (formsDetector->getDetectionMode() == FormsDetector::Normal)
        sendContestAutofillError(int(currentStep.getContestID()), int(currentStep.getNumber()),
                                 FormsDetector::JSCacheEmpty);
}

void ContestWebView::showLoadingPage()
{
    // The non-forced interrupt lets the detector stop in its own time; the keyboard run ends at
    // once.
    stopTriesResetTimer();
    abandonKeyboardRun();
    formsDetector->interrupt(false);
    // The closed contest's script has nothing to do on the loading page.
    injectJavascript.clear();
    // Nothing the contest's pages opened outlives it, and its page goes with
    // it, whatever it asks.
    closeOpenedWindows();
    // The page shown while loading has about:blank as base URL.
    abandonPage([this] {
        stop();
        setHtml(QStringLiteral("<html><head></head><body><p>") + tr("Chargement...")
                    + QStringLiteral("</p></body></html>"),
                QUrl(QStringLiteral("about:blank")));
    });
}

// True if the page may be left: a page that waits for a box, or whose boxes were stopped, is never
// asked.
bool ContestWebView::pageLetsGo()
{
    auto *shown = static_cast<WebPage *>(page());
    // A page whose box waits for the member, or whose boxes the member
    // stopped, asks nothing more.
    if (shown->isWaitingForBox() || shown->areBoxesStopped())
        return true;
    bool letGo = false;
    const QPointer<ContestWebView> self(this);
    // The page answers during the trigger: windowCloseRequested sets letGo only if it agrees to
    // close.
    const QMetaObject::Connection told =
        connect(shown, &QWebPage::windowCloseRequested, this, [&letGo] { letGo = true; });
    shown->triggerAction(QWebPage::RequestClose);
    // The trigger may run the page's boxes in a nested loop that destroys the view; then nothing
    // of it is touched again.
    if (!self)
        return false;
    // The lambda holds letGo by reference, so the connection must go before the method returns.
    disconnect(told);
    return letGo;
}

// True stops an autofill while the page's box waits, and logs under the caller's name.
bool ContestWebView::waitsForMember(const char *function) const
{
    if (!static_cast<const WebPage *>(page())->isWaitingForBox())
        return false;
    warningLine(function, QStringLiteral("A box of the page waits for the member: no autofill meanwhile."));
    return true;
}

// ---------------------------------------------------------------------------
// Page hooks

void ContestWebView::slot_frameCreated(QWebFrame *frame)
{
    // loadStarted tells which frames load a new document, and javaScriptWindowObjectCleared tells
    // when a frame gets a script environment.
    connect(frame, &QWebFrame::loadStarted, this, &ContestWebView::slot_frameLoadStarted);
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this, frame] { scriptEnvironmentMade(frame); });
}

void ContestWebView::slot_frameLoadStarted()
{
    // Null when the slot is not called through a frame's signal.
    auto *frame = qobject_cast<QWebFrame *>(sender());
    if (!frame)
        return;
    // A new document: whatever the last load knew of the frame is gone.
    m_scriptedFrames.removeAll(frame);
    // Walks backwards so that removeAt does not skip the entry after a removed one.
    for (int at = m_waitingFrames.size() - 1; at >= 0; --at) {
        if (m_waitingFrames.at(at).first == frame)
            m_waitingFrames.removeAt(at);
    }
    // The main frame only sets its flag; each child frame is listed once per load.
    if (frame == page()->mainFrame()) {
        m_mainFrameLoaded = true;
        return;
    }
    if (!m_loadedChildFrames.contains(frame))
        m_loadedChildFrames.append(frame);
}

void ContestWebView::slot_loadFinished(bool ok)
{
    // The base class runs first, then the flags of this load are read.
    WebView::slot_loadFinished(ok);
    QWebFrame *mainFrame = page()->mainFrame();
    if (!mainFrame) {
        qCritical() << "[" << Q_FUNC_INFO << "] Unable to get the pointer to the main frame !";
        return;
    }
    // A frame of the page that loaded a document of its own: the page stays,
    // only the frames' checkers start again.
    const bool childFramesOnly = !m_mainFrameLoaded && !m_loadedChildFrames.isEmpty();
    const QList<QPointer<QWebFrame>> childFrames = m_loadedChildFrames;
    // Cleared before any early return, so a failed load does not leave its flags for the next one.
    m_mainFrameLoaded = false;
    m_loadedChildFrames.clear();
    // A load that failed leaves the program's page, or the page that stood:
    // no checker nor the contest's script for either.
    const auto *shown = qobject_cast<const WebPage *>(page());
    if (!ok || (shown && shown->showsErrorPage(mainFrame))) {
        debugLine("virtual void ContestWebView::slot_loadFinished(bool)",
                  QStringLiteral("The load failed : no forms checker nor contest script."));
        return;
    }

    // Only whole-page loads are compared with the contest URL.
    if (!childFramesOnly)
        checkFirstLoad();
    // Every frame gets a new checker even when only some child frames reloaded, because
    // installFormsChecker rebuilds them all.
    installFormsChecker();
    if (childFramesOnly) {
        const QList<QWebFrame *> walk = FrameWalk::frames(page());
        for (const QPointer<QWebFrame> &frame : childFrames) {
            // The frames are numbered in FrameWalk's order: 0 is the main frame and -1 a frame
            // that is gone, so only positive indexes count as URL changes.
            const int index = walk.indexOf(frame.data());
            if (index > 0)
                urlChanged(uint(index));
        }
        return;
    }
    // The simulator's object and the contest script go only into a new main document.
    exposeEventsSimulator();
    injectContestScript();
}

void ContestWebView::checkFirstLoad()
{
    // Runs once per contest, on its first whole-page load.
    if (firstLoadChecked)
        return;
    firstLoadChecked = true;
    // A first load that ends at another address counts as URLChanged before any autofill, so the
    // guard rules treat a redirect as a URL change.
    if (comparable(url()) == comparable(contestURL))
        return;
    qDebug() << "[" << "virtual void ContestWebView::slot_loadFinished(bool)"
             << "] baseURL is different than the final loaded URL. Assuming a redirection !";
    autofillJSStatus = URLChanged;
}

void ContestWebView::installFormsChecker()
{
    const char *const function = "virtual void ContestWebView::slot_loadFinished(bool)";
    // The last load's forms and hosts go first; with no library the view then declares no frame
    // and no form.
    declaredForms.clear();
    qDeleteAll(m_checkerHosts);
    m_checkerHosts.clear();
    const QString &library = FormsDetector::getFormsCheckerLibrary();
    if (library.isEmpty()) {
        warningLine(function, QStringLiteral("TolviFormsCheckerHost library is unavailable !"));
        return;
    }
    debugLine(function, QStringLiteral("Exposing javascript TolviFormsCheckerHost object ..."));
    m_waitingFrames.clear();
    // Held as QPointer, so a frame that a script removes reads as null.
    QList<QPointer<QWebFrame>> frames;
    for (QWebFrame *frame : FrameWalk::frames(page()))
        frames.append(frame);
    // Every frame gets an entry even with no forms, so getFramesCount counts frames and not forms.
    declareFramesCount(uint(frames.size()));
    for (int index = 0; index < frames.size(); ++index) {
        // A page's own script may take a frame away meanwhile.
        QWebFrame *frame = frames.at(index);
        if (!frame)
            continue;
        // Making a script environment costs a frame more than all the rest:
        // a child frame whose document needed none gets its checker when
        // one is made, or when the view reads its forms.
        if (index > 0 && !m_scriptedFrames.contains(frame))
            m_waitingFrames.append({frame, uint(index)});
        else
            checkFrame(frame, uint(index));
    }
}

void ContestWebView::checkFrame(QWebFrame *frame, uint frameIndex)
{
    // The host stays in m_checkerHosts until the next install or page replacement deletes it; it
    // gets the frame's position in the walk.
    auto *host = new FormsCheckerHost(this, frame, frameIndex);
    m_checkerHosts.append(host);
    frame->addToJavaScriptWindowObject(QStringLiteral("TolviFormsCheckerHost"), host);
    // The engine compiles a text it has seen before from its cache: the
    // library's is the same in every frame at every load, the frame's
    // number comes in a script of its own. Nothing of the page runs between
    // the two. The host puts its own index in every call; the checker's only
    // names the frame to whoever reads the page.
    if (!formsDetector->evaluateLibrary(frame, FormsDetector::getFormsCheckerLibrary()))
        return;
    // The checker's answer to its start declares the frame's forms.
    declareCheckedForms(frameIndex, formsDetector->runLines(frame, QStringLiteral("TolviFormsChecker.frameIndex = ")
                                                                       + QString::number(frameIndex)
                                                                       + QStringLiteral(";\nreturn TolviFormsChecker.execute();")));
}

// The getters read the frames left waiting: reading them changes nothing
// the view says of the page but what it had not read yet.
void ContestWebView::checkWaitingFrames() const
{
    // The getters are const but declare forms and empty the waiting list.
    auto *self = const_cast<ContestWebView *>(this);
    while (!m_waitingFrames.isEmpty()) {
        // Each entry is taken before its frame is checked, and frames that are gone are skipped.
        const QPair<QPointer<QWebFrame>, uint> waiting = m_waitingFrames.takeFirst();
        if (waiting.first)
            self->checkFrame(waiting.first, waiting.second);
    }
}

// Whatever made it (the page's own script, a run of the program), a frame
// left waiting gets its checker with its script environment.
void ContestWebView::scriptEnvironmentMade(QWebFrame *frame)
{
    // Frames destroyed meanwhile leave null pointers, which go here.
    m_scriptedFrames.removeAll(nullptr);
    if (!m_scriptedFrames.contains(frame))
        m_scriptedFrames.append(frame);
    // A frame has at most one waiting entry, because install appends each frame once and a new
    // load removes its entries.
    for (int at = 0; at < m_waitingFrames.size(); ++at) {
        if (m_waitingFrames.at(at).first != frame)
            continue;
        const uint frameIndex = m_waitingFrames.takeAt(at).second;
        checkFrame(frame, frameIndex);
        return;
    }
}

// The checker answers its start with the frame's forms, each by its fields'
// count: declared here rather than by a call of the host for each, which
// costs every load more than reading the forms.
void ContestWebView::declareCheckedForms(uint frameIndex, const QVariant &answer)
{
    // Only a map tagged with the checker library's name counts; any other answer leaves the frame
    // with the empty entry declareFramesCount gave it.
    const QVariantMap checked = answer.toMap();
    if (checked.value(QStringLiteral("library")).toString() != QLatin1String("TolviFormsChecker"))
        return;
    const QVariantList counts = checked.value(QStringLiteral("forms")).toList();
    // Forms are numbered by their position: "forms":[3,0,5] declares forms 0, 1 and 2 with 3, 0
    // and 5 fields.
    for (int formIndex = 0; formIndex < counts.size(); ++formIndex)
        declareForm(frameIndex, uint(formIndex), counts.at(formIndex).toUInt());
}

void ContestWebView::exposeEventsSimulator()
{
    // Only keyboard steps get the simulator's script object, and only in the main frame.
    if (currentStep.getAutofillMode() != DataContestStep::KeyboardSimulation)
        return;
    debugLine("virtual void ContestWebView::slot_loadFinished(bool)",
              QStringLiteral("Exposing javascript TolviEventsSimulator object ..."));
    page()->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("TolviEventsSimulator"),
                                                     eventsSimulator->getScriptObject());
}

void ContestWebView::injectContestScript()
{
    // An empty script means the contest has none.
    if (injectJavascript.isEmpty())
        return;
    debugLine("virtual void ContestWebView::slot_loadFinished(bool)",
              QStringLiteral("Injecting global script to the contest page ..."));
    page()->mainFrame()->evaluateJavaScript(injectJavascript);
}

void ContestWebView::declareFramesCount(uint framesCount)
{
    // A count of 3 gives frames 0, 1 and 2, each with no forms yet.
    for (uint frameIndex = 0; frameIndex < framesCount; ++frameIndex)
        declaredForms.insert(frameIndex, {});
}

void ContestWebView::declareForm(uint frameIndex, uint formIndex, uint formElementsCount)
{
    debugLine(Q_FUNC_INFO, QStringLiteral("Frame index #") + QString::number(frameIndex) + QStringLiteral(", form index #")
                               + QString::number(formIndex) + QStringLiteral(" (")
                               + QString::number(formElementsCount) + QStringLiteral(") !"));
    // The frame's entry is created if missing, and a form declared twice keeps its last count.
    declaredForms[frameIndex].insert(formIndex, formElementsCount);
}

void ContestWebView::contentChanged(uint frameIndex)
{
    debugLine(Q_FUNC_INFO, QStringLiteral("Content changed at frame #") + QString::number(frameIndex) + QLatin1Char('.'));
    // Only detection steps track the status.
    if (!isDetectionMode(currentStep.getAutofillMode()))
        return;
    // InitialState becomes ContentChanged and Completed becomes CompletedAndContentChanged; any
    // URL-changed state stays.
    if (autofillJSStatus == InitialState)
        autofillJSStatus = ContentChanged;
    else if (autofillJSStatus == Completed)
        autofillJSStatus = CompletedAndContentChanged;
}

void ContestWebView::urlChanged(uint frameIndex)
{
    debugLine(Q_FUNC_INFO, QStringLiteral("URL changed during the contest at frame #") + QString::number(frameIndex)
                               + QLatin1Char('.'));
    // The entry page's own navigation before its first load is no change.
    if (!firstLoadChecked || !isDetectionMode(currentStep.getAutofillMode()))
        return;
    // A URL change overrides a content change: before completion it gives URLChanged, after it
    // CompletedAndURLChanged.
    if (autofillJSStatus == InitialState || autofillJSStatus == ContentChanged)
        autofillJSStatus = URLChanged;
    else if (autofillJSStatus == Completed || autofillJSStatus == CompletedAndContentChanged)
        autofillJSStatus = CompletedAndURLChanged;
}

uint ContestWebView::getFormsCount() const
{
    // Frames still waiting are checked first, so the count includes their forms.
    checkWaitingFrames();
    uint count = 0;
    // With frames {0: forms 0 and 1, 1: none, 2: form 0}, the count is 3.
    for (const QMap<uint, uint> &forms : declaredForms)
        count += uint(forms.size());
    return count;
}

uint ContestWebView::getFramesCount() const
{
    // Every frame has an entry from declareFramesCount, so waiting frames need no check here.
    return uint(declaredForms.size());
}

uint ContestWebView::getFormsCountAtFrame(uint frameIndex) const
{
    // An unknown frame gives 0 with a warning.
    checkWaitingFrames();
    const auto frame = declaredForms.constFind(frameIndex);
    if (frame == declaredForms.constEnd()) {
        warningLine(Q_FUNC_INFO, QStringLiteral("FrameIndex ") + QString::number(frameIndex) + QStringLiteral(" not exists."));
        return 0;
    }
    return uint(frame->size());
}

uint ContestWebView::getFieldsCount(uint frameIndex, uint formIndex) const
{
    checkWaitingFrames();
    // The frame is looked up first, then the form; either one missing gives 0.
    const auto frame = declaredForms.constFind(frameIndex);
    if (frame == declaredForms.constEnd()) {
        warningLine(Q_FUNC_INFO, QStringLiteral("FrameIndex ") + QString::number(frameIndex) + QStringLiteral(" not exists."));
        return 0;
    }
    const auto form = frame->constFind(formIndex);
    if (form == frame->constEnd()) {
        warningLine(Q_FUNC_INFO, QStringLiteral("FrameIndex ") + QString::number(frameIndex) + QStringLiteral(", FormIndex ")
                                     + QString::number(formIndex) + QStringLiteral(" not exists."));
        return 0;
    }
    return *form;
}

// ---------------------------------------------------------------------------
// Input, links, encoder mode and the step's information

bool ContestWebView::swallowed(QEvent *event, bool swallow)
{
    // A swallowed event is accepted, so it does not go up to the parent widget.
    if (swallow)
        event->accept();
    return swallow;
}

void ContestWebView::mousePressEvent(QMouseEvent *event)
{
    // Mouse and wheel input wait until a run ends and finishRun clears inputBlocked.
    if (!swallowed(event, inputBlocked))
        WebView::mousePressEvent(event);
}

void ContestWebView::mouseReleaseEvent(QMouseEvent *event)
{
    if (swallowed(event, inputBlocked))
        return;
    // The page gets the release first; then it counts towards the triple-click.
    WebView::mouseReleaseEvent(event);
    countRelease(event);
}

void ContestWebView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!swallowed(event, inputBlocked))
        WebView::mouseDoubleClickEvent(event);
}

void ContestWebView::mouseMoveEvent(QMouseEvent *event)
{
    if (!swallowed(event, inputBlocked))
        WebView::mouseMoveEvent(event);
}

void ContestWebView::wheelEvent(QWheelEvent *event)
{
    if (!swallowed(event, inputBlocked))
        WebView::wheelEvent(event);
}

void ContestWebView::keyPressEvent(QKeyEvent *event)
{
    // The simulator posts its keys to the view, so keys are not held by inputBlocked; they are
    // swallowed only while an abandoned run's end is pending, which drops keys it still sends.
    if (!swallowed(event, m_droppedKeyboardRuns > 0))
        WebView::keyPressEvent(event);
}

void ContestWebView::keyReleaseEvent(QKeyEvent *event)
{
    if (!swallowed(event, m_droppedKeyboardRuns > 0))
        WebView::keyReleaseEvent(event);
}

void ContestWebView::countRelease(const QMouseEvent *event)
{
    // With the rules off, a None step has nothing to start, so its clicks are not counted.
    if (!serverSettings()->useAutofillDisablingRules()
        && currentStep.getAutofillMode() == DataContestStep::None)
        return;
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    // A release outside the view, such as the end of a drag, does not count.
    if (x < 0 || x > width() || y < 0 || y > height())
        return;
    // The first release opens the window, the second only counts, and the third starts the
    // autofill.
    if (clicksCount == 0) {
        // Releases at 0, 300 and 700 ms start an autofill; at 0, 300 and 900 ms the window closes
        // at 800 and the third release opens a new one.
        clicksTimerId = startTimer(Clock::interval(QStringLiteral("tripleClick"), kClickWindow), Qt::CoarseTimer);
        clicksCount = 1;
        return;
    }
    if (clicksCount == 1) {
        clicksCount = 2;
        return;
    }
    clicksCount = 0;
    killTimer(clicksTimerId);
    clicksTimerId = 0;
    slot_autofill();
}

void ContestWebView::timerEvent(QTimerEvent *event)
{
    // The click window is used once and killed when it fires, which resets the count.
    if (event->timerId() == clicksTimerId) {
        clicksCount = 0;
        killTimer(clicksTimerId);
        clicksTimerId = 0;
        return;
    }
    if (event->timerId() == triesResetTimerId) {
        // The reset timer repeats, so the member's tries go back to 0 at each interval.
        autofillTries = 0;
        return;
    }
    // Any other timer belongs to the base class.
    WebView::timerEvent(event);
}

void ContestWebView::slot_linkClicked(const QUrl &url)
{
    // The address is masked in the log.
    debugLine(Q_FUNC_INFO, QStringLiteral("Analyzing ") + SecretMask::maskUrl(url) + QStringLiteral(" ... "));
    const QString address = url.toString(QUrl::FullyEncoded);
    const QString marker = QStringLiteral("#tolviext");
    if (address.contains(marker)) {
        Dialogs::openLink(QString(address).remove(marker));
        return;
    }
    if (!ToolBox::isWebAddress(url)) {
        warningLine(Q_FUNC_INFO, QStringLiteral("Only web addresses are followed !"));
        return;
    }
    // Links with other schemes are refused; web links load here with the shown page as referrer.
    loadWithReferer(url, this->url().toString(QUrl::FullyEncoded));
}

void ContestWebView::startMismatchReporting()
{
    // Calls while already on do nothing; the reporter is made once and kept across later toggles.
    if (encoderMode)
        return;
    encoderMode = true;
    if (!mismatchReporter) {
        mismatchReporter = new MismatchReporter(this);
        connect(mismatchReporter, &MismatchReporter::sig_reported, this, &ContestWebView::sig_mismatchReported);
    }
    formsDetector->setDetectionMode(FormsDetector::Encoder);
    // The connection is kept so that stop removes this one link and nothing else of the
    // detector's.
    m_reportConnection = connect(formsDetector, &FormsDetector::sig_report, mismatchReporter,
                                 &MismatchReporter::slot_openDialog);
}

void ContestWebView::stopMismatchReporting()
{
    if (!encoderMode)
        return;
    // The detector goes back to Normal, so errors are again sent to the service.
    encoderMode = false;
    formsDetector->setDetectionMode(FormsDetector::Normal);
    disconnect(m_reportConnection);
    // The page's fields answer clicks as usual again.
    formsDetector->enableErrorReporting(false);
}

void ContestWebView::slot_printActionInformations()
{
    const DataContestStep::AutofillMode mode = currentStep.getAutofillMode();
    // getFormsCount checks waiting frames first, so the box counts their forms too.
    QString text = QStringLiteral("Contest ID : ") + QString::number(currentStep.getContestID())
                   + QStringLiteral("\nAction number : ") + QString::number(currentStep.getNumber())
                   + QStringLiteral("\nFrames count : ") + QString::number(declaredForms.size())
                   + QStringLiteral("\nForms count : ") + QString::number(getFormsCount())
                   + QStringLiteral("\nAutofill mode : ") + modeName(mode) + QLatin1Char('\n');
    // The status only means something for detection steps.
    if (isDetectionMode(mode))
        text += QStringLiteral("Autofill JS status : ") + statusName(autofillJSStatus) + QLatin1Char('\n');
    showBox(new QMessageBox(QMessageBox::Information, tr("Information sur l'étape du concours"), text,
                            QMessageBox::Ok, this));
}

// ---------------------------------------------------------------------------
// Autofill trigger and guard rules

bool ContestWebView::isRunInProgress() const
{
    // Also true between startKeyboardRun and the simulator's start, when input is not blocked yet.
    return inputBlocked || m_run != Run::None;
}

bool ContestWebView::isKeyboardRun() const
{
    // A keyboard run counts from startKeyboardRun, before its start arrives.
    return m_run == Run::KeyboardStarting || m_run == Run::Keyboard;
}

QString ContestWebView::stepText() const
{
    return QStringLiteral("Contest #") + QString::number(currentStep.getContestID()) + QStringLiteral(" step ")
           + QString::number(currentStep.getNumber());
}

void ContestWebView::slot_autofill()
{
    // A run in progress or a waiting page box stops every mode, including None.
    if (isRunInProgress() || waitsForMember(Q_FUNC_INFO))
        return;
    const DataContestStep::AutofillMode mode = currentStep.getAutofillMode();
    switch (mode) {
    case DataContestStep::KeyboardSimulation:
        // A keyboard step whose parse failed has already fallen back to detection, so an empty
        // list here is an error of the step itself.
        if (actions.getActions().empty()) {
            report(4007, Q_FUNC_INFO, stepText() + QStringLiteral(" is marked as KeyboardSimulation without code."),
                   __LINE__);
            return;
        }
        startKeyboardRun(actions);
        return;
    case DataContestStep::OnlineDetection:
    case DataContestStep::OfflineDetection:
    case DataContestStep::AutofillLibJSCache: {
        // The rules may show boxes that run a nested loop in which the view is destroyed.
        const QPointer<ContestWebView> self(this);
        const bool allowed = autofillExecutionPreCheck();
        if (!self)
            return;
        if (!allowed) {
            warningLine(Q_FUNC_INFO, QStringLiteral("Autofill (") + modeName(mode)
                                         + QStringLiteral(") cancelled ! (User tries : ")
                                         + QString::number(autofillTries) + QLatin1Char(')'));
            return;
        }
        // A box of the rules may have let something else start meanwhile.
        if (isRunInProgress())
            return;
        // The cache mode hands its cached rules to the detector; the other two pass an empty text
        // and choose their analyser.
        if (mode == DataContestStep::AutofillLibJSCache) {
            formsDetector->setUniqueTextPurposePerForm(false);
            startDetection(currentStep.getAutofillLibJSCache());
            return;
        }
        // OfflineDetection uses the built-in analyser and OnlineDetection does not; both set each
        // text purpose once per form.
        formsDetector->setBuiltinAnalyser(mode == DataContestStep::OfflineDetection);
        formsDetector->setUniqueTextPurposePerForm(true);
        startDetection(QString());
        return;
    }
    case DataContestStep::None:
        autofillExecutionOnEmptyStep();
        return;
    }
    // Reached only for a value outside the enum.
    warningLine(Q_FUNC_INFO, QStringLiteral("Should never happens !"));
}

void ContestWebView::startDetection(const QString &cache)
{
    // The step's switches go to the detector before each execution.
    formsDetector->setFocusingDisabled(currentStep.isFocusingDisabled());
    formsDetector->setEventsGenerationDisabled(currentStep.isEventsGenerationDisabled());
    formsDetector->execute(cache);
}

bool ContestWebView::autofillExecutionPreCheck()
{
    const ServerSettings *rules = serverSettings();
    // Without the rules, every run is allowed and only a page with no form is reported.
    if (!rules->useAutofillDisablingRules()) {
        if (getFormsCount() == 0)
            report(4009, Q_FUNC_INFO, stepText() + QStringLiteral(", an autofill is starting on a page with no form !"),
                   __LINE__);
        return true;
    }

    // A page with no form is always refused, whatever the answer.
    if (getFormsCount() == 0) {
        warningLine(Q_FUNC_INFO, QStringLiteral("CASE 1 : no form !"));
        // While the tries stay within the limit, the refusal is silent.
        if (checkTriesLimit())
            return false;
        const QString text = QStringLiteral("Autofill executed on a page without any form for the ") + stepText()
                             + QStringLiteral(" !");
        if (rules->quietAutofillDisablingRules()) {
            report(4012, Q_FUNC_INFO, text + kQuietEnding, __LINE__);
            return false;
        }
        const Answer answer = askQuestion(kNoFormText, kSeeAFormButton);
        if (answer == Answer::First) {
            report(4020, Q_FUNC_INFO, text + kYesEnding, __LINE__);
            inform(QStringLiteral("Tolvi nous a bien remonté cette erreur, merci de le remplir à la main."));
        } else if (answer == Answer::Second) {
            report(4021, Q_FUNC_INFO, text + kNoEnding, __LINE__);
        }
        return false;
    }

    // Before any completion the run is allowed.
    if (autofillJSStatus != Completed && autofillJSStatus != CompletedAndContentChanged
        && autofillJSStatus != CompletedAndURLChanged)
        return true;
    warningLine(Q_FUNC_INFO, QStringLiteral("CASE 2/3 : autofill already completed !"));
    if (checkTriesLimit())
        return false;
    // Only plain Completed is "completed"; both changed states use the URL-changed text, codes and
    // button.
    const bool completed = autofillJSStatus == Completed;
    const QString text = (completed ? QStringLiteral("Autofill already executed for the ")
                                    : QStringLiteral("Autofill already executed but URL changed for the "))
                         + stepText() + QStringLiteral(" !");
    // In quiet mode the run is allowed after the report.
    if (rules->quietAutofillDisablingRules()) {
        report(completed ? 4010 : 4011, Q_FUNC_INFO, text + kQuietEnding, __LINE__);
        return true;
    }
    const Answer answer = askQuestion(kAgainText, completed ? kFillAgainButton : kFillShownButton);
    // The view went during the box: refused without a report.
    if (answer == Answer::ViewGone)
        return false;
    if (answer == Answer::Second) {
        report(completed ? 4018 : 4019, Q_FUNC_INFO, text + kNoEnding, __LINE__);
        return false;
    }
    // Filling a completed form again is allowed; on a changed page a yes is still refused, and the
    // member is shown the instructions instead.
    if (completed) {
        report(4016, Q_FUNC_INFO, text + kYesEnding, __LINE__);
        return true;
    }
    report(4017, Q_FUNC_INFO, text + kYesEnding, __LINE__);
    emit sig_startActionsAreaBlinking();
    // The blinking stops only if the view still exists once the box is closed.
    if (inform(kFollowInstructions))
        emit sig_stopActionsAreaBlinking();
    return false;
}

void ContestWebView::autofillExecutionOnEmptyStep()
{
    const ServerSettings *rules = serverSettings();
    // Without the rules, a None step ignores the gesture.
    if (!rules->useAutofillDisablingRules())
        return;
    warningLine(Q_FUNC_INFO, QStringLiteral("CASE 4 : execution asks by user with a non autofill action !"));
    if (checkTriesLimit())
        return;
    const QString text = QStringLiteral("User tries to execute an autofill on the contest #")
                         + QString::number(currentStep.getContestID()) + QStringLiteral(" step ")
                         + QString::number(currentStep.getNumber()) + QStringLiteral(" but set to None !");
    if (rules->quietAutofillDisablingRules()) {
        report(4013, Q_FUNC_INFO, text + kQuietEnding, __LINE__);
        return;
    }
    // The answers are checked in order: no, then the view gone, and anything else counts as yes.
    const Answer answer = askQuestion(kNoAutofillText, kFillShownButton);
    if (answer == Answer::Second) {
        report(4015, Q_FUNC_INFO, text + kNoEnding, __LINE__);
        return;
    }
    if (answer == Answer::ViewGone)
        return;
    report(4014, Q_FUNC_INFO, text + kYesEnding, __LINE__);
    emit sig_startActionsAreaBlinking();
    if (inform(kFollowInstructions))
        emit sig_stopActionsAreaBlinking();
}

bool ContestWebView::checkTriesLimit()
{
    // It returns true while the tries stay at or below the limit; with a limit of 2, tries 1 and 2
    // return true, and try 3 returns false and resets the count to 0.
    ++autofillTries;
    if (quint32(autofillTries) <= serverSettings()->getAutofillTriesLimit())
        return true;
    autofillTries = 0;
    return false;
}

void ContestWebView::slot_forceOfflineAutodetection()
{
    if (isRunInProgress() || waitsForMember(Q_FUNC_INFO))
        return;
    // The forced detections skip the guard rules and the step's focusing and events switches.
    formsDetector->setBuiltinAnalyser(true);
    formsDetector->execute(QString());
}

void ContestWebView::slot_forceOnlineAutodetection()
{
    if (isRunInProgress() || waitsForMember(Q_FUNC_INFO))
        return;
    formsDetector->setBuiltinAnalyser(false);
    formsDetector->execute(QString());
}

ContestWebView::Answer ContestWebView::askQuestion(const QString &text, const QString &firstButton)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Oups, il semble y avoir un petit souci..."), text,
                                QMessageBox::NoButton, this);
    box->addButton(firstButton, QMessageBox::YesRole);
    box->addButton(QStringLiteral("Je n'ai pas fait exprès, c'est un accident"), QMessageBox::NoRole);
    const std::optional<QMessageBox::ButtonRole> role = showBox(box);
    if (!role)
        return Answer::ViewGone;
    // Any other role, including InvalidRole when the box closes with no button pressed, counts as
    // the second answer.
    return *role == QMessageBox::YesRole ? Answer::First : Answer::Second;
}

bool ContestWebView::inform(const QString &text)
{
    // True if the view still exists after the box.
    return bool(showBox(new QMessageBox(QMessageBox::Information, QStringLiteral("Tolvi"), text, QMessageBox::Ok,
                                        this)));
}

std::optional<QMessageBox::ButtonRole> ContestWebView::showBox(QMessageBox *box)
{
    const QPointer<ContestWebView> self(this);
    // The box is a child of the view, so it is deleted along with the view; otherwise it is
    // deleted here after its role is read.
    QAbstractButton *pressed = Dialogs::exec(*box);
    // The box went with the view.
    if (!self)
        return std::nullopt;
    const QMessageBox::ButtonRole role = pressed ? box->buttonRole(pressed) : QMessageBox::InvalidRole;
    delete box;
    return role;
}

// ---------------------------------------------------------------------------
// Runs

bool ContestWebView::startKeyboardRun(const ActionsList &program)
{
    // Refused while the simulator still runs: its program is never replaced
    // under the running thread.
    if (!eventsSimulator->setActions(program, currentStep.getContestID(), currentStep.getNumber())) {
        qWarning() << "[" << Q_FUNC_INFO << "] The keyboard simulator is busy, run refused !";
        return false;
    }
    // The run stays KeyboardStarting until the simulator's start arrives in slot_processStarted.
    m_run = Run::KeyboardStarting;
    eventsSimulator->start(QThread::InheritPriority);
    return true;
}

void ContestWebView::abandonKeyboardRun()
{
    // A run that is not a keyboard run is left to abandonDetectionRun.
    if (!isKeyboardRun())
        return;
    eventsSimulator->interrupt();
    eventsSimulator->dropHeldKey();
    // Counted so that the stopped run's start and end are dropped when they arrive.
    ++m_droppedKeyboardRuns;
    const bool started = m_run == Run::Keyboard;
    m_run = Run::None;
    // A run that never started had no start hook and no blocked input, so nothing is announced.
    if (!started)
        return;
    // The run waits for the member's answer to a box of the page: the page
    // goes before it could finish.
    const bool cut = static_cast<const WebPage *>(page())->isWaitingForBox();
    // The page hears that the run failed before the view's listeners do.
    evaluateInMainFrame(simulatorEndedHook(false));
    finishRun(false);
    if (cut)
        tellTypingCut();
}

void ContestWebView::tellTypingCut()
{
    warningLine("void ContestWebView::slot_processEnded(bool)",
                QStringLiteral("The page's box ended the keyboard run before its end."));
    // Parented to the window, not the view, and opened without a nested loop.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tolvi"), kTypingCutText, QMessageBox::Ok,
                                window());
    // Not a nested loop: the run may end inside the page's own call.
    Dialogs::open(box, this);
}

// The detector's run ends silently (a forced stop may have ended it
// already); it ends here for the contest page.
void ContestWebView::abandonDetectionRun()
{
    if (m_run != Run::Detection)
        return;
    // The detector may already be stopped when a forced interrupt ended it.
    if (formsDetector->isRunning())
        formsDetector->interrupt(true);
    m_run = Run::None;
    // The detection run's end goes out as a failure.
    finishRun(false);
}

void ContestWebView::evaluateInMainFrame(const QString &script)
{
    // The page may have no main frame, and then the script is not run.
    if (QWebFrame *mainFrame = page()->mainFrame())
        mainFrame->evaluateJavaScript(script);
}

void ContestWebView::finishRun(bool success)
{
    // Input is freed before the signal, so a listener can start another run.
    inputBlocked = false;
    emit sig_processEnded(success);
}

void ContestWebView::slot_processStarted()
{
    if (sender() == eventsSimulator) {
        // A keyboard start is dropped while abandoned runs are pending or when no keyboard run is
        // expected.
        if (m_droppedKeyboardRuns > 0 || m_run != Run::KeyboardStarting) {
            qDebug() << "[" << Q_FUNC_INFO << "] Start of a stopped keyboard run dropped.";
            return;
        }
        m_run = Run::Keyboard;
    } else {
        // A detector start always makes a detection run, including forced ones.
        m_run = Run::Detection;
    }
    inputBlocked = true;
    evaluateInMainFrame(QStringLiteral(
        "if ( typeof(TolviEventsSimulatorStarted) === 'function' ) {TolviEventsSimulatorStarted();};"));
    // The start in seconds gives the end statistic its delay.
    processStartTime = quint32(Clock::currentSecsSinceEpoch());
    // Only detection runs send start and end statistics.
    if (m_run == Run::Detection)
        sendContestAutofillStartStat(int(currentStep.getContestID()), int(currentStep.getNumber()));
    emit sig_processStarted();
}

void ContestWebView::slot_processEnded(bool success)
{
    // Each pending abandoned run takes one end, in the order the ends arrive.
    if (m_droppedKeyboardRuns > 0) {
        --m_droppedKeyboardRuns;
        qDebug() << "[" << Q_FUNC_INFO << "] End of a stopped keyboard run dropped.";
        return;
    }
    if (!isKeyboardRun()) {
        qWarning() << "[" << Q_FUNC_INFO << "] No keyboard run in progress, end dropped !";
        return;
    }
    // A box the last keys made the page show is the member's to answer
    // before the run is over.
    auto *shown = static_cast<WebPage *>(page());
    // The end waits while the page's box is open, and comes back through holdEndUntilAnswered.
    if (shown->isWaitingForBox()) {
        holdEndUntilAnswered(shown, success);
        return;
    }
    // The keys it posted reached the page before this end.
    evaluateInMainFrame(simulatorEndedHook(success));
    m_run = Run::None;
    finishRun(success);
    // The simulator tells when a page's box ended the run early.
    if (!success && eventsSimulator->wasEndedByBox())
        tellTypingCut();
}

// Comes back once the page's call of its last box has returned; the run
// may have been abandoned meanwhile, its end then dropped there.
void ContestWebView::holdEndUntilAnswered(WebPage *shown, bool success)
{
    m_heldEnd = success;
    // Every box closing is seen, but the end is released only once no box waits any more.
    m_heldEndConnection = connect(shown, &WebPage::sig_boxClosed, this, [this] {
        if (!static_cast<const WebPage *>(page())->isWaitingForBox())
            QMetaObject::invokeMethod(this, &ContestWebView::releaseHeldEnd, Qt::QueuedConnection);
    });
}

void ContestWebView::releaseHeldEnd()
{
    // Always disconnected; with no held end, which is the case when pageReplaced calls, nothing
    // more happens.
    disconnect(m_heldEndConnection);
    if (!m_heldEnd)
        return;
    const bool success = *m_heldEnd;
    // Reset before the re-entry, so slot_processEnded cannot hold the same end twice.
    m_heldEnd.reset();
    slot_processEnded(success);
}

void ContestWebView::slot_processEnded(FormsDetector::DetectionStatus status)
{
    if (m_run != Run::Detection) {
        qWarning() << "[" << Q_FUNC_INFO << "] No detection in progress, end dropped !";
        return;
    }
    m_run = Run::None;
    // The reporter gets the analysis before the statistics and the outcome are handled.
    handOverToReporter();
    const int contestID = int(currentStep.getContestID());
    const int actionNumber = int(currentStep.getNumber());
    sendContestAutofillEndStat(contestID, actionNumber, status,
                               int(Clock::currentSecsSinceEpoch() - qint64(processStartTime)));
    if (status == FormsDetector::NoError) {
        // Only a full success marks the step completed; a member's interruption ends it as a
        // success without doing so.
        autofillJSStatus = Completed;
        finishRun(true);
        return;
    }
    if (status == FormsDetector::UserInterruption) {
        finishRun(true);
        return;
    }
    // The boxes' texts name no field: the fields the member fills by hand
    // are told here.
    if (status == FormsDetector::AutofillScriptExecutionInvalidData)
        warningLine(Q_FUNC_INFO, formsDetector->getAutofillMessage());

    // The input stays blocked until the member has read the box.
    const QPointer<ContestWebView> self(this);
    // The signal goes with input still blocked; a listener may destroy the view.
    emit sig_processEnded(false);
    if (!self)
        return;
    report(4001, Q_FUNC_INFO,
           QStringLiteral("Error during process with contest #") + QString::number(contestID) + QStringLiteral(" : ")
               + FormsDetector::detectionStatusToString(status),
           __LINE__);
    // Outside Normal mode only the member is warned; nothing goes to the service.
    if (formsDetector->getDetectionMode() != FormsDetector::Normal) {
        Dialogs::warning(nullptr, QStringLiteral("Tolvi"), QStringLiteral("L'auto-remplissage n'a pas fonctionné."));
        if (self)
            inputBlocked = false;
        return;
    }
    if (currentStep.getAutofillMode() == DataContestStep::AutofillLibJSCache) {
        // The cached rules no longer fit the page: the built-in analyser
        // tries again, and the step stays so until it is loaded again.
        sendContestAutofillError(contestID, actionNumber, FormsDetector::JSCacheInvalid);
        // Lasts until the step is loaded again.
        currentStep.setAutofillMode(DataContestStep::OfflineDetection);
        inputBlocked = false;
        // Once the end of the first run has reached everyone who listens,
        // and only if the view still shows that step.
        QMetaObject::invokeMethod(
            this,
            [this, contestID, actionNumber] {
                // The retry runs only if the same contest, step and fallback mode are still shown;
                // it goes through the forced offline slot, without the guard rules.
                if (int(currentStep.getContestID()) == contestID && int(currentStep.getNumber()) == actionNumber
                    && currentStep.getAutofillMode() == DataContestStep::OfflineDetection)
                    slot_forceOfflineAutodetection();
            },
            Qt::QueuedConnection);
        return;
    }
    // Any other failure in Normal mode goes to the service with the detector's execution log.
    sendContestAutofillError(contestID, actionNumber, status);
    Dialogs::warning(nullptr, QStringLiteral("Tolvi"),
                     QStringLiteral("Oops, Tolvi a rencontré un petit souci technique.\nMerci de bien suivre les "
                                    "instructions affichées en haut de l'écran ou de remplir le formulaire à la "
                                    "main si cela ne fonctionne pas."));
    // The view may be gone after the warning box.
    if (self)
        inputBlocked = false;
}

void ContestWebView::handOverToReporter()
{
    const char *const function = "void ContestWebView::slot_processEnded(FormsDetector::DetectionStatus)";
    // Only keyboard and detection modes in encoder mode hand the analysis over; the cache mode has
    // none to report.
    switch (currentStep.getAutofillMode()) {
    case DataContestStep::KeyboardSimulation:
    case DataContestStep::OnlineDetection:
    case DataContestStep::OfflineDetection:
        if (!encoderMode)
            return;
        mismatchReporter->setContestData(formsDetector->getAnalysisJSON(), currentStep.getContestID(),
                                         currentStep.getNumber());
        // The fields of the analysis are now known: a click on one reports it.
        formsDetector->enableErrorReporting(true);
        return;
    case DataContestStep::AutofillLibJSCache:
        return;
    case DataContestStep::None:
        debugLine(function, QStringLiteral("Action autofill type set to none ..."));
        return;
    }
    // Reached only for a value outside the enum.
    qCritical().noquote() << "[" << function << "] Unknow autofill mode !? Should never happen ...";
}

void ContestWebView::slot_scriptsSeemsCrashed()
{
    // The watchdog of a detection that is no longer in progress is ignored.
    if (m_run != Run::Detection) {
        qWarning() << "[" << Q_FUNC_INFO << "] No detection in progress, watchdog dropped !";
        return;
    }
    m_run = Run::None;
    const int contestID = int(currentStep.getContestID());
    const int actionNumber = int(currentStep.getNumber());
    // The run had no proper end, so the delay is sent as 0.
    sendContestAutofillEndStat(contestID, actionNumber, FormsDetector::ScriptsCrashed, 0);
    report(4002, Q_FUNC_INFO,
           QStringLiteral("The script seems crashed during autofill process with contest #")
               + QString::number(contestID),
           __LINE__);
    // In encoder mode the crash is only reported, not sent as a contest error.
    if (formsDetector->getDetectionMode() == FormsDetector::Normal)
        sendContestAutofillError(contestID, actionNumber, FormsDetector::ScriptsCrashed);
    finishRun(false);
}

void ContestWebView::slot_interruptProcess(bool force)
{
    const DataContestStep::AutofillMode mode = currentStep.getAutofillMode();
    // Whatever the step, the engine that runs is the one stopped (a shared
    // e-mail is typed on any step, a forced detection runs on any step).
    if (isKeyboardRun() || mode == DataContestStep::KeyboardSimulation)
        eventsSimulator->interrupt();
    if (formsDetector->isRunning() || isDetectionMode(mode))
        formsDetector->interrupt(force);
    // A non-forced stop lets the engine end the run through its own end signal.
    if (!force)
        return;
    qDebug() << "[" << Q_FUNC_INFO << "] Forced stop !";
    // A forced keyboard stop abandons the run, which drops its later end.
    if (isKeyboardRun()) {
        abandonKeyboardRun();
        return;
    }
    // Free before the run's end is announced: a handler may start another.
    inputBlocked = false;
    abandonDetectionRun();
}

void ContestWebView::slot_interruptProcess()
{
    slot_interruptProcess(false);
}

void ContestWebView::slot_autofillRandomEmailAddress()
{
    Account *account = Globals::instance()->getAccount();
    if (!account->isShareGameEmail()) {
        const QString text = QStringLiteral(
            "Vous devez partager votre email de jeu pour utiliser cette fonction. Pour l'activer, rendez vous sur "
            "votre profil et allez sur \"Configuration Tolvi\" et cochez \"Je désire utiliser la fonction de partage "
            "des emails avec mon adresse\"");
        showBox(new QMessageBox(QMessageBox::Information, QStringLiteral("Partage d'emails"), text, QMessageBox::Ok,
                                this));
        return;
    }
    if (isRunInProgress()) {
        qWarning() << "[" << Q_FUNC_INFO << "] An autofill is in progress, the shared e-mail waits !";
        return;
    }
    if (waitsForMember(Q_FUNC_INFO))
        return;
    ActionsList program;
    // The shared e-mail is typed as a one-action keyboard program on any step.
    program.emplace<StringAction>(account->getProfile()->getNextSharedEmail().toStdString(), false, false, false);
    // The simulator may be busy and refuse it, and then nothing is typed.
    startKeyboardRun(program);
}

// ---------------------------------------------------------------------------
// Requests to the service

namespace {

// True if sent; otherwise the failure is reported with the caller's code and line.
bool sendOrReport(const ServerRequest &request, uint code, const char *function, int line)
{
    if (sendAndForget(request))
        return true;
    report(code, function, QStringLiteral("Unable to generate request !"), line);
    return false;
}

} // namespace

bool ContestWebView::sendContestAutofillStartStat(int contestID, int actionNumber)
{
    // Contest ID 0 sends nothing and returns false.
    if (contestID == 0)
        return false;
    ServerRequest request(Connectivity::AppAutofillSetStats, false);
    request.addGETVariable(QStringLiteral("type"), QStringLiteral("start"), true);
    request.addGETVariable(QStringLiteral("contest_id"), QString::number(contestID), true);
    request.addGETVariable(QStringLiteral("action_number"), QString::number(actionNumber), true);
    return sendOrReport(request, 1024, Q_FUNC_INFO, __LINE__);
}

bool ContestWebView::sendContestAutofillEndStat(int contestID, int actionNumber,
                                                FormsDetector::DetectionStatus status, int delay)
{
    if (contestID == 0)
        return false;
    ServerRequest request(Connectivity::AppAutofillSetStats, false);
    request.addGETVariable(QStringLiteral("type"), QStringLiteral("end"), true);
    request.addGETVariable(QStringLiteral("contest_id"), QString::number(contestID), true);
    request.addGETVariable(QStringLiteral("action_number"), QString::number(actionNumber), true);
    // The status goes as the detector's text for it, the delay in seconds.
    request.addGETVariable(QStringLiteral("status"), FormsDetector::detectionStatusToString(status), true);
    request.addGETVariable(QStringLiteral("delay"), QString::number(delay), true);
    return sendOrReport(request, 1025, Q_FUNC_INFO, __LINE__);
}

bool ContestWebView::sendContestAutofillError(int contestID, int actionNumber, FormsDetector::DetectionStatus status)
{
    if (contestID == 0)
        return false;
    qCritical().noquote() << "[" << Q_FUNC_INFO << "] Contest #" + QString::number(contestID) + " autofill crashed !";
    // The status and the detector's execution log go into the error text as they are.
    QString error = QStringLiteral("Erreur automatique (auto-remplissage) avec le concours #") + QString::number(contestID)
                    + QStringLiteral(" à l'étape #") + QString::number(actionNumber) + QStringLiteral(" : ")
                    + FormsDetector::detectionStatusToString(status);
    const QString logs = formsDetector->getExecutionLogText();
    if (!logs.isEmpty())
        error += QStringLiteral("\nExecution logs :\n") + logs;
    ServerRequest request(Connectivity::AppContestSetError, false);
    request.addPOSTVariable(QStringLiteral("cid"), QString::number(contestID), true);
    request.addPOSTVariable(QStringLiteral("cat_num"), QStringLiteral("6"), true);
    request.addPOSTVariable(QStringLiteral("errstr"), error, true);
    // The platform type goes with each error.
    request.addPOSTVariable(QStringLiteral("os_type"), Globals::osType, true);
    return sendOrReport(request, 1026, Q_FUNC_INFO, __LINE__);
}
