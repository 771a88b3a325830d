#ifndef KEYREPEATGUARD_H
#define KEYREPEATGUARD_H

#include <QHash>
#include <QObject>
#include <QPointer>

class QCoreApplication;
class QKeyEvent;
class QWidget;

// A key held down repeats into whatever window has the focus by then: a box
// or a window that the key's first press opened would take the repeats as
// the member's answers. The repeats of a key, and its release, reach only
// the window that took its press; any other window waits for a press of its
// own. Menus and other popups belong to the window that opened them and are
// left as they are.
//
// The window system does not always say that a key repeats: on X11 a repeat
// is a release and a press at the same moment, and the toolkit marks it only
// when it finds the press already waiting behind the release. A press that
// comes at the very moment the same key was released is taken as the repeat
// it is, and passed on marked as one.
class KeyRepeatGuard : public QObject
{
    Q_OBJECT

public:
    // Watches every key event of the application, which owns it.
    explicit KeyRepeatGuard(QCoreApplication *application);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Press {
        QPointer<QWidget> window;
        bool down = false;
        // When the key was last released, as the window system tells.
        ulong releasedAt = 0;
    };

    // True when the event is to go no further; a press found to repeat is
    // marked so.
    bool isForeign(QKeyEvent *event, QWidget *window);

    // The last press of each key, by the key's code on the keyboard where
    // the platform gives it (the text it types may change with a modifier
    // while it is held).
    QHash<quint64, Press> m_presses;
};

#endif // KEYREPEATGUARD_H
