/*
 * Checks the two-way mapping between numeric field purposes and their names, together with the
 * replacement values stored per purpose. toString and fromString must be exact inverses for every
 * listed purpose. Unused numbers must map to "Undetermined", and any name that is not an exact
 * match must map to 0. The replacement tests store values by purpose and expect "ERRONEOUS_RPL"
 * back for purposes that were never set.
 */
#include "TolviTest.h"

#include "FieldPurpose.h"
#include "PurposeReplacements.h"

#include <string>

// Declaring std::string as a metatype lets it serve as a QTest data column and be compared with
// QCOMPARE.
Q_DECLARE_METATYPE(std::string)

class TestFieldPurpose : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void unusedNumbers_data();
    void unusedNumbers();
    void unknownNames_data();
    void unknownNames();

    void replacementMissing();
    void replacementStoredAndReplaced();
    void replacementEmptyValue();
    void replacementOfUnknownName();
};

void TestFieldPurpose::roundTrip_data()
{
    QTest::addColumn<uint>("purpose");
    QTest::addColumn<std::string>("name");

    // The names are part of the detection data and of stored expressions.
    const struct {
        uint purpose;
        const char *name;
    } table[] = {
        {1, "FirstName"}, {2, "LastName"}, {3, "Name"}, {4, "Sexe"}, {5, "BirthDate"},
        {6, "BirthDay"}, {7, "BirthMonth"}, {8, "BirthYear"}, {9, "AddressFull"},
        {10, "AddressNumber"}, {11, "AddressRoad"}, {12, "AddressBoxNumber"},
        {13, "PostalCode"}, {14, "City"}, {15, "Region"}, {16, "Country"}, {17, "Email"},
        {18, "Phone"}, {19, "PhonePrefix"}, {20, "Answer"}, {21, "Random"}, {22, "Age"},
        {23, "DefaultLogin"}, {24, "DefaultPassword"}, {98, "Javascript"}, {99, "Custom"},
        {100, "Useless"},
    };
    for (const auto &row : table)
        QTest::newRow(row.name) << row.purpose << std::string(row.name);
}

void TestFieldPurpose::roundTrip()
{
    QFETCH(uint, purpose);
    QFETCH(std::string, name);

    QCOMPARE(FieldPurpose::toString(purpose), name);
    // fromString returns int while purposes are uint, so the expected number is cast before
    // comparison.
    QCOMPARE(FieldPurpose::fromString(name), int(purpose));
}

void TestFieldPurpose::unusedNumbers_data()
{
    QTest::addColumn<uint>("purpose");

    // 0, the gaps 25 and 97, the value just past 100, and the largest uint all fall outside the
    // table.
    QTest::newRow("0") << 0u;
    QTest::newRow("25") << 25u;
    QTest::newRow("97") << 97u;
    QTest::newRow("101") << 101u;
    QTest::newRow("uint max") << 0xffffffffu;
}

void TestFieldPurpose::unusedNumbers()
{
    QFETCH(uint, purpose);

    QCOMPARE(FieldPurpose::toString(purpose), std::string("Undetermined"));
}

void TestFieldPurpose::unknownNames_data()
{
    QTest::addColumn<std::string>("name");

    // "Undetermined" is only ever an output for unknown numbers; as input it maps to 0. The
    // remaining rows show that matching is case-sensitive, does no trimming and no prefix
    // matching, and does not parse digits.
    QTest::newRow("undetermined") << std::string("Undetermined");
    QTest::newRow("other case") << std::string("email");
    QTest::newRow("leading space") << std::string(" Email");
    QTest::newRow("trailing space") << std::string("Email ");
    QTest::newRow("prefix of a name") << std::string("Birth");
    QTest::newRow("empty") << std::string();
    QTest::newRow("number") << std::string("17");
}

void TestFieldPurpose::unknownNames()
{
    QFETCH(std::string, name);

    QCOMPARE(FieldPurpose::fromString(name), 0);
}

void TestFieldPurpose::replacementMissing()
{
    // The replacement store persists across test functions, so this test relies on QTest running
    // slots in declaration order, before replacementStoredAndReplaced sets Email.
    QCOMPARE(PurposeReplacements::getValue(FieldPurpose::Email), std::string("ERRONEOUS_RPL"));
    QCOMPARE(PurposeReplacements::getValue(FieldPurpose::Random), std::string("ERRONEOUS_RPL"));
}

void TestFieldPurpose::replacementStoredAndReplaced()
{
    PurposeReplacements::setValue(FieldPurpose::Email, "marie@example.org");
    QCOMPARE(PurposeReplacements::getValue(FieldPurpose::Email), std::string("marie@example.org"));

    // A second setValue for the same purpose overwrites the first and leaves other purposes unset.
    PurposeReplacements::setValue(FieldPurpose::Email, "jean@example.org");
    QCOMPARE(PurposeReplacements::getValue(FieldPurpose::Email), std::string("jean@example.org"));
    QCOMPARE(PurposeReplacements::getValue(FieldPurpose::Phone), std::string("ERRONEOUS_RPL"));
}

void TestFieldPurpose::replacementEmptyValue()
{
    PurposeReplacements::setValue(FieldPurpose::AddressBoxNumber, std::string());
    // An empty string is stored as a real value, so it comes back empty and not as the missing
    // marker.
    QCOMPARE(PurposeReplacements::getValue(FieldPurpose::AddressBoxNumber), std::string());
}

void TestFieldPurpose::replacementOfUnknownName()
{
    // A name between braces in a custom-value expression that is no purpose.
    PurposeReplacements::setValue(FieldPurpose::City, "Lyon");
    // "Ville" maps to purpose 0, which has no replacement, so the missing marker comes back even
    // though City has a value.
    QCOMPARE(PurposeReplacements::getValue(FieldPurpose::fromString("Ville")), std::string("ERRONEOUS_RPL"));
    QCOMPARE(PurposeReplacements::getValue(FieldPurpose::fromString("City")), std::string("Lyon"));
}

TOLVI_TEST_MAIN(TestFieldPurpose)
#include "tst_FieldPurpose.moc"
