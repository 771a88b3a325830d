#ifndef HELDKEY_H
#define HELDKEY_H

#include <QString>
#include <Qt>

class QWindow;

// A key the member holds down, as the window system delivers it: its press
// to the window that has the focus, then, while it is held, repeats (each a
// release and a press marked as repeated) to whatever window has the focus
// by then, and its release at last.
class HeldKey
{
public:
    explicit HeldKey(Qt::Key key, const QString &text = QString());

    // Each false when no window has the focus.
    bool press();
    bool repeat(int times = 1);
    bool release();

private:
    bool send(bool press, bool repeated);

    const Qt::Key m_key;
    const QString m_text;
};

#endif // HELDKEY_H
