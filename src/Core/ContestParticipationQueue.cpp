/*
 * Holds the queued participation reports, owned and in the order they were given, and decides
 * which of them go out and when. add appends a report and drops any older waiting report of the
 * same contest. sendWaiting, the periodic pass, forgets delivered and replaced reports and sends
 * the rest one by one, except where the contest already has a report in flight or held back. flush
 * runs a nested event loop until the replies in flight arrive or a deadline passes, then sends
 * what is left in one request. holdBack and release record, in m_heldBack, reports that travel
 * outside the queue, so that hasPending counts them as in flight.
 */
#include "ContestParticipationQueue.h"

#include "ContestParticipation.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

namespace {

// The longest flush waits for replies in flight; after that it sends without them.
const int kFlushWaitMs = 30000;

// Only a waiting report can still be replaced: a delivered one is done, and one in flight cannot
// be called back.
bool isWaiting(const ContestParticipation *participation)
{
    return !participation->isSent() && !participation->isPending();
}

} // namespace

ContestParticipationQueue::~ContestParticipationQueue()
{
    qDeleteAll(m_participations);
}

void ContestParticipationQueue::add(uint contestId, int set)
{
    m_participations.append(new ContestParticipation(contestId, set));
    // Example: [A(1) waiting] plus A(2) leaves [A(2)]; were A(1) in flight, both stay and A(2)
    // waits behind it. Delivered reports are left for sendWaiting to log.
    drop(Replaced);
}

// Every report gets its line, in queue order, so that a debug log shows what
// went and what stayed.
void ContestParticipationQueue::sendWaiting(const char *function)
{
    // The queue stays whole while it is read: the later reports and those in
    // flight decide each report's fate.
    QList<ContestParticipation *> kept;
    QList<ContestParticipation *> removed;
    // Removals are collected and applied after the loop, so indexes and hasLaterReport see the
    // whole queue throughout.
    for (int index = 0; index < m_participations.size(); ++index) {
        ContestParticipation *participation = m_participations.at(index);
        const uint contestId = participation->getContestId();
        const auto tell = [&](const char *fate) {
            qDebug() << "[" << function << "] Participation to contest #" << contestId << fate;
        };
        bool removing = false;
        if (participation->isSent()) {
            tell(" is sent, removing ...");
            removing = true;
        } else if (participation->isPending()) {
            tell(" is on the road, continuing ...");
        } else if (hasLaterReport(index)) {
            tell(" is replaced by a newer one, removing ...");
            removing = true;
        } else if (hasPending(contestId)) {
            tell(" waits for the one on the road, continuing ...");
        } else {
            qDebug() << "[" << function << "] Sending participation to contest #" << contestId << " ...";
            // The report stays in the queue; a later pass removes it once isSent is true.
            participation->send();
        }
        (removing ? removed : kept) << participation;
    }
    m_participations = kept;
    // Deleted only after m_participations no longer points at them.
    qDeleteAll(removed);
}

bool ContestParticipationQueue::flush()
{
    // Waiting comes first, so replies can mark their reports sent before drop runs.
    waitForPending();
    drop(DeliveredOrReplaced);

    // A contest whose report is still in flight after the wait keeps its
    // newer status back rather than let it overtake.
    QList<ContestParticipation *> packable;
    for (ContestParticipation *participation : qAsConst(m_participations)) {
        if (!hasPending(participation->getContestId()))
            packable << participation;
    }
    return ContestParticipation::send(packable);
}

void ContestParticipationQueue::holdBack(uint contestId)
{
    m_heldBack.insert(contestId);
}

void ContestParticipationQueue::release(uint contestId, int set, bool delivered)
{
    m_heldBack.remove(contestId);
    if (delivered)
        return;
    for (const ContestParticipation *participation : qAsConst(m_participations)) {
        if (participation->getContestId() == contestId)
            return;
    }
    add(contestId, set);
}

const QList<ContestParticipation *> &ContestParticipationQueue::getParticipations() const
{
    return m_participations;
}

bool ContestParticipationQueue::hasPending() const
{
    for (const ContestParticipation *participation : m_participations) {
        if (participation->isPending())
            return true;
    }
    return false;
}

bool ContestParticipationQueue::hasPending(uint contestId) const
{
    // A held-back contest counts as in flight even when none of its queued reports are.
    if (m_heldBack.contains(contestId))
        return true;
    for (const ContestParticipation *participation : m_participations) {
        if (participation->getContestId() == contestId && participation->isPending())
            return true;
    }
    return false;
}

bool ContestParticipationQueue::hasLaterReport(int index) const
{
    const uint contestId = m_participations.at(index)->getContestId();
    // Later indexes are newer, because add only appends.
    for (int later = index + 1; later < m_participations.size(); ++later) {
        if (m_participations.at(later)->getContestId() == contestId)
            return true;
    }
    return false;
}

// A report that failed while a newer one waited is replaced too: sending it
// now would put the older status back on the service.
void ContestParticipationQueue::drop(Dropped dropped)
{
    QList<ContestParticipation *> kept;
    for (int index = 0; index < m_participations.size(); ++index) {
        ContestParticipation *participation = m_participations.at(index);
        // In Replaced mode only replaced reports go; DeliveredOrReplaced also drops the sent ones.
        const bool replaced = isWaiting(participation) && hasLaterReport(index);
        const bool delivered = dropped == DeliveredOrReplaced && participation->isSent();
        if (delivered || replaced)
            delete participation;
        else
            kept << participation;
    }
    m_participations = kept;
}

void ContestParticipationQueue::waitForPending() const
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(kFlushWaitMs);
    QEventLoop loop;
    // WaitForMoreEvents sleeps until an event arrives; the deadline's own timeout is such an
    // event, so the loop wakes at the deadline even when no reply comes.
    while (hasPending() && deadline.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}
