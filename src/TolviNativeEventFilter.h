#ifndef TOLVINATIVEEVENTFILTER_H
#define TOLVINATIVEEVENTFILTER_H

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QtGlobal>

// Follows the system's power broadcasts: network activity is suspended at
// once on a suspend, and resumed some time after the system woke up, once
// its network has had time to come back. Broadcasts are never filtered out.
//
// Only Windows delivers them (WM_POWERBROADCAST through the toolkit's native
// event filter). Reading the message is the only platform part: what a
// message number and event code mean is a plain function, and what follows
// from them is the same everywhere, so both are tested on every platform.
class TolviNativeEventFilter : public QAbstractNativeEventFilter
{
public:
    static constexpr int DefaultResumeDelay = 120000;

    // The Windows message of the power broadcasts, and the last event code
    // that the filter acts on (PBT_APMRESUMEAUTOMATIC).
    static constexpr quint32 PowerBroadcastMessage = 0x218;
    static constexpr quintptr LastKnownEventCode = 18;

    enum class PowerAction { None, Suspend, DelayedResume };

    TolviNativeEventFilter() = default;
    ~TolviNativeEventFilter() override;

    TolviNativeEventFilter(const TolviNativeEventFilter &) = delete;
    TolviNativeEventFilter &operator=(const TolviNativeEventFilter &) = delete;

    // Hands the filter, which ApplicationSetup installed on the
    // application, to the program state, made here unless it exists
    // (start-up step 8 of the entry function).
    static void handOver(TolviNativeEventFilter *filter);
    // Shutdown step 1 of the entry function: the program state forgets the
    // filter before it is deleted (which removes it from the application),
    // so that a resume still pending when its timer fires (local event loops
    // run after the main one) never reaches a deleted filter.
    static void uninstall(TolviNativeEventFilter *filter);

    // Always false: no message is swallowed, and result is not touched.
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // The two event types under which Windows messages arrive.
    static bool isWindowsMessageType(const QByteArray &eventType);
    // What a Windows message asks for: only WM_POWERBROADCAST, only the
    // suspend and resume codes; the code is compared without sign.
    static PowerAction decodePowerBroadcast(quint32 messageNumber, quintptr eventCode);
    // Everything that nativeEventFilter does once the platform has read the
    // message number and event code of a message. Always false.
    bool filterMessage(const QByteArray &eventType, quint32 messageNumber, quintptr eventCode);

    // What a broadcast changes; each writes its debug line when it acts.
    void processSuspend();
    void processResume();

    // Inline: the program state in the core library calls it, and the core
    // must not need the window layer to link.
    void resetResumeFlag() { m_resumeScheduled = false; }
    bool isResumeScheduled() const { return m_resumeScheduled; }

    // The delay of the scheduled resume: 120000 ms, shortened by tests.
    void setResumeDelay(int msec);

private:
    bool m_resumeScheduled = false;
    int m_resumeDelay = DefaultResumeDelay;
};

#endif // TOLVINATIVEEVENTFILTER_H
