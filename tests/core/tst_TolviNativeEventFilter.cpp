/*
 * Checks how the native power-event filter turns a power broadcast into a suspend, a delayed
 * resume or nothing, and how that drives the suspended flag held by Globals. The state is split
 * between the two: Globals holds the suspended flag, and the filter holds the mark that a resume
 * is scheduled. Globals learns of the filter through setPowerEventFilter or handOver, so resuming
 * through Globals clears that mark. Each case starts from a reset sandbox and ends by destroying
 * Globals.
 */
#include "TolviTest.h"

#include "Globals.h"
#include "LogCapture.h"
#include "TolviNativeEventFilter.h"

#include <limits>

namespace {

using PowerAction = TolviNativeEventFilter::PowerAction;

const QString kFilterFunction = QStringLiteral("TolviNativeEventFilter::");
// Exact debug line for a suspend. suspendAtOnce expects it with this nativeEventFilter signature
// even when processSuspend is called directly, so changing that signature changes every comparison
// here.
const QString kSuspendLine = QStringLiteral(
    "[ virtual bool TolviNativeEventFilter::nativeEventFilter(const QByteArray&, void*, long int*) ] Suspend");
// The text stays the same whatever setResumeDelay was given: activeSuspendedResumingActive expects
// it with a 50 ms delay.
const QString kResumeLine = QStringLiteral(
    "[ virtual bool TolviNativeEventFilter::nativeEventFilter(const QByteArray&, void*, long int*) ]"
    " Resuming in 2 minutes ...");

// The power broadcast message number. Only this exact value is decoded, as the 0x219 and 0x10218
// messages show.
constexpr quint32 kPowerBroadcast = 0x218;

// Where the program state and the filter stand.
enum class State { Active, Suspended, Resuming };

// Combines both halves of the state. Without the suspended flag in Globals it reads Active even if
// the filter still has a resume mark; with the flag, the mark decides between Suspended and
// Resuming.
State stateOf(const TolviNativeEventFilter &filter)
{
    if (!Globals::instance()->isActivitySuspended())
        return State::Active;
    return filter.isResumeScheduled() ? State::Resuming : State::Suspended;
}

} // namespace

Q_DECLARE_METATYPE(PowerAction)
Q_DECLARE_METATYPE(State)

class TestTolviNativeEventFilter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void decode_data();
    void decode();
    void filterMessage_data();
    void filterMessage();
    void nativeEventFilterPassesEverything();

    void suspendAtOnce();
    void resumeOnlyWhileSuspended();
    void resumeScheduledOnce();
    void delayedResumeClearsMark();
    void activeSuspendedResumingActive();
    void queryRefusedThenResumes();
    void suspendWhileResumingChangesNothing();
    void shutdownWithResumePending();
    void handOverToTheProgramState();
};

void TestTolviNativeEventFilter::init()
{
    TestSandbox::current()->reset();
}

void TestTolviNativeEventFilter::cleanup()
{
    // Destroying the Globals singleton drops its suspended flag and the filter pointer it was
    // given, so a filter that lived on one case's stack isn't reached by the next case.
    Globals::destroy();
}

void TestTolviNativeEventFilter::decode_data()
{
    QTest::addColumn<quint32>("message");
    QTest::addColumn<quintptr>("code");
    QTest::addColumn<PowerAction>("action");

    const PowerAction byCode[] = {
        PowerAction::Suspend,       // 0 PBT_APMQUERYSUSPEND
        PowerAction::Suspend,       // 1 PBT_APMQUERYSTANDBY
        PowerAction::DelayedResume, // 2 PBT_APMQUERYSUSPENDFAILED
        PowerAction::DelayedResume, // 3 PBT_APMQUERYSTANDBYFAILED
        PowerAction::Suspend,       // 4 PBT_APMSUSPEND
        PowerAction::Suspend,       // 5 PBT_APMSTANDBY
        PowerAction::DelayedResume, // 6 PBT_APMRESUMECRITICAL
        PowerAction::DelayedResume, // 7 PBT_APMRESUMESUSPEND
        PowerAction::DelayedResume, // 8 PBT_APMRESUMESTANDBY
    };
    // Together these rows cover every code from 0 to 19: codes 0 to 8 from the table, 9 to 17
    // None, 18 alone above 8 DelayedResume, and 19 None again.
    for (quintptr code = 0; code <= 8; ++code)
        QTest::addRow("code %u", uint(code)) << kPowerBroadcast << code << byCode[code];
    for (quintptr code = 9; code <= 17; ++code)
        QTest::addRow("code %u", uint(code)) << kPowerBroadcast << code << PowerAction::None;
    QTest::newRow("code 18") << kPowerBroadcast << quintptr(18) << PowerAction::DelayedResume;
    for (quintptr code : {quintptr(19), quintptr(0x8013), quintptr(0xFFFFFFFFu)})
        QTest::addRow("code %#x", uint(code)) << kPowerBroadcast << code << PowerAction::None;
    // Compared without sign: a code that would read as negative, or whose
    // low bits name a known event, is above 18.
    QTest::newRow("code -1") << kPowerBroadcast << std::numeric_limits<quintptr>::max()
                             << PowerAction::None;
    // Added only where quintptr is wider than 32 bits. There, 2^32+4 can be held at all, and the
    // row passes only if the whole value is compared.
    if (sizeof(quintptr) > 4)
        QTest::newRow("code 2^32+4") << kPowerBroadcast << quintptr((quint64(1) << 32) + 4)
                                     << PowerAction::None;
    // Other messages, even with a power code.
    QTest::newRow("WM_ACTIVATEAPP") << quint32(0x1C) << quintptr(4) << PowerAction::None;
    QTest::newRow("WM_QUERYENDSESSION") << quint32(0x11) << quintptr(0) << PowerAction::None;
    // 0x10218 differs from the power message only above its low 16 bits, so this row passes only
    // if the whole message number is compared.
    QTest::newRow("0x218 + 65536") << quint32(0x10218) << quintptr(4) << PowerAction::None;
}

void TestTolviNativeEventFilter::decode()
{
    QFETCH(quint32, message);
    QFETCH(quintptr, code);
    QFETCH(PowerAction, action);
    QCOMPARE(TolviNativeEventFilter::decodePowerBroadcast(message, code), action);
}

// Every code through the filter, from the active and the suspended state,
// under both event types and under another one.
void TestTolviNativeEventFilter::filterMessage_data()
{
    QTest::addColumn<QByteArray>("eventType");
    QTest::addColumn<quintptr>("code");
    QTest::addColumn<bool>("startSuspended");
    QTest::addColumn<State>("expected");
    QTest::addColumn<QStringList>("lines");

    QList<quintptr> codes;
    for (quintptr code = 0; code <= 20; ++code)
        codes << code;
    codes << quintptr(0xFFFFFFFFu) << std::numeric_limits<quintptr>::max();

    for (const QByteArray &eventType : {QByteArray("windows_generic_MSG"),
                                        QByteArray("windows_dispatcher_MSG"),
                                        QByteArray("xcb_generic_event_t")}) {
        // Only the two Windows event types decode anything; under the xcb type every code is
        // expected to act as None.
        const bool windows = eventType != "xcb_generic_event_t";
        for (quintptr code : codes) {
            // The action comes from decodePowerBroadcast, already checked by decode, so these rows
            // test only what the filter does with each action from each starting state.
            const PowerAction action = windows
                ? TolviNativeEventFilter::decodePowerBroadcast(kPowerBroadcast, code)
                : PowerAction::None;
            for (bool suspended : {false, true}) {
                State expected = suspended ? State::Suspended : State::Active;
                QStringList lines;
                // A Suspend acts only from Active, and a DelayedResume only from Suspended; every
                // other pairing keeps the starting state and logs nothing. Example: code 7 from
                // suspended expects Resuming and kResumeLine, while code 7 from active expects
                // Active and no line.
                if (action == PowerAction::Suspend && !suspended) {
                    expected = State::Suspended;
                    lines << kSuspendLine;
                } else if (action == PowerAction::DelayedResume && suspended) {
                    expected = State::Resuming;
                    lines << kResumeLine;
                }
                QTest::addRow("%s %llu %s", eventType.constData(), quint64(code),
                              suspended ? "suspended" : "active")
                    << eventType << code << suspended << expected << lines;
            }
        }
    }
}

void TestTolviNativeEventFilter::filterMessage()
{
    QFETCH(QByteArray, eventType);
    QFETCH(quintptr, code);
    QFETCH(bool, startSuspended);
    QFETCH(State, expected);
    QFETCH(QStringList, lines);

    TolviNativeEventFilter filter;
    // Globals is given this filter before suspending, as in the program, so a resume that reaches
    // Globals can clear the filter's mark.
    Globals::instance()->setPowerEventFilter(&filter);
    if (startSuspended)
        Globals::instance()->slot_suspendActivity();

    LogCapture log;
    QVERIFY(!filter.filterMessage(eventType, kPowerBroadcast, code));
    QCOMPARE(stateOf(filter), expected);
    QCOMPARE(log.getLines(QtDebugMsg), lines);
    // Counting every line, not just debug ones, shows that nothing else, warnings included, is
    // written alongside.
    QCOMPARE(log.getLines().size(), lines.size());

    // Another message with the same code changes nothing.
    LogCapture other;
    QVERIFY(!filter.filterMessage(eventType, 0x219, code));
    QCOMPARE(stateOf(filter), expected);
    QVERIFY(other.getLines().isEmpty());
}

void TestTolviNativeEventFilter::nativeEventFilterPassesEverything()
{
    // Off Windows, native events are never Windows messages, and the filter
    // must not read what the message points to.
    TolviNativeEventFilter filter;
    // Preset so the check below shows that the filter leaves the result slot alone when it
    // declines an event.
    long result = 42;
    int unrelated = 0;
    QVERIFY(!filter.nativeEventFilter("xcb_generic_event_t", &unrelated, &result));
    QVERIFY(!filter.nativeEventFilter(QByteArray(), nullptr, &result));
    QCOMPARE(result, 42L);
    QCOMPARE(stateOf(filter), State::Active);
}

void TestTolviNativeEventFilter::suspendAtOnce()
{
    TolviNativeEventFilter filter;
    LogCapture log;
    filter.processSuspend();
    QVERIFY(Globals::instance()->isActivitySuspended());
    // A second suspend while already suspended does nothing: the log still holds one line and
    // there is no resume mark.
    filter.processSuspend();
    QVERIFY(Globals::instance()->isActivitySuspended());
    QVERIFY(!filter.isResumeScheduled());
    QCOMPARE(log.getLines(), QStringList{kSuspendLine});
}

void TestTolviNativeEventFilter::resumeOnlyWhileSuspended()
{
    TolviNativeEventFilter filter;
    LogCapture log;
    // Called while Active: no mark, no suspended flag and no line, so a resume event without an
    // earlier suspend is ignored.
    filter.processResume();
    QVERIFY(!filter.isResumeScheduled());
    QVERIFY(!Globals::instance()->isActivitySuspended());
    QVERIFY(log.getLines().isEmpty());
}

void TestTolviNativeEventFilter::resumeScheduledOnce()
{
    TolviNativeEventFilter filter;
    Globals::instance()->setPowerEventFilter(&filter);
    filter.processSuspend();
    LogCapture log;
    // Only this first call schedules. The second call and both resume messages, code 18 and code 7
    // under the two Windows event types, find the mark set and add nothing.
    filter.processResume();
    QVERIFY(filter.isResumeScheduled());
    filter.processResume();
    filter.filterMessage("windows_generic_MSG", kPowerBroadcast, 18);
    filter.filterMessage("windows_dispatcher_MSG", kPowerBroadcast, 7);
    QCoreApplication::processEvents();
    // The default delay is long: activity stays suspended meanwhile.
    QVERIFY(Globals::instance()->isActivitySuspended());
    // One resume scheduled: one line, written where the timer is started.
    QCOMPARE(log.getLines().filter(kFilterFunction), QStringList{kResumeLine});

    // Resuming through the program state clears the mark for the next one.
    Globals::instance()->slot_resumeActivity();
    QVERIFY(!filter.isResumeScheduled());
}

void TestTolviNativeEventFilter::delayedResumeClearsMark()
{
    TolviNativeEventFilter filter;
    // Even a zero delay goes through the timer. Right after processResume, activity is still
    // suspended, and it only resumes once QTRY_VERIFY lets the event loop run.
    filter.setResumeDelay(0);
    Globals::instance()->setPowerEventFilter(&filter);
    filter.processSuspend();
    filter.processResume();
    QVERIFY(Globals::instance()->isActivitySuspended());

    QTRY_VERIFY(!Globals::instance()->isActivitySuspended());
    QVERIFY(!filter.isResumeScheduled());
}

// active -> suspended -> resuming -> active, twice: the second cycle shows
// that the first one left nothing behind.
void TestTolviNativeEventFilter::activeSuspendedResumingActive()
{
    TolviNativeEventFilter filter;
    filter.setResumeDelay(50);
    Globals::instance()->setPowerEventFilter(&filter);

    for (int cycle = 0; cycle < 2; ++cycle) {
        LogCapture log;
        QCOMPARE(stateOf(filter), State::Active);
        // Code 4 suspends and code 7 schedules the resume. Code 18, arriving while Resuming, finds
        // the mark set and changes nothing.
        filter.filterMessage("windows_generic_MSG", kPowerBroadcast, 4);
        QCOMPARE(stateOf(filter), State::Suspended);
        filter.filterMessage("windows_generic_MSG", kPowerBroadcast, 7);
        QCOMPARE(stateOf(filter), State::Resuming);
        filter.filterMessage("windows_generic_MSG", kPowerBroadcast, 18);
        QCOMPARE(stateOf(filter), State::Resuming);
        // QTRY keeps running the event loop past the 50 ms delay until the timer has resumed
        // Globals and the mark is cleared.
        QTRY_COMPARE(stateOf(filter), State::Active);
        // The capture is scoped to one cycle, so each cycle must log exactly its own suspend line
        // and resume line.
        QCOMPARE(log.getLines().filter(kFilterFunction), QStringList({kSuspendLine, kResumeLine}));
    }
}

void TestTolviNativeEventFilter::queryRefusedThenResumes()
{
    TolviNativeEventFilter filter;
    filter.setResumeDelay(50);
    Globals::instance()->setPowerEventFilter(&filter);

    // The query alone suspends; its refusal schedules the resume.
    filter.filterMessage("windows_dispatcher_MSG", kPowerBroadcast, 0);
    QCOMPARE(stateOf(filter), State::Suspended);
    filter.filterMessage("windows_dispatcher_MSG", kPowerBroadcast, 2);
    QCOMPARE(stateOf(filter), State::Resuming);
    QTRY_COMPARE(stateOf(filter), State::Active);
}

void TestTolviNativeEventFilter::suspendWhileResumingChangesNothing()
{
    TolviNativeEventFilter filter;
    filter.setResumeDelay(50);
    Globals::instance()->setPowerEventFilter(&filter);
    filter.processSuspend();
    filter.processResume();

    LogCapture log;
    // Every Suspend code is sent while a resume is pending. Globals is already suspended, so the
    // filter neither logs nor cancels the pending resume.
    for (quintptr code : {0, 1, 4, 5})
        filter.filterMessage("windows_generic_MSG", kPowerBroadcast, code);
    QCOMPARE(stateOf(filter), State::Resuming);
    QVERIFY(log.getLines().isEmpty());

    // The scheduled resume still clears the flag when its time comes.
    QTRY_COMPARE(stateOf(filter), State::Active);
}

void TestTolviNativeEventFilter::shutdownWithResumePending()
{
    // Allocated with new and never deleted here; after uninstall the test no longer touches it.
    auto *filter = new TolviNativeEventFilter;
    filter->setResumeDelay(50);
    TolviNativeEventFilter::handOver(filter);
    filter->processSuspend();
    filter->processResume();
    QVERIFY(filter->isResumeScheduled());

    // The entry function's shutdown step 1 while the resume is pending; the
    // timer then fires into the program state, which no longer knows a filter
    // (AddressSanitizer builds would see a use of the deleted one).
    TolviNativeEventFilter::uninstall(filter);
    QTRY_VERIFY(!Globals::instance()->isActivitySuspended());
}

void TestTolviNativeEventFilter::handOverToTheProgramState()
{
    auto *filter = new TolviNativeEventFilter;
    filter->setResumeDelay(0);
    TolviNativeEventFilter::handOver(filter);
    filter->processSuspend();
    filter->processResume();
    // The program state resets the mark through the pointer it was given.
    QTRY_VERIFY(!filter->isResumeScheduled());
    QVERIFY(!Globals::instance()->isActivitySuspended());
    TolviNativeEventFilter::uninstall(filter);
    // Nothing to forget a second time.
    TolviNativeEventFilter::uninstall(nullptr);
}

TOLVI_TEST_MAIN(TestTolviNativeEventFilter)
#include "tst_TolviNativeEventFilter.moc"
