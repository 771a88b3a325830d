#include "BusyIconThread.h"

#include <QLabel>
#include <QMetaObject>

namespace {

const int kFrameCount = 11;
const unsigned long kFrameMs = 33;

} // namespace

BusyIconThread::BusyIconThread(QObject *parent)
    : QThread(parent)
{
    for (int index = 0; index < kFrameCount; ++index)
        m_frames << QPixmap(QStringLiteral(":/img/resources/load_%1.png").arg(index), "PNG");
}

BusyIconThread::~BusyIconThread()
{
    stop();
}

void BusyIconThread::setLabel(QLabel *label)
{
    m_label = label;
}

void BusyIconThread::start()
{
    if (isRunning())
        return;
    m_stopRequested = false;
    QThread::start();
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
        if (m_label) {
            const int index = m_currentFrame;
            QMetaObject::invokeMethod(this, [this, index] { showFrame(index); }, Qt::QueuedConnection);
        }
        m_currentFrame = (m_currentFrame + 1) % kFrameCount;
        msleep(kFrameMs);
    }
}

void BusyIconThread::showFrame(int index)
{
    if (m_label)
        m_label->setPixmap(m_frames.at(index));
}
