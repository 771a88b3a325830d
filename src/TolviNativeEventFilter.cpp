#include "TolviNativeEventFilter.h"

#include "Globals.h"

#include <QTimer>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

bool TolviNativeEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
#ifdef Q_OS_WIN
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_POWERBROADCAST)
        return false;
    if (msg->wParam == PBT_APMSUSPEND)
        processSuspend();
    else if (msg->wParam == PBT_APMRESUMESUSPEND || msg->wParam == PBT_APMRESUMEAUTOMATIC)
        processResume();
#else
    // Other platforms deliver no power broadcasts through this filter.
    Q_UNUSED(eventType)
    Q_UNUSED(message)
#endif
    return false;
}

void TolviNativeEventFilter::processSuspend()
{
    Globals *globals = Globals::instance();
    if (globals->isActivitySuspended())
        return;
    globals->slot_suspendActivity();
}

void TolviNativeEventFilter::processResume()
{
    Globals *globals = Globals::instance();
    if (!globals->isActivitySuspended() || m_resumeScheduled)
        return;
    m_resumeScheduled = true;
    QTimer::singleShot(m_resumeDelay, globals, &Globals::slot_resumeActivity);
}

void TolviNativeEventFilter::setResumeDelay(int msec)
{
    m_resumeDelay = msec;
}
