#ifndef DATALOADER_H
#define DATALOADER_H

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

class Account;
class Profile;
class ServerResponse;

// Brings the service's data into the records. The service is loose about JSON
// kinds (an id may be a number or a numeric text, a flag a bool, a number or a
// text, any value may be null or absent), so every field is read through the
// lenient readers below: they never fail and fall back to the default given.
class DataLoader
{
public:
    // The tables a user-data load asks for; the value also travels in the
    // user-data refresh signals of the windows.
    enum SetType {
        All = 0,
        Options = 1,
        Essential = 2
    };

    DataLoader() = delete;

    // An absent key reads false whatever the default; the default stands for
    // a JSON null only.
    static bool getBool(const QJsonObject &object, const QString &key, bool defaultValue);
    static int getInt(const QJsonObject &object, const QString &key, int defaultValue);
    static uint getUInt(const QJsonObject &object, const QString &key, uint defaultValue);
    static double getDouble(const QJsonObject &object, const QString &key, double defaultValue);
    // A number or a bool is never turned into text: it reads as the default.
    static QString getString(const QJsonObject &object, const QString &key,
                             const QString &defaultValue);

    // Synchronous loads (up to 30 s in a nested event loop). False after any
    // failure; a failure before the payload is read leaves the account and the
    // profile as they were.
    static bool getUserData(SetType set);
    static bool getContestData(uint contestID);

    // What getUserData does once the service's reply is in: decode the
    // payload and read the set's tables. Apart, so that it can be measured
    // without the network.
    static bool readUserData(const ServerResponse &response, SetType set);

    // 0 for an array, 1 for null, 2 for anything else (an absent table too).
    static int checkTable(const QJsonValue &table);

    static bool parseUserTable(const QJsonObject &userData, Account &account);
    static bool parseUserProfileTable(const QJsonObject &userData, Account &account);
    static bool parseContestTypesTable(const QJsonObject &userData, Profile &profile);
    static bool parsePrizeCategoriesTable(const QJsonObject &userData, Profile &profile);
    static bool parseCountriesTable(const QJsonObject &userData, Profile &profile);
    static bool parseContestsTable(const QJsonObject &userData, Profile &profile);
    static bool parsePrizesTable(const QJsonObject &userData, Profile &profile);
    static bool parseContestSteppesTable(const QJsonObject &userData, Profile &profile);
    static bool parseContestParticipationsTable(const QJsonObject &userData, Profile &profile);
    static bool parseKeyringTable(const QJsonObject &userData, Profile &profile);

    // Recomputes the member's values that contest forms are filled with, from
    // the program state's account and profile.
    static void updateUserData();

private:
    static bool readTables(QJsonObject userData, SetType set);
};

// Travels in queued signals (the service pages' refresh requests).
Q_DECLARE_METATYPE(DataLoader::SetType)

#endif // DATALOADER_H
