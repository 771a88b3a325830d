/*
 * Re-emits the action's plain triggered signal as one that carries the page this entry stands for.
 */
#include "GotoMenuAction.h"

GotoMenuAction::GotoMenuAction(const QString &text, FrameType frame, QObject *parent)
    : QAction(text, parent)
    , m_frame(frame)
{
    connect(this, &QAction::triggered, this, &GotoMenuAction::slot_redirect);
}

void GotoMenuAction::slot_redirect()
{
    emit triggered(m_frame);
}
