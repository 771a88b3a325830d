/*
 * Parses a member's status for one contest, from JSON or from the two numbers given, and checks
 * the status against the enumeration's range before storing it.
 */
#include "DataContestStatus.h"

#include "DataRow.h"

#include <QDebug>

namespace {

enum Field { ContestIdField, StatusField };

} // namespace

DataContestStatus::DataContestStatus(const QJsonObject &json)
{
    static const DataRow::Keys keys = DataRow::makeKeys({"contest_id", "status"});
    const DataRow row(json, keys);
    setContestID(static_cast<int>(row.getUInt(ContestIdField, 0)));
    setStatus(static_cast<int>(row.getUInt(StatusField, 0)));
}

// Skips setContestID, so a zero id is stored without being logged.
DataContestStatus::DataContestStatus(int contestID, int status)
    : m_contestID(contestID)
{
    // An out-of-range status leaves New.
    setStatus(status);
}

void DataContestStatus::setContestID(int contestID)
{
    if (contestID == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] A status can't have contest ID equals to 0 !";
    m_contestID = contestID;
}

void DataContestStatus::setStatus(int status)
{
    // Taken as unsigned so that negative values fail the same test.
    if (static_cast<uint>(status) > Ignored) {
        // Returns before storing, so the status held before the call stays.
        qWarning() << "[" << Q_FUNC_INFO << "] Status " << status << " invalid ! Must be 0, 1, 2 or 3";
        return;
    }
    m_status = status;
}

void DataContestStatus::clear()
{
    *this = DataContestStatus();
}

void DataContestStatus::varDump() const
{
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "Contest ID: " << m_contestID << "\n"
             << "Status: " << m_status;
}
