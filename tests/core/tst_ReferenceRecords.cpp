/*
 * Checks that each reference record built from a JSON row reads its keys, logs through its setters
 * and prints a dump in a fixed format. parse turns text into a row, buildAndDump picks the record
 * type by name, and each test compares the log lines captured with LogCapture, level by level.
 * Empty rows expect one critical line for each identifier that may not be zero, while filled rows
 * expect every field to appear in the dump. The status tests cover how DataContestStatus treats
 * out-of-range values through its setter, its two constructors and its row reader, and the keyring
 * test checks that the password never reaches the log.
 */
#include "DataContestStatus.h"
#include "DataContestType.h"
#include "DataCountry.h"
#include "DataKeyring.h"
#include "DataPrize.h"
#include "DataPrizesCategory.h"
#include "LogCapture.h"
#include "TolviTest.h"

#include <QJsonDocument>

// Invalid or non-object JSON gives an empty object, since fromJson returns a null document and
// object() of it is empty, so a malformed literal here would behave like an empty row.
static QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Builds the named record from a row and dumps it.
static void buildAndDump(const QString &record, const QJsonObject &row)
{
    // A name matching none of the branches builds nothing and logs nothing, so a data row with a
    // misspelt name fails on the missing dump line rather than crashing.
    if (record == "DataKeyring")
        DataKeyring(row).varDump();
    else if (record == "DataCountry")
        DataCountry(row).varDump();
    else if (record == "DataContestStatus")
        DataContestStatus(row).varDump();
    else if (record == "DataContestType")
        DataContestType(row).varDump();
    else if (record == "DataPrize")
        DataPrize(row).varDump();
    else if (record == "DataPrizesCategory")
        DataPrizesCategory(row).varDump();
}

class TestReferenceRecords : public QObject
{
    Q_OBJECT

private slots:
    void emptyRow_data();
    void emptyRow();
    void filledRow_data();
    void filledRow();
    void keyringFromRow();
    void setStatus_data();
    void setStatus();
    void statusConstructors();
    void statusFromRow_data();
    void statusFromRow();
    void clearPrize();
};

// Each row names a record, the critical lines its setters log for an empty row in their order, and
// the single debug line of its dump with every field zero or empty; the password shows as stars
// even when blank.
void TestReferenceRecords::emptyRow_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("criticals");
    QTest::addColumn<QString>("dump");

    QTest::newRow("keyring") << "DataKeyring" << QStringList({
        "[ void DataKeyring::setID(uint) ] ID can't be 0 !",
        "[ void DataKeyring::setManagerID(uint) ] Manager ID can't be 0 !",
        "[ void DataKeyring::setProfileID(uint) ] Profile ID can't be 0 !"})
        << "[ virtual void DataKeyring::varDump() const ]\n ID:  0 \n Manager ID:  0 \n"
           " Profile ID:  0 \n Login:  \"\" \n Password:  ********";
    QTest::newRow("country") << "DataCountry" << QStringList({
        "[ void DataCountry::setID(uint) ] ID can't be 0 !"})
        << "[ virtual void DataCountry::varDump() const ]\n ID:  0 \n Name:  \"\" \n"
           " ISO code:  \"\" \n Phone prefix:  \"\"";
    // The status record complains only about its contest ID; a status of 0 is accepted without a
    // warning.
    QTest::newRow("status") << "DataContestStatus" << QStringList({
        "[ void DataContestStatus::setContestID(int) ] A status can't have contest ID equals to 0 !"})
        << "[ virtual void DataContestStatus::varDump() const ]\n Contest ID:  0 \n Status:  0";
    QTest::newRow("contest type") << "DataContestType" << QStringList({
        "[ void DataContestType::setID(uint) ] ID can't be 0 !"})
        << "[ virtual void DataContestType::varDump() const ]\n ID:  0 \n Title:  \"\" \n"
           " Description:  \"\"";
    QTest::newRow("prize") << "DataPrize" << QStringList({
        "[ void DataPrize::setID(uint) ] ID can't be 0 !"})
        << "[ virtual void DataPrize::varDump() const ]\n ID:  0 \n Title:  \"\" \n"
           " Value:  0 \n Count:  0";
    // The last label keeps its lower-case d.
    QTest::newRow("prizes category") << "DataPrizesCategory" << QStringList({
        "[ void DataPrizesCategory::setID(uint) ] ID can't be 0 !"})
        << "[ virtual void DataPrizesCategory::varDump() const ]\n ID:  0 \n Title:  \"\" \n"
           " URL title:  \"\" \n description:  \"\"";
}

// Builds from an empty object and checks all three levels: exactly one debug line (the dump), the
// expected criticals in order, and no warnings.
void TestReferenceRecords::emptyRow()
{
    QFETCH(QString, record);
    QFETCH(QStringList, criticals);
    QFETCH(QString, dump);

    LogCapture log;
    buildAndDump(record, QJsonObject());
    QCOMPARE(log.getLines(QtDebugMsg), QStringList({dump}));
    QCOMPARE(log.getLines(QtCriticalMsg), criticals);
    QCOMPARE(log.count(QtWarningMsg), 0);
}

// Every key of each row, read through the dump: a misspelt key shows as an
// empty or zero field.
void TestReferenceRecords::filledRow_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("dump");

    // Manager ID is given as the string "2" and still dumps as 2, so the reader is expected to
    // accept numeric strings as well as numbers; the prize row does the same with "250".
    QTest::newRow("keyring") << "DataKeyring"
        << QByteArray(R"({"id": 1, "manager_id": "2", "profile_id": 3, "login": "lea", "password": "pw"})")
        << "[ virtual void DataKeyring::varDump() const ]\n ID:  1 \n Manager ID:  2 \n"
           " Profile ID:  3 \n Login:  \"lea\" \n Password:  ********";
    QTest::newRow("country") << "DataCountry"
        << QByteArray(R"({"id": 4, "name": "Belgique", "iso": "BE", "phone": "+32"})")
        << "[ virtual void DataCountry::varDump() const ]\n ID:  4 \n Name:  \"Belgique\" \n"
           " ISO code:  \"BE\" \n Phone prefix:  \"+32\"";
    QTest::newRow("status") << "DataContestStatus"
        << QByteArray(R"({"contest_id": 5, "status": 2})")
        << "[ virtual void DataContestStatus::varDump() const ]\n Contest ID:  5 \n Status:  2";
    QTest::newRow("contest type") << "DataContestType"
        << QByteArray(R"({"id": 6, "title": "Tirage", "description": "Au sort"})")
        << "[ virtual void DataContestType::varDump() const ]\n ID:  6 \n Title:  \"Tirage\" \n"
           " Description:  \"Au sort\"";
    QTest::newRow("prize") << "DataPrize"
        << QByteArray(R"({"id": 7, "title": "Vélo", "value": "250", "count": 3})")
        << "[ virtual void DataPrize::varDump() const ]\n ID:  7 \n Title:  \"Vélo\" \n"
           " Value:  250 \n Count:  3";
    QTest::newRow("prizes category") << "DataPrizesCategory"
        << QByteArray(R"({"id": 8, "title": "Voyages", "url_title": "voyages", "description": "Loin"})")
        << "[ virtual void DataPrizesCategory::varDump() const ]\n ID:  8 \n Title:  \"Voyages\" \n"
           " URL title:  \"voyages\" \n description:  \"Loin\"";
}

// Compares every captured line whatever its level, so a filled row must log nothing but its dump
// and draw no critical from any setter.
void TestReferenceRecords::filledRow()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, dump);

    LogCapture log;
    buildAndDump(record, parse(json.constData()));
    QCOMPARE(log.getLines(), QStringList({dump}));
}

void TestReferenceRecords::keyringFromRow()
{
    // The ID comes as a string, and the password is long enough that any part leaking into the
    // dump would be spotted by the contains check below.
    const QJsonObject row = parse(R"({"id": "12", "manager_id": 5, "profile_id": 7,
        "login": "marie", "password": "s3cr3t-and-long"})");
    LogCapture log;
    const DataKeyring keyring(row);

    // Construction from a complete row logs nothing at any level.
    QVERIFY(log.getEntries().isEmpty());
    QCOMPARE(keyring.getID(), 12u);
    QCOMPARE(keyring.getManagerID(), 5u);
    QCOMPARE(keyring.getProfileID(), 7u);
    QCOMPARE(keyring.getLogin(), QString("marie"));
    QCOMPARE(keyring.getPassword(), QString("s3cr3t-and-long"));

    keyring.varDump();
    // value(0) returns an empty string when no debug line was logged, so a missing dump fails the
    // endsWith check instead of reading out of range.
    const QString dump = log.getLines(QtDebugMsg).value(0);
    QVERIFY(dump.endsWith("\n Password:  ********"));
    QVERIFY(!dump.contains("s3cr3t"));
}

void TestReferenceRecords::setStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<DataContestStatus::Type>("expected");
    QTest::addColumn<QStringList>("warnings");

    const QString line = "[ void DataContestStatus::setStatus(int) ] Status  %1  invalid ! Must be 0, 1, 2 or 3";
    // The record under test starts as Bookmarked, so rows 3 and 0 show a change, while rows 4 and
    // -1 show that an out-of-range value keeps the earlier status and logs one warning quoting the
    // value.
    QTest::newRow("3") << 3 << DataContestStatus::Ignored << QStringList();
    QTest::newRow("0") << 0 << DataContestStatus::New << QStringList();
    QTest::newRow("4") << 4 << DataContestStatus::Bookmarked << QStringList({line.arg(4)});
    QTest::newRow("-1") << -1 << DataContestStatus::Bookmarked << QStringList({line.arg(-1)});
}

void TestReferenceRecords::setStatus()
{
    QFETCH(int, status);
    QFETCH(DataContestStatus::Type, expected);
    QFETCH(QStringList, warnings);

    // Built with a valid contest ID before the capture starts, so only the lines from setStatus
    // are compared.
    DataContestStatus record(8, DataContestStatus::Bookmarked);
    LogCapture log;
    record.setStatus(status);
    QCOMPARE(record.getStatus(), expected);
    QCOMPARE(log.getLines(QtWarningMsg), warnings);
}

void TestReferenceRecords::statusConstructors()
{
    LogCapture log;
    // Status 7 is out of range: the record ends at New and logs the same setStatus warning as the
    // rows above.
    const DataContestStatus outOfRange(123, 7);
    QCOMPARE(outOfRange.getContestID(), 123);
    QCOMPARE(outOfRange.getStatus(), DataContestStatus::New);
    QCOMPARE(log.getLines(QtWarningMsg), QStringList({
        "[ void DataContestStatus::setStatus(int) ] Status  7  invalid ! Must be 0, 1, 2 or 3"}));

    // The two-number constructor trusts the contest id: no critical line.
    log.clear();
    const DataContestStatus tutorial(0, 2);
    QCOMPARE(tutorial.getContestID(), 0);
    // The number 2 maps to Played.
    QCOMPARE(tutorial.getStatus(), DataContestStatus::Played);
    QVERIFY(log.getEntries().isEmpty());
}

void TestReferenceRecords::statusFromRow_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("contestID");
    QTest::addColumn<DataContestStatus::Type>("status");
    QTest::addColumn<int>("criticals");

    // Each row gives the expected contest ID, status and count of critical lines; only contest ID
    // 0 draws a critical, and no row may warn, which sets the row reader apart from setStatus(-1).
    QTest::newRow("contest 0") << QByteArray(R"({"contest_id": 0, "status": 1})")
                               << 0 << DataContestStatus::Bookmarked << 1;
    // Both values come as numeric strings, and "3" reads as Ignored.
    QTest::newRow("numeric strings") << QByteArray(R"({"contest_id": "44", "status": "3"})")
                                     << 44 << DataContestStatus::Ignored << 0;
    // The lenient reader turns a negative or unreadable status into 0.
    QTest::newRow("negative status") << QByteArray(R"({"contest_id": 44, "status": -2})")
                                     << 44 << DataContestStatus::New << 0;
    QTest::newRow("word status") << QByteArray(R"({"contest_id": 44, "status": "played"})")
                                 << 44 << DataContestStatus::New << 0;
}

void TestReferenceRecords::statusFromRow()
{
    QFETCH(QByteArray, json);
    QFETCH(int, contestID);
    QFETCH(DataContestStatus::Type, status);
    QFETCH(int, criticals);

    LogCapture log;
    const DataContestStatus record(parse(json));
    QCOMPARE(record.getContestID(), contestID);
    QCOMPARE(record.getStatus(), status);
    QCOMPARE(log.count(QtCriticalMsg), criticals);
    QCOMPARE(log.count(QtWarningMsg), 0);
}

void TestReferenceRecords::clearPrize()
{
    // The value is given as the string "250" and reads back as 250.
    DataPrize prize(parse(R"({"id": 3, "title": "Vélo", "value": "250", "count": 2})"));
    QCOMPARE(prize.getValue(), 250u);
    QCOMPARE(prize.getCount(), 2u);
    QCOMPARE(prize.getTitle(), QString("Vélo"));

    // The capture starts after the prize is built, so the check covers clear() alone: resetting
    // the ID to 0 draws none of the criticals that setID logs for an empty row.
    LogCapture log;
    prize.clear();
    QVERIFY(log.getEntries().isEmpty());
    QCOMPARE(prize.getID(), 0u);
    QCOMPARE(prize.getValue(), 0u);
    QCOMPARE(prize.getCount(), 0u);
    QVERIFY(prize.getTitle().isEmpty());
}

TOLVI_TEST_MAIN(TestReferenceRecords)
#include "tst_ReferenceRecords.moc"
