/*
 * Keeps a mark in the local settings store while a contest is played. start writes the contest id
 * and step 1, step changes write the step and a running count, and stop writes 0.
 * checkForCrashedContest acts only on its first call in a process. It reads a mark that no stop
 * cleared in an earlier run, clears it, and sends the service an error naming the contest, its
 * step and the count. Both static flags are shared by every watcher, so a contest started in this
 * process silences that process's check.
 */
#include "ContestWatcher.h"

#include "Connectivity.h"
#include "Globals.h"
#include "LocalSettings.h"
#include "RemoteLog.h"
#include "ServerRequest.h"

#include <QDebug>

namespace {

const QString kRunningContestKey = QStringLiteral("ContestWatcher/RunningContest");
const QString kCurrentStepKey = QStringLiteral("ContestWatcher/CurrentStep");
const QString kStepChangesCountKey = QStringLiteral("ContestWatcher/StepChangesCount");

LocalSettings *settings()
{
    return Globals::instance()->getLocalSettings();
}

// The signature that the reports and the log carry for the check, without the
// "static" that the compiler's own name for it would add.
const char *const kCheckSignature = "void ContestWatcher::checkForCrashedContest()";

} // namespace

bool ContestWatcher::s_crashCheckDone = false;
bool ContestWatcher::s_contestStartedHere = false;

ContestWatcher::ContestWatcher()
    : m_currentStep(1)
    , m_stepChangesCount(0)
{
}

void ContestWatcher::start(uint contestId)
{
    // This is set before the mark is written, so a later first check in this process leaves this
    // contest alone.
    s_contestStartedHere = true;
    m_currentStep = 1;
    settings()->setValue(kRunningContestKey, contestId);
    // The change count is not reset here and keeps counting across starts on the same watcher.
    settings()->setValue(kCurrentStepKey, 1u);
}

void ContestWatcher::nextStep()
{
    changeStep(1);
}

void ContestWatcher::previousStep()
{
    changeStep(-1);
}

void ContestWatcher::changeStep(int delta)
{
    // The store decides: with no contest marked, because of a stop or no start, step changes are
    // ignored entirely.
    if (settings()->value(kRunningContestKey, 0).toInt() < 1)
        return;
    m_currentStep += delta;
    ++m_stepChangesCount;
    settings()->setValue(kStepChangesCountKey, static_cast<uint>(m_stepChangesCount));
    settings()->setValue(kCurrentStepKey, static_cast<uint>(m_currentStep));
}

void ContestWatcher::stop()
{
    settings()->setValue(kRunningContestKey, 0);
}

void ContestWatcher::checkForCrashedContest()
{
    // After the first check, a mark in the store can only be this run's own.
    if (s_crashCheckDone)
        return;
    // The flag is set before the early returns, so a check that reports nothing still counts as
    // the only one.
    s_crashCheckDone = true;
    if (s_contestStartedHere)
        return;

    const int contestId = settings()->value(kRunningContestKey, 0).toInt();
    if (contestId <= 0)
        return;
    // The mark is cleared before reporting, so a failed report is never retried on a later run.
    stop();

    const QString stepChanges = settings()->value(kStepChangesCountKey).toString();
    const QString currentStep = settings()->value(kCurrentStepKey).toString();
    // Missing values read as empty text. For contest 42 at step 3 after 7 changes, the text ends
    // "#42 simulation(s) à l'étape 3 (7)".
    const QString errorText = QStringLiteral("Erreur automatique avec le concours #")
        + QString::number(contestId) + QStringLiteral(" simulation(s) à l'étape ")
        + currentStep + QStringLiteral(" (") + stepChanges + QLatin1Char(')');

    ServerRequest request(Connectivity::AppContestSetError, false);
    request.addPOSTVariable(QStringLiteral("cid"), QString::number(contestId), true);
    request.addPOSTVariable(QStringLiteral("cat_num"), QStringLiteral("5"), true);
    request.addPOSTVariable(QStringLiteral("os_type"), Globals::osType, true);
    request.addPOSTVariable(QStringLiteral("errstr"), errorText, true);
    // Only a failure to build the request is logged; the reply is not waited for.
    if (!request.generateRequest(false)) {
        RemoteLog::instance()->sendError(1029, kCheckSignature,
                                         QStringLiteral("Unable to generate the request !"),
                                         "Core/Tools/ContestWatcher", __LINE__);
    }
    qWarning() << "[" << kCheckSignature << "] Contest #" << contestId << " crashed !";
}
