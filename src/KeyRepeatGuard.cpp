#include "KeyRepeatGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

quint64 keyOf(const QKeyEvent *event)
{
    if (event->nativeScanCode() != 0)
        return quint64(event->nativeScanCode()) << 32;
    return quint64(uint(event->key()));
}

// The window whose keys the event is about; none for a popup.
QWidget *windowOf(QObject *receiver)
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip ? nullptr : window;
}

} // namespace

KeyRepeatGuard::KeyRepeatGuard(QCoreApplication *application)
    : QObject(application)
{
    application->installEventFilter(this);
}

bool KeyRepeatGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    QWidget *window = windowOf(watched);
    if (!window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isForeign(key, window))
        return false;
    // Taken here: no widget around it and no shortcut answers it either.
    key->accept();
    return true;
}

// A press or a release that the toolkit hands on to the widgets around its
// first receiver comes back here for each, and goes on as it went first. A
// release of a key that is not down (a program's own events) is left alone.
bool KeyRepeatGuard::isForeign(const QKeyEvent *event, QWidget *window)
{
    Press &press = m_presses[keyOf(event)];
    if (event->isAutoRepeat())
        return !press.down || press.window != window;
    if (event->type() == QEvent::KeyRelease) {
        const bool foreign = press.down && press.window != window;
        press.down = false;
        return foreign;
    }
    press.window = window;
    press.down = true;
    return false;
}
