#ifndef CONTESTPARTICIPATION_H
#define CONTESTPARTICIPATION_H

#include <QList>
#include <QObject>
#include <QPointer>

class QNetworkReply;

// One participation status of one contest (a DataContestStatus::Type) to
// tell the service, with its delivery state.
class ContestParticipation : public QObject
{
    Q_OBJECT

public:
    ContestParticipation(uint contestId, int set);
    ~ContestParticipation() override;

    bool operator==(const ContestParticipation &other) const;

    uint getContestId() const;
    int getSet() const;
    bool isSent() const;
    // True exactly while a request for this report is outstanding.
    bool isPending() const;

    // Sends this report on its own; the answer arrives later through the
    // event loop.
    bool send();

    // Sends every item that is neither sent nor in flight in one request and
    // waits for the answer; meant for the end of the program.
    static bool send(const QList<ContestParticipation *> &participations);

private slots:
    void slot_processServerResponse();

private:
    uint m_contestId;
    int m_set;
    bool m_sent;
    // Guarded: the network object may go away with its replies first.
    QPointer<QNetworkReply> m_pendingReply;
};

#endif // CONTESTPARTICIPATION_H
