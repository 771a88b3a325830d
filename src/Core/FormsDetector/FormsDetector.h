#ifndef FORMSDETECTOR_H
#define FORMSDETECTOR_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <set>
#include <tuple>

class DDSField;
class DDSForm;
class DetectorNotifier;
class FrameLibraries;
class PaintProbe;
class QNetworkReply;
class QTimer;
class QWebFrame;
class QWebView;

// Fills the entry forms shown in one web view, through the script libraries
// it injects into the page's frames.
//
// A run, started by execute() and always closed by exactly one of
// sig_processEnded or sig_scriptsSeemsCrashed (or by a forced interrupt,
// which ends it silently):
//  1. execute("") walks the page's frames (FrameWalk: main frame, then
//     children depth first; the index of a frame is its place in the walk),
//     gives each frame a DetectorNotifier as "TolviDetectorNotifier" and its
//     document's channel a PaintProbe, and evaluates the detection libraries
//     and lines in it (the version request only in the main frame; a later
//     run evaluates them again, and the document goes on with the libraries
//     it keeps); a child frame that holds no field gets none, and says
//     nothing. Each frame's detector
//     library describes the frame before the script returns, or, where the
//     page is still to show its forms (a form shown once scrolled to,
//     running animations), says it started and describes it within
//     LookLimit ("formsDetectorLook" for Clock). A frame that said nothing
//     by then (sandboxed, no script) or that failed is kept as a skippable
//     frame without forms; a main frame that said nothing or failed ends
//     the run with DetectionFailed.
//  2. From the event loop, the frames' descriptions become one detection
//     document (getDetectionJSON), then the analysed one (getAnalysisJSON):
//     built in, or asked of the service's analyser page without blocking
//     (30 s at most, "formsDetectorAnalyzer" for Clock; an answer that
//     comes after its run ended is dropped).
//  3. Rules are made per (frame, form) and the autofill script is evaluated
//     frame after frame, each frame with its own rules only; the next frame
//     starts when the previous one reported 0, or 3 (fields it could not
//     fill, named in its message: the others are filled). The run ends with
//     the first other status; after the last frame with NoError, or with
//     AutofillScriptExecutionInvalidData when a frame left fields to the
//     member (getAutofillMessage() names them). Rules that fill nothing at
//     all end the run with AutofillScriptGenerationFailed, and a frame with
//     rules that is gone, that loads another document during the run (the
//     main frame: whatever the phase), or whose autofill did not start (the
//     document took no library), with
//     AutofillScriptExecutionFormNotFound.
// execute(cache) starts at step 3 from an analysed document (a step's cached
// rules); its autofill scripts bring the notifier library along. Frame
// numbers in a cache are places in the walk of the page it was made on.
//
// Page callbacks never run program logic inside the page's call: the
// notifiers record and hand over through the event loop, so sig_processEnded
// and everything else reaches handlers from the event loop (or from
// execute()/interrupt() themselves), never from inside page script.
// Answers from an ended run, repeated answers and answers from a frame the
// run is not waiting for are ignored.
//
// The watchdog (20 s from execute, "formsDetectorWatchdog" for Clock) ends a
// run that is still under way: notifiers deleted, an analysis request
// aborted, isRunning() false, then sig_scriptsSeemsCrashed(); the contest
// view then reports ScriptsCrashed and may start a new run from its handler.
// sig_processEnded is not emitted for that run.
//
// However a run ends, the autofill of a frame that has not answered yet is
// told to stop before the end is announced: nothing is typed afterwards.
//
// The libraries reach a document only through FrameLibraries: the
// built-ins (ScriptLibraries::Builtins) as soon as its window object exists,
// before the page's own scripts run, so that the libraries work with the
// engine's built-ins whatever the page makes of them later; the others with
// a run (detection or autofill) or with error reporting, each handed the
// registry of the libraries the document keeps, which no page script can
// reach, and the program's lines run with those libraries by their names,
// none of them a name of the page's window.
//
// The contest view also runs the forms checker library in the frames of the
// walk after a load (a child frame whose document runs no script when the
// view needs its forms): getFormsCheckerLibrary() through
// evaluateLibrary(), then the lines
// "TolviFormsChecker.frameIndex = N;\nreturn TolviFormsChecker.execute();" through
// runLines(), with its
// "TolviFormsCheckerHost" exposed in that frame (evaluating it again replaces
// the frame's earlier checker). The checker numbers forms as the detector
// does; execute() answers the frame's forms, which the view declares, and
// the checker calls declareForm, contentChanged and urlChanged as they
// change; the view declares the frames count from the walk itself.
class FormsDetector : public QObject
{
    Q_OBJECT

public:
    enum DetectionMode {
        Normal = 0,
        Encoder = 1,
        UnitTests = 2
    };
    Q_ENUM(DetectionMode)

    // 13 is also emitted, without a name: an autofill status the program
    // does not know. 10 to 12 are the contest view's own.
    enum DetectionStatus {
        NoError = 0,
        NoWebView = 1,
        DetectionFailed = 2,
        AnalyzeFailed = 3,
        AutofillScriptGenerationFailed = 4,
        AutofillScriptExecutionTimedOut = 5,
        AutofillScriptExecutionInvalidData = 6,
        AutofillScriptExecutionFormNotFound = 7,
        AutofillScriptExecutionFieldNotFound = 8,
        UserInterruption = 9,
        ScriptsCrashed = 10,
        JSCacheEmpty = 11,
        JSCacheInvalid = 12
    };
    Q_ENUM(DetectionStatus)

    static constexpr int UnknownStatus = 13;
    static constexpr int WatchdogInterval = 20000;
    // How long frames may let their page show its forms before they are
    // described: the library's own limit, and its answer.
    static constexpr int LookLimit = 3000;
    static constexpr int AnalyzerTimeout = 30000;
    static constexpr int AutomaticInterruptDelay = 15;
    // What one run takes from the page, whatever the page sends.
    static constexpr int MaxDetectionBytes = 8 * 1024 * 1024;
    static constexpr int MaxLogLines = 200;
    static constexpr int MaxLogLineChars = 1000;
    static constexpr int MaxOnlineReports = 10;

    // (frame index, form index) to (form line, field index to rule line).
    using FormKey = QPair<uint, uint>;
    using FormRules = QPair<QString, QMap<uint, QString>>;
    using AutofillRules = QMap<FormKey, FormRules>;

    // The libraries are loaded by the first detector of the process.
    explicit FormsDetector(QWebView *view, QObject *parent = nullptr);
    ~FormsDetector() override;

    // Watches the view's page, which the view replaced: its documents get
    // the libraries' channels from their start.
    void bindPage();

    void setDetectionMode(DetectionMode mode) { m_detectionMode = mode; }
    DetectionMode getDetectionMode() const { return m_detectionMode; }
    void setBuiltinAnalyser(bool builtin) { m_builtinAnalyser = builtin; }
    bool isBuiltinAnalyser() const { return m_builtinAnalyser; }
    void setUniqueTextPurposePerForm(bool unique) { m_uniqueTextPurposePerForm = unique; }
    bool isUniqueTextPurposePerForm() const { return m_uniqueTextPurposePerForm; }
    void setFocusingDisabled(bool disabled) { m_focusingDisabled = disabled; }
    void setEventsGenerationDisabled(bool disabled) { m_eventsGenerationDisabled = disabled; }
    void setContestID(uint contestID) { m_contestID = contestID; }
    uint getContestID() const { return m_contestID; }
    void setActionNumber(uint actionNumber) { m_actionNumber = actionNumber; }
    uint getActionNumber() const { return m_actionNumber; }
    bool isRunning() const { return m_running; }

    // The last run's results, kept until the next execute().
    const QString &getDetectionJSON() const { return m_detectionJSON; }
    const QString &getAnalysisJSON() const { return m_analysisJSON; }
    // The main frame's detection script.
    QString getDetectionScript() const;
    // Every frame's autofill script, one after the other.
    const QString &getAutofillScript() const { return m_autofillScript; }
    const QStringList &getExecutionLogs() const { return m_executionLogs; }
    // The same lines, each ended by a line break, as a report quotes them:
    // masked once more, as one text.
    QString getExecutionLogText() const;
    // What the autofill said at the end of the last run: the fields left to
    // the member, or why it stopped. Page texts only, never a member's value.
    const QString &getAutofillMessage() const { return m_autofillMessage; }
    const AutofillRules &getAutofillRules() const { return m_autofillRules; }
    // A text of every field of the analysed document, for the test bench.
    QString getDetectionSummary() const;

    static QString detectionStatusToString(DetectionStatus status);

    // Starts a run; refused (true, nothing changes) while one is under way.
    // False when the run ended at once: no view, or cached rules without a
    // rule.
    bool execute(const QString &cache);
    // Asks the autofill in every frame of the run to stop. Before the
    // autofill has started, a run ends at once with UserInterruption. With
    // force the run ends here, silently: no signal, watchdog stopped.
    void interrupt(bool force);
    // Switches the autofill's error reporting in every frame of the last run;
    // while it is on, a field the member clicks is relayed by sig_report,
    // also after the run ended. Frames that never got the autofill library
    // (no rules there, or a run that ended before autofill) get it first.
    void enableErrorReporting(bool enabled);

    // Evaluates a library's text in a frame of the view, with the registry
    // of the libraries its document keeps; false where the document has no
    // built-ins (see FrameLibraries) or the page holds the name the
    // registry is handed over under.
    bool evaluateLibrary(QWebFrame *frame, const QString &library);
    // Runs the program's own lines in the frame with the libraries its
    // document keeps ("TolviDetector", "TolviAutofill", "TolviFormsChecker"),
    // as the body of a strict function: what they return.
    QVariant runLines(QWebFrame *frame, const QString &lines);
    // The libraries' channels of the view's documents; null without a view.
    FrameLibraries *getFrameLibraries() const { return m_libraries; }

    // Reads and deciphers one library into target (left alone on failure):
    // the embedded copy, or the downloaded one in the local data directory
    // (the embedded one when there is none, or when it is not a text).
    static bool loadLibrary(QString &target, const QString &name, bool embedded);
    static const QString &getFormsCheckerLibrary();
    // Test seam: forgets the loaded libraries and the version flags, so that
    // the next detector built loads them again.
    static void unloadLibraries();

    // The steps of a run, in order; public for the test bench and tests.
    bool executeAnalyse();
    bool executeScriptGeneration();
    bool executeJavascript(bool withNotifierLibrary);
    void formatAddField(const QString &type, uint frameIndex, uint formIndex, uint fieldIndex,
                        const QString &nameAttribute, const QString &value, int delayAfterFocus,
                        int delayBeforeBlurring, int delayBeforeNextField);

signals:
    void sig_processStarted();
    void sig_processEnded(FormsDetector::DetectionStatus status);
    void sig_report(uint frameIndex, uint formIndex, uint fieldIndex);
    void sig_scriptsSeemsCrashed();

private slots:
    void slot_watchdogTimeout();
    void slot_analysisFinished();
    void slot_analysisTimeout();

private:
    friend class DetectorNotifier;

    enum class Phase {
        Idle,
        Starting,
        Detecting,
        Analysing,
        Autofilling
    };
    enum class LoadResult;
    struct Rule;

    static void loadLibraries();
    static bool isEmbeddedLibrariesUse();
    static LoadResult readLibrary(const QString &path, const QString &name, QString &target);

    // From the notifiers, through the event loop.
    void handleDetectionAnswer(quint64 runId);
    void handleSimulationEnded(quint64 runId, uint frameIndex, uint statusCode, const QString &message);
    void handleReport(quint64 runId, uint frameIndex, uint formIndex, uint fieldIndex);
    void handleLog(quint64 runId, const QString &tagName, const QString &message, bool shouldDoOnlineReport);
    void handleScriptVersion(const QString &scriptName, int maj, int min, int rev);

    bool isCurrent(quint64 runId, Phase phase) const;
    // Ends the run silently, then stops the autofill of the frame that has
    // not answered yet; with a status, then tells it.
    void endRun();
    void endRun(DetectionStatus status);
    // The run's state only: nothing runs in the page.
    void markEnded();

    // Every frame of the view, for as long as it lives.
    void watchFrame(QWebFrame *frame);
    bool evaluateLibraries(QWebFrame *frame, const QStringList &texts);
    void frameLoadStarted(QWebFrame *frame);
    bool holdsRunForms(QWebFrame *frame) const;

    static bool holdsField(QWebFrame *frame);
    void startDetection();
    bool awaitsLooks() const;
    void collectDetection(quint64 runId);
    QString assembleDetectionDocument() const;
    void analyse(quint64 runId);
    void abortAnalysis();
    // False when the run ended for want of a rule.
    bool generateAndFill(bool withNotifierLibrary);
    void generateFormRules(uint frameIndex, const DDSForm &form);
    bool ruleOf(const DDSField &field, std::set<int> &textPurposes, Rule &rule) const;
    QString adminTestAddress() const;
    QString buildAutofillLines(uint frameIndex);
    void startNextAutofillFrame();
    static bool isFillingRule(const QString &type, const QString &value);
    void prepareErrorReporting();

    QWebFrame *frameAt(uint frameIndex) const;
    QList<QWebFrame *> runFrames() const;
    QList<QPointer<QWebFrame>> guardedRunFrames() const;
    // One notifier per frame of the run, index for index.
    void exposeNotifiers(QList<DetectorNotifier *> &notifiers);
    void assignPaintProbes();
    static void deleteNotifiers(QList<DetectorNotifier *> &notifiers);
    void runInRunFrames(const QString &lines);

    QPointer<QWebView> m_view;
    FrameLibraries *m_libraries = nullptr;
    DetectionMode m_detectionMode = Normal;
    bool m_builtinAnalyser = true;
    bool m_uniqueTextPurposePerForm = true;
    bool m_focusingDisabled = false;
    bool m_eventsGenerationDisabled = false;
    QString m_detectionJSON;
    QString m_analysisJSON;
    // What the main frame's detection script adds to the libraries.
    QString m_detectionLines;
    QString m_autofillScript;
    AutofillRules m_autofillRules;
    QStringList m_executionLogs;
    bool m_running = false;
    QTimer *m_watchdog;
    uint m_contestID = 0;
    uint m_actionNumber = 0;

    // The run under way or last run.
    quint64 m_runId = 0;
    Phase m_phase = Phase::Idle;
    QList<QPointer<QWebFrame>> m_frames;
    QList<DetectorNotifier *> m_notifiers;
    QList<DetectorNotifier *> m_reportingNotifiers;
    QList<PaintProbe *> m_paintProbes;
    QTimer *m_lookTimer;
    bool m_looksOver = false;
    // The autofill's lines of each frame still to fill, and the libraries
    // each takes first.
    QMap<uint, QString> m_frameScripts;
    QStringList m_autofillLibraries;
    uint m_autofillFrame = 0;
    // The frame's autofill was started and has neither answered nor been
    // told to stop.
    bool m_autofillRunning = false;
    // The fields that can fill something, as (frame, form, field).
    std::set<std::tuple<uint, uint, uint>> m_fillingRules;
    // The frames that got the autofill library since the last execute.
    std::set<uint> m_autofillFrames;
    QStringList m_leftToMember;
    QString m_autofillMessage;
    QPointer<QNetworkReply> m_analysisReply;
    QTimer *m_analysisTimer;
    int m_logLines = 0;
    int m_onlineReports = 0;
};

#endif // FORMSDETECTOR_H
