#ifndef EVENTSSIMULATOR_H
#define EVENTSSIMULATOR_H

#include "ActionsList.h"

#include <QEvent>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

class EventsSimulatorScriptObject;
class KeyAction;
class QWidget;
class RandomAction;
class StringAction;

// Types a keyboard program into a view, from a thread of its own: it posts
// key events to the view and sleeps between them, so that the GUI thread
// delivers them to the page and repaints between keystrokes.
//
// Use, on the GUI thread: setActions(), then start(); sig_processStarted and
// sig_processEnded arrive queued. The program is a copy taken before the
// start; during a run both threads touch only atomic flags, and the lock of
// the pauses when a stop wakes them.
class EventsSimulator : public QThread
{
    Q_OBJECT

public:
    // Called on the simulator's thread with each pause it makes, in
    // milliseconds.
    using PauseFunction = std::function<void(int milliseconds)>;

    // The events go to view; the owner is usually the view itself.
    EventsSimulator(QWidget *view, QObject *parent);
    // Stops a run under way and waits for its thread (see shutdown()).
    ~EventsSimulator() override;

    // Takes a copy of the program for the next start, and clears an earlier
    // interrupt request. Refused during a run (the program under the thread
    // is left alone) and after shutdown().
    bool setActions(const ActionsList &actions, uint contestID, uint actionNumber);

    // A stop between two actions: the action under way finishes first.
    void interrupt();
    // The same, asked for by a page's script.
    void interruptProcess();

    uint getContestID() const;
    uint getActionNumber() const;

    // For the page's scripts: the contest view exposes this object, never
    // the thread.
    EventsSimulatorScriptObject *getScriptObject() const;

    // Ends a run at once, pauses and typing included, without its end
    // signal, and waits for the thread. For owners going away: no event may
    // be posted to a view that is being destroyed. Final.
    void shutdown();

    // A test's pause in place of the real one. Only while no run is in
    // progress.
    void setPauseFunction(PauseFunction pause);

signals:
    void sig_processStarted();
    void sig_processEnded(bool success);

protected:
    void run() override;

private:
    void replay(const Action &action);
    void typeText(const StringAction &action);
    void pressKey(const KeyAction &action);
    void typeRandom(const RandomAction &action);
    void post(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString &text);
    void pause(int milliseconds);
    void sleepFor(int milliseconds);
    void join();

    static int keyCode(const std::string &name);

    QWidget *const m_view;
    ActionsList m_actions;
    std::atomic<bool> m_interruptRequested{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    // run() is executing; cleared last, when it returns.
    std::atomic<bool> m_inRun{false};
    uint m_contestID = 0;
    uint m_actionNumber = 0;
    PauseFunction m_pause;
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
    EventsSimulatorScriptObject *const m_scriptObject;
};

#endif // EVENTSSIMULATOR_H
