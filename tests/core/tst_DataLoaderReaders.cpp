/*
 * Tests the typed readers getBool, getInt, getUInt, getDouble and getString on one fixture object
 * holding each JSON kind under its own key. Each data row names a key and the result expected. The
 * defaults (77, 9.25 and "default") are values no conversion produces, so each row shows whether a
 * reader fell back to the default or converted the value. The rows show where the readers differ:
 * null and absent keys, numbers out of range or fractional, text parsing, and arrays or objects.
 */
#include "DataLoader.h"
#include "TolviTest.h"

#include <QJsonDocument>

// One object holding every JSON kind the service may send under a key.
static QJsonObject fixture()
{
    // Parsed once, because the object is static. 3e10 lies beyond the int range, and "4,5" uses a
    // comma rather than a decimal point.
    static const QJsonObject object = QJsonDocument::fromJson(R"({
        "null": null, "true": true, "false": false,
        "zero": 0, "two": 2, "negative": -3, "half": 0.5, "sevenHalf": 7.5, "huge": 3e10,
        "text1": "1", "text0": "0", "textNegative": "-3", "textTrue": "true",
        "textDecimal": "4.5", "textComma": "4,5", "textEmpty": "", "text42": "42",
        "textWord": "abc", "array": [1], "object": {"a": 1}
    })").object();
    return object;
}

class TestDataLoaderReaders : public QObject
{
    Q_OBJECT

private slots:
    void getBool_data();
    void getBool();
    void getInt_data();
    void getInt();
    void getUInt_data();
    void getUInt();
    void getDouble_data();
    void getDouble();
    void getString_data();
    void getString();
};

// The default is a column because, for bool, it shows which cases ignore it.
void TestDataLoaderReaders::getBool_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    // An absent key is false even with a true default; null takes the default.
    QTest::newRow("absent, default true") << "missing" << true << false;
    QTest::newRow("null, default true") << "null" << true << true;
    QTest::newRow("null, default false") << "null" << false << false;
    QTest::newRow("bool true") << "true" << false << true;
    QTest::newRow("bool false") << "false" << true << false;
    // Of the numbers tried, only 2 reads true. The values 0, -3, 0.5 and 3e10 read false, whatever
    // the default.
    QTest::newRow("number 2") << "two" << false << true;
    QTest::newRow("number 0") << "zero" << true << false;
    QTest::newRow("number -3") << "negative" << true << false;
    QTest::newRow("number 0.5") << "half" << true << false;
    QTest::newRow("number beyond int") << "huge" << true << false;
    // Of the texts tried, only "1" reads true. "0", "-3", the word "true" and the empty text all
    // read false.
    QTest::newRow("text 1") << "text1" << false << true;
    QTest::newRow("text 0") << "text0" << true << false;
    QTest::newRow("text -3") << "textNegative" << true << false;
    QTest::newRow("text true") << "textTrue" << true << false;
    QTest::newRow("empty text") << "textEmpty" << true << false;
    // An array or an object reads false rather than the default, unlike null.
    QTest::newRow("array") << "array" << true << false;
    QTest::newRow("object") << "object" << true << false;
}

void TestDataLoaderReaders::getBool()
{
    QFETCH(QString, key);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QCOMPARE(DataLoader::getBool(fixture(), key, defaultValue), expected);
}

void TestDataLoaderReaders::getInt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");

    // A result of 77 can only mean the default was taken.
    const int def = 77;
    QTest::newRow("absent") << "missing" << def;
    QTest::newRow("null") << "null" << def;
    QTest::newRow("bool") << "true" << def;
    QTest::newRow("number") << "negative" << -3;
    QTest::newRow("number 0") << "zero" << 0;
    // The fraction 7.5 is not truncated to 7; it gives the default.
    QTest::newRow("fraction") << "sevenHalf" << def;
    QTest::newRow("beyond int") << "huge" << def;
    QTest::newRow("numeric text") << "text42" << 42;
    QTest::newRow("negative text") << "textNegative" << -3;
    // Text is parsed rather than skipped: "4.5" and "abc" both give 0 rather than the default.
    QTest::newRow("decimal text") << "textDecimal" << 0;
    QTest::newRow("word") << "textWord" << 0;
    QTest::newRow("array") << "array" << def;
    QTest::newRow("object") << "object" << def;
}

void TestDataLoaderReaders::getInt()
{
    QFETCH(QString, key);
    QFETCH(int, expected);
    QCOMPARE(DataLoader::getInt(fixture(), key, 77), expected);
}

void TestDataLoaderReaders::getUInt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<uint>("expected");

    // As with getInt, 77 marks the cases where the default is taken.
    const uint def = 77;
    QTest::newRow("absent") << "missing" << def;
    QTest::newRow("null") << "null" << def;
    QTest::newRow("bool") << "true" << def;
    QTest::newRow("number") << "two" << 2u;
    // A negative value, whether number or text, gives 0 rather than the default or a
    // wrapped-around large value.
    QTest::newRow("negative number") << "negative" << 0u;
    QTest::newRow("fraction") << "sevenHalf" << def;
    QTest::newRow("beyond int") << "huge" << def;
    QTest::newRow("numeric text") << "text42" << 42u;
    QTest::newRow("negative text") << "textNegative" << 0u;
    QTest::newRow("word") << "textWord" << 0u;
    QTest::newRow("array") << "array" << def;
    QTest::newRow("object") << "object" << def;
}

void TestDataLoaderReaders::getUInt()
{
    QFETCH(QString, key);
    QFETCH(uint, expected);
    QCOMPARE(DataLoader::getUInt(fixture(), key, 77), expected);
}

void TestDataLoaderReaders::getDouble_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("expected");

    // A default of 9.25 cannot come out of parsing any value in the fixture.
    const double def = 9.25;
    QTest::newRow("absent") << "missing" << def;
    QTest::newRow("null") << "null" << def;
    QTest::newRow("bool") << "true" << def;
    QTest::newRow("number") << "sevenHalf" << 7.5;
    QTest::newRow("large number") << "huge" << 3e10;
    QTest::newRow("decimal text") << "textDecimal" << 4.5;
    // The comma is not taken as a decimal point, so "4,5" gives 0.0, as a word does.
    QTest::newRow("decimal comma") << "textComma" << 0.0;
    QTest::newRow("word") << "textWord" << 0.0;
    QTest::newRow("array") << "array" << def;
    QTest::newRow("object") << "object" << def;
}

void TestDataLoaderReaders::getDouble()
{
    QFETCH(QString, key);
    QFETCH(double, expected);
    QCOMPARE(DataLoader::getDouble(fixture(), key, 9.25), expected);
}

void TestDataLoaderReaders::getString_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Only text values are returned; every other kind gives this default.
    const QString def = QStringLiteral("default");
    QTest::newRow("absent") << "missing" << def;
    QTest::newRow("null") << "null" << def;
    QTest::newRow("bool") << "true" << def;
    // The number 2 is not converted to "2"; it gives the default.
    QTest::newRow("number is not turned into text") << "two" << def;
    QTest::newRow("text") << "text42" << "42";
    // Empty text is returned as it is, not replaced by the default.
    QTest::newRow("empty text") << "textEmpty" << "";
    QTest::newRow("array") << "array" << def;
    QTest::newRow("object") << "object" << def;
}

void TestDataLoaderReaders::getString()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString result = DataLoader::getString(fixture(), key, QStringLiteral("default"));
    QCOMPARE(result, expected);
    // The result is never a null QString, even for empty text.
    QCOMPARE(result.isNull(), false);
}

TOLVI_TEST_MAIN(TestDataLoaderReaders)
#include "tst_DataLoaderReaders.moc"
