#include "BusyIconThread.h"

#include "Clock.h"

#include <QDebug>
#include <QLabel>

BusyIconThread::BusyIconThread(QObject *parent)
    : QThread(parent)
{
}

// The login window is built on the way to the start's first window, and its
// animation runs only while a login waits: the pictures are read when first
// needed, not before the window shows.
void BusyIconThread::loadFrames() const
{
    if (!m_frames.isEmpty())
        return;
    for (int index = 0; index < FrameCount; ++index) {
        const QString name = QStringLiteral(":img/resources/load_%1.png").arg(index);
        m_frames << QPixmap(name, "PNG");
        if (m_frames.last().isNull())
            qWarning() << "[" << Q_FUNC_INFO << "] Unable to load " << name;
    }
}

BusyIconThread::~BusyIconThread()
{
    stop();
}

void BusyIconThread::setLabel(QLabel *label)
{
    m_label = label;
    m_hasLabel = label != nullptr;
}

int BusyIconThread::getCurrentFrame() const
{
    return m_currentFrame;
}

const QPixmap &BusyIconThread::getFrame(int index) const
{
    loadFrames();
    return m_frames.at(index);
}

void BusyIconThread::start()
{
    if (isRunning())
        return;
    // Before the worker runs, which never touches them.
    loadFrames();
    m_stopRequested = false;
    m_interval = Clock::interval(QStringLiteral("busyIcon"), DefaultInterval);
    QThread::start(QThread::InheritPriority);
}

void BusyIconThread::stop()
{
    if (!isRunning())
        return;
    m_stopRequested = true;
    wait();
}

void BusyIconThread::run()
{
    while (!m_stopRequested) {
        const int index = m_currentFrame;
        if (m_hasLabel) {
            // Runs on the GUI thread, where this object lives; dropped if the
            // object goes first. The index travels as a copy that the
            // toolkit makes: nothing built here is read there.
            QMetaObject::invokeMethod(this, "slot_showFrame", Qt::QueuedConnection, Q_ARG(int, index));
        }
        m_currentFrame = (index + 1) % FrameCount;
        QThread::msleep(ulong(m_interval));
    }
}

void BusyIconThread::slot_showFrame(int index)
{
    if (!m_label)
        return;
    m_label->setPixmap(getFrame(index));
    emit sig_frameShown(index);
}
