/*
 * Tests each of DataLoader's table parsers directly on hand-written JSON, without a service.
 * tableParsers lists all ten parsers under one call form, with onProfile adapting those that take
 * a Profile. fillState puts a row in every table, so fingerprint can reveal any change a failing
 * parser makes. init fixes the day the profile treats as today, so age values do not depend on
 * when the tests run, and cleanup clears the account and the provider again. The tests cover table
 * checks, unusable tables, duplicate rows, rebuilding contests, linking prizes and steps to
 * contests, the user table, and replacement values.
 */
#include "TolviTest.h"

#include "Account.h"
#include "ActionsParser.h"
#include "DataLoader.h"
#include "FieldPurpose.h"
#include "Globals.h"
#include "LogCapture.h"
#include "Profile.h"
#include "PurposeReplacements.h"

#include <QJsonDocument>

namespace {

// Invalid JSON, or JSON that is not an object, yields an empty object, so a malformed fixture
// reads as having no tables.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

Account &account()
{
    return *Globals::instance()->getAccount();
}

Profile &profile()
{
    return *account().getProfile();
}

// Takes the parser as a template argument, so each instantiation is a plain function whose pointer
// fits TableParser::run.
template <bool (*Parse)(const QJsonObject &, Profile &)>
bool onProfile(const QJsonObject &userData, Account &owner)
{
    return Parse(userData, *owner.getProfile());
}

// Every table parser behind one call form, with its table and the signature
// its log lines carry.
struct TableParser {
    // The table's key in the user data; unusableTable inserts its replacement value under this
    // key.
    const char *key;
    // The text each log line of this parser starts with, inside "[ " and " ]".
    const char *signature;
    // Every parser is called with the account; Profile parsers receive its profile through
    // onProfile.
    bool (*run)(const QJsonObject &, Account &);
};

const QVector<TableParser> &tableParsers()
{
    // Tests refer to entries by index: 0 is pz_users, 2 is pz_contests_types and 7 is
    // pz_actions_list. Reordering the list changes what those tests check.
    static const QVector<TableParser> parsers = {
        {"pz_users", "static bool DataLoader::parseUserTable(const QJsonObject&, Account&)",
         &DataLoader::parseUserTable},
        {"pz_users_profiles", "static bool DataLoader::parseUserProfileTable(const QJsonObject&, Account&)",
         &DataLoader::parseUserProfileTable},
        {"pz_contests_types", "static bool DataLoader::parseContestTypesTable(const QJsonObject&, Profile&)",
         &onProfile<&DataLoader::parseContestTypesTable>},
        {"pz_prizes_categories",
         "static bool DataLoader::parsePrizeCategoriesTable(const QJsonObject&, Profile&)",
         &onProfile<&DataLoader::parsePrizeCategoriesTable>},
        {"pz_countries", "static bool DataLoader::parseCountriesTable(const QJsonObject&, Profile&)",
         &onProfile<&DataLoader::parseCountriesTable>},
        {"pz_contests", "static bool DataLoader::parseContestsTable(const QJsonObject&, Profile&)",
         &onProfile<&DataLoader::parseContestsTable>},
        {"pz_prizes", "static bool DataLoader::parsePrizesTable(const QJsonObject&, Profile&)",
         &onProfile<&DataLoader::parsePrizesTable>},
        {"pz_actions_list", "static bool DataLoader::parseContestSteppesTable(const QJsonObject&, Profile&)",
         &onProfile<&DataLoader::parseContestSteppesTable>},
        {"pz_quiquoi",
         "static bool DataLoader::parseContestParticipationsTable(const QJsonObject&, Profile&)",
         &onProfile<&DataLoader::parseContestParticipationsTable>},
        {"pz_keyring", "static bool DataLoader::parseKeyringTable(const QJsonObject&, Profile&)",
         &onProfile<&DataLoader::parseKeyringTable>},
    };
    return parsers;
}

// The lines one function wrote; records' own checks write lines too.
QStringList linesOf(const LogCapture &log, QtMsgType type, const QString &signature)
{
    QStringList lines;
    for (const QString &line : log.getLines(type)) {
        if (line.startsWith(QStringLiteral("[ ") + signature + QStringLiteral(" ]")))
            lines << line;
    }
    return lines;
}

// A member with something in every part the parsers write.
void fillState()
{
    const LogCapture quiet;
    // Sets a login, so that the account fields and the replacement values built from it are part
    // of the fingerprint.
    account().setCredentials(QStringLiteral("mcurie42"), QStringLiteral("secret"));
    const QJsonObject userData = parse(R"({
        "pz_users": [{"app_autostart": "1", "share_game_email": "1", "update_app_to": "1.2.3",
                      "tutorial_status": "Pending"}],
        "pz_users_profiles": [{"firstname": "Keep", "birthdate": "1990-12-25", "country": "BE"}],
        "pz_contests_types": [{"id": 1, "title": "t"}],
        "pz_prizes_categories": [{"id": 1, "title": "c"}],
        "pz_countries": [{"id": 1, "name": "Belgique"}],
        "pz_contests": [{"id": 1, "prize_id": "1", "type_id": 1, "manager_id": 4,
                         "participation_type_id": 1}],
        "pz_prizes": [{"id": 1, "title": "p"}],
        "pz_actions_list": [{"contest_id": 1, "action_number": 1}],
        "pz_quiquoi": [{"contest_id": 1, "status": 2}],
        "pz_keyring": [{"id": 1, "manager_id": 4, "profile_id": 1, "login": "l"}]
    })");
    // If a parser fails, QVERIFY records the failure and returns from this helper only.
    for (const TableParser &parser : tableParsers())
        QVERIFY(parser.run(userData, account()));
}

// What the parsers may change, as one comparable text.
QStringList fingerprint()
{
    // Captures varDump's log lines as the account's state, then adds the size of every map, each
    // contest's prize and step counts, all replacement values and the FirstName purpose value.
    LogCapture dump;
    account().varDump();
    QStringList parts = dump.getLines();
    const Profile &member = profile();
    parts << QString::number(member.getContests().size()) << QString::number(member.getContestsTypes().size())
          << QString::number(member.getPrizesCategories().size()) << QString::number(member.getCountries().size())
          << QString::number(member.getContestsStatus().size()) << QString::number(member.getKeyrings().size());
    for (const DataContest &contest : member.getContests())
        parts << QStringLiteral("%1/%2").arg(contest.getPrizes().size()).arg(contest.getSteps().size());
    for (const auto &replacement : ActionsParser::getReplacements())
        parts << QString::fromStdString(replacement.first + "=" + replacement.second);
    parts << QString::fromStdString(PurposeReplacements::getValue(FieldPurpose::FirstName));
    return parts;
}

// Keeps the prizes' order and any duplicates, so a repeated prize id shows twice.
QList<uint> prizeIDs(const DataContest &contest)
{
    QList<uint> ids;
    for (const DataPrize &prize : contest.getPrizes())
        ids << prize.getID();
    return ids;
}

} // namespace

class TestDataLoaderTables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void checkTable_data();
    void checkTable();
    void unusableTable_data();
    void unusableTable();
    void laterRowReplacesEarlier();
    void contestsReplacedWhole();
    void prizesAttachToContests();
    void prizesWithoutContests();
    void stepsAttachToContests();
    void userTable();
    void replacementValues_data();
    void replacementValues();
    void profileWithoutBirthdate();
};

void TestDataLoaderTables::init()
{
    // Every later age value is computed from this fixed day.
    Profile::setTodayProvider([] { return QDate(2026, 3, 1); });
}

void TestDataLoaderTables::cleanup()
{
    account().clear();
    // Clears the provider set in init, so it does not leak into other tests.
    Profile::setTodayProvider(nullptr);
}

void TestDataLoaderTables::checkTable_data()
{
    QTest::addColumn<QJsonValue>("table");
    QTest::addColumn<int>("expected");

    // Any array, even an empty one, gives 0. null gives 1, and every other kind, absent included,
    // gives 2.
    QTest::newRow("array") << QJsonValue(QJsonArray{QJsonObject()}) << 0;
    QTest::newRow("empty array") << QJsonValue(QJsonArray()) << 0;
    QTest::newRow("null") << QJsonValue() << 1;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 2;
    QTest::newRow("object") << QJsonValue(QJsonObject()) << 2;
    QTest::newRow("text") << QJsonValue(QStringLiteral("[]")) << 2;
    QTest::newRow("number") << QJsonValue(0) << 2;
}

void TestDataLoaderTables::checkTable()
{
    QFETCH(QJsonValue, table);
    QFETCH(int, expected);
    QCOMPARE(DataLoader::checkTable(table), expected);
}

void TestDataLoaderTables::unusableTable_data()
{
    QTest::addColumn<int>("parser");
    QTest::addColumn<QJsonValue>("table");
    QTest::addColumn<QString>("message");

    // Four unusable values for each of the ten parsers make forty rows.
    const QList<QPair<const char *, QJsonValue>> tables = {
        {"null", QJsonValue()},
        {"absent", QJsonValue(QJsonValue::Undefined)},
        {"object", QJsonValue(QJsonObject{{"id", 1}})},
        {"text", QJsonValue(QStringLiteral("x"))},
    };
    for (int index = 0; index < tableParsers().size(); ++index) {
        const TableParser &parser = tableParsers().at(index);
        for (const auto &table : tables) {
            // Only a null table gets "doesn't exists !". An absent key reads as Undefined, which
            // is not null, and gets the not-an-array message, as an object or text does. This
            // matches checkTable's 1 and 2.
            const QString message = table.second.isNull() ? QStringLiteral("doesn't exists !")
                                                          : QStringLiteral("is not a JSON array !");
            QTest::addRow("%s %s", parser.key, table.first)
                << index << table.second
                << QStringLiteral("[ %1 ] Table `%2` %3").arg(parser.signature, parser.key, message);
        }
    }
}

// Whatever the table holds instead of rows, its parser fails with one warning
// and changes nothing: not the account, not a map, not a replacement value.
void TestDataLoaderTables::unusableTable()
{
    QFETCH(int, parser);
    QFETCH(QJsonValue, table);
    QFETCH(QString, message);

    fillState();
    const QStringList before = fingerprint();
    const TableParser &tableParser = tableParsers().at(parser);
    QJsonObject userData;
    // For the absent row the key is left out, so the user data is empty. Otherwise it holds only
    // this one table.
    if (!table.isUndefined())
        userData.insert(QLatin1String(tableParser.key), table);

    LogCapture log;
    QVERIFY(!tableParser.run(userData, account()));
    const QStringList warnings = log.getLines(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    // The account's table also shows what it held instead of rows.
    if (parser == 0 && !table.isNull())
        QVERIFY2(warnings.first().startsWith(message + QLatin1Char(' ')), qPrintable(warnings.first()));
    else
        QCOMPARE(warnings.first(), message);
    // The warning is the only line of any type, with no debug lines either.
    QCOMPARE(log.getLines().size(), 1);
    QCOMPARE(fingerprint(), before);
}

void TestDataLoaderTables::laterRowReplacesEarlier()
{
    const QJsonObject userData = parse(R"({
        "pz_contests_types": [{"id": 3, "title": "first"}, {"id": "3", "title": "second"}, {"id": 4}],
        "pz_keyring": [{"id": 10, "manager_id": 7, "login": "old"}, {"id": 11, "manager_id": 7, "login": "new"}],
        "pz_quiquoi": [{"contest_id": 5, "status": 1}, {"contest_id": 5, "status": 3}]
    })");

    LogCapture log;
    QVERIFY(DataLoader::parseContestTypesTable(userData, profile()));
    QVERIFY(DataLoader::parseKeyringTable(userData, profile()));
    QVERIFY(DataLoader::parseContestParticipationsTable(userData, profile()));

    // Two types remain, while the debug line below counts 3 elements: the count is taken over
    // rows, duplicates included.
    QCOMPARE(profile().getContestsTypes().keys(), (QList<uint>{3, 4}));
    QCOMPARE(profile().getContestsTypes().value(3).getTitle(), QStringLiteral("second"));
    // Keyed by the manager, so that a contest of manager 7 finds the login.
    QCOMPARE(profile().getKeyrings().keys(), QList<uint>{7});
    // The later keyring row for manager 7, id 11, replaced id 10.
    QCOMPARE(profile().getKeyrings().value(7).getID(), 11u);
    QCOMPARE(profile().getContestsStatus().keys(), QList<uint>{5});
    // The later row for contest 5 wins, giving status 3.
    QCOMPARE(profile().getContestsStatus().value(5).getStatus(), 3);
    QCOMPARE(linesOf(log, QtDebugMsg, QLatin1String(tableParsers().at(2).signature)),
             QStringList{"[ static bool DataLoader::parseContestTypesTable(const QJsonObject&, Profile&) ] "
                         "Table `pz_contests_types` :  3  element(s)."});
}

void TestDataLoaderTables::contestsReplacedWhole()
{
    fillState();
    // fillState linked one prize to contest 1.
    QCOMPARE(profile().getContests().value(1).getPrizes().size(), 1);

    const QJsonObject userData = parse(R"({"pz_contests": [{"id": 1, "title": "again"}, {"id": 2}]})");
    // Parsing the contests again rebuilds contest 1 with no prizes or steps, and adds contest 2.
    QVERIFY(DataLoader::parseContestsTable(userData, profile()));
    QCOMPARE(profile().getContests().keys(), (QList<uint>{1, 2}));
    const DataContest contest = profile().getContests().value(1);
    QCOMPARE(contest.getTitle(), QStringLiteral("again"));
    QVERIFY(contest.getPrizes().isEmpty());
    QVERIFY(contest.getSteps().isEmpty());
}

void TestDataLoaderTables::prizesAttachToContests()
{
    const QJsonObject userData = parse(R"({
        "pz_contests": [{"id": 1, "prize_id": "5,5,9"}, {"id": 2, "prize_id": ""},
                        {"id": 3, "prize_id": "7,9"}],
        "pz_prizes": [{"id": 5, "title": "old five"}, {"id": 9}, {"id": 11}, {"id": 5, "title": "five"}]
    })");
    // Prizes attach to contests that already exist, so the contests table must be parsed first.
    QVERIFY(DataLoader::parseContestsTable(userData, profile()));

    LogCapture log;
    QVERIFY(DataLoader::parsePrizesTable(userData, profile()));

    const QMap<uint, DataContest> &contests = profile().getContests();
    // The duplicate 5 gives two prizes. Prize 11, which no contest lists, is attached nowhere.
    QCOMPARE(prizeIDs(contests.value(1)), (QList<uint>{5, 5, 9}));
    // The later row for prize 5 replaced "old five".
    QCOMPARE(contests.value(1).getPrizes().first().getTitle(), QStringLiteral("five"));
    QVERIFY(contests.value(2).getPrizes().isEmpty());
    QCOMPARE(prizeIDs(contests.value(3)), QList<uint>{9});
    const QString tag = QStringLiteral("[ static bool DataLoader::parsePrizesTable(const QJsonObject&, Profile&) ]");
    // Contest 2's empty list and the missing prize 7 each warn once, and the parser still returns
    // true.
    QCOMPARE(log.getLines(QtWarningMsg),
             (QStringList{tag + " Contest ID # 2  doesn't have any prize ID !",
                          tag + " Prize ID # 7  not found in temporary array !"}));
}

void TestDataLoaderTables::prizesWithoutContests()
{
    LogCapture log;
    // With no contest loaded, the parser returns false and creates no contest.
    QVERIFY(!DataLoader::parsePrizesTable(parse(R"({"pz_prizes": [{"id": 5}]})"), profile()));
    QCOMPARE(log.getLines(QtWarningMsg),
             QStringList{"[ static bool DataLoader::parsePrizesTable(const QJsonObject&, Profile&) ] "
                         "There is no contest to link with prizes !"});
    QVERIFY(profile().getContests().isEmpty());
}

void TestDataLoaderTables::stepsAttachToContests()
{
    const QJsonObject userData = parse(R"({
        "pz_contests": [{"id": 1}],
        "pz_actions_list": [{"contest_id": 1, "action_number": 2, "description": "first two"},
                            {"contest_id": 0, "action_number": 1},
                            {"contest_id": 77, "action_number": 1},
                            {"contest_id": 1, "action_number": 1},
                            {"contest_id": "1", "action_number": 2, "description": "second two"}]
    })");
    QVERIFY(DataLoader::parseContestsTable(userData, profile()));

    LogCapture log;
    QVERIFY(DataLoader::parseContestSteppesTable(userData, profile()));

    const QMap<uint, DataContestStep> steps = profile().getContests().value(1).getSteps();
    // Contest 1 ends with steps 1 and 2, and step 2 holds the later description.
    QCOMPARE(steps.keys(), (QList<uint>{1, 2}));
    QCOMPARE(steps.value(2).getDescription(), QStringLiteral("second two"));
    // An action for an unknown contest does not create that contest.
    QVERIFY(!profile().getContests().contains(77));
    const QString signature = QLatin1String(tableParsers().at(7).signature);
    // A missing contest id is logged as critical, while an unknown contest is only a warning.
    QCOMPARE(linesOf(log, QtCriticalMsg, signature),
             QStringList{"[ " + signature + " ] Action with no contest ID !"});
    QCOMPARE(linesOf(log, QtWarningMsg, signature),
             QStringList{"[ " + signature + " ] Contest # 77  doesn't exists ! Skipping this action ..."});
}

void TestDataLoaderTables::userTable()
{
    fillState();
    // fillState turned autostart and email sharing on.
    QVERIFY(account().isAppAutostart());

    // Only the first row counts; an empty table is an empty row.
    QVERIFY(DataLoader::parseUserTable(parse(R"({"pz_users": [{"app_autostart": "0"},
                                                               {"app_autostart": "1"}]})"),
                                       account()));
    // Only the first row counts, so autostart is off. That row has no share_game_email, which
    // turns sharing off.
    QVERIFY(!account().isAppAutostart());
    QVERIFY(account().isShareGameEmail() == false);

    account().setAppAutostart(true);
    // An empty table still returns true, and resets autostart, new-user status and both version
    // strings.
    QVERIFY(DataLoader::parseUserTable(parse(R"({"pz_users": []})"), account()));
    QVERIFY(!account().isAppAutostart());
    QVERIFY(!account().isNewUser());
    QCOMPARE(account().getUpdateAppTo(), QString());
    QCOMPARE(account().getForceAppVersionTo(), QString());
}

void TestDataLoaderTables::replacementValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("expected");

    // Action names with purpose 0; purposes with no name.
    const QList<std::tuple<const char *, int, const char *>> values = {
        {"firstname", FieldPurpose::FirstName, "Marie"},
        {"lastname", FieldPurpose::LastName, "Curie"},
        {"nickname", FieldPurpose::Name, "mcurie42"},
        {"mail", FieldPurpose::Email, "marie@example.org"},
        {"country", FieldPurpose::Country, "BE"},
        {"codepostal", FieldPurpose::PostalCode, "5000"},
        {"city", FieldPurpose::City, "Namur"},
        {"region", FieldPurpose::Region, "Wallonie"},
        {"phone", FieldPurpose::Phone, "81000000"},
        {"", FieldPurpose::PhonePrefix, "+32"},
        {"adress_road", FieldPurpose::AddressRoad, "Rue Haute"},
        {"adress_number", FieldPurpose::AddressNumber, "12"},
        {"adress_box", FieldPurpose::AddressBoxNumber, "B"},
        {"adress_full", FieldPurpose::AddressFull, "12 /B, Rue Haute"},
        {"birthdate_day", FieldPurpose::BirthDay, "01"},
        {"birthdate_month", FieldPurpose::BirthMonth, "03"},
        {"birthdate_year", FieldPurpose::BirthYear, "1985"},
        {"birthdate_year2", 0, "85"},
        {"", FieldPurpose::BirthDate, "1/3/1985"},
        {"age", FieldPurpose::Age, "41"},
        {"sexe", FieldPurpose::Sexe, "1"},
        {"", FieldPurpose::Answer, "Answer"},
        {"", FieldPurpose::Random, "ERRONEOUS_RPL"},
        {"def_login", FieldPurpose::DefaultLogin, "mcurie"},
        {"def_pwd", FieldPurpose::DefaultPassword, "radium-1898"},
    };
    for (const auto &value : values) {
        QTest::addRow("%s %d", std::get<0>(value), std::get<1>(value))
            << QString::fromLatin1(std::get<0>(value)) << std::get<1>(value)
            << QString::fromUtf8(std::get<2>(value));
    }
}

// Reading the profile table recomputes both tables of member values.
void TestDataLoaderTables::replacementValues()
{
    QFETCH(QString, name);
    QFETCH(int, purpose);
    QFETCH(QString, expected);

    // nickname takes its value from the login set here, not from the profile table.
    account().setCredentials(QStringLiteral("mcurie42"), QStringLiteral("secret"));
    const QJsonObject userData = parse(R"({"pz_users_profiles": [{
        "firstname": "Marie", "lastname": "Curie", "sexe": "1", "birthdate": "1985-03-01",
        "box": "B", "number": "12", "address": "Rue Haute", "city": "Namur", "postal_code": "5000",
        "region": "Wallonie", "country": "BE", "email": "marie@example.org", "phone_prefix": "+32",
        "phone_number": "81000000", "def_login": "mcurie", "def_pwd": "radium-1898"
    }, {"firstname": "Second row"}]})");

    LogCapture log;
    QVERIFY(DataLoader::parseUserProfileTable(userData, account()));
    // Parsing the profile table triggers updateUserData, which writes exactly one debug line.
    QCOMPARE(log.getLines(QtDebugMsg),
             QStringList{"[ static void DataLoader::updateUserData() ] Updating replacements ..."});
    // No name beyond the 21 of the actions language.
    QCOMPARE(ActionsParser::getReplacements().size(), size_t(21));
    if (!name.isEmpty()) {
        const ActionsParser::Replacements &replacements = ActionsParser::getReplacements();
        const auto value = replacements.find(name.toStdString());
        QVERIFY(value != replacements.end());
        QCOMPARE(QString::fromStdString(value->second), expected);
    }
    if (purpose != 0)
        QCOMPARE(QString::fromStdString(PurposeReplacements::getValue(purpose)), expected);
}

void TestDataLoaderTables::profileWithoutBirthdate()
{
    fillState();
    // After fillState loaded a birth date, a profile row without one empties every birth date
    // value instead of keeping the old ones.
    QVERIFY(DataLoader::parseUserProfileTable(parse(R"({"pz_users_profiles": [{"firstname": "Ana"}]})"),
                                              account()));
    for (const char *name : {"birthdate_day", "birthdate_month", "birthdate_year", "birthdate_year2"})
        QCOMPARE(QString::fromStdString(ActionsParser::getReplacements().at(name)), QString());
    for (const int purpose : {FieldPurpose::BirthDay, FieldPurpose::BirthMonth, FieldPurpose::BirthYear})
        QCOMPARE(QString::fromStdString(PurposeReplacements::getValue(purpose)), QString());
    // The rest of the row is still read, so the firstname becomes Ana.
    QCOMPARE(QString::fromStdString(ActionsParser::getReplacements().at("firstname")), QStringLiteral("Ana"));
}

TOLVI_TEST_MAIN(TestDataLoaderTables)
#include "tst_DataLoaderTables.moc"
