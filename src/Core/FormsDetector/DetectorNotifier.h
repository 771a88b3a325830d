#ifndef DETECTORNOTIFIER_H
#define DETECTORNOTIFIER_H

#include <QObject>
#include <QString>

class FormsDetector;

// The window object "TolviDetectorNotifier" of one frame during one run of a
// FormsDetector: all that the page's script libraries (and the page itself)
// can reach of the program. It only records what the page says and hands it
// to its detector through the event loop: nothing that waits, shows a box,
// loads a page or ends a run happens inside a call from the page.
//
// Its frame is its own: the frame number a page passes is never trusted.
// Page script may call deleteLater(), a slot of every object: the request is
// ignored; the detector deletes its notifiers when their run ends.
class DetectorNotifier : public QObject
{
    Q_OBJECT

public:
    // What the detector library said about this frame.
    enum class Answer {
        None,      // nothing (yet): a frame where scripts do not run, a library missing
        Succeeded, // a description, in getDetectionJSON()
        Failed,    // the library reported a failure
        TooLarge   // a description above the size the program accepts
    };

    static constexpr int MaxDetectionChars = 8 * 1024 * 1024;

    DetectorNotifier(FormsDetector *detector, quint64 runId, uint frameIndex);

    quint64 getRunId() const { return m_runId; }
    uint getFrameIndex() const { return m_frameIndex; }

    Answer getAnswer() const { return m_answer; }
    // The library began to describe the frame and has not answered yet: it
    // lets the page show its forms first.
    bool isLooking() const { return m_detectionStarted && m_detectionOpen && m_answer == Answer::None; }
    // The autofill said it started, or how it ended.
    bool isSimulationHeard() const { return m_simulationHeard; }
    const QString &getDetectionJSON() const { return m_detectionJSON; }
    // The detector has read the answer: later ones are ignored.
    void closeDetection() { m_detectionOpen = false; }

    Q_INVOKABLE void detectionStarted();
    Q_INVOKABLE void detectionEnded(bool success, const QString &json);
    Q_INVOKABLE void simulationStarted();
    Q_INVOKABLE void simulationEnded(uint statusCode, const QString &message);
    Q_INVOKABLE void report(uint frameIndex, uint formIndex, uint fieldIndex);
    Q_INVOKABLE void log(const QString &tagName, const QString &message, bool shouldDoOnlineReport);
    Q_INVOKABLE void sendScriptVersion(const QString &scriptName, int maj, int min, int rev);
    Q_INVOKABLE uint getContestID() const;
    Q_INVOKABLE uint getActionNumber() const;

protected:
    bool event(QEvent *event) override;

private:
    // Queued on the detector: dropped with it if it goes first.
    template <typename Call>
    void handOver(Call call);

    FormsDetector *m_detector;
    quint64 m_runId;
    uint m_frameIndex;
    bool m_detectionOpen = true;
    bool m_detectionStarted = false;
    bool m_simulationHeard = false;
    Answer m_answer = Answer::None;
    QString m_detectionJSON;
};

#endif // DETECTORNOTIFIER_H
