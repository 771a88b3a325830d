// The member's data arrives as tables of rows whose values may be of any JSON
// kind. Every table parser reads any table without harm; it reads it when and
// only when it is an array; each record lands under its own key; a contest
// holds only its own steps.
#include "FuzzSupport.h"

#include "Account.h"
#include "DataLoader.h"
#include "Globals.h"
#include "Profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Each record must sit under the key its own ID gives, and there can be no more records than rows.
// Duplicate IDs collapse onto one key, so fewer records are allowed; a table of 3 rows yields at
// most 3 entries, and a table that is not an array (0 rows) must leave the map empty.
template <typename Record, typename KeyOf>
void checkKeys(const QMap<uint, Record> &records, int rows, KeyOf keyOf, const char *table)
{
    FUZZ_CHECK(records.size() <= rows, QLatin1String(table));
    for (auto record = records.constBegin(); record != records.constEnd(); ++record)
        FUZZ_CHECK(keyOf(*record) == record.key(), QLatin1String(table));
}

// A missing table reads as an undefined value, not an array, so its parser is expected to return
// false.
bool isArray(const QJsonObject &userData, const char *table)
{
    return userData.value(QLatin1String(table)).isArray();
}

int rowsOf(const QJsonObject &userData, const char *table)
{
    // toArray on a value that is not an array gives an empty array, so absent or malformed tables
    // count as 0 rows.
    return userData.value(QLatin1String(table)).toArray().size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Input that is not JSON, or JSON whose top level is not an object, gives an empty object, so
    // every parser must report false.
    const QJsonObject userData
        = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size))).object();
    // The program state's own account: reading the profile recomputes the
    // member's values from it.
    Account &account = *Globals::instance()->getAccount();
    // The account is global and outlives each run; without clearing it, records from earlier
    // inputs would exceed this input's row counts.
    account.clear();
    Profile &profile = *account.getProfile();

    // Contests are parsed before prizes because the prizes parser reports success only when
    // contests were already read.
    FUZZ_CHECK(DataLoader::parseUserTable(userData, account) == isArray(userData, "pz_users"), QString());
    FUZZ_CHECK(DataLoader::parseUserProfileTable(userData, account) == isArray(userData, "pz_users_profiles"),
               QString());
    FUZZ_CHECK(DataLoader::parseContestTypesTable(userData, profile) == isArray(userData, "pz_contests_types"),
               QString());
    FUZZ_CHECK(DataLoader::parsePrizeCategoriesTable(userData, profile)
                   == isArray(userData, "pz_prizes_categories"),
               QString());
    FUZZ_CHECK(DataLoader::parseCountriesTable(userData, profile) == isArray(userData, "pz_countries"), QString());
    FUZZ_CHECK(DataLoader::parseContestsTable(userData, profile) == isArray(userData, "pz_contests"), QString());
    // This is sampled after the contests table is parsed and before the prizes table, which
    // depends on it.
    const bool contestsRead = !profile.getContests().isEmpty();
    // If pz_prizes is an array but no contest was read, the expected result is false.
    FUZZ_CHECK(DataLoader::parsePrizesTable(userData, profile) == (isArray(userData, "pz_prizes") && contestsRead),
               QString());
    FUZZ_CHECK(DataLoader::parseContestSteppesTable(userData, profile) == isArray(userData, "pz_actions_list"),
               QString());
    FUZZ_CHECK(DataLoader::parseContestParticipationsTable(userData, profile) == isArray(userData, "pz_quiquoi"),
               QString());
    FUZZ_CHECK(DataLoader::parseKeyringTable(userData, profile) == isArray(userData, "pz_keyring"), QString());

    checkKeys(profile.getContestsTypes(), rowsOf(userData, "pz_contests_types"),
              [](const DataContestType &record) { return record.getID(); }, "pz_contests_types");
    checkKeys(profile.getPrizesCategories(), rowsOf(userData, "pz_prizes_categories"),
              [](const DataPrizesCategory &record) { return record.getID(); }, "pz_prizes_categories");
    checkKeys(profile.getCountries(), rowsOf(userData, "pz_countries"),
              [](const DataCountry &record) { return record.getID(); }, "pz_countries");
    checkKeys(profile.getContests(), rowsOf(userData, "pz_contests"),
              [](const DataContest &record) { return record.getID(); }, "pz_contests");
    // Statuses are keyed by contest ID, which the record gives as a signed number, hence the cast.
    checkKeys(profile.getContestsStatus(), rowsOf(userData, "pz_quiquoi"),
              [](const DataContestStatus &record) { return uint(record.getContestID()); }, "pz_quiquoi");
    checkKeys(profile.getKeyrings(), rowsOf(userData, "pz_keyring"),
              [](const DataKeyring &record) { return record.getManagerID(); }, "pz_keyring");

    // Steps are stored per contest, so each step must carry its own contest's ID; a contest never
    // has more prizes resolved than prize IDs listed.
    for (auto contest = profile.getContests().constBegin(); contest != profile.getContests().constEnd(); ++contest) {
        for (const DataContestStep &step : contest->getSteps())
            FUZZ_CHECK(step.getContestID() == contest.key(), QString::number(contest.key()));
        FUZZ_CHECK(contest->getPrizes().size() <= contest->getPrizeIDs().size(), QString::number(contest.key()));
    }
    return 0;
}
