/*
 * Checks that a DataRow made from a JSON object and a shared key list returns each field's text by
 * its enum number, or the given fallback when the object lacks that exact name. Each data row
 * gives an object whose member order, extra members or letter case differ from the key list. The
 * test parses it, reads the four fields in enum order and compares them with the expected list.
 */
#include "DataRow.h"
#include "TolviTest.h"

#include <QJsonDocument>

namespace {

// The enumerators must follow the order of the names given to makeKeys, since getString is passed
// these numbers: ZebraField is 0 because "zebra" comes first.
enum Field { ZebraField, IdField, AlphaField, MiddleField };

const DataRow::Keys &keys()
{
    // Given out of the rows' order, so that field numbers and key order differ.
    static const DataRow::Keys keys = DataRow::makeKeys({"zebra", "id", "alpha", "middle"});
    return keys;
}

} // namespace

class TestDataRow : public QObject
{
    Q_OBJECT

private slots:
    void fieldsByName_data();
    void fieldsByName();
};

void TestDataRow::fieldsByName_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected"); // zebra, id, alpha, middle

    QTest::newRow("every field") << QByteArray(R"({"id": "7", "alpha": "a", "middle": "m", "zebra": "z"})")
                                 << QStringList{"z", "7", "a", "m"};
    QTest::newRow("other keys between") << QByteArray(R"({"aa": "x", "alpha": "a", "id": "7", "k": "x",
                                                         "middle": "m", "zz": "x", "zebra": "z", "_": "x"})")
                                        << QStringList{"z", "7", "a", "m"};
    QTest::newRow("fields missing") << QByteArray(R"({"middle": "m", "other": "x"})")
                                    << QStringList{"default", "default", "default", "m"};
    QTest::newRow("no field") << QByteArray(R"({"b": "x", "c": "y"})")
                              << QStringList{"default", "default", "default", "default"};
    // "ID" and "Alpha" do not match "id" and "alpha", so only the exact "zebra" is read.
    QTest::newRow("names differing in case") << QByteArray(R"({"ID": "x", "Alpha": "x", "zebra": "z"})")
                                             << QStringList{"z", "default", "default", "default"};
}

void TestDataRow::fieldsByName()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);

    const DataRow row(QJsonDocument::fromJson(json).object(), keys());
    const QString fallback = QStringLiteral("default");
    const QStringList read{row.getString(ZebraField, fallback), row.getString(IdField, fallback),
                           row.getString(AlphaField, fallback), row.getString(MiddleField, fallback)};
    QCOMPARE(read, expected);
}

TOLVI_TEST_MAIN(TestDataRow)
#include "tst_DataRow.moc"
