#ifndef SCRIPTPARK_H
#define SCRIPTPARK_H

#include <QObject>

#include <functional>

class QCoreApplication;

// Where the script of a page that the program stopped or ended, and that
// keeps calling its boxes all the same (it kept the engine's own functions,
// or catches what the program makes them throw), waits: the engine can end
// no script that will not return, but the program need not answer it. The
// call waits in a loop of the program's own, which keeps every window, the
// tray and the program's end alive, until the program ends.
//
// The program's end cannot come back through a script that never returns:
// a wait that the program's end cuts short ends the program from there,
// through the end the entry function gave (setEnd), and never returns.
// Without one, such a wait returns.
//
// One for the application, its child, made on first use.
class ScriptPark : public QObject
{
    Q_OBJECT

public:
    static ScriptPark *of(QCoreApplication *application);

    // The calling script waits here; a newcomer is the first of its page.
    void wait(bool newcomer);
    bool isWaiting() const;

    // The program's end, run from inside a wait that it cut short; it must
    // not return.
    void setEnd(std::function<void()> end);
    // The waits under way return (a test that let the script go).
    void release();

signals:
    // A page's script starts waiting: the engine holds the loads of every
    // page that was there before. Within the page's call: act queued.
    void sig_newcomer();
    void sig_released();

private:
    explicit ScriptPark(QCoreApplication *application);

    std::function<void()> m_end;
    int m_waiting = 0;
    // Counts the releases: a wait that sees it change was released.
    int m_releases = 0;
};

#endif // SCRIPTPARK_H
