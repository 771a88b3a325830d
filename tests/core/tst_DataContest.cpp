/*
 * Exercises DataContest: building it from a JSON row, the setters that parse comma-separated text,
 * its step map, clear(), its comparison operators and the text of varDump(). Each test sets up a
 * LogCapture while the code under test runs, so the log lines DataContest emits can be compared
 * word for word. JSON rows are written as raw literals and turned into objects by parse(). Numbers
 * and flags are given both as JSON numbers and as text, to show that the reader accepts either.
 * Expected dates are built with QDateTime::fromSecsSinceEpoch, which gives local time and so
 * matches the time spec the reader produces.
 */
#include "DataContest.h"
#include "LogCapture.h"
#include "TolviTest.h"

#include <QJsonDocument>

// Invalid JSON gives a null document whose object() is empty, so a broken literal would quietly
// test the empty-row case instead.
static QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Time zero in local time. The date fields checked here fall back to this value when they are
// absent or unreadable.
static const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0);

class TestDataContest : public QObject
{
    Q_OBJECT

private slots:
    void fromEmptyObject();
    void fromFullRow();
    void javascriptWindowsFlag_data();
    void javascriptWindowsFlag();
    void idLists_data();
    void idLists();
    void idListsAppend();
    void countries_data();
    void countries();
    void epochDates_data();
    void epochDates();
    void steps();
    void clearKeepsFourFields();
    void comparesByIndiceOnly();
    void varDumpForm();
};

void TestDataContest::fromEmptyObject()
{
    LogCapture log;
    const DataContest contest{QJsonObject()};

    // An empty row reads every id as 0, and each of the four id setters logs one critical line, in
    // the order shown. No warning is logged.
    QCOMPARE(log.getLines(QtCriticalMsg), QStringList({
        "[ void DataContest::setID(uint) ] Contest ID can't be 0 !",
        "[ void DataContest::setContestTypeID(uint) ] Contest type ID can't be 0 !",
        "[ void DataContest::setManagerID(uint) ] Contest manager ID can't be 0 !",
        "[ void DataContest::setParticipationTypeID(uint) ] Contest participation ID can't be 0 !",
    }));
    QCOMPARE(log.count(QtWarningMsg), 0);
    QCOMPARE(contest.getID(), 0u);
    QVERIFY(contest.getTitle().isEmpty());
    QVERIFY(contest.getPrizeIDs().isEmpty());
    QVERIFY(contest.getPrizeCategoryIDs().isEmpty());
    // Splitting an empty country text yields one empty entry, not an empty list.
    QCOMPARE(contest.getCountries(), QStringList({QString()}));
    // Unlike a default-built contest, whose dates are null.
    QCOMPARE(contest.getBeginingDate(), epoch);
    QCOMPARE(contest.getEndingDate(), epoch);
    QCOMPARE(contest.getCreationDate(), epoch);
    QCOMPARE(contest.getCronReadyDate(), epoch);
    QVERIFY(DataContest().getBeginingDate().isNull());
    // When absent from the row, the javascript-windows flag reads false, while a default-built
    // contest starts with it true.
    QVERIFY(!contest.isJavascriptWindowsDisabled());
    QVERIFY(DataContest().isJavascriptWindowsDisabled());
    QVERIFY(!contest.isInstawin());
    QVERIFY(!contest.isWebkitPluginsEnabled());
    QVERIFY(!contest.appDeletesCookies());
}

void TestDataContest::fromFullRow()
{
    LogCapture log;
    const DataContest contest{parse(R"({
        "id": "42", "c_date": 1000, "title": "Voyage", "description": "A Rome",
        "prize_id": "3,4", "prize_cat": "9", "begining_date": 1600000000,
        "ending_date": "1700000000", "type_id": 2, "instawin": "1", "manager_id": "17",
        "participation_type_id": 5, "country": "FR,BE", "check_cookie": 1, "check_ip": true,
        "site_url": "http://a.example/", "page_url": "http://a.example/form",
        "indice": "8", "rating": "3.5", "enable_webkit_plugins": 1, "app_deletes_cookies": "2",
        "enable_webkit_links_delegation": true, "disable_referer": 1,
        "disable_webkit_javascript": "1", "disable_javascript_windows": 0,
        "inject_javascript": "go();", "_cron_ready": "2000"
    })")};

    // Every id is nonzero and every value is readable, so reading this row logs nothing at all.
    QVERIFY(log.getEntries().isEmpty());
    // The id comes as text here. Numeric text and JSON numbers are read into the same uint.
    QCOMPARE(contest.getID(), 42u);
    QCOMPARE(contest.getCreationDate(), QDateTime::fromSecsSinceEpoch(1000));
    QCOMPARE(contest.getTitle(), QString("Voyage"));
    QCOMPARE(contest.getDescription(), QString("A Rome"));
    // prize_id and prize_cat are comma-separated text, split into lists of ids.
    QCOMPARE(contest.getPrizeIDs(), QList<uint>({3, 4}));
    QCOMPARE(contest.getPrizeCategoryIDs(), QList<uint>({9}));
    QCOMPARE(contest.getBeginingDate(), QDateTime::fromSecsSinceEpoch(1600000000));
    QCOMPARE(contest.getEndingDate(), QDateTime::fromSecsSinceEpoch(1700000000));
    // Epoch seconds become local-time QDateTime values.
    QCOMPARE(contest.getBeginingDate().timeSpec(), Qt::LocalTime);
    QCOMPARE(contest.getContestTypeID(), 2u);
    QVERIFY(contest.isInstawin());
    QCOMPARE(contest.getManagerID(), 17u);
    QCOMPARE(contest.getCountries(), QStringList({"FR", "BE"}));
    QVERIFY(contest.isCheckCookie());
    QVERIFY(contest.isCheckIP());
    QCOMPARE(contest.getSiteURL(), QString("http://a.example/"));
    QCOMPARE(contest.getPageURL(), QString("http://a.example/form"));
    QCOMPARE(contest.getIndice(), 8u);
    QCOMPARE(contest.getRating(), 3.5);
    QVERIFY(contest.isWebkitPluginsEnabled());
    // app_deletes_cookies is the text 2 and still reads true, so a set flag is not limited to 1.
    QVERIFY(contest.appDeletesCookies());
    QVERIFY(contest.isWebkitLinksDelegationEnabled());
    // The row has no timing-stats key, so that flag keeps its false default.
    QVERIFY(!contest.isTimingStatsEnabled());
    QVERIFY(contest.isRefererDisabled());
    QVERIFY(contest.isJavascriptDisabled());
    QVERIFY(!contest.isJavascriptWindowsDisabled());
    QCOMPARE(contest.getInjectJavascript(), QString("go();"));
    QCOMPARE(contest.getCronReadyDate(), QDateTime::fromSecsSinceEpoch(2000));
    // The row has no key for the temporary prize total, so it stays 0.
    QCOMPARE(contest.getTemporaryTotalPrizes(), 0u);
}

void TestDataContest::javascriptWindowsFlag_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("expected");

    // The only flag read with a true default: null gives true, absence false.
    QTest::newRow("null") << QByteArray(R"({"disable_javascript_windows": null})") << true;
    QTest::newRow("absent") << QByteArray("{}") << false;
    QTest::newRow("number 1") << QByteArray(R"({"disable_javascript_windows": 1})") << true;
    QTest::newRow("text 1") << QByteArray(R"({"disable_javascript_windows": "1"})") << true;
    QTest::newRow("number 0") << QByteArray(R"({"disable_javascript_windows": 0})") << false;
}

void TestDataContest::javascriptWindowsFlag()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, expected);
    LogCapture log;
    // The row has no ids, so the id setters log critical lines. The capture collects them, and
    // only the flag is checked.
    QCOMPARE(DataContest(parse(json)).isJavascriptWindowsDisabled(), expected);
}

void TestDataContest::idLists_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<uint>>("expected");
    QTest::addColumn<QStringList>("warnings");

    // Each warning quotes the whole input text, not the single bad part, along with the contest id
    // 5 that the row sets.
    const QString prizeLine = QStringLiteral(
        "[ void DataContest::setPrizeIDs(const QString&) ] A prize ID is not valid in contest # 5 ( \"%1\" )");
    const QString categoryLine = QStringLiteral(
        "[ void DataContest::setPrizeCategoryIDs(const QString&) ] A prize type ID is not valid in contest # 5 ( \"%1\" )");
    const QString malformed = QStringLiteral("12,,x,0,7");

    // In 12,,x,0,7 the empty part, x and 0 are each rejected with one warning. That gives three
    // identical lines, and only 12 and 7 are kept.
    QTest::newRow("prizes, malformed") << "prize_id" << malformed << QList<uint>({12, 7})
        << QStringList({prizeLine.arg(malformed), prizeLine.arg(malformed), prizeLine.arg(malformed)});
    QTest::newRow("categories, malformed") << "prize_cat" << malformed << QList<uint>({12, 7})
        << QStringList({categoryLine.arg(malformed), categoryLine.arg(malformed), categoryLine.arg(malformed)});
    // An empty text gives an empty list and no warning.
    QTest::newRow("prizes, empty") << "prize_id" << QString() << QList<uint>() << QStringList();
    // QString::toInt skips surrounding blanks, so " 3" is a valid id.
    QTest::newRow("prizes, negative and blank") << "prize_id" << "-2, 3" << QList<uint>({3})
        << QStringList({prizeLine.arg("-2, 3")});
    // Leading zeros are accepted, so 02 reads as 2.
    QTest::newRow("categories, numeric strings") << "prize_cat" << "1,02,3" << QList<uint>({1, 2, 3})
        << QStringList();
}

void TestDataContest::idLists()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QList<uint>, expected);
    QFETCH(QStringList, warnings);

    // Nonzero values for the four checked ids keep the critical log empty. The id 5 also appears
    // in each warning.
    QJsonObject row{{"id", 5}, {"type_id", 1}, {"manager_id", 1}, {"participation_type_id", 1}};
    row.insert(key, text);
    LogCapture log;
    const DataContest contest(row);

    // The key column picks which getter's list is compared.
    const QList<uint> &ids = key == "prize_id" ? contest.getPrizeIDs() : contest.getPrizeCategoryIDs();
    QCOMPARE(ids, expected);
    QCOMPARE(log.getLines(QtWarningMsg), warnings);
    QCOMPARE(log.count(QtCriticalMsg), 0);
}

void TestDataContest::idListsAppend()
{
    DataContest contest;
    contest.setPrizeIDs("4,5");
    // Each call appends to the list already held, so reading the same text twice repeats every id
    // instead of replacing them.
    contest.setPrizeIDs("4,5");
    QCOMPARE(contest.getPrizeIDs(), QList<uint>({4, 5, 4, 5}));
}

void TestDataContest::countries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Splitting on commas keeps empty parts and does not trim blanks.
    QTest::newRow("empty part kept") << "FR,,BE,LU" << QStringList({"FR", "", "BE", "LU"});
    QTest::newRow("blank kept") << "FR, BE" << QStringList({"FR", " BE"});
    QTest::newRow("empty text") << "" << QStringList({""});
}

void TestDataContest::countries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    DataContest contest;
    // A list is set first to show that the text setter replaces it rather than appending, unlike
    // setPrizeIDs.
    contest.setCountries(QStringList({"DE"}));
    contest.setCountries(text);
    QCOMPARE(contest.getCountries(), expected);
}

void TestDataContest::epochDates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDateTime>("begining");
    QTest::addColumn<QDateTime>("creation");

    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1600000000);
    // Both JSON numbers and numeric text are read as epoch seconds.
    QTest::newRow("numbers") << QByteArray(R"({"begining_date": 1600000000, "c_date": 1600000000})")
                             << moment << moment;
    QTest::newRow("texts") << QByteArray(R"({"begining_date": "1600000000", "c_date": "1600000000"})")
                           << moment << moment;
    // A fractional number, null, a boolean or non-numeric text each fall back to epoch rather than
    // to a null date.
    QTest::newRow("fractions") << QByteArray(R"({"begining_date": 1600000000.5, "c_date": 1600000000.5})")
                               << epoch << epoch;
    QTest::newRow("null and bool") << QByteArray(R"({"begining_date": null, "c_date": true})")
                                   << epoch << epoch;
    QTest::newRow("unreadable text") << QByteArray(R"({"begining_date": "soon", "c_date": "soon"})")
                                     << epoch << epoch;
    // A negative creation time wraps as an unsigned count of seconds.
    QTest::newRow("negative creation") << QByteArray(R"({"c_date": "-1"})")
                                       << epoch << QDateTime::fromSecsSinceEpoch(4294967295LL);
}

void TestDataContest::epochDates()
{
    QFETCH(QByteArray, json);
    QFETCH(QDateTime, begining);
    QFETCH(QDateTime, creation);

    LogCapture log;
    const DataContest contest(parse(json));
    QCOMPARE(contest.getBeginingDate(), begining);
    QCOMPARE(contest.getCreationDate(), creation);
}

void TestDataContest::steps()
{
    LogCapture log;
    DataContest contest;
    DataContestStep first;
    first.setNumber(2);
    first.setDescription("first");
    DataContestStep second = first;
    second.setDescription("second");
    DataContestStep one;
    one.setNumber(1);

    // Steps are keyed by number. second copies first's number 2, so adding it replaces first, and
    // the map orders its keys 1 then 2 whatever order addStep was called in.
    contest.addStep(first);
    contest.addStep(one);
    contest.addStep(second);

    QCOMPARE(contest.getSteps().keys(), QList<uint>({1, 2}));
    QCOMPARE(contest.getSteps().value(2).getDescription(), QString("second"));
    // clearSteps empties the whole map.
    contest.clearSteps();
    QVERIFY(contest.getSteps().isEmpty());
}

void TestDataContest::clearKeepsFourFields()
{
    LogCapture log;
    DataContest contest{parse(R"({
        "id": 3, "c_date": 1000, "_cron_ready": 2000, "title": "T", "prize_id": "1",
        "country": "FR", "enable_webkit_plugins": 1, "instawin": 1, "indice": 4,
        "rating": 2.5, "begining_date": 5, "disable_javascript_windows": 0
    })")};
    // A prize is added by hand here; the checks below show it survives clear().
    DataPrize prize{QJsonObject{{"id", 8}}};
    contest.addPrize(prize);
    contest.addStep(DataContestStep());
    contest.setTemporaryTotalPrizes(9);
    contest.setTimingStatsEnabled(true);
    // The row lacks the type, manager and participation ids, so construction logs critical lines.
    // Dropping them here leaves only what clear() logs.
    log.clear();

    contest.clear();

    // clear() keeps four fields: the creation and cron-ready dates, the webkit-plugins flag and
    // the prize list.
    QCOMPARE(contest.getCreationDate(), QDateTime::fromSecsSinceEpoch(1000));
    QCOMPARE(contest.getCronReadyDate(), QDateTime::fromSecsSinceEpoch(2000));
    QVERIFY(contest.isWebkitPluginsEnabled());
    QCOMPARE(contest.getPrizes().size(), 1);
    QCOMPARE(contest.getPrizes().first().getID(), 8u);

    // The remaining fields checked go back to a default-built contest's state: id 0, a null begin
    // date, an empty country list rather than one empty entry, and the javascript-windows flag
    // true again.
    QCOMPARE(contest.getID(), 0u);
    QVERIFY(contest.getTitle().isEmpty());
    QVERIFY(contest.getPrizeIDs().isEmpty());
    QVERIFY(contest.getCountries().isEmpty());
    QVERIFY(!contest.isInstawin());
    QCOMPARE(contest.getIndice(), 0u);
    QCOMPARE(contest.getRating(), 0.0);
    QVERIFY(contest.getBeginingDate().isNull());
    QVERIFY(contest.isJavascriptWindowsDisabled());
    QVERIFY(contest.getSteps().isEmpty());
    QCOMPARE(contest.getTemporaryTotalPrizes(), 0u);
    QVERIFY(!contest.isTimingStatsEnabled());
    // Clearing is silent: it does not go through the id setters.
    QCOMPARE(log.count(QtCriticalMsg), 0);
}

void TestDataContest::comparesByIndiceOnly()
{
    LogCapture log;
    DataContest first{QJsonObject{{"id", 1}, {"indice", 5}}};
    DataContest second{QJsonObject{{"id", 2}, {"indice", 5}}};
    // The ids differ, but ==, < and > look only at indice, so equal indices compare equal and
    // neither is less.
    QVERIFY(first == second);
    QVERIFY(!(first < second) && !(first > second));

    // Raising indice to 6 orders second after first.
    second.setIndice(6);
    QVERIFY(!(first == second));
    QVERIFY(first < second);
    QVERIFY(second > first);
}

void TestDataContest::varDumpForm()
{
    // A default-built contest is used, so its dates stay invalid and print as QDateTime(Invalid).
    DataContest contest;
    contest.setID(1);
    contest.setTitle("T");
    contest.setPrizeIDs("3,4");
    contest.setPrizeCategoryIDs("9");
    contest.setContestTypeID(2);
    contest.setInstawin(true);
    contest.setManagerID(5);
    contest.setParticipationTypeID(6);
    contest.setCountries(QStringLiteral("FR,BE"));
    contest.setCheckIP(true);
    contest.setPageURL("p");
    contest.setIndice(7);
    contest.setRating(2.5);
    contest.setAppDeletesCookies(true);
    contest.setTimingStatsEnabled(true);
    contest.setTemporaryTotalPrizes(8);
    contest.setJavascriptDisabled(true);
    contest.setInjectJavascript("go();");
    // The capture starts after the setters, so only the dump is recorded.
    LogCapture log;
    contest.varDump();

    // The dump is one debug line with embedded newlines, one field per row in a fixed order.
    // appDeletesCookies appears under Cookies policy, and the javascript-windows flag shows its
    // default true.
    QCOMPARE(log.getLines(), QStringList({
        "[ virtual void DataContest::varDump() const ]\n"
        " ID:  1 \n Title:  \"T\" \n Description:  \"\" \n Prize IDs:  (3, 4) \n"
        " Prize categories:  (9) \n Begining date:  QDateTime(Invalid) \n"
        " Ending date:  QDateTime(Invalid) \n Contest type ID:  2 \n Is Instawin:  true \n"
        " Manager ID:  5 \n Participation type ID:  6 \n Countries:  (\"FR\", \"BE\") \n"
        " Check cookies:  false \n Check IP:  true \n Site URL:  \"\" \n Page URL:  \"p\" \n"
        " Indice:  7 \n Rating:  2.5 \n Enable webkit plugins:  false \n Cookies policy:  true \n"
        " Enable webkit links delegation:  false \n Enable timing stats:  true \n"
        " Temporary total prizes:  8 \n Disable referer:  false \n Disable javascript:  true \n"
        " Disable javascript windows:  true \n Inject javascript:  \"go();\""}));
}

TOLVI_TEST_MAIN(TestDataContest)
#include "tst_DataContest.moc"
