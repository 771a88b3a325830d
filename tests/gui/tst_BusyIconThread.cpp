#include "TolviGuiTest.h"

#include "BusyIconThread.h"
#include "Clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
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
    void eachFrameIsItsPicture();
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

// Frames from 0 on, a stop asked when frame 4 shows, and the next start goes
// on with the frame after the last one shown. A frame already handed over
// when the stop comes is still shown: on a slow run that may be 5 or more.
void TestBusyIconThread::framesInOrderAcrossRuns()
{
    QLabel label;
    BusyIconThread thread;
    thread.setLabel(&label);
    QSignalSpy spy(&thread, &BusyIconThread::sig_frameShown);
    connect(&thread, &BusyIconThread::sig_frameShown, this, [&](int index) {
        QVERIFY(labelShows(label, thread, index));
        if (index == 4)
            thread.stop();
    });

    thread.start();
    QTRY_VERIFY(!thread.isRunning());
    QCoreApplication::processEvents();
    const QList<int> frames = shownFrames(spy);
    QVERIFY(frames.size() >= 5);
    for (int i = 0; i < frames.size(); ++i)
        QCOMPARE(frames.at(i), i % BusyIconThread::FrameCount);
    const int next = (frames.last() + 1) % BusyIconThread::FrameCount;
    QCOMPARE(thread.getCurrentFrame(), next);
    QVERIFY(labelShows(label, thread, frames.last()));

    spy.clear();
    disconnect(&thread, &BusyIconThread::sig_frameShown, this, nullptr);
    thread.start();
    QTRY_VERIFY(!spy.isEmpty());
    QCOMPARE(spy.first().at(0).toInt(), next);
    thread.stop();
    QVERIFY(!thread.isRunning());
}

// Each frame shown is its own picture: the 64 x 64 resource of its index,
// and no two of them alike.
void TestBusyIconThread::eachFrameIsItsPicture()
{
    QLabel label;
    BusyIconThread thread;
    thread.setLabel(&label);
    QHash<int, QImage> shown;
    connect(&thread, &BusyIconThread::sig_frameShown, this,
            [&](int index) { shown.insert(index, label.pixmap(Qt::ReturnByValue).toImage()); });
    thread.start();
    QTRY_COMPARE(shown.size(), BusyIconThread::FrameCount);
    thread.stop();

    for (int index = 0; index < BusyIconThread::FrameCount; ++index) {
        const QImage picture = shown.value(index);
        QVERIFY2(!picture.isNull(), qPrintable(QString::number(index)));
        QCOMPARE(picture.size(), QSize(64, 64));
        const QImage resource(QStringLiteral(":img/resources/load_%1.png").arg(index));
        QCOMPARE(picture, resource.convertToFormat(picture.format()));
        for (int other = 0; other < index; ++other)
            QVERIFY2(picture != shown.value(other), qPrintable(QStringLiteral("%1 = %2").arg(index).arg(other)));
    }
}

// One frame every 33 ms at least, in order, wrapping after frame 10.
void TestBusyIconThread::pacing()
{
    QLabel label;
    BusyIconThread thread;
    thread.setLabel(&label);
    QSignalSpy spy(&thread, &BusyIconThread::sig_frameShown);
    QElapsedTimer clock;
    qint64 twelfthAt = -1;
    connect(&thread, &BusyIconThread::sig_frameShown, this, [&]() {
        if (spy.size() == 12)
            twelfthAt = clock.elapsed();
    });
    clock.start();
    thread.start();
    QTRY_VERIFY(spy.size() >= 12);
    thread.stop();

    const QList<int> frames = shownFrames(spy);
    for (int i = 0; i < frames.size(); ++i)
        QCOMPARE(frames.at(i), i % BusyIconThread::FrameCount);
    // Eleven sleeps of 33 ms at least come before the twelfth frame is
    // handed over, and its delivery can only come later.
    QVERIFY2(twelfthAt >= 11 * 33, qPrintable(QString::number(twelfthAt)));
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
    QTRY_VERIFY(spy.size() >= 15);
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
    QTRY_VERIFY(thread.getCurrentFrame() >= 3);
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
    QTRY_VERIFY(!spy.isEmpty());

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
    QTRY_VERIFY(!spy.isEmpty());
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
