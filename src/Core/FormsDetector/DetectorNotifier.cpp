/*
 * Records what one frame's page scripts say and relays each call to the owning FormsDetector as a
 * queued call, tagged with the run id and the notifier's own frame index. The detection answer
 * stays on the notifier: detectionEnded stores it and only nudges the detector. The detector later
 * reads getAnswer and getDetectionJSON and then calls closeDetection. The two getters are the only
 * calls that read the detector synchronously.
 */
#include "DetectorNotifier.h"

#include "FormsDetector.h"

#include <QEvent>

#include <utility>

DetectorNotifier::DetectorNotifier(FormsDetector *detector, quint64 runId, uint frameIndex)
    : m_detector(detector), m_runId(runId), m_frameIndex(frameIndex)
{
}

template <typename Call>
void DetectorNotifier::handOver(Call call)
{
    QMetaObject::invokeMethod(m_detector, std::move(call), Qt::QueuedConnection);
}

void DetectorNotifier::detectionStarted()
{
    m_detectionStarted = true;
}

// Only the first answer of the frame counts, and only while the detector
// waits for it; one that comes after the evaluation that started it is
// handed over (the detector may be waiting for it).
void DetectorNotifier::detectionEnded(bool success, const QString &json)
{
    if (!m_detectionOpen || m_answer != Answer::None)
        return;
    if (!success)
        m_answer = Answer::Failed;
    else if (json.size() > MaxDetectionChars)
        m_answer = Answer::TooLarge;
    else {
        m_answer = Answer::Succeeded;
        m_detectionJSON = json;
    }
    // The run id lets the detector ignore a nudge from a notifier of an earlier run.
    handOver([detector = m_detector, runId = m_runId] { detector->handleDetectionAnswer(runId); });
}

void DetectorNotifier::simulationStarted()
{
    m_simulationHeard = true;
}

void DetectorNotifier::simulationEnded(uint statusCode, const QString &message)
{
    // An end without a start still counts as heard, so startNextAutofillFrame does not take the
    // frame for one where the autofill never began.
    m_simulationHeard = true;
    handOver([detector = m_detector, runId = m_runId, frameIndex = m_frameIndex, statusCode, message] {
        detector->handleSimulationEnded(runId, frameIndex, statusCode, message);
    });
}

// The first argument is unnamed and unused; m_frameIndex is sent in its place.
void DetectorNotifier::report(uint, uint formIndex, uint fieldIndex)
{
    handOver([detector = m_detector, runId = m_runId, frameIndex = m_frameIndex, formIndex, fieldIndex] {
        detector->handleReport(runId, frameIndex, formIndex, fieldIndex);
    });
}

void DetectorNotifier::log(const QString &tagName, const QString &message, bool shouldDoOnlineReport)
{
    handOver([detector = m_detector, runId = m_runId, tagName, message, shouldDoOnlineReport] {
        detector->handleLog(runId, tagName, message, shouldDoOnlineReport);
    });
}

void DetectorNotifier::sendScriptVersion(const QString &scriptName, int maj, int min, int rev)
{
    // Carries no run id: the detector handles versions whatever run is current.
    handOver([detector = m_detector, scriptName, maj, min, rev] {
        detector->handleScriptVersion(scriptName, maj, min, rev);
    });
}

uint DetectorNotifier::getContestID() const
{
    return m_detector->getContestID();
}

uint DetectorNotifier::getActionNumber() const
{
    return m_detector->getActionNumber();
}

bool DetectorNotifier::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}
