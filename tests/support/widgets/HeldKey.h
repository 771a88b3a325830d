#ifndef HELDKEY_H
#define HELDKEY_H

#include <QEvent>
#include <QString>
#include <Qt>

// A key the member holds down, as the window system delivers it: its press
// to the widget that has the keyboard, then, while it is held, repeats (each
// a release and a press at the same moment) to whatever has the keyboard by
// then, and its release at last. A window system marks the repeats as such,
// or, as X11 often does, leaves them for a release and a press like any
// other.
class HeldKey
{
public:
    enum class Repeats { Marked, Unmarked };

    explicit HeldKey(Qt::Key key, const QString &text = QString(), Repeats repeats = Repeats::Marked);

    // Each false when nothing has the keyboard.
    bool press();
    bool repeat(int times = 1);
    bool release();

private:
    bool send(QEvent::Type type, bool repeated, ulong time);
    // Later than the key's every event before.
    ulong nextTime();

    const Qt::Key m_key;
    const QString m_text;
    const Repeats m_repeats;
    ulong m_time = 0;
};

#endif // HELDKEY_H
