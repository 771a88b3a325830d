/*
 * Keeps the time source and the timer-period overrides in function-local statics, which are
 * created on first use and shared by the whole process. now() asks the provider when one is set,
 * else the system clock. Both epoch helpers derive from now().
 */
#include "Clock.h"

Clock::NowProvider &Clock::nowProvider()
{
    static NowProvider provider;
    return provider;
}

QHash<QString, int> &Clock::intervals()
{
    static QHash<QString, int> overrides;
    return overrides;
}

QDateTime Clock::now()
{
    const NowProvider &provider = nowProvider();
    // An empty std::function tests false, so setting an empty provider restores the system clock.
    return provider ? provider() : QDateTime::currentDateTime();
}

qint64 Clock::currentSecsSinceEpoch()
{
    return now().toSecsSinceEpoch();
}

qint64 Clock::currentMSecsSinceEpoch()
{
    return now().toMSecsSinceEpoch();
}

int Clock::interval(const QString &name, int defaultMs)
{
    return intervals().value(name, defaultMs);
}

void Clock::setNowProvider(NowProvider provider)
{
    nowProvider() = std::move(provider);
}

void Clock::setInterval(const QString &name, int ms)
{
    // A negative period is never stored. It removes the override, so interval() falls back to its
    // default.
    if (ms < 0) {
        intervals().remove(name);
        return;
    }
    intervals().insert(name, ms);
}

void Clock::clearIntervals()
{
    intervals().clear();
}
