#ifndef TOLVINATIVEEVENTFILTER_H
#define TOLVINATIVEEVENTFILTER_H

#include <QAbstractNativeEventFilter>

// Follows the system's power broadcasts: network activity is suspended at
// once on a suspend, and resumed some time after the system woke up, once
// its network has had time to come back. Broadcasts are never filtered out.
class TolviNativeEventFilter : public QAbstractNativeEventFilter
{
public:
    static constexpr int DefaultResumeDelay = 120000;

    TolviNativeEventFilter() = default;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // What a broadcast changes; the platform part only recognises them.
    void processSuspend();
    void processResume();

    // Inline: the program state in the core library calls it, and the core
    // must not need the window layer to link.
    void resetResumeFlag() { m_resumeScheduled = false; }
    bool isResumeScheduled() const { return m_resumeScheduled; }

    void setResumeDelay(int msec);

private:
    bool m_resumeScheduled = false;
    int m_resumeDelay = DefaultResumeDelay;
};

#endif // TOLVINATIVEEVENTFILTER_H
