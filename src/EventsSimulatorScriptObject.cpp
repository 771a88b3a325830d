/*
 * Passes a page script's three requests straight to the simulator that owns it, and swallows
 * deferred-delete events so a script's deleteLater() leaves it in place; it goes with its parent,
 * the simulator.
 */
#include "EventsSimulatorScriptObject.h"

#include "EventsSimulator.h"

#include <QEvent>

EventsSimulatorScriptObject::EventsSimulatorScriptObject(EventsSimulator *simulator)
    : QObject(simulator), m_simulator(simulator)
{
}

void EventsSimulatorScriptObject::interruptProcess()
{
    // Called from page script: it asks the simulator's interruptProcess(), nothing more.
    m_simulator->interruptProcess();
}

uint EventsSimulatorScriptObject::getContestID() const
{
    return m_simulator->getContestID();
}

uint EventsSimulatorScriptObject::getActionNumber() const
{
    return m_simulator->getActionNumber();
}

bool EventsSimulatorScriptObject::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}
