/*
 * Drives an EventsSimulator over a WebView that shows a form page served by a FakeService, and
 * checks the key events the view receives, the pauses the simulator asks for and how each run
 * ends. The simulator's pause function is replaced by a Pauses recorder, which can also hold one
 * pause length so that a test can interrupt, restart or destroy the view while the simulator's
 * thread sits in that pause. An event filter on the view logs every key press and release as a
 * short line, and the start and end signals note how many lines existed at that moment. init
 * builds a fresh view, simulator and recorder for each test and waits for the page load and an
 * active window before focusing the first field; cleanup releases any held pause before deleting
 * the view.
 */
#include "TolviGuiTest.h"

#include "ActionsParser.h"
#include "Clock.h"
#include "EventsSimulator.h"
#include "EventsSimulatorScriptObject.h"
#include "KeyAction.h"
#include "LogCapture.h"
#include "Screenshots.h"
#include "StringAction.h"
#include "WebView.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QWebFrame>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The page's script reacts only when the first field reads exactly "ab" and the script object has
// been exposed as TolviEventsSimulator. It then records contest ID and action number, asks for the
// object's deletion and interrupts the run, all from inside the page, so pageScriptInterrupts can
// check each of these calls.
const char *const FormPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Inscription</title></head><body>
<form onsubmit="return false;">
<input id="first" autocomplete="off"> <input id="second" autocomplete="off">
<textarea id="area"></textarea>
</form>
<script>
window.interrupted = false;
window.ids = '';
document.getElementById('first').addEventListener('input', function () {
    if (this.value !== 'ab' || !window.TolviEventsSimulator)
        return;
    window.ids = TolviEventsSimulator.getContestID() + '/' + TolviEventsSimulator.getActionNumber();
    TolviEventsSimulator.deleteLater();
    TolviEventsSimulator.interruptProcess();
    window.interrupted = true;
});
</script>
</body></html>)";

// The pauses the simulator asks for, recorded in place of sleeping. One
// length can be held until the test releases it, so that a test acts while
// the simulator is inside that pause.
class Pauses
{
public:
    // Called on the simulator's thread. Every length is recorded, but only the held length blocks:
    // it sets m_holding, wakes waiters, then waits until release sets m_released. Because
    // m_released is never reset, a later pause of the held length does not block again.
    void pause(int milliseconds)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_requested.push_back(milliseconds);
        if (milliseconds != m_holdAt)
            return;
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }

    // Must be set before start. With the default of -1, none of the lengths these tests request is
    // held.
    void holdAt(int milliseconds)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_holdAt = milliseconds;
    }

    // The GUI thread goes on meanwhile: the simulator hands it every key.
    bool waitUntilHeld()
    {
        // Reads the flag under the lock while qWaitFor keeps the event loop running, and returns
        // false if the hold is not reached within TestWaits::EventMs.
        return QTest::qWaitFor(
            [this] {
                const std::lock_guard<std::mutex> lock(m_mutex);
                return m_holding;
            },
            TestWaits::EventMs);
    }

    // With nothing held it only sets the flag, which is why cleanup can call it after every test.
    void release()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    QList<int> requested()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock, so the GUI thread gets a consistent list even if the simulator
        // thread is still appending.
        return QList<int>(m_requested.begin(), m_requested.end());
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_requested;
    int m_holdAt = -1;
    bool m_holding = false;
    bool m_released = false;
};

// "press Tab", "release Tab", "press text:a", with "+shift", "+alt" or
// "+control" after it.
QString describe(const QKeyEvent *event)
{
    QString line = event->type() == QEvent::KeyPress ? "press " : "release ";
    // A key event with no key code carries typed text, so the text is shown instead; typing "a"
    // gives "press text:a". Modifiers are appended in the fixed order shift, alt, control.
    line += event->key() ? QKeySequence(event->key()).toString(QKeySequence::PortableText)
                         : "text:" + event->text();
    if (event->modifiers() & Qt::ShiftModifier)
        line += "+shift";
    if (event->modifiers() & Qt::AltModifier)
        line += "+alt";
    if (event->modifiers() & Qt::ControlModifier)
        line += "+control";
    return line;
}

// The parser's own result is not checked here; each test judges the actions by what the run types.
ActionsList parsed(const QString &program)
{
    ActionsParser parser;
    parser.parse(program.toStdString());
    return parser.getActions();
}

} // namespace

// The keyboard simulator typing into a real page of the local service, in
// the web view that contest views derive from: what the page receives, the
// pace it is given, and how a run stops.
class TestEventsSimulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void postedEvents_data();
    void postedEvents();
    void typesIntoThePage();
    void randomNumbers();
    void interruptDuringPause();
    void pageScriptInterrupts();
    void secondStartRefused();
    void destroyingTheViewMidRun();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Returns false when setActions refuses, in which case start is never called.
    bool start(const ActionsList &actions, uint contestID = 0, uint actionNumber = 0);
    void focus(const QString &id);
    QString value(const QString &id);
    QString evaluate(const QString &script);

    FakeService m_service;
    WebView *m_view = nullptr;
    EventsSimulator *m_simulator = nullptr;
    std::unique_ptr<Pauses> m_pauses;
    QStringList m_events;
    int m_started = 0;
    QList<bool> m_ended;
    // Both stay -1 until the matching signal arrives, so a missing signal cannot pass as a count
    // of zero.
    int m_eventsAtStart = -1;
    int m_eventsAtEnd = -1;
};

void TestEventsSimulator::initTestCase()
{
    QVERIFY(m_service.start());
    m_service.setReply("/form.html", FakeService::Reply::text(FormPage));
}

void TestEventsSimulator::init()
{
    m_events.clear();
    m_started = 0;
    m_ended.clear();
    m_eventsAtStart = -1;
    m_eventsAtEnd = -1;
    // A new recorder for every test: m_released stays set once released, so a reused recorder
    // would never hold again.
    m_pauses = std::make_unique<Pauses>();

    m_view = new WebView;
    m_view->resize(480, 200);
    m_view->installEventFilter(this);
    m_simulator = new EventsSimulator(m_view, m_view);
    // Captured as a raw pointer. The recorder stays alive through cleanup and is replaced only by
    // the next init.
    Pauses *pauses = m_pauses.get();
    m_simulator->setPauseFunction([pauses](int milliseconds) { pauses->pause(milliseconds); });
    connect(m_simulator, &EventsSimulator::sig_processStarted, this, [this] {
        ++m_started;
        // Counting lines at start lets postedEvents check that no key reached the view before the
        // started signal.
        m_eventsAtStart = m_events.size();
    });
    connect(m_simulator, &EventsSimulator::sig_processEnded, this, [this](bool success) {
        m_ended << success;
        m_eventsAtEnd = m_events.size();
    });

    // The spy exists before load so a quick loadFinished is not missed; a failed load stops the
    // test here.
    QSignalSpy loaded(m_view, &QWebView::loadFinished);
    m_view->load(QUrl(m_service.baseUrl() + "form.html"));
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QCOMPARE(loaded.first().first().toBool(), true);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowActive(m_view, TestWaits::EventMs));
    // Typed text goes to the focused element, so it lands in 'first' unless a {TAB} moves the
    // focus on.
    focus("first");
}

void TestEventsSimulator::cleanup()
{
    // A test that failed while a pause was held must not leave the thread
    // waiting for ever.
    m_pauses->release();
    delete m_view;
    m_view = nullptr;
    m_simulator = nullptr;
    // Restores the real clock after randomNumbers pinned it.
    Clock::setNowProvider({});
}

bool TestEventsSimulator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        m_events << describe(static_cast<QKeyEvent *>(event));
    // The filter only observes: returning the base result lets every event go on to the view.
    return QObject::eventFilter(watched, event);
}

bool TestEventsSimulator::start(const ActionsList &actions, uint contestID, uint actionNumber)
{
    if (!m_simulator->setActions(actions, contestID, actionNumber))
        return false;
    m_simulator->start();
    return true;
}

void TestEventsSimulator::focus(const QString &id)
{
    // The id is inserted into the script unescaped, so only plain ids such as those in FormPage
    // fit.
    evaluate("document.getElementById('" + id + "').focus()");
}

QString TestEventsSimulator::value(const QString &id)
{
    return evaluate("document.getElementById('" + id + "').value");
}

QString TestEventsSimulator::evaluate(const QString &script)
{
    // Runs in the main frame and converts the result with QVariant::toString.
    return m_view->page()->mainFrame()->evaluateJavaScript(script).toString();
}

void TestEventsSimulator::postedEvents_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QList<int>>("pauses");

    // Each key or typed character is followed by a 10 ms pause, and a delay asks for its own
    // length: TAB, a, b and delay(300) give 10, 10, 10, 300. A key gives a press and a release,
    // while text only presses.
    QTest::newRow("key, text, pause")
        << "{TAB}|\"ab\"|#delay(300)#"
        << QStringList{"press Tab", "release Tab", "press text:a", "press text:b"}
        << QList<int>{10, 10, 10, 300};
    QTest::newRow("unknown key: nothing, no pause")
        << "\"a\"|{NOKEY}|\"b\"" << QStringList{"press text:a", "press text:b"} << QList<int>{10, 10};
    // Read from the expected lines: a leading + adds shift, ^ adds alt and % adds control, and the
    // name that follows, such as end, picks the key.
    QTest::newRow("named keys and their modifiers")
        << "{ENTER}|{++}|{^^}|{%%}|{%end}"
        << QStringList{"press Return", "release Return", "press ++shift", "release ++shift",
                       "press " + QKeySequence(Qt::Key_Acircumflex).toString(QKeySequence::PortableText) + "+alt",
                       "release " + QKeySequence(Qt::Key_Acircumflex).toString(QKeySequence::PortableText) + "+alt",
                       "press %+control", "release %+control", "press End+control", "release End+control"}
        << QList<int>{10, 10, 10, 10, 10};
    // This character is two UTF-16 units, and each is pressed separately with its own 10 ms pause.
    QTest::newRow("outside the BMP: one press per UTF-16 unit")
        << QString::fromUtf8("\"\xF0\x9F\x8E\x89\"")
        << QStringList{"press text:" + QString(QChar(0xD83C)), "press text:" + QString(QChar(0xDF89))}
        << QList<int>{10, 10};
    // rand(5,5) and rand(-3,-3) each have one possible value. rand(1,0) types nothing and asks for
    // no pause. Each number is a single press regardless of its digits, followed by 100 ms.
    QTest::newRow("random number in one event") << "#rand(5,5)#|#rand(1,0)#|#rand(-3,-3)#"
                                                << QStringList{"press text:5", "press text:-3"}
                                                << QList<int>{100, 100};
}

void TestEventsSimulator::postedEvents()
{
    QFETCH(QString, program);
    QFETCH(QStringList, events);
    QFETCH(QList<int>, pauses);

    QVERIFY(start(parsed(program)));
    // Keys arrive asynchronously, so the test waits for one successful end before comparing
    // anything.
    QTRY_COMPARE(m_ended, QList<bool>{true});
    QCOMPARE(m_events, events);
    QCOMPARE(m_pauses->requested(), pauses);
    // The queued signals arrive around the events, not among them.
    QCOMPARE(m_started, 1);
    QCOMPARE(m_eventsAtStart, 0);
    QCOMPARE(m_eventsAtEnd, events.size());
}

void TestEventsSimulator::typesIntoThePage()
{
    // Registered before parsing, so %firstname% in the program below types this name.
    ActionsParser::setReplacement("firstname", "Amélie-Zoë");
    ActionsList actions = parsed(QString::fromUtf8("%firstname%|\" \"|\"\xF0\x9F\x8E\x89\"|{TAB}|\"Ça va\"|"
                                                   "{TAB}|\"ligne 1\"|{ENTER}|\"ligne 2\""));
    // Appended after the parsed actions; the expected 'area' value shows it typed last, after
    // "ligne 2".
    actions.add(new StringAction("É", true, false, false));

    QVERIFY(start(actions));
    QTRY_COMPARE(m_ended, QList<bool>{true});
    // The space and the non-BMP character follow the name in 'first'. Each {TAB} moves on one
    // field, and {ENTER} in the textarea becomes a newline.
    QCOMPARE(value("first"), QString::fromUtf8("Amélie-Zoë \xF0\x9F\x8E\x89"));
    QCOMPARE(value("second"), QString::fromUtf8("Ça va"));
    QCOMPARE(value("area"), QString::fromUtf8("ligne 1\nligne 2É"));
    // Focus stays on the last field typed into.
    QCOMPARE(evaluate("document.activeElement.id"), QString("area"));
    Screenshots::grab(m_view, "EventsSimulator-typed");
}

void TestEventsSimulator::randomNumbers()
{
    // Seeded from the time in whole seconds: within one second, the same
    // bounds give the same number.
    Clock::setNowProvider([] { return QDateTime::fromSecsSinceEpoch(1700000000); });
    // With the clock pinned, the first two draws share bounds and the same second, so they must
    // match. rand(5,1) has its bounds reversed.
    QVERIFY(start(parsed("#rand(1,1000000)#|\" \"|#rand(1,1000000)#|\" \"|#rand(5,1)#")));
    QTRY_COMPARE(m_ended, QList<bool>{true});

    const QStringList typed = value("first").split(' ');
    QCOMPARE(typed.size(), 3);
    QCOMPARE(typed[0], typed[1]);
    QVERIFY2(typed[0].toInt() >= 1 && typed[0].toInt() <= 1000000, qPrintable(typed[0]));
    // Reversed bounds: 5 plus a remainder by -3 of a number that is not
    // negative.
    QVERIFY2(QStringList({"5", "6", "7"}).contains(typed[2]), qPrintable(typed[2]));
    // Each number is one text press whatever its digit count, and the spaces do not match \d+, so
    // the three numbers give exactly three matches.
    QCOMPARE(m_events.filter(QRegularExpression("^press text:\\d+$")).size(), 3);
}

void TestEventsSimulator::interruptDuringPause()
{
    // Held before start, so the run cannot get past the 2500 ms pause before the test interrupts.
    m_pauses->holdAt(2500);
    QVERIFY(start(parsed("\"a\"|#delay(2500)#|\"b\"|{TAB}")));
    QVERIFY(m_pauses->waitUntilHeld());
    // Interrupts while the simulator thread is blocked in the pause. The release that follows lets
    // it see the request and stop before "b".
    m_simulator->interrupt();
    m_pauses->release();
    QTRY_COMPARE(m_ended, QList<bool>{false});
    // The 10 ms after "a" and the held 2500; nothing follows because the run stopped.
    QCOMPARE(m_pauses->requested(), (QList<int>{10, 2500}));
    QCOMPARE(m_events, QStringList{"press text:a"});
    QCOMPARE(value("first"), QString("a"));

    // The next run starts clean.
    QVERIFY(start(parsed("\"c\"")));
    // m_ended accumulates across runs, so this run's true follows the first run's false.
    QTRY_COMPARE(m_ended, (QList<bool>{false, true}));
    QCOMPARE(value("first"), QString("ac"));

    // An interrupt asked for while idle does not stop the next run either.
    m_simulator->interrupt();
    QVERIFY(start(parsed("\"d\"")));
    QTRY_COMPARE(m_ended, (QList<bool>{false, true, true}));
    QCOMPARE(value("first"), QString("acd"));
}

void TestEventsSimulator::pageScriptInterrupts()
{
    // Exposes the script object under the name the page's input handler looks for; without this
    // the handler returns at once.
    m_view->page()->mainFrame()->addToJavaScriptWindowObject("TolviEventsSimulator",
                                                              m_simulator->getScriptObject());
    // A QPointer becomes null if the object is deleted, which the end of the test checks.
    const QPointer<EventsSimulatorScriptObject> scriptObject = m_simulator->getScriptObject();
    m_pauses->holdAt(2500);
    LogCapture log;

    // Contest ID 17 and action number 3 are what the page reads back, giving "17/3" in window.ids.
    QVERIFY(start(parsed("\"ab\"|#delay(2500)#|\"cd\""), 17, 3));
    // The handler fires on the input event after "b", so the interrupt comes before the held pause
    // is even reached.
    QTRY_COMPARE(evaluate("String(window.interrupted)"), QString("true"));
    m_pauses->release();
    QTRY_COMPARE(m_ended, QList<bool>{false});
    QCOMPARE(value("first"), QString("ab"));
    QCOMPARE(evaluate("window.ids"), QString("17/3"));
    QVERIFY(log.contains(QtDebugMsg, "[ void EventsSimulator::interruptProcess() ] Interruption requested via Javascript."));

    // The page asked for the object's deletion too: it is not the page's to
    // delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(scriptObject);
}

void TestEventsSimulator::secondStartRefused()
{
    m_pauses->holdAt(2500);
    QVERIFY(start(parsed("\"a\"|#delay(2500)#|\"b\"")));
    QVERIFY(m_pauses->waitUntilHeld());
    {
        LogCapture log;
        // Refused while the first run sits in its pause. The refusal must also leave the running
        // IDs alone, as the contest ID of 0 below shows.
        QVERIFY(!m_simulator->setActions(parsed("\"x\""), 1, 1));
        QVERIFY(log.contains(QtWarningMsg,
                             "[ bool EventsSimulator::setActions(const ActionsList&, uint, uint) ] "
                             "A process is already running !"));
    }
    // A start during a run must not begin anything new: only one started signal is counted and
    // only "ab" is typed.
    m_simulator->start();
    m_pauses->release();
    QTRY_COMPARE(m_ended, QList<bool>{true});
    QCOMPARE(value("first"), QString("ab"));
    QCOMPARE(m_started, 1);
    // Still the 0 given by start(), not the 1 offered to the refused setActions.
    QCOMPARE(m_simulator->getContestID(), 0u);
}

void TestEventsSimulator::destroyingTheViewMidRun()
{
    // The real pauses: a stop must cut them short.
    m_simulator->setPauseFunction({});
    QVERIFY(start(parsed("\"abcdefghijklmnopqrstuvwxyz\"|#delay(2500)#|#delay(2500)#|#delay(2500)#|#delay(2500)#")));
    // Once the second letter is seen, the run is under way with the real pauses in force.
    QTRY_VERIFY(m_events.contains("press text:b"));

    QElapsedTimer elapsed;
    elapsed.start();
    delete m_view;
    m_view = nullptr;
    // The program still had ten seconds to go: the stop cuts the pauses
    // short, and the run ends without telling a view that is going away.
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    // Delivers any queued end signal, so the empty list below shows none was sent, not one still
    // waiting in the queue.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_ended, QList<bool>{});
}

TOLVI_TEST_GUI_MAIN(TestEventsSimulator)
#include "tst_EventsSimulator.moc"
