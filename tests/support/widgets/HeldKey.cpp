#include "HeldKey.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

HeldKey::HeldKey(Qt::Key key, const QString &text)
    : m_key(key)
    , m_text(text)
{
}

bool HeldKey::press()
{
    return send(true, false);
}

bool HeldKey::repeat(int times)
{
    for (int time = 0; time < times; ++time) {
        if (!send(false, true) || !send(true, true))
            return false;
    }
    return true;
}

bool HeldKey::release()
{
    return send(false, false);
}

bool HeldKey::send(bool press, bool repeated)
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window)
        return false;
    QTest::simulateEvent(window, press, m_key, Qt::NoModifier, m_text, repeated);
    return true;
}
