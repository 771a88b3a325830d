#include "FormsDetector.h"

#include "BlowfishCipher.h"
#include "BuiltinAnalyzer.h"
#include "Clock.h"
#include "DDS.h"
#include "DetectionDocument.h"
#include "DetectorNotifier.h"
#include "Evaluator.h"
#include "FieldPurpose.h"
#include "FrameLibraries.h"
#include "FrameWalk.h"
#include "Globals.h"
#include "LibraryChannel.h"
#include "PaintProbe.h"
#include "RemoteLog.h"
#include "ScriptLibraries.h"
#include "ScriptText.h"
#include "SecretMask.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "Statistics.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTextCodec>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <set>
#include <string>

// Outside any namespace, as the resource compiler's registration requires.
static void initScriptResources()
{
    static bool done = false;
    if (done)
        return;
    Q_INIT_RESOURCE(tolvi_scripts);
    done = true;
}

namespace {

const char *const kSourceFile = "Core/FormsDetector/FormsDetector";
constexpr int kRequestReportLine = 87;
constexpr int kLogReportLine = 863;
const QString kNotifierObject = QStringLiteral("TolviDetectorNotifier");
const QString kInterruptScript = QStringLiteral("TolviAutofill.interrupt();");
const QString kEmbeddedLocation = QStringLiteral(":/scripts/resources/");

// The texts of the four libraries (and of the built-ins alone) and the flags
// that make each ask for, and report, its version once: shared by every
// detector of the process.
struct LibraryCache {
    QString builtinsLibrary;
    QString detectorNotifierLibrary;
    QString detectorLibrary;
    QString autofillLibrary;
    QString formsCheckerLibrary;
    bool librariesLoaded = false;
    bool detectorVersionRequested = false;
    bool autofillVersionRequested = false;
    bool detectorVersionSent = false;
    bool autofillVersionSent = false;

    // What a detection evaluates in a frame before its lines.
    QString detectionLibraries() const { return detectorNotifierLibrary + detectorLibrary; }
};

LibraryCache &libraries()
{
    static LibraryCache cache;
    return cache;
}

struct LibrarySource {
    QString LibraryCache::*text;
    const QString &name;
    Log::ErrorType errorType;
    uint errorNumber;
    const char *message;
    int line;
};

// A deciphered library is script text: UTF-8 without control bytes but the
// usual blanks. Anything else (a wrong key gives bytes at random) is not run.
bool readScriptText(const QByteArray &bytes, QString &text)
{
    if (bytes.isEmpty())
        return false;
    for (const char byte : bytes) {
        const auto value = static_cast<uchar>(byte);
        if ((value < 0x20 && value != '\t' && value != '\r' && value != '\n') || value == 0x7f)
            return false;
    }
    QTextCodec::ConverterState state;
    text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

QString delayText(int milliseconds)
{
    return QString::number(qMax(0, milliseconds));
}

FormsDetector::DetectionStatus statusOfAutofillCode(uint code)
{
    static const FormsDetector::DetectionStatus statuses[] = {
        FormsDetector::NoError,
        FormsDetector::UserInterruption,
        FormsDetector::AutofillScriptExecutionTimedOut,
        FormsDetector::AutofillScriptExecutionInvalidData,
        FormsDetector::AutofillScriptExecutionFormNotFound,
        FormsDetector::AutofillScriptExecutionFieldNotFound,
    };
    if (code < sizeof(statuses) / sizeof(statuses[0]))
        return statuses[code];
    return static_cast<FormsDetector::DetectionStatus>(FormsDetector::UnknownStatus);
}

void appendTexts(std::string &summary, const char *title, const DDSField::Texts &texts)
{
    summary += title + std::to_string(texts.size()) + "): ";
    for (const std::string &text : texts)
        summary += "(" + text + "), ";
    summary += "\n";
}

void appendPairs(std::string &summary, const std::map<std::string, std::string> &pairs)
{
    for (const auto &pair : pairs)
        summary += "(" + pair.first + ":" + pair.second + "), ";
    summary += "\n";
}

void appendField(std::string &summary, const DDSField &field)
{
    summary += "    Field #" + std::to_string(field.getIndex()) + " : \n      - Type: "
               + DDSField::typeToString(field.getType()) + "\n      - Name: " + field.getNameAttribute() + "\n";
    appendTexts(summary, "      - Texts (", field.getAssociatedTexts());
    appendTexts(summary, "      - Probable texts (", field.getProbableAssociatedTexts());
    summary += "      - Values (" + std::to_string(field.getValues().size()) + "): ";
    appendPairs(summary, field.getValues());
    if (field.getDetections().empty()) {
        summary += "    D\xc3\xa9tections: Ind\xc3\xa9termin\xc3\xa9\n";
        return;
    }
    summary += "    D\xc3\xa9tections:\n";
    for (const auto &entry : field.getDetections()) {
        const Detection &detection = entry.second;
        summary += "      [" + FieldPurpose::toString(static_cast<uint>(entry.first)) + "]\n        - Score: "
                   + std::to_string(detection.getScore()) + "\n        - Links ("
                   + std::to_string(detection.getLinks().size()) + "): ";
        appendPairs(summary, detection.getLinks());
    }
    summary += "\n";
}

} // namespace

enum class FormsDetector::LoadResult {
    Loaded,
    Failed,
    NotText
};

// What one field gets from rule generation.
struct FormsDetector::Rule {
    QString type;
    QString value;
};

FormsDetector::FormsDetector(QWebView *view, QObject *parent)
    : QObject(parent),
      m_view(view),
      m_watchdog(new QTimer(this)),
      m_lookTimer(new QTimer(this)),
      m_analysisTimer(new QTimer(this))
{
    // Handlers may be queued, and tests spy on it.
    qRegisterMetaType<FormsDetector::DetectionStatus>("FormsDetector::DetectionStatus");
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, &FormsDetector::slot_watchdogTimeout);
    m_analysisTimer->setSingleShot(true);
    connect(m_analysisTimer, &QTimer::timeout, this, &FormsDetector::slot_analysisTimeout);
    m_lookTimer->setSingleShot(true);
    connect(m_lookTimer, &QTimer::timeout, this, [this] {
        m_looksOver = true;
        collectDetection(m_runId);
    });
    loadLibraries();
    bindPage();
}

void FormsDetector::bindPage()
{
    if (!m_view)
        return;
    delete m_libraries;
    m_libraries = new FrameLibraries(m_view->page(), libraries().builtinsLibrary, this);
    connect(m_view->page(), &QWebPage::frameCreated, this, &FormsDetector::watchFrame);
    for (QWebFrame *frame : FrameWalk::frames(m_view->page()))
        watchFrame(frame);
}

// Nothing is evaluated in the page: the view may already be going.
FormsDetector::~FormsDetector()
{
    abortAnalysis();
    deleteNotifiers(m_notifiers);
    deleteNotifiers(m_reportingNotifiers);
    qDeleteAll(m_paintProbes);
}

QString FormsDetector::detectionStatusToString(DetectionStatus status)
{
    static const char *const names[] = {
        "NoError", "NoWebView", "DetectionFailed", "AnalyzeFailed", "AutofillScriptGenerationFailed",
        "AutofillScriptExecutionTimedOut", "AutofillScriptExecutionInvalidData",
        "AutofillScriptExecutionFormNotFound", "AutofillScriptExecutionFieldNotFound", "UserInterruption",
        "ScriptsCrashed", "JSCacheEmpty", "JSCacheInvalid",
    };
    const int value = status;
    if (value < 0 || value >= int(sizeof(names) / sizeof(names[0])))
        return QStringLiteral("Unknow");
    return QString::fromLatin1(names[value]);
}

// Made when asked: a run that resumes its frames' detector needs no text of
// the libraries, and most runs are never shown.
QString FormsDetector::getDetectionScript() const
{
    if (m_detectionLines.isEmpty())
        return {};
    return libraries().detectionLibraries() + m_detectionLines;
}

QString FormsDetector::getDetectionSummary() const
{
    DDS dds(0);
    dds.fromJSON(m_analysisJSON.toStdString());
    std::string summary;
    for (const DDSFrame &frame : dds.getFrames()) {
        for (const DDSForm &form : frame.getForms()) {
            for (const DDSField &field : form.getFields()) {
                summary += "Frame #" + std::to_string(frame.getIndex()) + " :\n  Form #"
                           + std::to_string(form.getIndex()) + " :\n";
                appendField(summary, field);
            }
        }
    }
    return QString::fromStdString(summary);
}

// ---------------------------------------------------------------------------
// Run control

bool FormsDetector::execute(const QString &cache)
{
    if (m_running) {
        qWarning() << "[" << Q_FUNC_INFO << "] A process is already running !";
        return true;
    }
    m_executionLogs.clear();
    m_logLines = 0;
    m_onlineReports = 0;
    m_running = true;
    m_phase = Phase::Starting;
    const quint64 runId = ++m_runId;
    m_watchdog->start(Clock::interval(QStringLiteral("formsDetectorWatchdog"), WatchdogInterval));
    emit sig_processStarted();
    if (!isCurrent(runId, Phase::Starting))
        return true;

    if (!m_view) {
        endRun(NoWebView);
        return false;
    }
    m_detectionJSON.clear();
    m_analysisJSON.clear();
    m_detectionLines.clear();
    m_autofillScript.clear();
    m_autofillRules.clear();
    m_fillingRules.clear();
    m_autofillFrames.clear();
    m_leftToMember.clear();
    m_autofillMessage.clear();
    deleteNotifiers(m_reportingNotifiers);
    m_frames.clear();
    for (QWebFrame *frame : FrameWalk::frames(m_view->page()))
        m_frames.append(frame);
    exposeNotifiers(m_notifiers);

    if (cache.isEmpty()) {
        startDetection();
        return true;
    }
    qDebug() << "[" << Q_FUNC_INFO << "] Using detection cache ...";
    m_analysisJSON = cache;
    return generateAndFill(true);
}

void FormsDetector::interrupt(bool force)
{
    if (!m_view)
        return;
    // Nothing in the page would answer before the autofill.
    const bool endsHere = m_running && (force || m_phase != Phase::Autofilling);
    if (force)
        qDebug() << "[" << Q_FUNC_INFO << "] Forced stop !";
    if (endsHere)
        markEnded();
    // Every frame is told; page script may run from here on.
    m_autofillRunning = false;
    runInRunFrames(kInterruptScript);
    if (endsHere && !force)
        emit sig_processEnded(UserInterruption);
}

void FormsDetector::enableErrorReporting(bool enabled)
{
    if (!m_view)
        return;
    // The run's own notifiers are gone once it ended: the fields the member
    // points at need one in each frame for as long as reporting is on.
    if (enabled && !m_running) {
        deleteNotifiers(m_reportingNotifiers);
        exposeNotifiers(m_reportingNotifiers);
    }
    if (enabled)
        prepareErrorReporting();
    runInRunFrames(QStringLiteral("TolviAutofill.enableErrorReporting(")
                        + (enabled ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(");\n"));
    if (!enabled)
        deleteNotifiers(m_reportingNotifiers);
}

void FormsDetector::slot_watchdogTimeout()
{
    if (!m_running)
        return;
    qWarning() << "[" << Q_FUNC_INFO << "] The scripts did not answer in time !";
    endRun();
    emit sig_scriptsSeemsCrashed();
}

bool FormsDetector::isCurrent(quint64 runId, Phase phase) const
{
    return m_running && m_runId == runId && m_phase == phase;
}

// The run is over before the page hears of it: script the interruption
// runs in the page (which may open a box and its loop) finds no run in
// progress, and may see the next one start.
void FormsDetector::endRun()
{
    QPointer<QWebFrame> autofillFrame = m_autofillRunning ? frameAt(m_autofillFrame) : nullptr;
    m_autofillRunning = false;
    markEnded();
    if (autofillFrame)
        runLines(autofillFrame, kInterruptScript);
}

void FormsDetector::endRun(DetectionStatus status)
{
    endRun();
    emit sig_processEnded(status);
}

void FormsDetector::markEnded()
{
    m_running = false;
    m_phase = Phase::Idle;
    m_watchdog->stop();
    m_lookTimer->stop();
    abortAnalysis();
    deleteNotifiers(m_notifiers);
    qDeleteAll(m_paintProbes);
    m_paintProbes.clear();
    m_frameScripts.clear();
}

// ---------------------------------------------------------------------------
// The view's frames

void FormsDetector::watchFrame(QWebFrame *frame)
{
    connect(frame, &QWebFrame::loadStarted, this, [this, frame] { frameLoadStarted(frame); });
}

bool FormsDetector::evaluateLibrary(QWebFrame *frame, const QString &library)
{
    return m_libraries && m_libraries->evaluateLibrary(frame, library);
}

QVariant FormsDetector::runLines(QWebFrame *frame, const QString &lines)
{
    return m_libraries ? m_libraries->run(frame, lines) : QVariant();
}

// Page script run from one library may remove the frame: the next one is
// evaluated only where it is still there.
bool FormsDetector::evaluateLibraries(QWebFrame *frame, const QStringList &texts)
{
    const QPointer<QWebFrame> guarded(frame);
    for (const QString &text : texts) {
        if (!guarded || !evaluateLibrary(guarded, text))
            return false;
    }
    return true;
}

// A document that goes away takes its forms with it: the run cannot fill
// them any more. Ended from the event loop, not inside the engine's load.
void FormsDetector::frameLoadStarted(QWebFrame *frame)
{
    if (!m_running || !holdsRunForms(frame))
        return;
    const quint64 runId = m_runId;
    QMetaObject::invokeMethod(
        this,
        [this, runId] {
            if (!m_running || m_runId != runId)
                return;
            qWarning() << "[" << Q_FUNC_INFO << "] A page of the run loads another document !";
            endRun(AutofillScriptExecutionFormNotFound);
        },
        Qt::QueuedConnection);
}

bool FormsDetector::holdsRunForms(QWebFrame *frame) const
{
    const int index = m_frames.indexOf(frame);
    if (index < 0)
        return false;
    if (index == 0)
        return true;
    if (m_phase != Phase::Autofilling)
        return false;
    return m_frameScripts.contains(uint(index)) || (m_autofillRunning && m_autofillFrame == uint(index));
}

// ---------------------------------------------------------------------------
// Frames and notifiers

QWebFrame *FormsDetector::frameAt(uint frameIndex) const
{
    return frameIndex < uint(m_frames.size()) ? m_frames.at(int(frameIndex)).data() : nullptr;
}

// The frames of the last run (null where one is gone), or of the page as it
// is when no run took place yet.
QList<QWebFrame *> FormsDetector::runFrames() const
{
    if (m_frames.isEmpty())
        return m_view ? FrameWalk::frames(m_view->page()) : QList<QWebFrame *>();
    QList<QWebFrame *> frames;
    for (const QPointer<QWebFrame> &frame : m_frames)
        frames.append(frame.data());
    return frames;
}

void FormsDetector::exposeNotifiers(QList<DetectorNotifier *> &notifiers)
{
    const QList<QWebFrame *> frames = runFrames();
    for (int index = 0; index < frames.size(); ++index) {
        auto *notifier = new DetectorNotifier(this, m_runId, uint(index));
        notifiers.append(notifier);
        if (frames.at(index))
            frames.at(index)->addToJavaScriptWindowObject(kNotifierObject, notifier);
    }
}

// Detection judges what a member sees of a field from what the engine
// paints, frame by frame: through each document's channel, which no page
// script reaches.
void FormsDetector::assignPaintProbes()
{
    const QList<QWebFrame *> frames = runFrames();
    for (QWebFrame *frame : frames) {
        LibraryChannel *channel = m_libraries ? m_libraries->channelOf(frame) : nullptr;
        if (!channel)
            continue;
        auto *probe = new PaintProbe(frame, this);
        m_paintProbes.append(probe);
        channel->setPaintProbe(probe);
    }
}

void FormsDetector::deleteNotifiers(QList<DetectorNotifier *> &notifiers)
{
    qDeleteAll(notifiers);
    notifiers.clear();
}

// Guarded: page script run in one frame may remove the frames after it.
QList<QPointer<QWebFrame>> FormsDetector::guardedRunFrames() const
{
    QList<QPointer<QWebFrame>> frames;
    for (QWebFrame *frame : runFrames())
        frames.append(frame);
    return frames;
}

void FormsDetector::runInRunFrames(const QString &lines)
{
    const QList<QPointer<QWebFrame>> frames = guardedRunFrames();
    for (const QPointer<QWebFrame> &frame : frames) {
        if (frame)
            runLines(frame, lines);
    }
}

// A frame without the autofill library (no rules there, or a run that ended
// before autofill) gets it, idle, for its fields to be pointed at.
void FormsDetector::prepareErrorReporting()
{
    const LibraryCache &cache = libraries();
    const QList<QPointer<QWebFrame>> frames = guardedRunFrames();
    for (int index = 0; index < frames.size(); ++index) {
        if (!frames.at(index) || !m_autofillFrames.insert(uint(index)).second)
            continue;
        evaluateLibraries(frames.at(index), {cache.detectorNotifierLibrary, cache.autofillLibrary});
    }
}

// ---------------------------------------------------------------------------
// Detection

// Whether the frame's document holds an element the page model may count
// as a field (its FIELD_SELECTOR). A child frame that holds none (an
// advertisement, most frames of many pages) needs no library: it says
// nothing, which the detection document reads as a frame without forms,
// as the detector would have described it.
bool FormsDetector::holdsField(QWebFrame *frame)
{
    return !frame->findFirstElement(QStringLiteral("input, select, textarea, button")).isNull();
}

void FormsDetector::startDetection()
{
    qDebug() << "[" << Q_FUNC_INFO << "] Executing detection script ...";
    LibraryCache &cache = libraries();
    QString lines = QStringLiteral("TolviDetector.debug = true;\n");
    if (Globals::instance()->getAccount()->isAdmin())
        lines += QStringLiteral("TolviDetector.minimumFieldsCountRequired = 1;\n");
    lines += QStringLiteral("TolviDetector.execute();\n");
    QString firstLines = lines;
    if (!cache.detectorVersionRequested) {
        cache.detectorVersionRequested = true;
        firstLines += QStringLiteral("TolviDetector.sendScriptVersion();\n");
    }
    m_detectionLines = firstLines;

    m_phase = Phase::Detecting;
    m_looksOver = false;
    assignPaintProbes();
    const quint64 runId = m_runId;
    for (int index = 0; index < m_frames.size(); ++index) {
        // Page script may remove frames, or a nested loop end the run.
        QWebFrame *frame = frameAt(uint(index));
        if (frame && (index == 0 || holdsField(frame))
            && evaluateLibraries(frame, {cache.detectorNotifierLibrary, cache.detectorLibrary}))
            runLines(frame, index == 0 ? firstLines : lines);
        if (!isCurrent(runId, Phase::Detecting))
            return;
    }
    QMetaObject::invokeMethod(this, [this, runId] { collectDetection(runId); }, Qt::QueuedConnection);
}

bool FormsDetector::awaitsLooks() const
{
    for (const DetectorNotifier *notifier : m_notifiers) {
        if (notifier->isLooking())
            return true;
    }
    return false;
}

// A frame that lets its page show its forms first answers later: the
// detection waits for it, LookLimit at most, then reads it as silent.
void FormsDetector::collectDetection(quint64 runId)
{
    if (!isCurrent(runId, Phase::Detecting))
        return;
    if (awaitsLooks() && !m_looksOver) {
        if (!m_lookTimer->isActive())
            m_lookTimer->start(Clock::interval(QStringLiteral("formsDetectorLook"), LookLimit));
        return;
    }
    m_lookTimer->stop();
    for (DetectorNotifier *notifier : qAsConst(m_notifiers))
        notifier->closeDetection();
    const QString document = assembleDetectionDocument();
    if (document.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] The page could not be described !";
        endRun(DetectionFailed);
        return;
    }
    m_detectionJSON = document;
    m_phase = Phase::Analysing;
    // Kept apart from the analysis, so that the document is there for
    // whoever looks between the two.
    QMetaObject::invokeMethod(this, [this, runId] { analyse(runId); }, Qt::QueuedConnection);
}

// Empty when the main frame gave no description or the whole is too large.
QString FormsDetector::assembleDetectionDocument() const
{
    QList<DetectionDocument::Frame> frames;
    for (int index = 0; index < m_notifiers.size(); ++index) {
        const DetectorNotifier *notifier = m_notifiers.at(index);
        if (notifier->getAnswer() == DetectorNotifier::Answer::TooLarge)
            return {};
        const QWebFrame *webFrame = frameAt(uint(index));
        const bool described = notifier->getAnswer() == DetectorNotifier::Answer::Succeeded;
        frames.append({webFrame ? FrameWalk::address(webFrame) : QString(),
                       described ? notifier->getDetectionJSON() : QString(), described});
    }
    return DetectionDocument::assemble(frames, MaxDetectionBytes);
}

// ---------------------------------------------------------------------------
// Analysis

void FormsDetector::analyse(quint64 runId)
{
    if (!isCurrent(runId, Phase::Analysing))
        return;
    if (!executeAnalyse()) {
        endRun(AnalyzeFailed);
        return;
    }
    if (!m_analysisReply)
        generateAndFill(false);
}

bool FormsDetector::executeAnalyse()
{
    if (m_detectionJSON.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] No initial JSON !";
        return false;
    }
    if (m_builtinAnalyser) {
        qDebug() << "[" << Q_FUNC_INFO << "] Using the built-in analyzer ...";
        std::string analysed;
        if (!BuiltinAnalyzer().analyse(m_detectionJSON.toStdString(), analysed)) {
            qWarning() << "[" << Q_FUNC_INFO << "] Built-in analyzer failed !";
            return false;
        }
        m_analysisJSON = QString::fromStdString(analysed);
        return true;
    }

    qDebug() << "[" << Q_FUNC_INFO << "] Using the online analyzer ...";
    ServerRequest request(Connectivity::FormsDetectorAnalyzer, false);
    request.addPOSTVariable(QStringLiteral("data"), m_detectionJSON, true);
    QNetworkReply *reply = request.generateRequest();
    if (!reply) {
        RemoteLog::instance()->send(Log::GeneralError, 1028, QStringLiteral("Unable to generate the request !"),
                                    kSourceFile, kRequestReportLine);
        return false;
    }
    m_analysisReply = reply;
    connect(reply, &QNetworkReply::finished, this, &FormsDetector::slot_analysisFinished);
    m_analysisTimer->start(Clock::interval(QStringLiteral("formsDetectorAnalyzer"), AnalyzerTimeout));
    return true;
}

void FormsDetector::slot_analysisFinished()
{
    QNetworkReply *reply = m_analysisReply;
    if (!reply || sender() != reply)
        return;
    m_analysisReply = nullptr;
    m_analysisTimer->stop();
    disconnect(reply, nullptr, this, nullptr);

    ServerResponse response(true);
    const ServerResponse::ParseResult result = response.parse(reply);
    if (result == ServerResponse::NetworkError)
        reply->deleteLater();
    if (result != ServerResponse::Parsed) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to parse raw response !";
        endRun(AnalyzeFailed);
        return;
    }
    if (response.getError() >= 1) {
        qWarning() << "[" << Q_FUNC_INFO << "] Response get error : " << response.getMessage();
        endRun(AnalyzeFailed);
        return;
    }
    const QJsonValue data = response.getCustomVariable(QStringLiteral("data"));
    m_analysisJSON = data.isString() ? data.toString() : QString();
    if (m_analysisJSON.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] Online analyzer return an empty json string !";
        endRun(AnalyzeFailed);
        return;
    }
    generateAndFill(false);
}

// The abort finishes the reply: its end is read as a failed analysis.
void FormsDetector::slot_analysisTimeout()
{
    if (m_analysisReply)
        m_analysisReply->abort();
}

void FormsDetector::abortAnalysis()
{
    m_analysisTimer->stop();
    QNetworkReply *reply = m_analysisReply;
    m_analysisReply = nullptr;
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

// ---------------------------------------------------------------------------
// Rules

bool FormsDetector::generateAndFill(bool withNotifierLibrary)
{
    executeScriptGeneration();
    if (executeJavascript(withNotifierLibrary))
        return true;
    endRun(AutofillScriptGenerationFailed);
    return false;
}

bool FormsDetector::executeScriptGeneration()
{
    qDebug() << "[" << Q_FUNC_INFO << "] Generating javascript rules for autofill.lib.js ...";
    DDS dds(0);
    dds.fromJSON(m_analysisJSON.toStdString());
    m_autofillRules.clear();
    m_fillingRules.clear();
    for (const DDSFrame &frame : dds.getFrames()) {
        if (frame.isSkippable())
            continue;
        for (const DDSForm &form : frame.getForms()) {
            if (!form.isSkippable())
                generateFormRules(uint(frame.getIndex()), form);
        }
    }
    return true;
}

void FormsDetector::generateFormRules(uint frameIndex, const DDSForm &form)
{
    const uint formIndex = uint(form.getIndex());
    m_autofillRules[FormKey(frameIndex, formIndex)].first
        = QStringLiteral("TolviAutofill.newForm(%1, %2, %3);\n")
              .arg(frameIndex)
              .arg(formIndex)
              .arg(form.getFields().size());
    std::set<int> textPurposes;
    for (const DDSField &field : form.getFields()) {
        Rule rule;
        if (field.isSkippable() || !ruleOf(field, textPurposes, rule))
            continue;
        formatAddField(rule.type, frameIndex, formIndex, uint(field.getIndex()),
                       QString::fromStdString(field.getNameAttribute()), rule.value, field.getDelayAfterFocus(),
                       field.getDelayBeforeBlurring(), field.getDelayBeforeNextField());
    }
}

// False when the field gets no rule: a TEXT field whose purpose an earlier
// TEXT field of its form took.
bool FormsDetector::ruleOf(const DDSField &field, std::set<int> &textPurposes, Rule &rule) const
{
    const int purpose = field.getBestPurpose();
    const FieldType type = field.getType();
    const bool isBoolean = type == FieldType::RADIO || type == FieldType::CHECKBOX;
    if (purpose == FieldPurpose::Javascript) {
        rule = {QStringLiteral("javascript"), QString::fromStdString(field.getDetection(purpose).getCustomValue())};
        return true;
    }
    if (purpose == FieldPurpose::Custom) {
        const std::string custom = field.getDetection(purpose).getCustomValue();
        if (type == FieldType::TEXT)
            rule = {QStringLiteral("regular"), QString::fromStdString(Evaluator::eval(custom))};
        else
            rule = {isBoolean ? QStringLiteral("boolean")
                    : type == FieldType::SELECT ? QStringLiteral("select")
                                                : QStringLiteral("undetermined"),
                    QString::fromStdString(custom)};
        return true;
    }
    if (purpose == FieldPurpose::Undetermined) {
        rule = {QStringLiteral("undetermined"), QStringLiteral("false")};
        return true;
    }
    if (m_detectionMode == Normal) {
        if (purpose == FieldPurpose::Useless) {
            rule = {QStringLiteral("useless"), QStringLiteral("false")};
            return true;
        }
        if (m_uniqueTextPurposePerForm && type == FieldType::TEXT && !textPurposes.insert(purpose).second)
            return false;
    }
    const std::string value = field.getAutofillValue(purpose);
    if (isBoolean)
        rule = {QStringLiteral("boolean"), value == field.getValue("0") ? QStringLiteral("true") : QStringLiteral("false")};
    else if (type == FieldType::SELECT)
        rule = {QStringLiteral("select"), QString::fromStdString(value)};
    else if (purpose == FieldPurpose::Email && Globals::instance()->getAccount()->isAdmin())
        rule = {QStringLiteral("regular"), adminTestAddress()};
    else
        rule = {QStringLiteral("regular"), QString::fromStdString(value)};
    return true;
}

QString FormsDetector::adminTestAddress() const
{
    return QStringLiteral(TOLVI_ADMIN_TEST_EMAIL_PREFIX) + QString::number(m_contestID)
           + QStringLiteral(TOLVI_ADMIN_TEST_EMAIL_DOMAIN);
}

void FormsDetector::formatAddField(const QString &type, uint frameIndex, uint formIndex, uint fieldIndex,
                                   const QString &nameAttribute, const QString &value, int delayAfterFocus,
                                   int delayBeforeBlurring, int delayBeforeNextField)
{
    static const QString line = QStringLiteral(
        "TolviAutofill.addField({type:'%1', fieldIndex:%2, variableName:'%3'}, '%4', "
        "{delayAfterFocus:%5, delayBeforeBlurring:%6, delayBeforeNextField:%7});\n");
    const auto key = std::make_tuple(frameIndex, formIndex, fieldIndex);
    if (isFillingRule(type, value))
        m_fillingRules.insert(key);
    else
        m_fillingRules.erase(key);
    // One pass: a "%1" inside a name or a value stays as it is.
    m_autofillRules[FormKey(frameIndex, formIndex)].second.insert(
        fieldIndex, line.arg(ScriptText::escaped(type), QString::number(fieldIndex), ScriptText::escaped(nameAttribute),
                             ScriptText::escaped(value), delayText(delayAfterFocus), delayText(delayBeforeBlurring),
                             delayText(delayBeforeNextField)));
}

// Whether the rule puts something into its field: a text, an option, a tick
// or a script of the service's.
bool FormsDetector::isFillingRule(const QString &type, const QString &value)
{
    if (type == QLatin1String("regular"))
        return !value.isEmpty();
    if (type == QLatin1String("boolean"))
        return value == QLatin1String("true");
    return type == QLatin1String("select") || type == QLatin1String("javascript");
}

// ---------------------------------------------------------------------------
// Autofill

bool FormsDetector::executeJavascript(bool withNotifierLibrary)
{
    qDebug() << "[" << Q_FUNC_INFO << "] Executing autofill script...";
    if (m_autofillRules.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] No autofill rule. Cancelling javascript execution.";
        return false;
    }
    // A run that would leave every field as it is did not fill the page.
    if (m_fillingRules.empty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] No autofill rule fills a field. Cancelling javascript execution.";
        return false;
    }
    m_frameScripts.clear();
    m_autofillScript.clear();
    const LibraryCache &cache = libraries();
    m_autofillLibraries = withNotifierLibrary ? QStringList{cache.detectorNotifierLibrary, cache.autofillLibrary}
                                              : QStringList{cache.autofillLibrary};
    for (auto entry = m_autofillRules.cbegin(); entry != m_autofillRules.cend(); ++entry) {
        const uint frameIndex = entry.key().first;
        if (!m_frameScripts.contains(frameIndex)) {
            m_frameScripts.insert(frameIndex, buildAutofillLines(frameIndex));
            m_autofillScript += m_autofillLibraries.join(QString()) + m_frameScripts.value(frameIndex);
        }
    }
    m_phase = Phase::Autofilling;
    startNextAutofillFrame();
    return true;
}

QString FormsDetector::buildAutofillLines(uint frameIndex)
{
    LibraryCache &cache = libraries();
    QString script = QStringLiteral("TolviAutofill.debug = true;\n");
    if (m_focusingDisabled)
        script += QStringLiteral("TolviAutofill.enableFocusing = false;\n");
    if (m_eventsGenerationDisabled)
        script += QStringLiteral("TolviAutofill.enableEventsGeneration = false;\n");
    script += QStringLiteral("TolviAutofill.automaticInterruptDelay = %1;\n").arg(AutomaticInterruptDelay);
    for (auto entry = m_autofillRules.cbegin(); entry != m_autofillRules.cend(); ++entry) {
        if (entry.key().first != frameIndex)
            continue;
        script += entry.value().first;
        for (const QString &fieldLine : entry.value().second)
            script += fieldLine;
    }
    script += QStringLiteral("TolviAutofill.execute();\n");
    if (!cache.autofillVersionRequested) {
        cache.autofillVersionRequested = true;
        script += QStringLiteral("TolviAutofill.sendScriptVersion();\n");
    }
    return script;
}

void FormsDetector::startNextAutofillFrame()
{
    if (m_frameScripts.isEmpty()) {
        endRun(NoError);
        return;
    }
    const uint frameIndex = m_frameScripts.firstKey();
    const QString lines = m_frameScripts.take(frameIndex);
    QWebFrame *frame = frameAt(frameIndex);
    if (!frame || frameIndex >= uint(m_notifiers.size())) {
        qWarning() << "[" << Q_FUNC_INFO << "] Frame #" << frameIndex << " is gone !";
        endRun(AutofillScriptExecutionFormNotFound);
        return;
    }
    m_autofillFrame = frameIndex;
    m_autofillRunning = true;
    m_autofillFrames.insert(frameIndex);
    // Again: the frame may have loaded another document since detection.
    frame->addToJavaScriptWindowObject(kNotifierObject, m_notifiers.at(int(frameIndex)));
    const quint64 runId = m_runId;
    if (evaluateLibraries(frame, m_autofillLibraries) && isCurrent(runId, Phase::Autofilling))
        runLines(frame, lines);
    // The autofill says it started before its lines return. Where it did
    // not (the document took no library: the page holds the name they are
    // handed over under), nothing would be typed nor said until the
    // watchdog: the member is told at once.
    if (!isCurrent(runId, Phase::Autofilling) || !m_autofillRunning || m_autofillFrame != frameIndex
        || m_notifiers.at(int(frameIndex))->isSimulationHeard())
        return;
    qWarning() << "[" << Q_FUNC_INFO << "] The autofill did not start in frame #" << frameIndex << " !";
    endRun(AutofillScriptExecutionFormNotFound);
}

// ---------------------------------------------------------------------------
// Callbacks of the page, from the event loop

// Answers given while the detection script was evaluated are read after it;
// only those it waits for count here.
void FormsDetector::handleDetectionAnswer(quint64 runId)
{
    if (m_lookTimer->isActive())
        collectDetection(runId);
}

void FormsDetector::handleSimulationEnded(quint64 runId, uint frameIndex, uint statusCode, const QString &message)
{
    if (!isCurrent(runId, Phase::Autofilling) || frameIndex != m_autofillFrame) {
        qDebug() << "[" << Q_FUNC_INFO << "] An autofill answer nobody waits for is ignored.";
        return;
    }
    m_autofillRunning = false;
    DetectionStatus status = statusOfAutofillCode(statusCode);
    // The page's message goes to the log and the reports: masked before it
    // is cut, so that no piece of a secret is left at the cut.
    const QString said = SecretMask::maskAndCut(message, Globals::getKnownSecrets(), MaxLogLineChars);
    // The frame filled what it could: the other frames are filled too.
    if (status == AutofillScriptExecutionInvalidData)
        m_leftToMember.append(said);
    if ((status == NoError || status == AutofillScriptExecutionInvalidData) && !m_frameScripts.isEmpty()) {
        startNextAutofillFrame();
        return;
    }
    if (status == NoError && !m_leftToMember.isEmpty())
        status = AutofillScriptExecutionInvalidData;
    // Kept apart: a handler of the end may start the next run.
    const QString ended = status == AutofillScriptExecutionInvalidData ? m_leftToMember.join(QLatin1Char(' ')) : said;
    m_autofillMessage = ended;
    endRun(status);
    if (status != NoError)
        qWarning() << "[" << Q_FUNC_INFO << "] Error during autofill : " << ended;
}

void FormsDetector::handleReport(quint64 runId, uint frameIndex, uint formIndex, uint fieldIndex)
{
    if (runId == m_runId)
        emit sig_report(frameIndex, formIndex, fieldIndex);
}

void FormsDetector::handleLog(quint64 runId, const QString &tagName, const QString &message,
                              bool shouldDoOnlineReport)
{
    if (runId != m_runId || m_logLines >= MaxLogLines)
        return;
    ++m_logLines;
    // The page writes these lines as it likes: its own address with the key,
    // a value typed into a password box. They are masked before anything
    // reads them (the message log, the error reports), and before they are
    // cut to their length, so that no piece of a secret is left at the cut.
    const QString line = SecretMask::maskAndCut(QStringLiteral("[") + tagName + QStringLiteral("] ") + message,
                                                Globals::getKnownSecrets(), MaxLogLineChars);
    m_executionLogs.append(line);
    qDebug() << "[" << Q_FUNC_INFO << "]" << line;
    if (!shouldDoOnlineReport || m_onlineReports >= MaxOnlineReports)
        return;
    ++m_onlineReports;
    RemoteLog::instance()->send(Log::GeneralError, 7000, line, kSourceFile, kLogReportLine);
}

// Each line was masked alone, with the secrets known then: a secret the page
// wrote across two lines (from the end of one message into the next, past
// the next line's tag) or one known only since would still show.
QString FormsDetector::getExecutionLogText() const
{
    QString text;
    SecretMask::Cuts cuts;
    for (const QString &line : m_executionLogs) {
        if (!text.isEmpty()) {
            const int tagEnd = line.indexOf(QLatin1String("] "));
            cuts.append({text.size() - 1, text.size() + (tagEnd < 0 ? 0 : tagEnd + 2)});
        }
        text += line + QLatin1Char('\n');
    }
    return SecretMask::maskKnownSecrets(text, Globals::getKnownSecrets(), cuts);
}

// Any page can call this as often as it likes: only the two libraries'
// names count, each once per process.
void FormsDetector::handleScriptVersion(const QString &scriptName, int maj, int min, int rev)
{
    LibraryCache &cache = libraries();
    bool *sent = nullptr;
    Statistics::StatId statistic;
    if (scriptName == ScriptLibraries::Detector) {
        sent = &cache.detectorVersionSent;
        statistic = Statistics::DetectorLibVersion;
    } else if (scriptName == ScriptLibraries::Autofill) {
        sent = &cache.autofillVersionSent;
        statistic = Statistics::AutofillLibVersion;
    } else {
        return;
    }
    const QString version = QStringLiteral("%1.%2.%3").arg(maj).arg(min).arg(rev);
    qDebug() << "[" << Q_FUNC_INFO << "]" << scriptName << " version : " << version;
    if (*sent)
        return;
    *sent = true;
    Statistics statistics(Globals::instance()->getAccount()->getID());
    statistics.set(statistic, version);
    statistics.send();
}

// ---------------------------------------------------------------------------
// Libraries

const QString &FormsDetector::getFormsCheckerLibrary()
{
    return libraries().formsCheckerLibrary;
}

void FormsDetector::unloadLibraries()
{
    libraries() = LibraryCache();
}

void FormsDetector::loadLibraries()
{
    LibraryCache &cache = libraries();
    if (cache.librariesLoaded)
        return;
    const bool embedded = isEmbeddedLibrariesUse();
    qDebug() << "[" << Q_FUNC_INFO << "] Scripts loading ...";
    const LibrarySource sources[] = {
        {&LibraryCache::detectorNotifierLibrary, ScriptLibraries::DetectorNotifier, Log::NotifierScriptError,
         4003, "Unable to load the detector notifier library.", 596},
        {&LibraryCache::detectorLibrary, ScriptLibraries::Detector, Log::GeneralError, 4004,
         "Unable to load the detector library script !", 599},
        {&LibraryCache::autofillLibrary, ScriptLibraries::Autofill, Log::GeneralError, 4005,
         "Unable to load the autofill library script !", 602},
        {&LibraryCache::formsCheckerLibrary, ScriptLibraries::FormsChecker, Log::GeneralError, 4006,
         "Unable to load the forms checker library script !", 605},
    };
    for (const LibrarySource &source : sources) {
        if (!loadLibrary(cache.*source.text, source.name, embedded))
            RemoteLog::instance()->send(source.errorType, source.errorNumber, QString::fromLatin1(source.message),
                                        kSourceFile, source.line);
    }
    // Without them no library runs in any document: the runs end as when
    // the libraries are missing.
    if (!loadLibrary(cache.builtinsLibrary, ScriptLibraries::Builtins, true))
        qWarning() << "[" << Q_FUNC_INFO << "] The built-ins library could not be loaded !";
    cache.librariesLoaded = true;
}

// Downloaded copies come from the update channel, which is https for every
// service but one on this machine, with certificates checked: they are used
// when the service allows them and the updater found them all.
bool FormsDetector::isEmbeddedLibrariesUse()
{
    Globals *globals = Globals::instance();
    if (globals->getServerSettings()->isServerScriptsUsageDisabled()) {
        qDebug() << "[" << Q_FUNC_INFO << "] ServerSettings forces the usage of embedded scripts.";
        return true;
    }
    if (!globals->isLocalScriptsAvailable()) {
        qDebug() << "[" << Q_FUNC_INFO << "] Local scripts not available, using embedded scripts instead.";
        return true;
    }
    qDebug() << "[" << Q_FUNC_INFO << "] Using local scripts.";
    return false;
}

bool FormsDetector::loadLibrary(QString &target, const QString &name, bool embedded)
{
    initScriptResources();
    QString path = embedded ? kEmbeddedLocation + name : Globals::instance()->getLocalDataLocation() + name;
    if (!embedded && !QFile::exists(path)) {
        qDebug() << "[" << Q_FUNC_INFO << "] File " << path << " doesn't exists ! Using embedded one.";
        path = kEmbeddedLocation + name;
        embedded = true;
    }
    switch (readLibrary(path, name, target)) {
    case LoadResult::Loaded:
        return true;
    case LoadResult::NotText:
        if (embedded)
            return false;
        qWarning() << "[" << Q_FUNC_INFO << "] Using the embedded copy of " << name << " instead.";
        return loadLibrary(target, name, true);
    case LoadResult::Failed:
        break;
    }
    return false;
}

FormsDetector::LoadResult FormsDetector::readLibrary(const QString &path, const QString &name, QString &target)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to load " << path << ".";
        return LoadResult::Failed;
    }
    const QByteArray enciphered = file.readAll();
    if (enciphered.isEmpty()) {
        qDebug() << "[" << Q_FUNC_INFO << "] Crypted content " << path << " is empty !";
        return LoadResult::Failed;
    }
    BlowfishCipher cipher(Globals::instance()->getCipherKey());
    QByteArray clearText = cipher.decrypt(enciphered);
    if (clearText.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to decrypt file " << path << " !";
        return LoadResult::Failed;
    }
    const int zero = clearText.indexOf('\0');
    if (zero >= 0)
        clearText.truncate(zero);
    QString text;
    if (!readScriptText(clearText, text)) {
        qWarning() << "[" << Q_FUNC_INFO << "] The content of " << path << " is not a script !";
        return LoadResult::NotText;
    }
    target = text;
    qDebug() << "[" << Q_FUNC_INFO << "] Script " << name << " loaded !";
    return LoadResult::Loaded;
}
