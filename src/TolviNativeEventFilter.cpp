/*
 * Turns Windows power broadcasts into the suspension and resumption of the program's activity in
 * Globals. nativeEventFilter checks the event type, reads the message number and code from the
 * MSG, and hands them to filterMessage. filterMessage decodes them into an action and runs
 * processSuspend or processResume. A suspend acts at once, and only when activity is not already
 * suspended. A resume is scheduled once, after m_resumeDelay, on a single-shot timer whose context
 * is Globals; m_resumeScheduled blocks further resumes until the program state calls
 * resetResumeFlag.
 */
#include "TolviNativeEventFilter.h"

#include "Globals.h"

#include <QDebug>
#include <QTimer>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

// The reporting function of the filter's lines, as one compiler writes it,
// so that the lines read the same whatever compiler built the program.
const char kFilterSignature[] =
    "virtual bool TolviNativeEventFilter::nativeEventFilter(const QByteArray&, void*, long int*)";

// PBT_APM* codes of WM_POWERBROADCAST.
enum : quintptr {
    QuerySuspend = 0,
    QueryStandby = 1,
    QuerySuspendFailed = 2,
    QueryStandbyFailed = 3,
    Suspend = 4,
    Standby = 5,
    ResumeCritical = 6,
    ResumeSuspend = 7,
    ResumeStandby = 8,
    ResumeAutomatic = 18
};

} // namespace

TolviNativeEventFilter::~TolviNativeEventFilter() = default;

void TolviNativeEventFilter::handOver(TolviNativeEventFilter *filter)
{
    Globals::instance()->setPowerEventFilter(filter);
}

void TolviNativeEventFilter::uninstall(TolviNativeEventFilter *filter)
{
    // getExistingInstance rather than instance(): at shutdown the program state may already be
    // gone, and it must not be made again here.
    if (Globals *globals = Globals::getExistingInstance())
        globals->setPowerEventFilter(nullptr);
    delete filter;
}

bool TolviNativeEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
    // The type says what the message points to: nothing else is read first.
    if (!isWindowsMessageType(eventType))
        return false;
#ifdef Q_OS_WIN
    // Only reached for the two Windows event types, whose message is a MSG.
    const MSG *msg = static_cast<const MSG *>(message);
    return filterMessage(eventType, msg->message, msg->wParam);
#else
    // Windows messages arrive on Windows only.
    Q_UNUSED(message)
    return false;
#endif
}

bool TolviNativeEventFilter::isWindowsMessageType(const QByteArray &eventType)
{
    return eventType == "windows_generic_MSG" || eventType == "windows_dispatcher_MSG";
}

TolviNativeEventFilter::PowerAction TolviNativeEventFilter::decodePowerBroadcast(quint32 messageNumber,
                                                                                 quintptr eventCode)
{
    // Codes above 18 are rejected before the switch; code 10 passes this test, falls to the
    // default and gives None.
    if (messageNumber != PowerBroadcastMessage || eventCode > LastKnownEventCode)
        return PowerAction::None;
    switch (eventCode) {
    case QuerySuspend:
    case QueryStandby:
    case Suspend:
    case Standby:
        return PowerAction::Suspend;
    case QuerySuspendFailed:
    case QueryStandbyFailed:
    case ResumeCritical:
    case ResumeSuspend:
    case ResumeStandby:
    case ResumeAutomatic:
        return PowerAction::DelayedResume;
    default:
        return PowerAction::None;
    }
}

bool TolviNativeEventFilter::filterMessage(const QByteArray &eventType, quint32 messageNumber,
                                           quintptr eventCode)
{
    // filterMessage is public, so it checks the type itself as well.
    if (!isWindowsMessageType(eventType))
        return false;
    switch (decodePowerBroadcast(messageNumber, eventCode)) {
    case PowerAction::Suspend:
        processSuspend();
        break;
    case PowerAction::DelayedResume:
        processResume();
        break;
    case PowerAction::None:
        break;
    }
    return false;
}

void TolviNativeEventFilter::processSuspend()
{
    Globals *globals = Globals::instance();
    // A query followed by the suspend itself logs and acts only once.
    if (globals->isActivitySuspended())
        return;
    qDebug() << "[" << kFilterSignature << "] Suspend";
    globals->slot_suspendActivity();
}

void TolviNativeEventFilter::processResume()
{
    Globals *globals = Globals::instance();
    // One wake-up can bring several resume codes: only the first schedules, and a resume while
    // activity runs does nothing.
    if (!globals->isActivitySuspended() || m_resumeScheduled)
        return;
    qDebug() << "[" << kFilterSignature << "] Resuming in 2 minutes ...";
    m_resumeScheduled = true;
    // With Globals as the timer's context, the resume runs in its thread and is dropped if it is
    // deleted first.
    QTimer::singleShot(m_resumeDelay, globals, &Globals::slot_resumeActivity);
}

void TolviNativeEventFilter::setResumeDelay(int msec)
{
    m_resumeDelay = msec;
}
