#include "EventsSimulator.h"

#include "Clock.h"
#include "DelayAction.h"
#include "EventsSimulatorScriptObject.h"
#include "KeyAction.h"
#include "RandomAction.h"
#include "StringAction.h"
#include "WebPage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebView>
#include <QWidget>

#include <chrono>
#include <map>

namespace {

// The pace of typing: after each character or named key, and after a
// random number.
constexpr int KeyPause = 10;
constexpr int RandomPause = 100;

template<typename KeyOrString>
Qt::KeyboardModifiers modifiersOf(const KeyOrString &action)
{
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (action.isShiftPressed())
        modifiers |= Qt::ShiftModifier;
    if (action.isAltPressed())
        modifiers |= Qt::AltModifier;
    if (action.isControlPressed())
        modifiers |= Qt::ControlModifier;
    return modifiers;
}

} // namespace

EventsSimulator::EventsSimulator(QWidget *view, QObject *parent)
    : QThread(parent), m_view(view), m_scriptObject(new EventsSimulatorScriptObject(this))
{
}

EventsSimulator::~EventsSimulator()
{
    shutdown();
}

bool EventsSimulator::setActions(const ActionsList &actions, uint contestID, uint actionNumber)
{
    if (m_running) {
        qWarning() << "[" << Q_FUNC_INFO << "] A process is already running !";
        return false;
    }
    if (m_stopping)
        return false;
    // The last run has left its loop; its thread may still be ending.
    join();
    m_actions = actions;
    m_contestID = contestID;
    m_actionNumber = actionNumber;
    m_interruptRequested = false;
    m_endedByBox = false;
    m_handOver = HandOver::Delivered;
    m_running = true;
    return true;
}

void EventsSimulator::interrupt()
{
    m_interruptRequested = true;
}

void EventsSimulator::dropHeldKey()
{
    if (!m_heldKey)
        return;
    m_heldKey.reset();
    answer(HandOver::Refused);
}

void EventsSimulator::interruptProcess()
{
    qDebug() << "[" << Q_FUNC_INFO << "] Interruption requested via Javascript.";
    interrupt();
}

uint EventsSimulator::getContestID() const
{
    return m_contestID;
}

uint EventsSimulator::getActionNumber() const
{
    return m_actionNumber;
}

EventsSimulatorScriptObject *EventsSimulator::getScriptObject() const
{
    return m_scriptObject;
}

void EventsSimulator::shutdown()
{
    {
        // Under the lock, so that a pause about to start sees it.
        const std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_stopping = true;
    }
    m_interruptRequested = true;
    m_wake.notify_all();
    join();
}

// QThread::wait() hands over through Qt's own lock, which the race detector
// does not see; the flag that run() clears last makes the hand-over of the
// simulator's members explicit.
void EventsSimulator::join()
{
    wait();
    (void)m_inRun.load(std::memory_order_acquire);
}

void EventsSimulator::setPauseFunction(PauseFunction pause)
{
    m_pause = std::move(pause);
}

bool EventsSimulator::wasEndedByBox() const
{
    return m_endedByBox;
}

void EventsSimulator::run()
{
    m_inRun = true;
    // Armed by setActions(): a start without it has no program of its own.
    if (!m_running) {
        qWarning() << "[" << Q_FUNC_INFO << "] No actions were set before the start !";
        m_inRun.store(false, std::memory_order_release);
        return;
    }
    emit sig_processStarted();

    bool success = true;
    for (const Action *action : m_actions.getActions()) {
        if (m_interruptRequested.exchange(false)) {
            qDebug() << "[" << Q_FUNC_INFO << "] Interrupted !";
            success = false;
            break;
        }
        replay(*action);
        if (m_endedByBox) {
            success = false;
            break;
        }
    }
    // The end comes after the last key, and after the member's answer to a
    // box it brought.
    if (!awaitDelivery())
        success = false;
    const bool stopped = m_stopping;
    // Idle before the end is told, so that whoever handles the end may start
    // the next run at once.
    m_running = false;
    if (!stopped)
        emit sig_processEnded(success);
    m_inRun.store(false, std::memory_order_release);
}

void EventsSimulator::replay(const Action &action)
{
    switch (action.getType()) {
    case Action::String:
        typeText(static_cast<const StringAction &>(action));
        return;
    case Action::Key:
        pressKey(static_cast<const KeyAction &>(action));
        return;
    case Action::Delay:
        pause(static_cast<const DelayAction &>(action).getDelay());
        return;
    case Action::Random:
        typeRandom(static_cast<const RandomAction &>(action));
        return;
    }
    qWarning() << "[" << Q_FUNC_INFO << "] Unknow action type.";
}

// One key press per UTF-16 unit, without release: the page receives the
// characters as typed text whatever the keyboard layout.
void EventsSimulator::typeText(const StringAction &action)
{
    const Qt::KeyboardModifiers modifiers = modifiersOf(action);
    const QString text = QString::fromStdString(action.getText());
    for (const QChar unit : text) {
        if (m_stopping || !post(QEvent::KeyPress, 0, modifiers, QString(unit)))
            return;
        pause(KeyPause);
    }
}

// A name that the table does not know is skipped without a pause.
void EventsSimulator::pressKey(const KeyAction &action)
{
    const int key = keyCode(action.getKey());
    if (key == 0 || m_stopping)
        return;
    const Qt::KeyboardModifiers modifiers = modifiersOf(action);
    if (!post(QEvent::KeyPress, key, modifiers, QString()) || !post(QEvent::KeyRelease, key, modifiers, QString()))
        return;
    pause(KeyPause);
}

// min + (r mod (max - min + 1)), the remainder truncated towards zero, so
// that reversed bounds still give a number; computed on 64 bits.
void EventsSimulator::typeRandom(const RandomAction &action)
{
    const qint64 size = qint64(action.getMax()) - action.getMin() + 1;
    if (size == 0) {
        qWarning().nospace() << "[ " << Q_FUNC_INFO << " ] No number between " << action.getMin()
                             << " and " << action.getMax() << ": nothing typed.";
        return;
    }
    if (m_stopping)
        return;
    // Seeded anew from the time in whole seconds: two draws within the same
    // second give the same number.
    QRandomGenerator generator(quint32(Clock::currentSecsSinceEpoch()));
    const qint64 drawn = generator.generate();
    if (post(QEvent::KeyPress, 0, Qt::NoModifier, QString::number(action.getMin() + drawn % size)))
        pause(RandomPause);
}

// The key goes over to the GUI thread, which delivers it once no box of the
// page waits, while the run makes its pause: the next key waits for that
// delivery.
bool EventsSimulator::post(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    if (!awaitDelivery())
        return false;
    const auto event = std::make_shared<QKeyEvent>(type, key, modifiers, text, false, 1);
    {
        const std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_handOver = HandOver::Pending;
    }
    QMetaObject::invokeMethod(this, [this, event] { takeKey(event); }, Qt::QueuedConnection);
    return true;
}

// Until the last key handed over reached the view (a box it made the page
// show answered), or a stop; whether it did.
bool EventsSimulator::awaitDelivery()
{
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    m_wake.wait(lock, [this] { return m_handOver != HandOver::Pending || m_stopping; });
    return m_handOver == HandOver::Delivered && !m_stopping;
}

void EventsSimulator::takeKey(const std::shared_ptr<QKeyEvent> &key)
{
    if (m_stopping) {
        answer(HandOver::Refused);
        return;
    }
    m_boxEnded = false;
    WebPage *page = viewPage();
    if (page)
        connect(page, &WebPage::sig_boxClosed, this, &EventsSimulator::boxClosed, Qt::UniqueConnection);
    if (page && page->isWaitingForBox()) {
        m_heldKey = key;
        return;
    }
    sendKey(key);
}

// A box the key's own handler opens waits inside this delivery.
void EventsSimulator::sendKey(const std::shared_ptr<QKeyEvent> &key)
{
    const QPointer<EventsSimulator> self(this);
    m_delivering = true;
    QCoreApplication::sendEvent(m_view, key.get());
    if (!self)
        return;
    m_delivering = false;
    answer(m_boxEnded ? HandOver::Refused : HandOver::Delivered);
}

// Within the page's call of the box: a held key goes once that call has
// returned, and no other box waits.
void EventsSimulator::boxClosed(bool answered)
{
    if (sender() != viewPage() || (!m_delivering && !m_heldKey))
        return;
    if (!answered)
        m_boxEnded = true;
    if (!m_heldKey)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const WebPage *page = viewPage();
            if (!m_heldKey || (page && page->isWaitingForBox()))
                return;
            const std::shared_ptr<QKeyEvent> key = std::move(m_heldKey);
            if (m_boxEnded || m_stopping)
                answer(HandOver::Refused);
            else
                sendKey(key);
        },
        Qt::QueuedConnection);
}

void EventsSimulator::answer(HandOver handOver)
{
    if (handOver == HandOver::Refused && !m_stopping) {
        qWarning() << "[" << Q_FUNC_INFO << "] A box of the page was closed before the member answered it: "
                                            "the keyboard run ends there.";
        m_endedByBox = true;
    }
    {
        const std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_handOver = handOver;
    }
    m_wake.notify_all();
}

WebPage *EventsSimulator::viewPage() const
{
    auto *view = qobject_cast<QWebView *>(m_view);
    return view ? qobject_cast<WebPage *>(view->page()) : nullptr;
}

void EventsSimulator::pause(int milliseconds)
{
    if (m_pause)
        m_pause(milliseconds);
    else
        sleepFor(milliseconds);
}

// Cut short only by shutdown(): an interrupt waits for the pause to end.
void EventsSimulator::sleepFor(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping.load(); });
}

int EventsSimulator::keyCode(const std::string &name)
{
    static const std::map<std::string, int> keys = {
        {"TAB", Qt::Key_Tab},
        {"ENTER", Qt::Key_Return},
        {"SPACE", Qt::Key_Space},
        {"DOWN", Qt::Key_Down},
        {"HOME", Qt::Key_Home},
        {"BACKSPACE", Qt::Key_Backspace},
        {"DELETE", Qt::Key_Delete},
        {"BREAK", Qt::Key_Pause},
        {"CAPSLOCK", Qt::Key_CapsLock},
        {"ESC", Qt::Key_Escape},
        {"RIGHT", Qt::Key_Right},
        {"LEFT", Qt::Key_Left},
        {"UP", Qt::Key_Up},
        {"END", Qt::Key_End},
        {"PGDN", Qt::Key_PageDown},
        {"PGUP", Qt::Key_PageUp},
        {"SCROLLOCK", Qt::Key_ScrollLock},
        {"HELP", Qt::Key_Help},
        {"INSERT", Qt::Key_Insert},
        {"PRTSC", Qt::Key_Print},
        {"F1", Qt::Key_F1},
        {"F2", Qt::Key_F2},
        {"F3", Qt::Key_F3},
        {"F4", Qt::Key_F4},
        {"F5", Qt::Key_F5},
        {"F6", Qt::Key_F6},
        {"+", Qt::Key_Plus},
        {"%", Qt::Key_Percent},
        // Not Qt::Key_AsciiCircum: the service's programs expect this one.
        {"^", Qt::Key_Acircumflex},
    };
    const auto found = keys.find(name);
    return found == keys.end() ? 0 : found->second;
}
