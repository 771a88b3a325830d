/*
 * Exercises DataContestStep: reading a step from a JSON row, the setters that validate an action
 * number and an autofill mode, clear() and the text of varDump(). Three starting states differ,
 * and the tests pin each one down. A default-built step has number 1 and mode OnlineDetection. A
 * step read from an empty row has number 1 and mode KeyboardSimulation. A cleared step has number
 * 0 and mode None. Log lines are captured with LogCapture and compared in full.
 */
#include "DataContestStep.h"
#include "LogCapture.h"
#include "TolviTest.h"

#include <QJsonDocument>

// Registers the enum with the meta-type system so it can serve as a QTest data column and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(DataContestStep::AutofillMode)

class TestDataContestStep : public QObject
{
    Q_OBJECT

private slots:
    void fromEmptyObject();
    void fromFullRow();
    void fromRow_data();
    void fromRow();
    void numberOverloadIsSilent();
    void clearDiffersFromDefault();
    void varDumpForm();
};

void TestDataContestStep::fromEmptyObject()
{
    LogCapture log;
    const DataContestStep step{QJsonObject()};

    // An empty row gives contest id 0, so the contest-id setter logs its single critical line. The
    // number keeps 1, and the mode comes from the reader's default text.
    QCOMPARE(log.getLines(), QStringList({
        "[ void DataContestStep::setContestID(uint) ] Contest ID can't be 0 !"}));
    QCOMPARE(step.getContestID(), 0u);
    QCOMPARE(step.getNumber(), 1u);
    QCOMPARE(step.getAutofillMode(), DataContestStep::KeyboardSimulation);
    QVERIFY(step.getDescription().isEmpty());
    QVERIFY(step.getKSInstructions().isEmpty());
    QVERIFY(!step.isSimplifiedString());
    QVERIFY(!step.isEventsGenerationDisabled());
}

void TestDataContestStep::fromFullRow()
{
    LogCapture log;
    // Every key is given, mixing text and numbers. The list key fills the KS instructions, and any
    // of 1, the text 1, true or 2 reads as a set flag.
    const DataContestStep step{QJsonDocument::fromJson(R"json({
        "contest_id": "31", "action_number": 2, "description": "Formulaire",
        "autofill_mode": "AutofillLibJSCache", "list": "type(firstname)",
        "autofill_lib_js_cache": "rules", "simplified_string": "1", "disable_focusing": 1,
        "disable_events_generation": true, "enable_smart_autofill": 2
    })json").object()};

    QVERIFY(log.getEntries().isEmpty());
    QCOMPARE(step.getContestID(), 31u);
    QCOMPARE(step.getNumber(), 2u);
    QCOMPARE(step.getDescription(), QString("Formulaire"));
    QCOMPARE(step.getAutofillMode(), DataContestStep::AutofillLibJSCache);
    QCOMPARE(step.getKSInstructions(), QString("type(firstname)"));
    QCOMPARE(step.getAutofillLibJSCache(), QString("rules"));
    QVERIFY(step.isSimplifiedString());
    QVERIFY(step.isFocusingDisabled());
    QVERIFY(step.isEventsGenerationDisabled());
    QVERIFY(step.isSmartAutofillEnabled());
}

void TestDataContestStep::fromRow_data()
{
    QTest::addColumn<QJsonValue>("number");
    QTest::addColumn<QJsonValue>("mode");
    QTest::addColumn<uint>("expectedNumber");
    QTest::addColumn<DataContestStep::AutofillMode>("expectedMode");
    QTest::addColumn<QStringList>("lines");

    // An Undefined value marks a key that fromRow leaves out of the row entirely.
    const QJsonValue absent(QJsonValue::Undefined);
    const QString numberLine = "[ void DataContestStep::setNumber(uint) ] Action number can't be 0 !";
    const QString modeLine =
        "[ void DataContestStep::setAutofillMode(const QString&) ] Unknow autofill mode  \"%1\"  !";

    // A number of 0, given as a number or as text, is logged but still stored.
    QTest::newRow("number 0") << QJsonValue(0) << absent << 0u
        << DataContestStep::KeyboardSimulation << QStringList({numberLine});
    QTest::newRow("number text 0") << QJsonValue("0") << absent << 0u
        << DataContestStep::KeyboardSimulation << QStringList({numberLine});
    // A null number is not read as 0: the default 1 stays and nothing is logged.
    QTest::newRow("number null") << QJsonValue() << absent << 1u
        << DataContestStep::KeyboardSimulation << QStringList();
    QTest::newRow("number text 3") << QJsonValue("3") << absent << 3u
        << DataContestStep::KeyboardSimulation << QStringList();
    // A mode that is not text falls back to the reader's default text.
    QTest::newRow("mode null") << absent << QJsonValue() << 1u
        << DataContestStep::KeyboardSimulation << QStringList();
    QTest::newRow("mode number") << absent << QJsonValue(2) << 1u
        << DataContestStep::KeyboardSimulation << QStringList();
    // An unknown text keeps the mode the constructor started from.
    QTest::newRow("mode empty text") << absent << QJsonValue("") << 1u
        << DataContestStep::OnlineDetection << QStringList({modeLine.arg("")});
    // Mode names match case-sensitively, so the lower-case spelling is rejected.
    QTest::newRow("mode other case") << absent << QJsonValue("offlinedetection") << 1u
        << DataContestStep::OnlineDetection << QStringList({modeLine.arg("offlinedetection")});
    QTest::newRow("mode None") << absent << QJsonValue("None") << 1u
        << DataContestStep::None << QStringList();
    QTest::newRow("mode OfflineDetection") << absent << QJsonValue("OfflineDetection") << 1u
        << DataContestStep::OfflineDetection << QStringList();
}

void TestDataContestStep::fromRow()
{
    QFETCH(QJsonValue, number);
    QFETCH(QJsonValue, mode);
    QFETCH(uint, expectedNumber);
    QFETCH(DataContestStep::AutofillMode, expectedMode);
    QFETCH(QStringList, lines);

    // Contest id 4 keeps the contest-id setter silent, so the log holds only the number and mode
    // lines.
    QJsonObject row{{"contest_id", 4}};
    if (!number.isUndefined())
        row.insert("action_number", number);
    if (!mode.isUndefined())
        row.insert("autofill_mode", mode);
    LogCapture log;
    const DataContestStep step(row);

    QCOMPARE(step.getNumber(), expectedNumber);
    QCOMPARE(step.getAutofillMode(), expectedMode);
    QCOMPARE(log.getLines(), lines);
}

void TestDataContestStep::numberOverloadIsSilent()
{
    DataContestStep step;
    LogCapture log;
    // The enum overload sets the mode without logging. The text overload with an unknown name logs
    // one warning and leaves AutofillLibJSCache in place.
    step.setAutofillMode(DataContestStep::AutofillLibJSCache);
    QCOMPARE(step.getAutofillMode(), DataContestStep::AutofillLibJSCache);
    step.setAutofillMode(QStringLiteral("bogus"));
    QCOMPARE(step.getAutofillMode(), DataContestStep::AutofillLibJSCache);
    QCOMPARE(log.count(QtWarningMsg), 1);
}

void TestDataContestStep::clearDiffersFromDefault()
{
    const DataContestStep fresh;
    QCOMPARE(fresh.getNumber(), 1u);
    QCOMPARE(fresh.getAutofillMode(), DataContestStep::OnlineDetection);

    DataContestStep step;
    step.setContestID(9);
    step.setDescription("d");
    step.setKSInstructions("k");
    step.setSmartAutofillEnabled(true);
    step.setEventsGenerationDisabled(true);
    LogCapture log;
    // clear() logs nothing and sets number 0 and mode None, unlike the default constructor's 1 and
    // OnlineDetection.
    step.clear();

    QVERIFY(log.getEntries().isEmpty());
    QCOMPARE(step.getContestID(), 0u);
    QCOMPARE(step.getNumber(), 0u);
    QCOMPARE(step.getAutofillMode(), DataContestStep::None);
    QVERIFY(step.getDescription().isEmpty());
    QVERIFY(step.getKSInstructions().isEmpty());
    QVERIFY(!step.isSmartAutofillEnabled());
    QVERIFY(!step.isEventsGenerationDisabled());
}

void TestDataContestStep::varDumpForm()
{
    DataContestStep step;
    step.setContestID(7);
    step.setEventsGenerationDisabled(true);
    LogCapture log;
    // The mode prints as its integer value, 1 for the default OnlineDetection. The dump has no
    // line for events generation, so the flag set above does not show.
    step.varDump();

    QCOMPARE(log.getLines(QtDebugMsg), QStringList({
        "[ virtual void DataContestStep::varDump() const ]\n"
        " Contest ID:  7 \n Action number:  1 \n Description:  \"\" \n Autofill mode:  1 \n"
        " Autofill KS Instructions:  \"\" \n Autofill Lib JS cache:  \"\" \n"
        " Simplified string:  false \n Disable focusing:  false \n Enable smart autofill:  false"}));
}

TOLVI_TEST_MAIN(TestDataContestStep)
#include "tst_DataContestStep.moc"
