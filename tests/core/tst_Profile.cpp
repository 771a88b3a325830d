/*
 * Tests Profile, which fills its identity fields from a JSON row in fromJson and from them derives
 * the age, the full address and a completeness flag. It also has clear and a debug dump that masks
 * the password. The current date is injected through setTodayProvider, and cleanup sets it back to
 * nullptr after every test so that no fixed date reaches a later test. The data-driven slots
 * change one input at a time and show the lenient conversions: absent, mistyped or malformed
 * values become zero, empty or invalid rather than errors.
 */
#include "LogCapture.h"
#include "Profile.h"
#include "TolviTest.h"

#include <QJsonDocument>

// Invalid JSON, or a top-level array, gives an empty object.
static QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A profile row with every identity field filled.
static QJsonObject completeRow()
{
    // "date" is seconds since the epoch as text, and "sexe" is text, as fromJson expects.
    return parse(R"({
        "date": "1600000000", "firstname": "Marie", "lastname": "Curie", "sexe": "1",
        "birthdate": "1985-03-01", "box": "B", "number": "12", "address": "Rue Haute",
        "city": "Namur", "postal_code": "5000", "region": "Wallonie", "country": "BE",
        "email": "marie@example.org", "phone_prefix": "+32", "phone_number": "81000000",
        "def_login": "mcurie", "def_pwd": "radium-1898"
    })");
}

class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void fromJson();
    void fromJsonKeepsMaps();
    void sexe_data();
    void sexe();
    void registrationDate_data();
    void registrationDate();
    void birthdate_data();
    void birthdate();
    void age_data();
    void age();
    void fullAddress_data();
    void fullAddress();
    void isComplete_data();
    void isComplete();
    void clear();
    void varDumpMasksPassword();
};

void TestProfile::cleanup()
{
    Profile::setTodayProvider(nullptr);
}

void TestProfile::fromJson()
{
    Profile profile;
    profile.fromJson(completeRow());

    // The text "1600000000" is converted as seconds since the epoch.
    QCOMPARE(profile.getRegistrationDate(), QDateTime::fromSecsSinceEpoch(1600000000));
    QCOMPARE(profile.getFirstname(), QString("Marie"));
    QCOMPARE(profile.getLastname(), QString("Curie"));
    QCOMPARE(profile.getSexe(), 1);
    QCOMPARE(profile.getBirthdate(), QDate(1985, 3, 1));
    QCOMPARE(profile.getBox(), QString("B"));
    QCOMPARE(profile.getNumber(), QString("12"));
    QCOMPARE(profile.getAddress(), QString("Rue Haute"));
    QCOMPARE(profile.getCity(), QString("Namur"));
    QCOMPARE(profile.getPostalCode(), QString("5000"));
    QCOMPARE(profile.getRegion(), QString("Wallonie"));
    QCOMPARE(profile.getCountry(), QString("BE"));
    QCOMPARE(profile.getEmail(), QString("marie@example.org"));
    QCOMPARE(profile.getPhonePrefix(), QString("+32"));
    QCOMPARE(profile.getPhoneNumber(), QString("81000000"));
    QCOMPARE(profile.getDefaultLogin(), QString("mcurie"));
    QCOMPARE(profile.getDefaultPassword(), QString("radium-1898"));

    // Non-text values read as empty text.
    profile.fromJson(parse(R"({"firstname": 5, "city": null, "email": true})"));
    QVERIFY(profile.getFirstname().isEmpty());
    QVERIFY(profile.getCity().isEmpty());
    QVERIFY(profile.getEmail().isEmpty());
}

void TestProfile::fromJsonKeepsMaps()
{
    Profile profile;
    // getContestsStatus returns the profile's own map, so inserting through it changes the
    // profile; fromJson then leaves that map as it was.
    profile.getContestsStatus().insert(4, DataContestStatus(4, DataContestStatus::Played));
    profile.fromJson(completeRow());
    QCOMPARE(profile.getContestsStatus().size(), 1);
}

void TestProfile::sexe_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("expected");

    // The profile starts with 1; out-of-range values keep it.
    QTest::newRow("text 1") << QByteArray(R"({"sexe": "1"})") << 1;
    QTest::newRow("text 0") << QByteArray(R"({"sexe": "0"})") << 0;
    QTest::newRow("text 3") << QByteArray(R"({"sexe": "3"})") << 1;
    QTest::newRow("text -1") << QByteArray(R"({"sexe": "-1"})") << 1;
    // An absent key or a JSON number reads as 0 instead of keeping the earlier 1, unlike
    // out-of-range text.
    QTest::newRow("absent") << QByteArray("{}") << 0;
    QTest::newRow("number 2") << QByteArray(R"({"sexe": 2})") << 0;
}

void TestProfile::sexe()
{
    QFETCH(QByteArray, json);
    QFETCH(int, expected);

    Profile profile;
    profile.setSexe(1);
    profile.fromJson(parse(json));
    QCOMPARE(profile.getSexe(), expected);
}

void TestProfile::registrationDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QDateTime>("expected");

    // Empty and non-numeric text read as 0 seconds, the epoch in UTC. 259200 s = 3 × 86400 s, so
    // that row is the epoch plus three days.
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("zero") << "0" << epoch;
    QTest::newRow("empty") << "" << epoch;
    QTest::newRow("not a number") << "hier" << epoch;
    QTest::newRow("seconds") << "259200" << epoch.addDays(3);
}

void TestProfile::registrationDate()
{
    QFETCH(QString, date);
    QFETCH(QDateTime, expected);

    Profile profile;
    profile.fromJson(QJsonObject{{"date", date}});
    QCOMPARE(profile.getRegistrationDate(), expected);
}

void TestProfile::birthdate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<QString>("shown");

    // The text must be exactly year-month-day. An impossible date, a trailing time or a missing
    // section gives an invalid QDate, shown as "0/0/0". Valid dates show day, month and year
    // without zero padding, joined by the given separator.
    QTest::newRow("1 March 1985") << "1985-03-01" << QDate(1985, 3, 1) << "1/3/1985";
    QTest::newRow("25 December 1990") << "1990-12-25" << QDate(1990, 12, 25) << "25/12/1990";
    QTest::newRow("30 February") << "1990-02-30" << QDate() << "0/0/0";
    QTest::newRow("empty") << "" << QDate() << "0/0/0";
    QTest::newRow("with a time") << "1985-03-01 10:00:00" << QDate() << "0/0/0";
    QTest::newRow("two sections") << "1985-03" << QDate() << "0/0/0";
}

void TestProfile::birthdate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QFETCH(QString, shown);

    Profile profile;
    profile.fromJson(QJsonObject{{"birthdate", text}});
    QCOMPARE(profile.getBirthdate(), expected);
    QCOMPARE(profile.getBirthdateString("/"), shown);
}

void TestProfile::age_data()
{
    QTest::addColumn<QDate>("birthdate");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("expected");

    // From 1985-03-01 to 2026-03-01 is 41 years on the day and 40 the day before. Someone born on
    // 29 February is 24 on 28 February 2025 and 25 on 1 March, and an invalid birth date gives 0.
    const QDate birth(1985, 3, 1);
    QTest::newRow("on the birthday") << birth << QDate(2026, 3, 1) << 41;
    QTest::newRow("day before") << birth << QDate(2026, 2, 28) << 40;
    QTest::newRow("later month") << birth << QDate(2026, 7, 1) << 41;
    QTest::newRow("same month, day before") << QDate(1985, 3, 15) << QDate(2026, 3, 14) << 40;
    QTest::newRow("29 February, common year") << QDate(2000, 2, 29) << QDate(2025, 2, 28) << 24;
    QTest::newRow("29 February, 1 March") << QDate(2000, 2, 29) << QDate(2025, 3, 1) << 25;
    QTest::newRow("invalid birth date") << QDate() << QDate(2026, 3, 1) << 0;
}

void TestProfile::age()
{
    QFETCH(QDate, birthdate);
    QFETCH(QDate, today);
    QFETCH(int, expected);

    // The lambda captures the row's date by value, so the profile's getAge sees that fixed day.
    Profile::setTodayProvider([today] { return today; });
    Profile profile;
    profile.setBirthdate(birthdate);
    QCOMPARE(profile.getAge(), expected);
}

void TestProfile::fullAddress_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("expected");

    // The format is number, " /" and box when there is a box, then ", " and the street; with no
    // number the text still starts with ", ".
    QTest::newRow("number and box") << "12" << "B" << "12 /B, Rue Haute";
    QTest::newRow("no box") << "12" << "" << "12, Rue Haute";
    QTest::newRow("neither") << "" << "" << ", Rue Haute";
}

void TestProfile::fullAddress()
{
    QFETCH(QString, number);
    QFETCH(QString, box);
    QFETCH(QString, expected);

    Profile profile;
    profile.setNumber(number);
    profile.setBox(box);
    profile.setAddress("Rue Haute");
    QCOMPARE(profile.getFullAddress(), expected);
}

void TestProfile::isComplete_data()
{
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<bool>("expected");

    // An emptied field from the first list makes the profile incomplete; the second list is
    // optional.
    QTest::newRow("everything") << "" << true;
    for (const char *key : {"firstname", "lastname", "number", "address", "city",
                            "postal_code", "country", "email", "birthdate"})
        QTest::newRow(key) << key << false;
    for (const char *key : {"box", "region", "phone_prefix", "phone_number", "def_login", "def_pwd"})
        QTest::newRow(key) << key << true;
}

void TestProfile::isComplete()
{
    QFETCH(QString, emptied);
    QFETCH(bool, expected);

    QJsonObject row = completeRow();
    // insert overwrites the key with empty text; the "everything" row leaves the complete row as
    // it is.
    if (!emptied.isEmpty())
        row.insert(emptied, "");
    Profile profile;
    profile.fromJson(row);
    QCOMPARE(profile.isComplete(), expected);

    // An invalid date spoils an otherwise complete profile.
    profile.setBirthdate(QStringLiteral("1990-02-30"));
    QVERIFY(!profile.isComplete());
}

void TestProfile::clear()
{
    LogCapture log;
    Profile profile;
    profile.fromJson(completeRow());
    // Every map is filled so that the check after clear covers each one.
    profile.getContests().insert(1, DataContest(QJsonObject{{"id", 1}}));
    profile.getPrizesCategories().insert(1, DataPrizesCategory());
    profile.getCountries().insert(1, DataCountry());
    profile.getContestsTypes().insert(1, DataContestType());
    profile.getContestsStatus().insert(1, DataContestStatus(1, 2));
    profile.getKeyrings().insert(1, DataKeyring());

    profile.clear();

    // clear sets the sexe to 2, not to 0 or 1.
    QCOMPARE(profile.getSexe(), 2);
    QVERIFY(profile.getRegistrationDate().isNull());
    QVERIFY(profile.getBirthdate().isNull());
    const QStringList texts = {
        profile.getFirstname(), profile.getLastname(), profile.getBox(), profile.getNumber(),
        profile.getAddress(), profile.getCity(), profile.getPostalCode(), profile.getRegion(),
        profile.getCountry(), profile.getEmail(), profile.getPhonePrefix(), profile.getPhoneNumber(),
        profile.getDefaultLogin(), profile.getDefaultPassword(),
    };
    // Joining all the text fields checks that every one is empty in one comparison.
    QCOMPARE(texts.join(QString()), QString());
    QVERIFY(profile.getContests().isEmpty());
    QVERIFY(profile.getPrizesCategories().isEmpty());
    QVERIFY(profile.getCountries().isEmpty());
    QVERIFY(profile.getContestsTypes().isEmpty());
    QVERIFY(profile.getContestsStatus().isEmpty());
    QVERIFY(profile.getKeyrings().isEmpty());
}

void TestProfile::varDumpMasksPassword()
{
    Profile profile;
    profile.fromJson(completeRow());
    // Its debug form would depend on the local time zone.
    profile.setRegistrationDate(QDateTime());
    LogCapture log;
    profile.varDump();

    // The dump is compared character for character, including the French labels and the missing
    // line break before "Ville", so any change to varDump's format must be copied here. The
    // password is shown as unquoted asterisks.
    QCOMPARE(log.getLines(), QStringList({
        "[ void Profile::varDump() const ]\n Date d'inscription :  QDateTime(Invalid) \n"
        " Prénom :  \"Marie\" \n Nom :  \"Curie\" \n Sexe :  1 \n"
        " Date de naissance :  QDate(\"1985-03-01\") \n Boîte :  \"B\" \n Numéro :  \"12\" \n"
        " Location :  \"Rue Haute\" Ville :  \"Namur\" \n Code postal :  \"5000\" \n"
        " Région :  \"Wallonie\" \n Pays :  \"BE\" \n Email :  \"marie@example.org\" \n"
        " Téléphone prefix :  \"+32\" \n Téléphone :  \"81000000\" \n"
        " Login par défaut :  \"mcurie\" \n Mot de passe par défaut :  ******** \n"}));
}

TOLVI_TEST_MAIN(TestProfile)
#include "tst_Profile.moc"
