#ifndef CONTESTWATCHER_H
#define CONTESTWATCHER_H

#include <QtGlobal>

// Remembers in the settings store which contest is being played and how far,
// so that the next run can tell the service about a contest that a crash
// left open. The contest page owns one and drives it.
class ContestWatcher
{
public:
    ContestWatcher();

    void start(uint contestId);
    void nextStep();
    void previousStep();

    static void stop();

    // The contest page calls this on every refresh: only the first call of a
    // process may report, and never the contest that this process plays.
    static void checkForCrashedContest();

private:
    void changeStep(int delta);

    int m_currentStep;
    int m_stepChangesCount;

    static bool s_crashCheckDone;
    static bool s_contestStartedHere;
};

#endif // CONTESTWATCHER_H
