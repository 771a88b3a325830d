#include "HeldKey.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <algorithm>

HeldKey::HeldKey(Qt::Key key, const QString &text, Repeats repeats)
    : m_key(key)
    , m_text(text)
    , m_repeats(repeats)
{
}

bool HeldKey::press()
{
    return send(QEvent::KeyPress, false, nextTime());
}

bool HeldKey::repeat(int times)
{
    const bool marked = m_repeats == Repeats::Marked;
    for (int time = 0; time < times; ++time) {
        const ulong now = nextTime();
        if (!send(QEvent::KeyRelease, marked, now) || !send(QEvent::KeyPress, marked, now))
            return false;
    }
    return true;
}

bool HeldKey::release()
{
    return send(QEvent::KeyRelease, false, nextTime());
}

// The time matters: a repeat's release and press share it, a press of its
// own never has its release's. The window system's clock counts
// milliseconds.
ulong HeldKey::nextTime()
{
    m_time = std::max(m_time + 1, ulong(QDeadlineTimer::current().deadline()));
    return m_time;
}

// As the toolkit hands on what the window system sends: a press to the
// shortcuts first, then to the widget with the keyboard, which passes what
// it leaves to the widgets around it.
bool HeldKey::send(QEvent::Type type, bool repeated, ulong time)
{
    QWidget *receiver = QApplication::focusWidget();
    if (!receiver)
        receiver = QApplication::activeWindow();
    if (!receiver)
        return false;
    const bool shortcut =
        type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(receiver, time, m_key, Qt::NoModifier, m_text, repeated);
    if (!shortcut) {
        QKeyEvent event(type, m_key, Qt::NoModifier, m_text, repeated);
        event.setTimestamp(time);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(receiver, &event);
    }
    QCoreApplication::processEvents();
    return true;
}
