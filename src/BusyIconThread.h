#ifndef BUSYICONTHREAD_H
#define BUSYICONTHREAD_H

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QThread>

#include <atomic>

class QLabel;

// Animates the login window's busy icon while a login waits for the service.
// The worker only paces the animation: every 33 ms it hands the index of the
// next of the 11 frames to the GUI thread (a queued call), which sets that
// frame on the label. The GUI thread keeps processing events during the
// login's local wait, so the animation runs meanwhile.
//
// Shared between the threads: the stop request and whether a label is set
// (atomic flags), and the next frame's index, which the worker alone changes
// while it runs (atomic only so that it can be read at any time). The frames
// are loaded on the GUI thread before the first start, and never change; the
// worker never touches them or the label.
class BusyIconThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int FrameCount = 11;
    static constexpr int DefaultInterval = 33;

    explicit BusyIconThread(QObject *parent = nullptr);
    // Stops the worker when it still runs.
    ~BusyIconThread() override;

    // The label that shows the frames; not owned. Without one, the loop runs
    // and shows nothing.
    void setLabel(QLabel *label);

    int getCurrentFrame() const;
    // The frames ":img/resources/load_0.png" to "load_10.png", read as PNG
    // on the calling (GUI) thread the first time one is asked for.
    const QPixmap &getFrame(int index) const;

    // Starts the worker (with the caller's priority) unless it runs already.
    // Hides QThread::start: call it through a BusyIconThread. The time
    // between two frames is the timer "busyIcon" of Clock, read here.
    void start();
    // Asks the worker to end and waits until it has; returns at once when it
    // does not run.
    void stop();

signals:
    // On the GUI thread, once a frame was set on the label.
    void sig_frameShown(int index);

protected:
    void run() override;

private slots:
    void slot_showFrame(int index);

private:
    void loadFrames() const;

    // Filled once, by the first look at a frame or the first start.
    mutable QList<QPixmap> m_frames;
    QPointer<QLabel> m_label;
    std::atomic<bool> m_hasLabel{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_currentFrame{0};
    // Set before each start, read by the worker only.
    int m_interval = DefaultInterval;
};

#endif // BUSYICONTHREAD_H
