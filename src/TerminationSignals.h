#ifndef TERMINATIONSIGNALS_H
#define TERMINATIONSIGNALS_H

#include <QObject>

class QSocketNotifier;

// Ends the event loop (QCoreApplication::quit) when the system asks the
// process to end: SIGTERM (the desktop session closing, a service manager),
// SIGINT and SIGHUP. The program then shuts down through its normal steps,
// so such an end is not counted as a crash at the next start. The handlers
// only write to a pipe; the quit happens in the event loop. Nothing on
// platforms without these signals.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Restores the default handling of the signals.
    ~TerminationSignals() override;

    // A signal was taken. One taken before the event loop runs (inside a
    // nested wait of the start-up) ended only that wait: the caller then
    // skips the loop.
    bool isReceived() const;

private:
    void receive();

    QSocketNotifier *m_notifier = nullptr;
    bool m_received = false;
};

#endif // TERMINATIONSIGNALS_H
