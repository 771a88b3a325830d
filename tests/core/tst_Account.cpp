/*
 * Builds a fresh Account in each test, feeds it through its setters, setOptions, setIdentity and
 * its profile, and reads the result back through its getters. Data-driven slots pair a _data
 * function, which fills QTest's table of columns and named rows, with a test function that fetches
 * one row per run by column name. The option tests cover how each key's text turns into a flag, a
 * version or a validation state, and how an empty row or clear() resets them. The last two tests
 * cover what varDump prints and which values getSecrets lists before and after clear().
 */
#include "Account.h"
#include "LogCapture.h"
#include "TolviTest.h"

#include <QJsonDocument>
#include <QJsonObject>

// Contest id and status pairs.
using StatusList = QList<QPair<uint, int>>;

// QTest runs each private slot as one test case; a slot that has a _data twin runs once for every
// row the twin adds.
class TestAccount : public QObject
{
    Q_OBJECT

private slots:
    void flagOptions_data();
    void flagOptions();
    void textOptions();
    void emailValidated_data();
    void emailValidated();
    void emptyOptionsRow();
    void isAdmin_data();
    void isAdmin();
    void pendingContestsCount_data();
    void pendingContestsCount();
    void clear();
    void varDumpMasksSecrets();
    void secretsHoldTheKeyringPasswords();
};

// Each flag option follows the same rule, so every key meets every value.
void TestAccount::flagOptions_data()
{
    // The column names must match the QFETCH names in flagOptions, which reads each row's cells by
    // name.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("expected");

    // Each value is labelled so that a failing row is named by the key and the label, for example
    // "share_game_email, number 1".
    const QList<QPair<const char *, QJsonValue>> values = {
        {"text 2", "2"}, {"text 1", "1"}, {"text 0", "0"}, {"text -1", "-1"},
        {"text yes", "yes"}, {"number 1", 1}, {"bool true", true}, {"null", QJsonValue()},
    };
    // Matched to values by index: only the texts "2" and "1" turn a flag on, while "0", "-1",
    // "yes", the number 1, the boolean true and null all leave it off.
    const QList<bool> expectations = {true, true, false, false, false, false, false, false};
    // 5 keys times 8 values gives 40 rows.
    for (const char *key : {"app_autostart", "share_game_email", "show_app_options",
                            "free_wheel_game", "app_scripts_update_request"}) {
        for (int i = 0; i < values.size(); ++i) {
            QTest::addRow("%s, %s", key, values[i].first)
                << QString(key) << values[i].second << expectations[i];
        }
    }
}

void TestAccount::flagOptions()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, expected);

    // Start from the opposite, so that a reader that never writes is caught.
    Account account;
    const bool start = !expected;
    account.setAppAutostart(start);
    account.setShareGameEmail(start);
    account.setShowAppOptions(start);
    account.setFreeWheelGame(start);
    account.setScriptsUpdateRequest(start);

    // The row holds only the one key under test, so the other flags cannot change the result that
    // is compared.
    QJsonObject row;
    row.insert(key, value);
    account.setOptions(row);

    // Maps each option key to its getter, so the row's key picks which flag gets compared; a key
    // missing from this map would make value() return false.
    const QMap<QString, bool> flags = {
        {"app_autostart", account.isAppAutostart()},
        {"share_game_email", account.isShareGameEmail()},
        {"show_app_options", account.isShowAppOptions()},
        {"free_wheel_game", account.isFreeWheelGame()},
        {"app_scripts_update_request", account.isScriptsUpdateRequest()},
    };
    QCOMPARE(flags.value(key), expected);
}

// The two version keys come back exactly as given, and isNewUser is set only by "Pending" with a
// capital P; the second row, with "pending", clears it again.
void TestAccount::textOptions()
{
    Account account;
    account.setOptions(QJsonDocument::fromJson(R"({
        "update_app_to": "1.2.3", "force_app_version_to": "1.0.0", "tutorial_status": "Pending"
    })").object());
    QCOMPARE(account.getUpdateAppTo(), QString("1.2.3"));
    QCOMPARE(account.getForceAppVersionTo(), QString("1.0.0"));
    QVERIFY(account.isNewUser());

    account.setOptions(QJsonObject{{"tutorial_status", "pending"}});
    QVERIFY(!account.isNewUser());
}

// Only the exact text "0" validates the email: "00", a leading blank and any other key leave it
// unvalidated.
void TestAccount::emailValidated_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("expected");

    QTest::newRow("0") << QStringList({"0"}) << true;
    QTest::newRow("00") << QStringList({"00"}) << false;
    QTest::newRow("blank 0") << QStringList({" 0"}) << false;
    QTest::newRow("a key") << QStringList({"abc"}) << false;
    // Once validated, a later row cannot take it back.
    QTest::newRow("0 then abc") << QStringList({"0", "abc"}) << true;
}

void TestAccount::emailValidated()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, expected);

    Account account;
    // Each key goes into a row of its own and is applied in order, so the last row is the one that
    // could undo an earlier one.
    for (const QString &key : keys)
        account.setOptions(QJsonObject{{"register_key", key}});
    QCOMPARE(account.isEmailValidated(), expected);
}

// An empty row resets what it does not name: autostart, email sharing and new-user read false and
// the version texts empty, while the email validation set beforehand survives.
void TestAccount::emptyOptionsRow()
{
    Account account;
    account.setEmailValidated();
    account.setShareGameEmail(true);
    account.setNewUser(true);
    account.setOptions(QJsonObject());

    QVERIFY(!account.isAppAutostart());
    QVERIFY(!account.isShareGameEmail());
    QVERIFY(!account.isNewUser());
    QVERIFY(account.getUpdateAppTo().isEmpty());
    QVERIFY(account.getForceAppVersionTo().isEmpty());
    QVERIFY(account.isEmailValidated());
}

// Only 255 makes an admin; 254 and 256 both fail, so the check is no lower bound.
void TestAccount::isAdmin_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("expected");

    QTest::newRow("255") << 255 << true;
    QTest::newRow("254") << 254 << false;
    QTest::newRow("256") << 256 << false;
    QTest::newRow("0") << 0 << false;
}

void TestAccount::isAdmin()
{
    QFETCH(int, level);
    QFETCH(bool, expected);

    Account account;
    // The arguments are the account id, the profile id, the authentication key and the level, in
    // that order, as the clear test's getID 5 and getProfileID 6 show.
    account.setIdentity(1, 2, "key", level);
    QCOMPARE(account.isAdmin(), expected);
    // The level is kept as given, including 256 and 0.
    QCOMPARE(account.getLevel(), level);
}

// A contest counts only when the profile lists it: one with no status is pending, one marked
// Ignored is not, and a status whose id names no listed contest, like 9 in the first row, adds
// nothing.
void TestAccount::pendingContestsCount_data()
{
    QTest::addColumn<QList<uint>>("contests");
    QTest::addColumn<StatusList>("statuses");
    QTest::addColumn<int>("expected");

    QTest::newRow("statuses of other contests ignored") << QList<uint>({1, 2, 3})
        << StatusList({{2, DataContestStatus::Bookmarked}, {3, DataContestStatus::Played},
                     {9, DataContestStatus::New}}) << 2;
    QTest::newRow("ignored not pending") << QList<uint>({1, 2})
        << StatusList({{1, DataContestStatus::Ignored}, {2, DataContestStatus::New}}) << 1;
    QTest::newRow("no status at all") << QList<uint>({4, 5}) << StatusList() << 2;
    QTest::newRow("no contests") << QList<uint>() << StatusList({{1, DataContestStatus::New}}) << 0;
}

void TestAccount::pendingContestsCount()
{
    QFETCH(QList<uint>, contests);
    QFETCH(StatusList, statuses);
    QFETCH(int, expected);

    LogCapture log;
    Account account;
    Profile *profile = account.getProfile();
    for (const uint id : contests)
        profile->getContests().insert(id, DataContest(QJsonObject{{"id", int(id)}}));
    for (const auto &status : statuses)
        profile->getContestsStatus().insert(status.first, DataContestStatus(int(status.first), status.second));
    QCOMPARE(account.getPendingContestsCount(), expected);
}

void TestAccount::clear()
{
    Account account;
    account.setCredentials("marie", "secret");
    account.setIdentity(5, 6, "key", 255);
    account.setConnected(true);
    // Every option is set away from the value clear() restores (autostart to "0", versions to
    // "2.0.0", the rest on), so each assertion below checks an actual change.
    account.setOptions(QJsonDocument::fromJson(R"({
        "app_autostart": "0", "share_game_email": "1", "register_key": "0",
        "update_app_to": "2.0.0", "force_app_version_to": "2.0.0", "show_app_options": "1",
        "free_wheel_game": "1", "tutorial_status": "Pending", "app_scripts_update_request": "1"
    })").object());
    account.getProfile()->setFirstname("Marie");
    account.getProfile()->getContests().insert(1, DataContest());

    // clear() does not set everything to false or empty: autostart comes back true and both
    // versions come back as "0.0.0".
    account.clear();

    QVERIFY(account.getLogin().isEmpty());
    QVERIFY(account.getPassword().isEmpty());
    QVERIFY(account.getAuthKey().isEmpty());
    QCOMPARE(account.getID(), 0u);
    QCOMPARE(account.getProfileID(), 0);
    QVERIFY(!account.isAdmin());
    QVERIFY(!account.isConnected());
    QVERIFY(account.isAppAutostart());
    QVERIFY(!account.isShareGameEmail());
    QVERIFY(!account.isEmailValidated());
    QCOMPARE(account.getUpdateAppTo(), QString("0.0.0"));
    QCOMPARE(account.getForceAppVersionTo(), QString("0.0.0"));
    QVERIFY(!account.isShowAppOptions());
    QVERIFY(!account.isFreeWheelGame());
    QVERIFY(!account.isNewUser());
    QVERIFY(!account.isScriptsUpdateRequest());
    QVERIFY(account.getProfile()->getFirstname().isEmpty());
    QVERIFY(account.getProfile()->getContests().isEmpty());
}

void TestAccount::varDumpMasksSecrets()
{
    Account account;
    account.setCredentials("marie", "pass-word-123");
    account.setIdentity(5, 6, "authkey-abcdef", 1);
    account.setConnected(true);
    account.setShareGameEmail(true);
    account.setFreeWheelGame(true);
    LogCapture log;
    account.varDump();

    // The whole dump is one captured message in French labels; the password and the authentication
    // key both print as eight stars whatever their length, while the login, ids, level and flags
    // print as they are.
    QCOMPARE(log.getLines(), QStringList({
        "[ void Account::varDump() const ]\n Login :  \"marie\" \n Mot de passe :  ******** \n"
        " ID du compte : 5 \n ID du profil : 6 \n Clé d'authentification :  ******** \n"
        " Niveau du compte :  1 \n Connecté :  true \n Démarrage automatique :  true \n"
        " Partage de l'email :  true \n Email validé :  false \n Nouvelle utilisateur :  false \n"
        " Partie de roue gratuite :  true \n [OPTIONS]\n App auto start :  true \n"
        " Email sharing :  true \n Update application to version :  \"0.0.0\" \n"}));
}

// The organisers' passwords the program types for the member are secrets
// from the moment the member's data brings them, until the logout.
void TestAccount::secretsHoldTheKeyringPasswords()
{
    Account account;
    account.setCredentials("marie", "secret");
    account.setIdentity(5, 6, "key", 1);
    account.getProfile()->setDefaultPassword("default");
    // Builds keyring rows that differ only in manager id and password, with every id given as
    // text.
    const auto keyring = [](const char *manager, const char *password) {
        return DataKeyring(QJsonObject{{"id", "1"}, {"manager_id", manager}, {"profile_id", "6"},
                                       {"login", "marie"}, {"password", password}});
    };
    account.getProfile()->getKeyrings().insert(3, keyring("3", "organiser-pw"));
    account.getProfile()->getKeyrings().insert(4, keyring("4", ""));
    account.getProfile()->getKeyrings().insert(5, keyring("5", "secret"));

    // Order: the authentication key, the member's password, the profile's default password, then
    // the keyring passwords; keyring 4's empty password and keyring 5's, which equals the
    // member's, do not appear, so the list holds no empty or repeated entry.
    QCOMPARE(account.getSecrets(), QStringList({"key", "secret", "default", "organiser-pw"}));
    account.clear();
    // After clear() nothing is left to mask, because the credentials and the profile's keyrings
    // are gone.
    QCOMPARE(account.getSecrets(), QStringList());
}

TOLVI_TEST_MAIN(TestAccount)
#include "tst_Account.moc"
