#ifndef EVENTSSIMULATORSCRIPTOBJECT_H
#define EVENTSSIMULATORSCRIPTOBJECT_H

#include <QObject>

class EventsSimulator;

// What a page's script may ask of the keyboard simulator: stop the run, and
// which contest and step is being typed. Pages get this small object rather
// than the thread, whose slots would let them terminate it.
class EventsSimulatorScriptObject : public QObject
{
    Q_OBJECT

public:
    // Owned by the simulator.
    explicit EventsSimulatorScriptObject(EventsSimulator *simulator);

    Q_INVOKABLE void interruptProcess();
    Q_INVOKABLE uint getContestID() const;
    Q_INVOKABLE uint getActionNumber() const;

    // A page may call deleteLater(): its owner alone deletes it.
    bool event(QEvent *event) override;

private:
    EventsSimulator *const m_simulator;
};

#endif // EVENTSSIMULATORSCRIPTOBJECT_H
