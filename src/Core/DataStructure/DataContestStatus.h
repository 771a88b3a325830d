#ifndef DATACONTESTSTATUS_H
#define DATACONTESTSTATUS_H

#include "DataInterface.h"

#include <QJsonObject>
#include <QMetaType>

// The member's decision on one contest.
class DataContestStatus : public DataInterface
{
public:
    enum Type {
        New = 0,
        Bookmarked = 1,
        Played = 2,
        Ignored = 3
    };

    DataContestStatus() = default;
    explicit DataContestStatus(const QJsonObject &json);
    // For decisions taken during the run: the contest id is trusted as given.
    DataContestStatus(int contestID, int status);

    int getContestID() const { return m_contestID; }
    Type getStatus() const { return static_cast<Type>(m_status); }

    void setContestID(int contestID);
    // Refuses (and logs) anything outside 0-3, keeping the former status.
    void setStatus(int status);

    void clear() override;
    void varDump() const override;

private:
    int m_contestID = 0;
    int m_status = New;
};

// Travels in queued signals (the service pages' status requests).
Q_DECLARE_METATYPE(DataContestStatus::Type)

#endif // DATACONTESTSTATUS_H
