/*
 * Relays one frame's forms-checker calls to the contest view, putting the index fixed at
 * construction in place of the script's frame number, and drops the script's frame count.
 */
#include "FormsCheckerHost.h"

#include "ContestWebView.h"

#include <QEvent>
#include <QWebFrame>

FormsCheckerHost::FormsCheckerHost(ContestWebView *view, QWebFrame *frame, uint frameIndex)
    : QObject(view), m_view(view), m_frame(frame), m_frameIndex(frameIndex)
{
}

void FormsCheckerHost::declareFramesCount(uint)
{
}

void FormsCheckerHost::declareForm(uint, uint formIndex, uint formElementsCount)
{
    // A QPointer: once the view is destroyed it reads null, and the call is lost.
    if (m_view)
        m_view->declareForm(m_frameIndex, formIndex, formElementsCount);
}

void FormsCheckerHost::contentChanged(uint)
{
    if (m_view)
        m_view->contentChanged(m_frameIndex);
}

void FormsCheckerHost::urlChanged(uint)
{
    if (m_view)
        m_view->urlChanged(m_frameIndex);
}

bool FormsCheckerHost::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}
