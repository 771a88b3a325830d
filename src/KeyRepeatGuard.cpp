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

// The program's own keys carry no time: only the window system's can repeat
// a release.
bool repeatsRelease(const QKeyEvent *event, ulong releasedAt)
{
    return event->timestamp() != 0 && event->timestamp() == releasedAt;
}

// Rewritten in place, with everything the toolkit set on its way (its type,
// whether it was accepted, how it was sent): the widgets, the shortcuts and
// the web views after this take it as any repeat. The modifiers are the
// event's own, before the toolkit's view of the key itself.
void markRepeated(QKeyEvent *event)
{
    const QEvent delivery(*event);
    QKeyEvent repeated(event->type(), event->key(), event->QInputEvent::modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), event->text(), true,
                       ushort(event->count()));
    repeated.setTimestamp(event->timestamp());
    *event = repeated;
    static_cast<QEvent &>(*event) = delivery;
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
// The release of a repeat that the toolkit did not mark ends the key's press
// here; its press, marked, takes the key down again, in the window that took
// the first press.
bool KeyRepeatGuard::isForeign(QKeyEvent *event, QWidget *window)
{
    Press &press = m_presses[keyOf(event)];
    if (!event->isAutoRepeat() && event->type() != QEvent::KeyRelease && repeatsRelease(event, press.releasedAt)) {
        markRepeated(event);
        press.down = true;
    }
    if (event->isAutoRepeat())
        return !press.down || press.window != window;
    if (event->type() == QEvent::KeyRelease) {
        const bool foreign = press.down && press.window != window;
        press.down = false;
        press.releasedAt = event->timestamp();
        return foreign;
    }
    press.window = window;
    press.down = true;
    return false;
}
