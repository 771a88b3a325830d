#include "DataLoader.h"

#include "Account.h"
#include "ActionsParser.h"
#include "DataContest.h"
#include "DataContestStatus.h"
#include "DataContestStep.h"
#include "DataContestType.h"
#include "DataCountry.h"
#include "DataKeyring.h"
#include "DataPrize.h"
#include "DataPrizesCategory.h"
#include "FieldPurpose.h"
#include "Globals.h"
#include "Profile.h"
#include "PurposeReplacements.h"

#include <QDate>
#include <QJsonArray>
#include <QDebug>
#include <QHash>

#include <climits>
#include <cmath>

namespace {

// The message piece of a table's log line: the key sits inside the text, so
// it is built as one piece rather than streamed (which would quote it).
QByteArray tableText(const char *key, const char *text)
{
    return QByteArray("] Table `") + key + "` " + text;
}

// Builds one record per row and stores it under its key; a later row with the
// same key replaces the earlier record.
template <typename Record, typename Container, typename KeyOf>
void storeRows(const QJsonArray &rows, Container &records, KeyOf keyOf)
{
    for (const QJsonValue &row : rows) {
        const Record record(row.toObject());
        records.insert(keyOf(record), record);
    }
}

// A JSON number that stands for an int: whole and within the int range.
bool toWholeInt(double number, int *result)
{
    if (std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
        return false;
    *result = static_cast<int>(number);
    return true;
}

// The rows of a table, or false after the warning that tells why there are
// none. Lines carry the signature of the parser that asked.
bool openTable(const QJsonObject &userData, const char *key, const char *caller, QJsonArray *rows,
               bool showOther = false)
{
    const QJsonValue table = userData.value(QLatin1String(key));
    switch (DataLoader::checkTable(table)) {
    case 0:
        *rows = table.toArray();
        return true;
    case 1:
        qWarning() << "[" << caller << tableText(key, "doesn't exists !").constData();
        return false;
    default:
        break;
    }
    if (showOther)
        qWarning() << "[" << caller << tableText(key, "is not a JSON array !").constData() << table;
    else
        qWarning() << "[" << caller << tableText(key, "is not a JSON array !").constData();
    return false;
}

bool openMapTable(const QJsonObject &userData, const char *key, const char *caller, QJsonArray *rows)
{
    if (!openTable(userData, key, caller, rows))
        return false;
    qDebug() << "[" << caller << tableText(key, ": ").constData() << rows->size() << " element(s).";
    return true;
}

// The common work of the tables whose rows become records of one map.
template <typename Record, typename KeyOf>
bool parseRecordTable(const QJsonObject &userData, const char *key, const char *caller,
                      QMap<uint, Record> &records, KeyOf keyOf)
{
    QJsonArray rows;
    if (!openMapTable(userData, key, caller, &rows))
        return false;
    storeRows<Record>(rows, records, keyOf);
    return true;
}

} // namespace

bool DataLoader::getBool(const QJsonObject &object, const QString &key, bool defaultValue)
{
    const QJsonValue value = object[key];
    switch (value.type()) {
    case QJsonValue::Null:
        return defaultValue;
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        int number = 0;
        return toWholeInt(value.toDouble(), &number) && number > 0;
    }
    case QJsonValue::String:
        return value.toString().toInt() > 0;
    default:
        return false;
    }
}

int DataLoader::getInt(const QJsonObject &object, const QString &key, int defaultValue)
{
    const QJsonValue value = object[key];
    switch (value.type()) {
    case QJsonValue::Double: {
        int number = 0;
        return toWholeInt(value.toDouble(), &number) ? number : defaultValue;
    }
    case QJsonValue::String:
        return value.toString().toInt();
    default:
        return defaultValue;
    }
}

uint DataLoader::getUInt(const QJsonObject &object, const QString &key, uint defaultValue)
{
    const QJsonValue value = object[key];
    switch (value.type()) {
    case QJsonValue::Double: {
        int number = 0;
        if (!toWholeInt(value.toDouble(), &number))
            return defaultValue;
        return number < 0 ? 0u : static_cast<uint>(number);
    }
    case QJsonValue::String:
        return value.toString().toUInt();
    default:
        return defaultValue;
    }
}

double DataLoader::getDouble(const QJsonObject &object, const QString &key, double defaultValue)
{
    const QJsonValue value = object[key];
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString().toDouble();
    default:
        return defaultValue;
    }
}

QString DataLoader::getString(const QJsonObject &object, const QString &key,
                              const QString &defaultValue)
{
    const QJsonValue value = object[key];
    return value.isString() ? value.toString() : defaultValue;
}

int DataLoader::checkTable(const QJsonValue &table)
{
    if (table.isArray())
        return 0;
    return table.isNull() ? 1 : 2;
}

bool DataLoader::parseUserTable(const QJsonObject &userData, Account &account)
{
    QJsonArray rows;
    // The account's table is the one whose wrong kind is worth showing.
    if (!openTable(userData, "pz_users", Q_FUNC_INFO, &rows, true))
        return false;
    account.setOptions(rows.at(0).toObject()); // an empty table gives an empty row
    return true;
}

bool DataLoader::parseUserProfileTable(const QJsonObject &userData, Account &account)
{
    QJsonArray rows;
    if (!openTable(userData, "pz_users_profiles", Q_FUNC_INFO, &rows))
        return false;
    account.getProfile()->fromJson(rows.at(0).toObject());
    updateUserData();
    return true;
}

bool DataLoader::parseContestTypesTable(const QJsonObject &userData, Profile &profile)
{
    return parseRecordTable(userData, "pz_contests_types", Q_FUNC_INFO, profile.getContestsTypes(),
                            [](const DataContestType &record) { return record.getID(); });
}

bool DataLoader::parsePrizeCategoriesTable(const QJsonObject &userData, Profile &profile)
{
    return parseRecordTable(userData, "pz_prizes_categories", Q_FUNC_INFO, profile.getPrizesCategories(),
                            [](const DataPrizesCategory &record) { return record.getID(); });
}

bool DataLoader::parseCountriesTable(const QJsonObject &userData, Profile &profile)
{
    return parseRecordTable(userData, "pz_countries", Q_FUNC_INFO, profile.getCountries(),
                            [](const DataCountry &record) { return record.getID(); });
}

bool DataLoader::parseContestsTable(const QJsonObject &userData, Profile &profile)
{
    return parseRecordTable(userData, "pz_contests", Q_FUNC_INFO, profile.getContests(),
                            [](const DataContest &record) { return record.getID(); });
}

bool DataLoader::parsePrizesTable(const QJsonObject &userData, Profile &profile)
{
    QJsonArray rows;
    if (!openMapTable(userData, "pz_prizes", Q_FUNC_INFO, &rows))
        return false;

    QHash<uint, DataPrize> prizes;
    prizes.reserve(rows.size());
    storeRows<DataPrize>(rows, prizes, [](const DataPrize &prize) { return prize.getID(); });

    QMap<uint, DataContest> &contests = profile.getContests();
    if (contests.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] There is no contest to link with prizes !";
        return false;
    }
    for (auto contest = contests.begin(); contest != contests.end(); ++contest) {
        const auto &prizeIDs = contest->getPrizeIDs();
        if (prizeIDs.isEmpty()) {
            qWarning() << "[" << Q_FUNC_INFO << "] Contest ID #" << contest.key()
                       << " doesn't have any prize ID !";
            continue;
        }
        for (const uint prizeID : prizeIDs) {
            const auto prize = prizes.constFind(prizeID);
            if (prize == prizes.constEnd()) {
                qWarning() << "[" << Q_FUNC_INFO << "] Prize ID #" << prizeID
                           << " not found in temporary array !";
                continue;
            }
            contest->addPrize(*prize);
        }
    }
    return true;
}

bool DataLoader::parseContestSteppesTable(const QJsonObject &userData, Profile &profile)
{
    QJsonArray rows;
    if (!openMapTable(userData, "pz_actions_list", Q_FUNC_INFO, &rows))
        return false;

    QMap<uint, DataContest> &contests = profile.getContests();
    for (const QJsonValue &row : rows) {
        const DataContestStep step(row.toObject());
        const uint contestID = step.getContestID();
        if (contestID == 0) {
            qCritical() << "[" << Q_FUNC_INFO << "] Action with no contest ID !";
            continue;
        }
        const auto contest = contests.find(contestID);
        if (contest == contests.end()) {
            qWarning() << "[" << Q_FUNC_INFO << "] Contest #" << contestID
                       << " doesn't exists ! Skipping this action ...";
            continue;
        }
        contest->addStep(step);
    }
    return true;
}

bool DataLoader::parseContestParticipationsTable(const QJsonObject &userData, Profile &profile)
{
    return parseRecordTable(userData, "pz_quiquoi", Q_FUNC_INFO, profile.getContestsStatus(),
                            [](const DataContestStatus &record) { return static_cast<uint>(record.getContestID()); });
}

bool DataLoader::parseKeyringTable(const QJsonObject &userData, Profile &profile)
{
    return parseRecordTable(userData, "pz_keyring", Q_FUNC_INFO, profile.getKeyrings(),
                            [](const DataKeyring &record) { return record.getManagerID(); });
}

void DataLoader::updateUserData()
{
    qDebug() << "[" << Q_FUNC_INFO << "] Updating replacements ...";

    const Account *account = Globals::instance()->getAccount();
    const Profile *profile = account->getProfile();
    const QDate &birthdate = profile->getBirthdate();
    const QString day = birthdate.toString(QStringLiteral("dd"));
    const QString month = birthdate.toString(QStringLiteral("MM"));
    const QString year = birthdate.toString(QStringLiteral("yyyy"));
    const QString age = QString::number(profile->getAge());
    const QString sexe = QString::number(profile->getSexe());

    const std::pair<const char *, QString> actionValues[] = {
        {"firstname", profile->getFirstname()},
        {"lastname", profile->getLastname()},
        {"nickname", account->getLogin()},
        {"mail", profile->getEmail()},
        {"country", profile->getCountry()},
        {"codepostal", profile->getPostalCode()},
        {"city", profile->getCity()},
        {"region", profile->getRegion()},
        {"phone", profile->getPhoneNumber()},
        {"adress_road", profile->getAddress()},
        {"adress_number", profile->getNumber()},
        {"adress_box", profile->getBox()},
        {"adress_full", profile->getFullAddress()},
        {"birthdate_day", day},
        {"birthdate_month", month},
        {"birthdate_year", year},
        {"birthdate_year2", birthdate.toString(QStringLiteral("yy"))},
        {"age", age},
        {"sexe", sexe},
        {"def_login", profile->getDefaultLogin()},
        {"def_pwd", profile->getDefaultPassword()},
    };
    for (const auto &value : actionValues)
        ActionsParser::setReplacement(value.first, value.second.toStdString());

    const std::pair<int, QString> purposeValues[] = {
        {FieldPurpose::FirstName, profile->getFirstname()},
        {FieldPurpose::LastName, profile->getLastname()},
        {FieldPurpose::Name, account->getLogin()},
        {FieldPurpose::Email, profile->getEmail()},
        {FieldPurpose::Country, profile->getCountry()},
        {FieldPurpose::PostalCode, profile->getPostalCode()},
        {FieldPurpose::City, profile->getCity()},
        {FieldPurpose::Region, profile->getRegion()},
        {FieldPurpose::Phone, profile->getPhoneNumber()},
        {FieldPurpose::PhonePrefix, profile->getPhonePrefix()},
        {FieldPurpose::AddressRoad, profile->getAddress()},
        {FieldPurpose::AddressNumber, profile->getNumber()},
        {FieldPurpose::AddressBoxNumber, profile->getBox()},
        {FieldPurpose::AddressFull, profile->getFullAddress()},
        {FieldPurpose::BirthDay, day},
        {FieldPurpose::BirthMonth, month},
        {FieldPurpose::BirthYear, year},
        {FieldPurpose::BirthDate, profile->getBirthdateString(QStringLiteral("/"))},
        {FieldPurpose::Age, age},
        {FieldPurpose::Sexe, sexe},
        {FieldPurpose::Answer, QStringLiteral("Answer")},
        {FieldPurpose::DefaultLogin, profile->getDefaultLogin()},
        {FieldPurpose::DefaultPassword, profile->getDefaultPassword()},
    };
    for (const auto &value : purposeValues)
        PurposeReplacements::setValue(value.first, value.second.toStdString());
}
