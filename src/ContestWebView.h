#ifndef CONTESTWEBVIEW_H
#define CONTESTWEBVIEW_H

#include "ActionsList.h"
#include "DataContest.h"
#include "DataContestStep.h"
#include "FormsDetector.h"
#include "WebView.h"

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QWebFrame>

#include <optional>

class EventsSimulator;
class FormsCheckerHost;
class MismatchReporter;

// The embedded browser in which the member plays one contest, step after
// step, and the two engines that fill its pages: the keyboard simulator (a
// step's program in the actions language) and the forms detector.
//
// The contest page drives it:
//  - loadContestPage(contest) once per contest opened (after choosing
//    private browsing), then loadStep(step, managerID) for each step shown,
//    and showLoadingPage() when the contest is closed;
//  - slot_autofill() (triple click in the page, autofill shortcut or
//    button), slot_autofillRandomEmailAddress(), slot_interruptProcess()
//    (overloaded: qOverload<>() for the shortcut, qOverload<bool>() with
//    force when it resets the contest's page), and for administrators the
//    forced detections, slot_printActionInformations() and the encoder mode
//    (startMismatchReporting / stopMismatchReporting).
// What a caller connects to:
//  - sig_processStarted() and sig_processEnded(bool success): one end for
//    each start, whichever engine ran (a forced interruption or a contest
//    closed mid-run ends the run with false);
//  - sig_startActionsAreaBlinking() / sig_stopActionsAreaBlinking(): around
//    a box asking the member to follow the step's instructions;
//  - sig_mismatchReported(bool): relays the encoder mode's reporter;
//  - sig_closeContest(): never emitted by the view itself; the contest
//    page closes its contest on it;
//  - and QWebView's own loadStarted / loadProgress / loadFinished.
//
// Pages reach the program only through small objects of their own: one
// FormsCheckerHost per frame (the forms checker library, run in each frame
// of the detector's walk after every load; in a child frame whose document
// runs no script, once a script environment is made for it or the view
// reads its forms) and, on keyboard steps, the simulator's script object as
// "TolviEventsSimulator" in the main frame.
class ContestWebView : public WebView
{
    Q_OBJECT

public:
    // The state of the current step's page, as the forms checker and the
    // runs saw it; the guard rules read it.
    enum AutofillJSStatus {
        InitialState = 0,
        ContentChanged = 1,
        URLChanged = 2,
        Completed = 3,
        CompletedAndContentChanged = 4,
        CompletedAndURLChanged = 5
    };
    Q_ENUM(AutofillJSStatus)

    explicit ContestWebView(QWidget *parent = nullptr);
    ~ContestWebView() override;

    void loadContestPage(const DataContest &contest);
    // Makes a copy of the step the current one and prepares its autofill; it
    // loads no page. managerID selects the member's keyring at the organiser.
    void loadStep(const DataContestStep &step, uint managerID);
    // Ends the contest in the view: runs stopped, the windows its pages
    // opened closed, the loading page shown in place of its page, whatever
    // that page asks.
    void showLoadingPage();
    // Whether the contest's page lets the member leave it: its leave prompt
    // asked, when it has one.
    bool pageLetsGo();

    // Encoder mode, for administrators: a field the member points at after a
    // detection run opens the mismatch reporter on it.
    void startMismatchReporting();
    void stopMismatchReporting();

    // What the forms checker reports, under the walk index of its frame.
    void declareFramesCount(uint framesCount);
    void declareForm(uint frameIndex, uint formIndex, uint formElementsCount);
    void contentChanged(uint frameIndex);
    void urlChanged(uint frameIndex);

    // The forms declared since the last load; a frame not read at the load
    // is read first.
    uint getFormsCount() const;
    uint getFramesCount() const;
    uint getFormsCountAtFrame(uint frameIndex) const;
    uint getFieldsCount(uint frameIndex, uint formIndex) const;

    AutofillJSStatus getAutofillJSStatus() const { return autofillJSStatus; }
    const DataContestStep &getCurrentStep() const { return currentStep; }
    const ActionsList &getActions() const { return actions; }
    const QUrl &getContestURL() const { return contestURL; }
    int getAutofillTries() const { return autofillTries; }
    bool isInputBlocked() const { return inputBlocked; }
    bool isEncoderMode() const { return encoderMode; }
    FormsDetector *getFormsDetector() const { return formsDetector; }
    EventsSimulator *getEventsSimulator() const { return eventsSimulator; }
    MismatchReporter *getMismatchReporter() const { return mismatchReporter; }

    // The service's autofill statistics and error report; nothing is sent
    // for contest 0. The replies are not read.
    bool sendContestAutofillStartStat(int contestID, int actionNumber);
    bool sendContestAutofillEndStat(int contestID, int actionNumber, FormsDetector::DetectionStatus status,
                                    int delay);
    bool sendContestAutofillError(int contestID, int actionNumber, FormsDetector::DetectionStatus status);

signals:
    void sig_processStarted();
    void sig_processEnded(bool success);
    void sig_closeContest();
    void sig_mismatchReported(bool success);
    void sig_startActionsAreaBlinking();
    void sig_stopActionsAreaBlinking();

public slots:
    void slot_autofillRandomEmailAddress();
    void slot_autofill();
    void slot_forceOfflineAutodetection();
    void slot_forceOnlineAutodetection();
    void slot_interruptProcess(bool force);
    void slot_interruptProcess();
    void slot_printActionInformations();

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    // Keys still on their way from a keyboard run that was stopped.
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // The view's bindings, on the new page (WebView::renewPageOnPark).
    void pageReplaced() override;

protected slots:
    void slot_loadFinished(bool ok) override;

private slots:
    void slot_linkClicked(const QUrl &url);
    void slot_processStarted();
    void slot_processEnded(bool success);
    void slot_processEnded(FormsDetector::DetectionStatus status);
    void slot_scriptsSeemsCrashed();
    void slot_frameCreated(QWebFrame *frame);
    void slot_frameLoadStarted();

private:
    // The run whose start or end the view waits for. A keyboard run is
    // started by the view before its (queued) start arrives.
    enum class Run { None, KeyboardStarting, Keyboard, Detection };
    enum class Answer { First, Second, ViewGone };

    void bindPage();
    void applyBrowsingSwitches(const DataContest &contest);
    void startTriesResetTimer();
    void stopTriesResetTimer();
    void prepareKeyboardStep(uint managerID);
    void prepareCacheStep();


    void checkFirstLoad();
    void installFormsChecker();
    void checkFrame(QWebFrame *frame, uint frameIndex);
    void checkWaitingFrames() const;
    void scriptEnvironmentMade(QWebFrame *frame);
    void declareCheckedForms(uint frameIndex, const QVariant &answer);
    void exposeEventsSimulator();
    void injectContestScript();

    bool isRunInProgress() const;
    bool isKeyboardRun() const;
    bool startKeyboardRun(const ActionsList &program);
    void startDetection(const QString &cache);
    // Ends a keyboard run for the view at once; what the simulator still
    // types or signals of it is dropped.
    void abandonKeyboardRun();
    void holdEndUntilAnswered(WebPage *shown, bool success);
    void releaseHeldEnd();
    // A box of the page kept the keyboard run from finishing: the member
    // learns that the form is not complete.
    void tellTypingCut();
    void abandonDetectionRun();
    void evaluateInMainFrame(const QString &script);
    void finishRun(bool success);
    void handOverToReporter();
    // Accepts the event unseen when swallow is set.
    static bool swallowed(QEvent *event, bool swallow);
    void countRelease(const QMouseEvent *event);

    // A page whose box waits for the member is not filled meanwhile: its
    // script waits beneath the box.
    bool waitsForMember(const char *function) const;
    bool autofillExecutionPreCheck();
    void autofillExecutionOnEmptyStep();
    bool checkTriesLimit();
    QString stepText() const;

    // The modal boxes of the view. A box is shown with the view as its
    // parent and waits in a nested loop, during which the view may go: then
    // nothing further of the view may be touched (ViewGone, false, nothing).
    Answer askQuestion(const QString &text, const QString &firstButton);
    bool inform(const QString &text);
    // Takes the box; the role of the button pressed (InvalidRole: closed
    // without one).
    std::optional<QMessageBox::ButtonRole> showBox(QMessageBox *box);

    EventsSimulator *eventsSimulator;
    ActionsList actions;
    QMap<uint, QMap<uint, uint>> declaredForms;
    FormsDetector *formsDetector;
    MismatchReporter *mismatchReporter = nullptr;
    AutofillJSStatus autofillJSStatus = InitialState;
    int autofillTries = 0;
    int triesResetTimerId = 0;
    DataContestStep currentStep;
    QUrl contestURL;
    bool firstLoadChecked = false;
    int clicksCount = 0;
    int clicksTimerId = 0;
    bool encoderMode = false;
    QString injectJavascript;
    quint32 processStartTime = 0;
    bool inputBlocked = false;

    // The contest whose browsing switches the page has.
    std::optional<DataContest> m_switches;
    // A keyboard run's end that waits for the member's answer to a box.
    std::optional<bool> m_heldEnd;
    QMetaObject::Connection m_heldEndConnection;
    Run m_run = Run::None;
    // Stopped keyboard runs whose end is still to come: what they type and
    // signal until then is dropped.
    int m_droppedKeyboardRuns = 0;
    QList<FormsCheckerHost *> m_checkerHosts;
    // Since the last finished load: whether the main frame loaded a new
    // document, and which child frames did.
    bool m_mainFrameLoaded = false;
    QList<QPointer<QWebFrame>> m_loadedChildFrames;
    // The frames whose document the engine made a script environment for.
    QList<QPointer<QWebFrame>> m_scriptedFrames;
    // Child frames of the last load left without a checker, by their index
    // in the walk: their documents run no script, and nothing but a load
    // changes them until one does.
    mutable QList<QPair<QPointer<QWebFrame>, uint>> m_waitingFrames;
    QMetaObject::Connection m_reportConnection;
};

#endif // CONTESTWEBVIEW_H
