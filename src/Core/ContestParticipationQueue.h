#ifndef CONTESTPARTICIPATIONQUEUE_H
#define CONTESTPARTICIPATIONQUEUE_H

#include <QList>
#include <QSet>

class ContestParticipation;

// The participation reports that wait for the service, in the order the
// member gave them. Keeps the reports of one contest in order: at most one of
// them is in flight, a newer status waits for it, and a newer status replaces
// an older one that has not gone yet, so the service never ends on a stale
// status. Owns its reports.
class ContestParticipationQueue
{
public:
    ContestParticipationQueue() = default;
    ~ContestParticipationQueue();

    ContestParticipationQueue(const ContestParticipationQueue &) = delete;
    ContestParticipationQueue &operator=(const ContestParticipationQueue &) = delete;

    void add(uint contestId, int set);

    // One pass of the periodic sender: forgets the delivered reports and
    // sends, on its own, each waiting report whose contest has nothing in
    // flight. Each report gets a debug line under the caller's function.
    void sendWaiting(const char *function);

    // The last chance at the end of the program: waits a bounded time for
    // the reports in flight, then sends everything still undelivered in one
    // request. Returns whether that request succeeded (or was not needed).
    bool flush();

    // A report of the contest that travels outside the queue (sent at once
    // and awaited by its sender) counts as in flight: the contest's queued
    // reports wait behind it, in the periodic sends and in the flush alike.
    void holdBack(uint contestId);
    // The outside report came back. When it failed, its status joins the
    // queue, unless a newer status of the contest already waits there.
    void release(uint contestId, int set, bool delivered);

    const QList<ContestParticipation *> &getParticipations() const;

private:
    bool hasPending() const;
    bool hasPending(uint contestId) const;
    bool hasLaterReport(int index) const;
    // The delivered reports go at the sender's pass, which tells of them.
    enum Dropped { Replaced, DeliveredOrReplaced };
    void drop(Dropped dropped);
    void waitForPending() const;

    QList<ContestParticipation *> m_participations;
    QSet<uint> m_heldBack;
};

#endif // CONTESTPARTICIPATIONQUEUE_H
