#ifndef EVENTSSIMULATOR_H
#define EVENTSSIMULATOR_H

#include "ActionsList.h"

#include <QEvent>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class EventsSimulatorScriptObject;
class KeyAction;
class QKeyEvent;
class QWidget;
class RandomAction;
class StringAction;
class WebPage;

// Types a keyboard program into a view, from a thread of its own: it hands
// each key over to the GUI thread and sleeps between keys, so that the GUI
// thread delivers them to the page and repaints between keystrokes; a key
// goes over once the view has taken the one before.
//
// Nothing is typed under a box of the view's page: a key that the page
// answers with a box comes back once the member has answered it, and while
// a box waits the next key is held until it is answered, so that the keys
// reach the page in their order. A box that the program closes instead (its
// page is left) ends the run there, as failed (wasEndedByBox()).
//
// Use, on the GUI thread: setActions(), then start(); sig_processStarted and
// sig_processEnded arrive queued. The program is a copy taken before the
// start; during a run both threads touch only atomic flags, and the lock of
// the pauses and of the keys' hand-over.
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
    // A key held while a box of the page waits goes nowhere: the run ends
    // there, as failed (its page is left).
    void dropHeldKey();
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

    // Whether the last run ended because a box of the page that held its
    // next key was closed by the program rather than answered.
    bool wasEndedByBox() const;

signals:
    void sig_processStarted();
    void sig_processEnded(bool success);

protected:
    void run() override;

private:
    // How the GUI thread answered the hand-over of a key.
    enum class HandOver { Pending, Delivered, Refused };

    void replay(const Action &action);
    void typeText(const StringAction &action);
    void pressKey(const KeyAction &action);
    void typeRandom(const RandomAction &action);
    // On the simulator's thread: false when the key before was not
    // delivered and the run goes no further.
    bool post(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString &text);
    bool awaitDelivery();
    void pause(int milliseconds);
    void sleepFor(int milliseconds);
    void join();

    // On the GUI thread.
    void takeKey(const std::shared_ptr<QKeyEvent> &key);
    void sendKey(const std::shared_ptr<QKeyEvent> &key);
    void boxClosed(bool answered);
    void answer(HandOver handOver);
    WebPage *viewPage() const;

    static int keyCode(const std::string &name);

    QWidget *const m_view;
    ActionsList m_actions;
    std::atomic<bool> m_interruptRequested{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_endedByBox{false};
    // run() is executing; cleared last, when it returns.
    std::atomic<bool> m_inRun{false};
    uint m_contestID = 0;
    uint m_actionNumber = 0;
    PauseFunction m_pause;
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
    HandOver m_handOver = HandOver::Delivered;
    // The GUI thread's side of a key's hand-over: the key held while a box
    // waits, and whether a box that waited meanwhile was closed unanswered.
    std::shared_ptr<QKeyEvent> m_heldKey;
    bool m_delivering = false;
    bool m_boxEnded = false;
    EventsSimulatorScriptObject *const m_scriptObject;
};

#endif // EVENTSSIMULATOR_H
