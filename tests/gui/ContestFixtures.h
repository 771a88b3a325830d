/*
 * Builds small contests and reference records (contest types, prize categories, keyrings,
 * participation statuses) and inserts them straight into the profile of the account held by
 * Globals. Every helper reaches that profile through profile(), so they all share one global state
 * that persists between tests. clearProfile empties the five maps the other helpers fill, so a
 * test can start from empty maps.
 */
#ifndef CONTESTFIXTURES_H
#define CONTESTFIXTURES_H

#include "Globals.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Small contests and reference records for the contest list's tests, put
// straight into the logged-in member's profile.
namespace ContestFixtures {

inline Profile &profile()
{
    return *Globals::instance()->getAccount()->getProfile();
}

// A null title, the default, becomes "Concours <id>" (contest(7) is titled "Concours 7"), while an
// empty but non-null title stays empty; contest type and manager are both 1 and the only country
// is "fr".
inline DataContest contest(uint id, const QString &title = QString(), uint indice = 0)
{
    DataContest contest;
    contest.setID(id);
    contest.setTitle(title.isNull() ? QStringLiteral("Concours %1").arg(id) : title);
    contest.setIndice(indice);
    contest.setContestTypeID(1);
    contest.setManagerID(1);
    contest.setCountries(QStringList{QStringLiteral("fr")});
    return contest;
}

// Every prize built here has id 1; value and count are cast to int because the JSON object holds
// them as numbers.
inline DataPrize prize(const QString &title, uint value, uint count)
{
    return DataPrize(QJsonObject{{"id", 1}, {"title", title}, {"value", int(value)}, {"count", int(count)}});
}

inline void addType(uint id, const QString &title)
{
    profile().getContestsTypes().insert(id, DataContestType(QJsonObject{{"id", int(id)}, {"title", title}}));
}

inline void addCategory(uint id, const QString &title)
{
    profile().getPrizesCategories().insert(
        id, DataPrizesCategory(QJsonObject{{"id", int(id)}, {"title", title}}));
}

// The keyring's own ID and its manager ID are both managerID, and the map is keyed by that same
// number.
inline void addKeyring(uint managerID)
{
    DataKeyring keyring;
    keyring.setID(managerID);
    keyring.setManagerID(managerID);
    profile().getKeyrings().insert(managerID, keyring);
}

// Inserting under an existing contest ID replaces that contest's earlier status.
inline void setStatus(uint contestID, DataContestStatus::Type status)
{
    profile().getContestsStatus().insert(contestID, DataContestStatus(int(contestID), status));
}

// Keyed by the contest's own ID, so adding a second contest with the same ID replaces the first.
inline void add(const DataContest &contest)
{
    profile().getContests().insert(contest.getID(), contest);
}

inline void clearProfile()
{
    profile().getContests().clear();
    profile().getContestsStatus().clear();
    profile().getContestsTypes().clear();
    profile().getPrizesCategories().clear();
    profile().getKeyrings().clear();
}

} // namespace ContestFixtures

#endif // CONTESTFIXTURES_H
