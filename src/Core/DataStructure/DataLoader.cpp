#include "DataLoader.h"

#include "Account.h"
#include "ActionsParser.h"
#include "Connectivity.h"
#include "DataContest.h"
#include "DataContestStatus.h"
#include "DataContestStep.h"
#include "DataContestType.h"
#include "DataCountry.h"
#include "DataDecoder.h"
#include "DataKeyring.h"
#include "DataPrize.h"
#include "DataPrizesCategory.h"
#include "DataRow.h"
#include "FieldPurpose.h"
#include "Globals.h"
#include "Profile.h"
#include "PurposeReplacements.h"
#include "RemoteLog.h"
#include "ServerRequest.h"
#include "ServerResponse.h"

#include <QCborValue>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QDebug>
#include <QHash>
#include <QVector>

#include <functional>

namespace {

// The compiler names a nested type without its class in a function's
// signature; the service knows this operation by its qualified name.
const char *const UserDataSignature = "static bool DataLoader::getUserData(DataLoader::SetType)";

// The remote report codes of one kind of load, step by step, and the text
// that stands for an empty payload.
struct LoadReports {
    uint notSent;
    uint unreadable;
    uint serviceError;
    uint empty;
    uint invalidJson;
    QString emptyText;
};

const LoadReports &userDataReports()
{
    static const LoadReports reports = {1001, 1002, 2000, 2001, 2002,
                                        QStringLiteral("`user_data` variable is empty !")};
    return reports;
}

void report(uint code, const char *function, const QString &text, int line)
{
    RemoteLog::instance()->sendError(code, function, text, "Core/DataStructure/DataLoader", line);
}

// The service is asked for its smallest, enciphered form; what it actually
// did is read from the reply's own flags.
void addPayloadFlags(ServerRequest &request)
{
    for (const char *flag : {"encrypt", "process_key", "compress", "encode"})
        request.addGETVariable(QLatin1String(flag), QStringLiteral("1"), true);
}

QString getSetName(DataLoader::SetType set)
{
    switch (set) {
    case DataLoader::Options:
        return QStringLiteral("options");
    case DataLoader::Essential:
        return QStringLiteral("essential");
    default:
        return QStringLiteral("all");
    }
}

// Sends the request and waits for the envelope; a failure is reported once.
bool fetchResponse(const ServerRequest &request, const char *function, const LoadReports &reports,
                   ServerResponse *response)
{
    QNetworkReply *reply = request.generateRequest(false);
    if (!reply) {
        report(reports.notSent, function, QStringLiteral("Unable to generate the request !"), __LINE__);
        return false;
    }
    const int result = response->waitForReply(reply, 30);
    if (result == ServerResponse::Parsed)
        return true;
    // A reply that ended in a network error (a time-out included) is left
    // to its sender.
    if (result == ServerResponse::NetworkError)
        reply->deleteLater();
    report(reports.unreadable, function,
           QStringLiteral("Unable to read the response : ") + response->getLastError(), __LINE__);
    return false;
}

// The payload of a successful envelope as a JSON object; a failure is
// reported once. The decoded bytes are released on return, so that only the
// JSON object stays in memory while the records are built.
bool decodePayload(const ServerResponse &response, const QString &field, const char *function,
                   const LoadReports &reports, QJsonObject *payload)
{
    if (response.getError() >= 1) {
        report(reports.serviceError, function,
               QStringLiteral("Response has an error : ") + QString::number(response.getError()), __LINE__);
        return false;
    }
    const QByteArray key = Globals::instance()->getAccount()->getAuthKey().toLocal8Bit();
    const QByteArray data = DataDecoder(key).decode(response, field);
    if (data.isEmpty()) {
        report(reports.empty, function, reports.emptyText, __LINE__);
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject()) {
        report(reports.invalidJson, function, QStringLiteral("JSON is invalid."), __LINE__);
        return false;
    }
    *payload = document.object();
    return true;
}

// The message piece of a table's log line: the key sits inside the text, so
// it is built as one piece rather than streamed (which would quote it).
QByteArray tableText(const char *key, const char *text)
{
    return QByteArray("] Table `") + key + "` " + text;
}

void storeRecord(QHash<uint, DataPrize> &records, uint key, DataPrize &&record)
{
    records[key] = std::move(record);
}

// The service lists rows by key: a key past the last one is added at the end
// without a search (any other key falls back to the search).
template <typename Record>
void storeRecord(QMap<uint, Record> &records, uint key, Record &&record)
{
    *records.insert(records.constEnd(), key, Record()) = std::move(record);
}

// Builds one record per row and stores it under its key; a later row with the
// same key replaces the earlier record.
template <typename Record, typename Container, typename KeyOf>
void storeRows(const QJsonArray &rows, Container &records, KeyOf keyOf)
{
    for (const QJsonValue &row : rows) {
        Record record(row.toObject());
        const uint key = keyOf(record);
        storeRecord(records, key, std::move(record));
    }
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
    return DataRow::toBool(QCborValue::fromJsonValue(object.value(key)), defaultValue);
}

int DataLoader::getInt(const QJsonObject &object, const QString &key, int defaultValue)
{
    return DataRow::toInt(QCborValue::fromJsonValue(object.value(key)), defaultValue);
}

uint DataLoader::getUInt(const QJsonObject &object, const QString &key, uint defaultValue)
{
    return DataRow::toUInt(QCborValue::fromJsonValue(object.value(key)), defaultValue);
}

double DataLoader::getDouble(const QJsonObject &object, const QString &key, double defaultValue)
{
    return DataRow::toDouble(QCborValue::fromJsonValue(object.value(key)), defaultValue);
}

QString DataLoader::getString(const QJsonObject &object, const QString &key,
                              const QString &defaultValue)
{
    return DataRow::toString(QCborValue::fromJsonValue(object.value(key)), defaultValue);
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
    // A contest's steps come together: its contest is searched for once.
    uint lastContestID = 0;
    auto contest = contests.end();
    for (const QJsonValue &row : rows) {
        const DataContestStep step(row.toObject());
        const uint contestID = step.getContestID();
        if (contestID == 0) {
            qCritical() << "[" << Q_FUNC_INFO << "] Action with no contest ID !";
            continue;
        }
        if (contestID != lastContestID) {
            contest = contests.find(contestID);
            lastContestID = contestID;
        }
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

bool DataLoader::getUserData(SetType set)
{
    ServerRequest request(Connectivity::AppUserData, false);
    request.addGETVariable(QStringLiteral("type"), getSetName(set), true);
    addPayloadFlags(request);

    ServerResponse response(true);
    if (!fetchResponse(request, UserDataSignature, userDataReports(), &response))
        return false;
    return readUserData(response, set);
}

bool DataLoader::readUserData(const ServerResponse &response, SetType set)
{
    QJsonObject userData;
    if (!decodePayload(response, QStringLiteral("user_data"), UserDataSignature, userDataReports(), &userData))
        return false;

    const bool complete = readTables(std::move(userData), set);
    // Read after the tables, so that the option just loaded counts.
    Account *account = Globals::instance()->getAccount();
    if (account->isShareGameEmail())
        account->getProfile()->updateSharedEmails();
    return complete;
}

bool DataLoader::readTables(QJsonObject userData, SetType set)
{
    Account &account = *Globals::instance()->getAccount();
    Profile &profile = *account.getProfile();
    using Parse = std::function<bool(const QJsonObject &)>;
    struct Table {
        const char *key;
        Parse parse;
    };
    const auto intoAccount = [&account](bool (*parse)(const QJsonObject &, Account &)) {
        return Parse([&account, parse](const QJsonObject &data) { return parse(data, account); });
    };
    const auto intoProfile = [&profile](bool (*parse)(const QJsonObject &, Profile &)) {
        return Parse([&profile, parse](const QJsonObject &data) { return parse(data, profile); });
    };

    // In reading order. Contests come before prizes and steps: their table
    // replaces each contest whole, and prizes and steps attach to the
    // contests already loaded.
    const bool readsOptions = set == All || set == Options;
    const bool readsProfile = set == All || set == Essential;
    QVector<Table> tables;
    if (readsOptions)
        tables.append({"pz_users", intoAccount(&parseUserTable)});
    if (readsProfile)
        tables.append({"pz_users_profiles", intoAccount(&parseUserProfileTable)});
    if (set == All) {
        tables.append({"pz_contests_types", intoProfile(&parseContestTypesTable)});
        tables.append({"pz_prizes_categories", intoProfile(&parsePrizeCategoriesTable)});
        tables.append({"pz_countries", intoProfile(&parseCountriesTable)});
    }
    if (readsProfile) {
        tables.append({"pz_contests", intoProfile(&parseContestsTable)});
        tables.append({"pz_prizes", intoProfile(&parsePrizesTable)});
        tables.append({"pz_actions_list", intoProfile(&parseContestSteppesTable)});
        tables.append({"pz_quiquoi", intoProfile(&parseContestParticipationsTable)});
        tables.append({"pz_keyring", intoProfile(&parseKeyringTable)});
    }

    // A payload that lacks one of its tables is refused whole, before the
    // profile is emptied: the member keeps the data of the last good load.
    // Only the parsers of the faulty tables run, to say what is wrong; they
    // store nothing.
    bool whole = true;
    for (const Table &table : qAsConst(tables)) {
        if (checkTable(userData.value(QLatin1String(table.key))) != 0) {
            table.parse(userData);
            whole = false;
        }
    }
    if (!whole)
        return false;

    if (readsProfile)
        profile.clear();

    int failures = 0;
    for (const Table &table : qAsConst(tables)) {
        if (!table.parse(userData))
            ++failures;
        // Each table's JSON is dropped once its records are built, so that
        // the document and the records are not held whole side by side.
        userData.remove(QLatin1String(table.key));
    }
    // The default password and the keyring's came with the profile: lines
    // written on other threads from now on hide them.
    account.publishSecrets();
    return failures == 0;
}

bool DataLoader::getContestData(uint contestID)
{
    const LoadReports reports = {1003, 1004, 2003, 2004, 2005,
                                 QStringLiteral("Contest #%1 data is empty !").arg(contestID)};
    ServerRequest request(Connectivity::AppContestData, false);
    request.addGETVariable(QStringLiteral("id"), QString::number(contestID), true);
    addPayloadFlags(request);

    ServerResponse response(true);
    QJsonObject data;
    if (!fetchResponse(request, Q_FUNC_INFO, reports, &response)
        || !decodePayload(response, QStringLiteral("contest_data"), Q_FUNC_INFO, reports, &data))
        return false;

    DataContest contest(data);
    for (const QJsonValue &prize : data.value(QLatin1String("prizes")).toArray())
        contest.addPrize(DataPrize(prize.toObject()));
    for (const QJsonValue &step : data.value(QLatin1String("actions")).toArray())
        contest.addStep(DataContestStep(step.toObject()));
    // Callers read the contest back under the id they asked for.
    Globals::instance()->getAccount()->getProfile()->getContests().insert(contestID, contest);
    return true;
}
