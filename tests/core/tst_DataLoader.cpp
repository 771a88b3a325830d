/*
 * Tests how the data loader fetches member and contest data from a fake service and writes it into
 * the global account and profile. init loads an "Old" member once and checks it against OldData.
 * Each test then sets a reply on the fake service, runs a load and compares snapshot() against an
 * expected list, or checks the requests and reports the service received. Replies are built the
 * way the service sends them: compressed, enciphered under the processed auth key, Base64-encoded
 * and flagged. cleanup clears the account, destroys the connectivity singleton and drops the
 * service, so each test starts from a fresh fake service.
 */
#include "TolviTest.h"

#include "Account.h"
#include "ActionsParser.h"
#include "BlowfishCipher.h"
#include "Connectivity.h"
#include "DataLoader.h"
#include "DeliveredReports.h"
#include "FakeService.h"
#include "ServiceFixture.h"
#include "Globals.h"
#include "LogCapture.h"
#include "Profile.h"
#include "ServerResponse.h"
#include "ToolBox.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>
#include <zlib.h>

namespace {

// Serves as the member's auth key in init and as the default key material for payloadReply. The
// two must match, or nothing deciphers and the load fails the way the EmptyPayload case does.
const QString AuthKey = QStringLiteral("member-auth-key-42");
const QString UserDataPage = QStringLiteral("/app_user_data.php");
const QString ContestDataPage = QStringLiteral("/app_contest_data.php");

// Dereferences the global account without a check, so Globals must already hold an account when
// any helper here runs.
Account &account()
{
    return *Globals::instance()->getAccount();
}

Profile &profile()
{
    return *account().getProfile();
}

// Produces a zlib stream, which is the kind of data the "compressed" flag announces, compressed at
// level 9 (the highest).
QByteArray zlibStream(const QByteArray &data)
{
    // compressBound gives the worst-case output size, so compress2 has enough room. size is
    // in/out: on entry it holds the buffer's capacity, and on return it holds the count of bytes
    // actually written.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray stream(static_cast<int>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(stream.data()), &size,
              reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()), 9);
    // Trims the buffer to the written length. Without this, uninitialized trailing bytes would be
    // enciphered along with the stream.
    stream.resize(static_cast<int>(size));
    return stream;
}

// The reply the service sends: the payload compressed, enciphered under the
// processed key and written as Base64, with the flags that say so.
FakeService::Reply payloadReply(const QString &field, const QByteArray &clear,
                                const QByteArray &keyMaterial = AuthKey.toLatin1())
{
    // The key goes through ToolBox::processKey before it reaches the cipher, which matches the
    // "key_processed" flag below. Padding is enabled so that a compressed stream of any length can
    // be enciphered.
    BlowfishCipher cipher(ToolBox::processKey(keyMaterial));
    cipher.setPaddingEnabled(true);
    const QJsonObject variables{
        {field, QString::fromLatin1(cipher.encrypt(zlibStream(clear)).toBase64())},
        {"encoded", true}, {"encrypted", true}, {"key_processed", true}, {"compressed", true}};
    // The envelope's first argument is the service's error code; the failures test passes 12 to
    // get "Response has an error : 12". Here it is 0 with an empty message.
    return FakeService::Reply::json(FakeService::envelope(0, QString(), variables));
}

FakeService::Reply userDataReply(const QJsonObject &userData)
{
    // Serializes the object and wraps it under user_data with the account's own key, so init and
    // the user-data tests can decode it.
    return payloadReply(QStringLiteral("user_data"), QJsonDocument(userData).toJson());
}

// One row per table, each with its own ids, so that a snapshot tells which
// tables a load read.
QJsonObject makeUserData(const char *version, const char *firstname, int firstID)
{
    // Each table is an array of rows, so this wraps a single row object in a one-element array.
    const auto row = [](std::initializer_list<QPair<QString, QJsonValue>> fields) {
        return QJsonArray{QJsonObject(fields)};
    };
    // Every id is offset from firstID, so two loads never share ids. With firstID 0, types is 1,
    // categories 2, countries 3, contest 4 (prize 5, manager 6), giving OldData; with 20 the same
    // tables give 21 to 26, giving NewData. The keyring is keyed by manager, hence "keyrings=6" or
    // "26".
    const int id = firstID;
    return {
        {"pz_users", row({{"update_app_to", version}, {"share_game_email", "0"}})},
        {"pz_users_profiles", row({{"firstname", firstname}, {"country", "BE"}})},
        {"pz_contests_types", row({{"id", id + 1}})},
        {"pz_prizes_categories", row({{"id", id + 2}})},
        {"pz_countries", row({{"id", id + 3}})},
        {"pz_contests", row({{"id", id + 4}, {"prize_id", QString::number(id + 5)}, {"type_id", 1},
                             {"manager_id", id + 6}, {"participation_type_id", 1}})},
        {"pz_prizes", row({{"id", id + 5}})},
        {"pz_actions_list", row({{"contest_id", id + 4}, {"action_number", 1}})},
        {"pz_quiquoi", row({{"contest_id", id + 4}, {"status", 1}})},
        {"pz_keyring", row({{"id", 1}, {"manager_id", id + 6}, {"profile_id", 1}})},
    };
}

// Joins a map's keys with commas, in the map's key order. An empty map yields an empty string, so
// an unread table shows as "types=" and similar.
template <typename Map>
QString ids(const Map &map)
{
    QStringList list;
    for (const uint id : map.keys())
        list << QString::number(id);
    return list.join(QLatin1Char(','));
}

// Which data the member holds, in a comparable form.
QStringList snapshot()
{
    const Profile &member = profile();
    // Reading the "firstname" replacement shows whether a load recomputed the action replacement
    // values. at() requires the key to be present.
    const QString firstname = QString::fromStdString(ActionsParser::getReplacements().at("firstname"));
    QStringList contests;
    // Each contest is written as "id:prizes/steps". For example, contest 4 with one prize and one
    // step gives "4:1/1".
    for (const DataContest &contest : member.getContests())
        contests << QStringLiteral("%1:%2/%3").arg(contest.getID()).arg(contest.getPrizes().size())
                        .arg(contest.getSteps().size());
    // The order of entries is fixed. setReadsItsTables_data edits entries by index (0 options, 2
    // types, 3 categories, 4 countries), so reordering here breaks those rows.
    return {"options=" + account().getUpdateAppTo(), "identity=" + member.getFirstname(),
            "types=" + ids(member.getContestsTypes()), "categories=" + ids(member.getPrizesCategories()),
            "countries=" + ids(member.getCountries()), "contests=" + contests.join(QLatin1Char(',')),
            "statuses=" + ids(member.getContestsStatus()), "keyrings=" + ids(member.getKeyrings()),
            "replacement=" + firstname};
}

// The snapshot that init's load of makeUserData("1.0.0", "Old", 0) must produce. Every test that
// expects no change compares against this.
const QStringList OldData = {"options=1.0.0", "identity=Old", "types=1", "categories=2", "countries=3",
                             "contests=4:1/1", "statuses=4", "keyrings=6", "replacement=Old"};
// The snapshot a full load of makeUserData("2.0.0", "New", 20) produces.
const QStringList NewData = {"options=2.0.0", "identity=New", "types=21", "categories=22", "countries=23",
                             "contests=24:1/1", "statuses=24", "keyrings=26", "replacement=New"};

// The ways a load can fail, each set up by a different branch in failures(); stored as int in the
// data rows.
enum Failure { NotSent, Unreadable, ServiceError, EmptyPayload, NotAnObject };

} // namespace

class TestDataLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void requestVariables_data();
    void requestVariables();
    void setReadsItsTables_data();
    void setReadsItsTables();
    void missingTableKeepsTheLastLoad();
    void sharedEmailsAfterLoad_data();
    void sharedEmailsAfterLoad();
    void failures_data();
    void failures();
    void contestData_data();
    void contestData();

private:
    // Runs the contest load for contest 12, or a full user-data load, and returns its result.
    bool load(bool contest);

    // Created by init for each test and reset last in cleanup.
    std::unique_ptr<FakeService> m_service;
};

void TestDataLoader::init()
{
    // If no service starts, QVERIFY fails init, and the test function does not run.
    m_service = startServiceForClient();
    QVERIFY(m_service);
    // The auth key given here is the one every payloadReply enciphers under by default.
    account().setIdentity(7, 8, AuthKey, 0);

    // The member as an earlier load left it.
    const LogCapture quiet;
    // Stays set as the user-data reply for any test that does not replace it.
    m_service->setReply(UserDataPage, userDataReply(makeUserData("1.0.0", "Old", 0)));
    QVERIFY(DataLoader::getUserData(DataLoader::All));
    QCOMPARE(snapshot(), OldData);
    // Forgets init's own request, so that requestVariables sees exactly one request.
    m_service->clearRequests();
}

void TestDataLoader::cleanup()
{
    // Clears the loaded data, so the next init rebuilds OldData from nothing.
    account().clear();
    // failures() changes the hostname; destroying the singleton here means no later test reuses
    // that state.
    Connectivity::destroy();
    m_service.reset();
}

bool TestDataLoader::load(bool contest)
{
    // Contest 12 is the id every contest case sets up or expects in its messages.
    return contest ? DataLoader::getContestData(12) : DataLoader::getUserData(DataLoader::All);
}

void TestDataLoader::requestVariables_data()
{
    // set is an int so that -1 can stand for the contest load and 3 for a value outside the enum.
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("type");

    QTest::newRow("all") << int(DataLoader::All) << "all";
    QTest::newRow("options") << int(DataLoader::Options) << "options";
    QTest::newRow("essential") << int(DataLoader::Essential) << "essential";
    // A set value the enum does not name still requests "all", yet setReadsItsTables shows that
    // such a load reads no table.
    QTest::newRow("unknown set") << 3 << "all";
    QTest::newRow("contest") << -1 << QString();
}

void TestDataLoader::requestVariables()
{
    QFETCH(int, set);
    QFETCH(QString, type);

    // Only the request is checked; the load's result is not used.
    const LogCapture quiet;
    if (set < 0)
        DataLoader::getContestData(12);
    else
        DataLoader::getUserData(static_cast<DataLoader::SetType>(set));

    // There is exactly one request, because init cleared its own.
    const QList<FakeService::Request> requests = m_service->getRequests();
    QCOMPARE(requests.size(), 1);
    const FakeService::Request &request = requests.first();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.path, set < 0 ? ContestDataPage : UserDataPage);
    QCOMPARE(request.queryValue(QStringLiteral("auth_key")), AuthKey);
    if (set < 0)
        QCOMPARE(request.queryValue(QStringLiteral("id")), QStringLiteral("12"));
    else
        QCOMPARE(request.queryValue(QStringLiteral("type")), type);
    // All four flags are requested as "1", which is why payloadReply marks the reply encoded,
    // encrypted, key-processed and compressed.
    for (const char *flag : {"encrypt", "process_key", "compress", "encode"})
        QCOMPARE(request.queryValue(QLatin1String(flag)), QStringLiteral("1"));
}

void TestDataLoader::setReadsItsTables_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<QStringList>("expected");

    // An options load changes only the options entry, index 0.
    QStringList options = OldData;
    options[0] = NewData[0];
    // The reference tables are not part of the set: they stay empty until
    // the next full load.
    QStringList essential = NewData;
    // An essential load does not change the options entry, so it keeps 1.0.0 while identity,
    // contests, statuses, keyrings and the replacement become New.
    essential[0] = OldData[0];
    essential[2] = "types=";
    essential[3] = "categories=";
    essential[4] = "countries=";

    QTest::newRow("all") << int(DataLoader::All) << NewData;
    QTest::newRow("options") << int(DataLoader::Options) << options;
    QTest::newRow("essential") << int(DataLoader::Essential) << essential;
    // An unknown set still returns true but leaves every entry as init loaded it.
    QTest::newRow("unknown set reads nothing") << 3 << OldData;
}

void TestDataLoader::setReadsItsTables()
{
    QFETCH(int, set);
    QFETCH(QStringList, expected);

    const LogCapture quiet;
    m_service->setReply(UserDataPage, userDataReply(makeUserData("2.0.0", "New", 20)));
    // The load returns true for every row, including the unknown set.
    QVERIFY(DataLoader::getUserData(static_cast<DataLoader::SetType>(set)));
    QCOMPARE(snapshot(), expected);
}

void TestDataLoader::missingTableKeepsTheLastLoad()
{
    QJsonObject data = makeUserData("2.0.0", "New", 20);
    // Only pz_countries is removed; every other table in the reply is valid.
    data.remove(QStringLiteral("pz_countries"));
    m_service->setReply(UserDataPage, userDataReply(data));

    // A refresh that lacks a table must not leave the member with an emptied
    // or half-filled profile: the last good load stays whole.
    LogCapture log;
    // One bad table makes the whole load report false.
    QVERIFY(!DataLoader::getUserData(DataLoader::All));
    QCOMPARE(snapshot(), OldData);
    // The warning comes from the countries parser. Exactly one warning is written, so no other
    // table complained.
    QVERIFY(log.contains(QtWarningMsg, "[ static bool DataLoader::parseCountriesTable(const QJsonObject&, "
                                       "Profile&) ] Table `pz_countries` is not a JSON array !"));
    QCOMPARE(log.count(QtWarningMsg), 1);
}

// sharedBefore is the option's value before the load, loaded is what pz_users sends, and downloads
// says whether the email list is fetched.
void TestDataLoader::sharedEmailsAfterLoad_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<bool>("sharedBefore");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<bool>("downloads");

    // An options load reads "1" from the reply and so triggers the download.
    QTest::newRow("options, shared by this load") << int(DataLoader::Options) << false << "1" << true;
    // An essential load leaves the option at its earlier true value even though the reply says
    // "0", so the list is still fetched.
    QTest::newRow("essential, shared before") << int(DataLoader::Essential) << true << "0" << true;
    // A full load reads the "0" and turns the option off, so no list is fetched.
    QTest::newRow("all, no longer shared") << int(DataLoader::All) << true << "0" << false;
}

// The option counts as the load leaves it; the profile's country names the list.
void TestDataLoader::sharedEmailsAfterLoad()
{
    QFETCH(int, set);
    QFETCH(bool, sharedBefore);
    QFETCH(QString, loaded);
    QFETCH(bool, downloads);

    QJsonObject data = makeUserData("2.0.0", "New", 20);
    // Replaces pz_users with a row that holds only share_game_email, so that value is the only
    // option a load can read from this reply.
    data.insert(QStringLiteral("pz_users"), QJsonArray{QJsonObject{{"share_game_email", loaded}}});
    m_service->setReply(UserDataPage, userDataReply(data));
    account().setShareGameEmail(sharedBefore);

    const LogCapture quiet;
    QVERIFY(DataLoader::getUserData(static_cast<DataLoader::SetType>(set)));
    // The path ends in BE, the country of the profile row in makeUserData.
    const QString list = QStringLiteral("/w_data/shared_emails/shared_emails_BE.json");
    if (downloads) {
        // The download happens asynchronously, so the test waits up to TestWaits::EventMs for its
        // request.
        QVERIFY(QTest::qWaitFor([&] { return !m_service->getRequests(list).isEmpty(); }, TestWaits::EventMs));
        return;
    }
    // A download would have been sent before this later load's request.
    QVERIFY(DataLoader::getUserData(DataLoader::Options));
    QVERIFY(m_service->getRequests(list).isEmpty());
}

void TestDataLoader::failures_data()
{
    // Each row gives which load runs, how it fails, the report code expected and the start of the
    // report's message.
    QTest::addColumn<bool>("contest");
    QTest::addColumn<int>("failure");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("message");

    const QString user = QStringLiteral("[static bool DataLoader::getUserData(DataLoader::SetType)] ");
    const QString contest = QStringLiteral("[static bool DataLoader::getContestData(uint)] ");
    // The text ServerResponse::parse reports when the body is not JSON, as in the HTML maintenance
    // reply.
    const QString unreadable = QStringLiteral("Unable to read the response : [ServerResponse::parse] Unable to parse JSON");

    QTest::newRow("1001") << false << int(NotSent) << 1001u << user + "Unable to generate the request !";
    QTest::newRow("1002") << false << int(Unreadable) << 1002u << user + unreadable;
    QTest::newRow("2000") << false << int(ServiceError) << 2000u << user + "Response has an error : 12";
    QTest::newRow("2001") << false << int(EmptyPayload) << 2001u << user + "`user_data` variable is empty !";
    QTest::newRow("2002") << false << int(NotAnObject) << 2002u << user + "JSON is invalid.";
    QTest::newRow("1003") << true << int(NotSent) << 1003u << contest + "Unable to generate the request !";
    QTest::newRow("1004") << true << int(Unreadable) << 1004u << contest + unreadable;
    QTest::newRow("2003") << true << int(ServiceError) << 2003u << contest + "Response has an error : 12";
    // The contest message names the requested id, 12.
    QTest::newRow("2004") << true << int(EmptyPayload) << 2004u << contest + "Contest #12 data is empty !";
    QTest::newRow("2005") << true << int(NotAnObject) << 2005u << contest + "JSON is invalid.";
}

// Every failure is reported once and leaves the member's data as it was.
void TestDataLoader::failures()
{
    QFETCH(bool, contest);
    QFETCH(int, failure);
    QFETCH(uint, code);
    QFETCH(QString, message);

    // Reports of earlier tests go first.
    DeliveredReports reports(*m_service);
    // Discards reports delivered before this point, so the size check below counts only this
    // load's report.
    reports.take();

    const QString page = contest ? ContestDataPage : UserDataPage;
    const QString field = contest ? QStringLiteral("contest_data") : QStringLiteral("user_data");
    switch (failure) {
    case NotSent:
        // A hostname that cannot be resolved means the request cannot be generated.
        Connectivity::instance()->setHostname(QStringLiteral("not a host"));
        break;
    case Unreadable:
        m_service->setReply(page, FakeService::Reply::text("<html>Maintenance</html>"));
        break;
    case ServiceError:
        // An envelope with error code 12, which shows up as "Response has an error : 12".
        m_service->setReply(page, FakeService::Reply::json(FakeService::envelope(12)));
        break;
    case EmptyPayload:
        // Enciphered under another key: nothing inflates.
        m_service->setReply(page, payloadReply(field, R"({"id": 12})", "another-key"));
        break;
    case NotAnObject:
        // The payload deciphers and inflates, but its JSON is an array rather than an object.
        m_service->setReply(page, payloadReply(field, "[{\"id\": 12}]"));
        break;
    }

    const LogCapture quiet;
    QVERIFY(!load(contest));
    // Restores the fake service's host, so later requests, and later tests, reach it again.
    Connectivity::instance()->setHostname(m_service->host());

    const QList<DeliveredReports::Report> delivered = reports.take();
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().code, code);
    // Every failure row expects report type 1 and this source file path.
    QCOMPARE(delivered.first().type, 1);
    QCOMPARE(delivered.first().file, QStringLiteral("Core/DataStructure/DataLoader"));
    // Only the start of the message is compared, so any trailing detail after it is allowed.
    QVERIFY2(delivered.first().message.startsWith(message), qPrintable(delivered.first().message));
    // No failure changes the member's data.
    QCOMPARE(snapshot(), OldData);
}

void TestDataLoader::contestData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("prizes");
    QTest::addColumn<QList<uint>>("steps");

    // Contest 12 is requested, so the payload's id 15 is ignored. Actions repeating action_number
    // 2 collapse into one step, giving steps {1, 2}.
    QTest::newRow("stored under the id asked for")
        << QByteArray(R"({"id": 15, "title": "Quinze", "prizes": [{"id": 1}, {"id": 2}],
                          "actions": [{"contest_id": 15, "action_number": 2},
                                      {"contest_id": 15, "action_number": 1},
                                      {"contest_id": 15, "action_number": 2}]})")
        << "Quinze" << 2 << QList<uint>{1, 2};
    // A null prizes value gives no prizes. An action without action_number is still stored, as
    // step 1.
    QTest::newRow("prizes null") << QByteArray(R"({"id": 12, "title": "Douze", "prizes": null,
                                                    "actions": [{"contest_id": 12}]})")
                                 << "Douze" << 0 << QList<uint>{1};
    // Without a title the title is empty. An actions object, rather than an array, gives no steps.
    QTest::newRow("neither prizes nor steps") << QByteArray(R"({"id": 12, "actions": {"a": 1}})")
                                              << "" << 0 << QList<uint>();
}

void TestDataLoader::contestData()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, title);
    QFETCH(int, prizes);
    QFETCH(QList<uint>, steps);

    // Contest 12 is present, empty, before the load, alongside contest 4 from init.
    profile().getContests().insert(12, DataContest());
    m_service->setReply(ContestDataPage, payloadReply(QStringLiteral("contest_data"), data));

    const LogCapture quiet;
    QVERIFY(DataLoader::getContestData(12));
    const QMap<uint, DataContest> &contests = profile().getContests();
    // Only 4 and 12 remain, so the payload's id 15 adds no entry of its own.
    QCOMPARE(contests.keys(), (QList<uint>{4, 12}));
    QCOMPARE(contests.value(12).getTitle(), title);
    QCOMPARE(contests.value(12).getPrizes().size(), prizes);
    QCOMPARE(contests.value(12).getSteps().keys(), steps);
}

TOLVI_TEST_MAIN(TestDataLoader)
#include "tst_DataLoader.moc"
