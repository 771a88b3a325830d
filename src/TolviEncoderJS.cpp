/*
 * Turns the action editor's reload call into a signal and ignores deletion requested through
 * deferred delete.
 */
#include "TolviEncoderJS.h"

#include <QEvent>

TolviEncoderJS::TolviEncoderJS(QObject *parent)
    : QObject(parent)
{
}

void TolviEncoderJS::reloadEncoder()
{
    emit sig_reloadEncoder();
}

bool TolviEncoderJS::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}
