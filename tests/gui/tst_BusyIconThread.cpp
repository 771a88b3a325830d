#include "TolviGuiTest.h"

#include "BusyIconThread.h"
#include "Clock.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

namespace {

QList<int> shownFrames(const QSignalSpy &spy)
{
    QList<int> frames;
    for (const QList<QVariant> &arguments : spy)
        frames << arguments.at(0).toInt();
    return frames;
}

// The label shows the frame of that index.
bool labelShows(const QLabel &label, const BusyIconThread &thread, int index)
{
    return label.pixmap(Qt::ReturnByValue).cacheKey() == thread.getFrame(index).cacheKey();
}

} // namespace

class TestBusyIconThread : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void constructedStopped();
    void framesInOrderAcrossRuns();
    void pacing();
    void startingTwiceKeepsOneWorker();
    void stoppingAStoppedThreadReturnsAtOnce();
    void withoutLabelNothingIsShown();
    void destroyedWhileRunning();
    void labelDestroyedWhileRunning();
};

void TestBusyIconThread::cleanup()
{
    Clock::clearIntervals();
}

void TestBusyIconThread::constructedStopped()
{
    QObject window;
    auto *thread = new BusyIconThread(&window);
    QCOMPARE(thread->parent(), &window);
    QVERIFY(!thread->isRunning());
    QCOMPARE(thread->getCurrentFrame(), 0);
    QCOMPARE(BusyIconThread::FrameCount, 11);
    QCOMPARE(BusyIconThread::DefaultInterval, 33);
    // Loaded on the GUI thread: pixmaps cannot be made anywhere else.
    for (int index = 0; index < BusyIconThread::FrameCount; ++index)
        QCOMPARE(thread->getFrame(index).isNull(),
                 QPixmap(QStringLiteral(":img/resources/load_%1.png").arg(index), "PNG").isNull());
}

// Frames 0 to 4, a stop, and the next start goes on with frame 5.
void TestBusyIconThread::framesInOrderAcrossRuns()
{
    QLabel label;
    BusyIconThread thread;
    thread.setLabel(&label);
    // Long enough between two frames that the stop asked when frame 4 is
    // shown always comes before the worker hands over the next one.
    Clock::setInterval(QStringLiteral("busyIcon"), 300);
    QSignalSpy spy(&thread, &BusyIconThread::sig_frameShown);
    connect(&thread, &BusyIconThread::sig_frameShown, this, [&](int index) {
        QVERIFY(labelShows(label, thread, index));
        if (index == 4)
            thread.stop();
    });

    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(!thread.isRunning(), 20000);
    QCoreApplication::processEvents();
    QCOMPARE(shownFrames(spy), QList<int>({0, 1, 2, 3, 4}));
    QCOMPARE(thread.getCurrentFrame(), 5);
    QVERIFY(labelShows(label, thread, 4));

    spy.clear();
    disconnect(&thread, &BusyIconThread::sig_frameShown, this, nullptr);
    thread.start();
    QVERIFY(spy.wait(20000));
    QCOMPARE(spy.first().at(0).toInt(), 5);
    thread.stop();
    QVERIFY(!thread.isRunning());
}

// One frame every 33 ms at least, in order, wrapping after frame 10.
void TestBusyIconThread::pacing()
{
    QLabel label;
    BusyIconThread thread;
    thread.setLabel(&label);
    QSignalSpy spy(&thread, &BusyIconThread::sig_frameShown);
    QElapsedTimer clock;
    qint64 firstAt = -1;
    qint64 twelfthAt = -1;
    connect(&thread, &BusyIconThread::sig_frameShown, this, [&]() {
        if (spy.size() == 1)
            firstAt = clock.elapsed();
        else if (spy.size() == 12)
            twelfthAt = clock.elapsed();
    });
    clock.start();
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 12, 20000);
    thread.stop();

    const QList<int> frames = shownFrames(spy);
    for (int i = 0; i < frames.size(); ++i)
        QCOMPARE(frames.at(i), i % BusyIconThread::FrameCount);
    // Eleven sleeps of 33 ms at least separate the hand-overs of the first
    // and the twelfth frame; the delivery of the first may lag by up to one.
    QVERIFY2(twelfthAt - firstAt >= 10 * 33, qPrintable(QString::number(twelfthAt - firstAt)));
}

void TestBusyIconThread::startingTwiceKeepsOneWorker()
{
    QLabel label;
    BusyIconThread thread;
    thread.setLabel(&label);
    QSignalSpy started(&thread, &QThread::started);
    QSignalSpy spy(&thread, &BusyIconThread::sig_frameShown);
    thread.start();
    thread.start();
    QVERIFY(thread.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 15, 20000);
    thread.start();
    thread.stop();
    QVERIFY(!thread.isRunning());
    QCoreApplication::processEvents();

    QCOMPARE(started.size(), 1);
    // One worker: every index once, in turn, never twice in a row.
    const QList<int> frames = shownFrames(spy);
    for (int i = 0; i < frames.size(); ++i)
        QCOMPARE(frames.at(i), i % BusyIconThread::FrameCount);
}

void TestBusyIconThread::stoppingAStoppedThreadReturnsAtOnce()
{
    BusyIconThread thread;
    // A wait for a sleep would take this long.
    Clock::setInterval(QStringLiteral("busyIcon"), 10000);
    QElapsedTimer clock;
    clock.start();
    thread.stop();
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(!thread.isRunning());

    Clock::setInterval(QStringLiteral("busyIcon"), 50);
    thread.start();
    QTRY_VERIFY(thread.getCurrentFrame() >= 1);
    thread.stop();
    clock.restart();
    thread.stop();
    QVERIFY(clock.elapsed() < 5000);
}

void TestBusyIconThread::withoutLabelNothingIsShown()
{
    BusyIconThread thread;
    QSignalSpy spy(&thread, &BusyIconThread::sig_frameShown);
    thread.start();
    // The loop runs all the same.
    QTRY_VERIFY_WITH_TIMEOUT(thread.getCurrentFrame() >= 3, 20000);
    thread.stop();
    QCoreApplication::processEvents();
    QVERIFY(spy.isEmpty());
}

void TestBusyIconThread::destroyedWhileRunning()
{
    QLabel label;
    auto window = std::make_unique<QObject>();
    QPointer<BusyIconThread> thread = new BusyIconThread(window.get());
    thread->setLabel(&label);
    QSignalSpy spy(thread.data(), &BusyIconThread::sig_frameShown);
    thread->start();
    QVERIFY(spy.wait(20000));

    // The login window goes while its login waits: the worker is stopped
    // before the thread object goes, and frames still queued are dropped.
    window.reset();
    QVERIFY(!thread);
    QCoreApplication::processEvents();
}

void TestBusyIconThread::labelDestroyedWhileRunning()
{
    auto label = std::make_unique<QLabel>();
    BusyIconThread thread;
    thread.setLabel(label.get());
    QSignalSpy spy(&thread, &BusyIconThread::sig_frameShown);
    thread.start();
    QVERIFY(spy.wait(20000));
    label.reset();
    const int shown = spy.size();
    const int reached = thread.getCurrentFrame();
    QTRY_VERIFY(thread.getCurrentFrame() != reached);
    QCoreApplication::processEvents();
    QCOMPARE(spy.size(), shown);
    thread.stop();
}

TOLVI_TEST_GUI_MAIN(TestBusyIconThread)
#include "tst_BusyIconThread.moc"
