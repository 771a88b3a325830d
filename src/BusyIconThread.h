#ifndef BUSYICONTHREAD_H
#define BUSYICONTHREAD_H

#include <QList>
#include <QPixmap>
#include <QThread>

#include <atomic>

class QLabel;

// Paces the login window's busy animation: the worker only counts frames
// and hands their numbers to the GUI thread, which sets the pictures.
class BusyIconThread : public QThread
{
    Q_OBJECT

public:
    explicit BusyIconThread(QObject *parent = nullptr);
    ~BusyIconThread() override;

    void setLabel(QLabel *label);
    // Nothing while it runs. Hides QThread::start.
    void start();
    // Returns once the worker has ended.
    void stop();

protected:
    void run() override;

private:
    void showFrame(int index);

    QLabel *m_label = nullptr;
    QList<QPixmap> m_frames;
    int m_currentFrame = 0;
    std::atomic_bool m_stopRequested{false};
};

#endif // BUSYICONTHREAD_H
