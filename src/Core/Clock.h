#ifndef CLOCK_H
#define CLOCK_H

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

// The program's one source of the current time and of its timers' periods.
// Both can be replaced, so that a test can move time on or run a timer of
// half an hour in a few milliseconds without waiting for the real thing.
class Clock
{
public:
    using NowProvider = std::function<QDateTime()>;

    // The current time (local), in seconds and in milliseconds since the epoch.
    static QDateTime now();
    static qint64 currentSecsSinceEpoch();
    static qint64 currentMSecsSinceEpoch();

    // The period of the timer called name: defaultMs unless a test set another
    // one. Names are the timers' own ("autoconnect", "statusDelivery", ...).
    static int interval(const QString &name, int defaultMs);

    // Test seams: an empty provider gives the system's clock back; a negative
    // period removes the override of that name.
    static void setNowProvider(NowProvider provider);
    static void setInterval(const QString &name, int ms);
    static void clearIntervals();

private:
    static NowProvider &nowProvider();
    static QHash<QString, int> &intervals();
};

#endif // CLOCK_H
