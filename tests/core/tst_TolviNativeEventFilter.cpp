#include "TolviTest.h"

#include "Globals.h"
#include "TolviNativeEventFilter.h"

class TestTolviNativeEventFilter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void suspendAtOnce();
    void resumeOnlyWhileSuspended();
    void resumeScheduledOnce();
    void delayedResumeClearsMark();
};

void TestTolviNativeEventFilter::init()
{
    TestSandbox::current()->reset();
}

void TestTolviNativeEventFilter::cleanup()
{
    Globals::destroy();
}

void TestTolviNativeEventFilter::suspendAtOnce()
{
    TolviNativeEventFilter filter;
    filter.processSuspend();
    QVERIFY(Globals::instance()->isActivitySuspended());
    filter.processSuspend();
    QVERIFY(Globals::instance()->isActivitySuspended());
    QVERIFY(!filter.isResumeScheduled());
}

void TestTolviNativeEventFilter::resumeOnlyWhileSuspended()
{
    TolviNativeEventFilter filter;
    filter.processResume();
    QVERIFY(!filter.isResumeScheduled());
    QVERIFY(!Globals::instance()->isActivitySuspended());
}

void TestTolviNativeEventFilter::resumeScheduledOnce()
{
    TolviNativeEventFilter filter;
    Globals::instance()->setPowerEventFilter(&filter);
    filter.processSuspend();
    filter.processResume();
    QVERIFY(filter.isResumeScheduled());
    filter.processResume();
    QCoreApplication::processEvents();
    // The default delay is long: activity stays suspended meanwhile.
    QVERIFY(Globals::instance()->isActivitySuspended());

    // Resuming through the program state clears the mark for the next one.
    Globals::instance()->slot_resumeActivity();
    QVERIFY(!filter.isResumeScheduled());
}

void TestTolviNativeEventFilter::delayedResumeClearsMark()
{
    TolviNativeEventFilter filter;
    filter.setResumeDelay(0);
    Globals::instance()->setPowerEventFilter(&filter);
    filter.processSuspend();
    filter.processResume();
    QVERIFY(Globals::instance()->isActivitySuspended());

    QTRY_VERIFY(!Globals::instance()->isActivitySuspended());
    QVERIFY(!filter.isResumeScheduled());
}

TOLVI_TEST_MAIN(TestTolviNativeEventFilter)
#include "tst_TolviNativeEventFilter.moc"
