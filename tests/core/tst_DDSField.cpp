/*
 * Tests a form field's detection bookkeeping, its choice of autofill value and its type names
 * under QtTest, where each *_data slot feeds rows to the slot of the same name. Fields are built
 * directly, detections are added through addDetection (often through the two text helpers below),
 * and results are read back through getters. The autofill rows store member values with
 * PurposeReplacements::setValue before asking the field for a value. The random-value test pins
 * the clock through Clock::setNowProvider, and cleanup clears that provider after each test
 * function.
 */
#include "TolviTest.h"

#include "Clock.h"
#include "DDSField.h"
#include "FieldPurpose.h"
#include "PurposeReplacements.h"
#include "RandomDraw.h"
#include "StdStrings.h"
#include "StringTools.h"

#include <climits>
#include <set>

namespace {

// "17=5;18=5" as purpose and score pairs.
void addDetections(DDSField &field, const QString &detections)
{
    // Splits on ';' and then on '=', skipping empty pieces, so an empty string adds nothing and
    // "17=5;18=5" adds score 5 to purpose 17 and then to purpose 18. Each pair needs an '='
    // because the second part is read without a check.
    for (const QString &pair : detections.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        field.addDetection(parts[0].toInt(), parts[1].toInt());
    }
}

// "0=2;1=x" as a map of texts.
Detection::Links textMap(const QString &pairs)
{
    // parts.value(1) gives an empty text when a pair has no '=', so "0" maps key "0" to an empty
    // value; a repeated key keeps its last value.
    Detection::Links map;
    for (const QString &pair : pairs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        map[parts[0].toStdString()] = parts.value(1).toStdString();
    }
    return map;
}

// The fixed instant that randomValue freezes the clock at, and the base it steps forward from one
// second at a time.
const QDateTime FixedTime = QDateTime::fromSecsSinceEpoch(1700000000);

} // namespace

class TestDDSField : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void bestPurpose_data();
    void bestPurpose();
    void detectionsAddUp();
    void scoresSaturate();
    void missingDetection();
    void linkedValue();

    void autofillValue_data();
    void autofillValue();
    void randomValue();
    void randomDraws();

    void optionValues();
    void typeNames_data();
    void typeNames();
};

void TestDDSField::cleanup()
{
    // Removes the provider that randomValue installs, so the fixed time does not carry into the
    // test functions that run after it.
    Clock::setNowProvider(nullptr);
}

void TestDDSField::bestPurpose_data()
{
    QTest::addColumn<QString>("detections");
    QTest::addColumn<int>("expected");

    // Traced through getBestPurpose: no detections give 0; equal scores of 5 pick the lower id 17
    // whatever the order of adding; scores 0 and -4 give 0, so only a positive score wins; -9 and
    // 1 pick 100; purpose 0 with 7 beats 17 with 3, so a result of 0 can mean that nothing won or
    // that purpose 0 won.
    QTest::newRow("none") << QString() << 0;
    QTest::newRow("tie: lowest id") << "18=5;17=5" << 17;
    QTest::newRow("higher later id") << "1=3;2=6" << 2;
    QTest::newRow("zero and negative") << "1=0;2=-4" << 0;
    QTest::newRow("negative before positive") << "1=-9;100=1" << 100;
    QTest::newRow("purpose 0 with a score") << "0=7;17=3" << 0;
}

void TestDDSField::bestPurpose()
{
    QFETCH(QString, detections);
    QFETCH(int, expected);

    DDSField field(0);
    addDetections(field, detections);
    QCOMPARE(field.getBestPurpose(), expected);
}

void TestDDSField::detectionsAddUp()
{
    DDSField field(0);
    // Scores for one purpose accumulate in a single entry: 3 then 10 gives 13, and the map still
    // holds one detection.
    field.addDetection(FieldPurpose::Sexe, 3);
    field.addDetection(FieldPurpose::Sexe, 10, textMap("0=f"));
    QCOMPARE(field.getDetections().size(), size_t(1));
    QCOMPARE(field.getDetection(FieldPurpose::Sexe).getScore(), 13);
    QCOMPARE(field.getDetection(FieldPurpose::Sexe).getLinks(), textMap("0=f"));

    // Links are replaced as a whole, never merged.
    field.addDetection(FieldPurpose::Sexe, 2, textMap("1=m"));
    QCOMPARE(field.getDetection(FieldPurpose::Sexe).getScore(), 15);
    QCOMPARE(field.getDetection(FieldPurpose::Sexe).getLinks(), textMap("1=m"));

    // The score alone keeps the links.
    field.addDetection(FieldPurpose::Sexe, -5);
    QCOMPARE(field.getDetection(FieldPurpose::Sexe).getScore(), 10);
    QCOMPARE(field.getDetection(FieldPurpose::Sexe).getLinks(), textMap("1=m"));

    // A custom value given as text follows the same sum for scores (4 + 1 = 5), while the later
    // text replaces the earlier one and no links come with it.
    field.addDetection(FieldPurpose::Custom, 4, std::string("{FirstName}"));
    field.addDetection(FieldPurpose::Custom, 1, std::string("{LastName}"));
    const Detection custom = field.getDetection(FieldPurpose::Custom);
    QCOMPARE(custom.getScore(), 5);
    QCOMPARE(custom.getCustomValue(), std::string("{LastName}"));
    QVERIFY(custom.getLinks().empty());
}

void TestDDSField::scoresSaturate()
{
    DDSField field(0);
    // Sums clamp instead of wrapping: INT_MAX + INT_MAX stays INT_MAX, and INT_MIN + -1 stays
    // INT_MIN.
    field.addDetection(0, INT_MAX);
    field.addDetection(0, INT_MAX);
    QCOMPARE(field.getDetection(0).getScore(), INT_MAX);
    field.addDetection(1, INT_MIN);
    field.addDetection(1, -1);
    QCOMPARE(field.getDetection(1).getScore(), INT_MIN);
}

void TestDDSField::missingDetection()
{
    DDSField field(0);
    field.addDetection(FieldPurpose::Email, 2);
    // Asking for an absent purpose gives a detection with score 0, no links and no custom value,
    // and does not insert it, as the size check below shows.
    const Detection missing = field.getDetection(FieldPurpose::Phone);
    QCOMPARE(missing.getScore(), 0);
    QVERIFY(missing.getLinks().empty());
    QVERIFY(missing.getCustomValue().empty());
    QCOMPARE(field.getDetections().size(), size_t(1));
}

void TestDDSField::linkedValue()
{
    DDSField field(0);
    field.addDetection(FieldPurpose::Sexe, 1, textMap("0=2"));
    // getLinkedValue maps the key through the purpose's links, here "0" to "2"; a key with no link
    // ("1"), or a purpose with no detection (Country), returns the key itself.
    QCOMPARE(field.getLinkedValue(FieldPurpose::Sexe, "0"), std::string("2"));
    QCOMPARE(field.getLinkedValue(FieldPurpose::Sexe, "1"), std::string("1"));
    QCOMPARE(field.getLinkedValue(FieldPurpose::Country, "0"), std::string("0"));
}

void TestDDSField::autofillValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("links");
    // Member values by purpose; FirstName is never stored in this test.
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<std::string>("expected");

    // Types are passed as ints so the rows can carry them; autofillValue casts them back.
    const int text = int(FieldType::TEXT);
    const int select = int(FieldType::SELECT);
    const int radio = int(FieldType::RADIO);
    using P = FieldPurpose;

    // With only a last name stored, the Name purpose yields the ERRONEOUS_RPL marker, a space,
    // then the stored text.
    QTest::newRow("name without first name")
        << text << QString() << QString() << "2=Dupont" << int(P::Name) << std::string("ERRONEOUS_RPL Dupont");
    // On a select, the stored member value goes through the detection's links, so 0 becomes "2";
    // in the next row, value 1 has no link and passes unchanged.
    QTest::newRow("civility select, linked")
        << select << "1=Madame;2=Mademoiselle" << "0=2" << "4=0" << int(P::Sexe) << std::string("2");
    QTest::newRow("civility select, no link for the value")
        << select << "1=Madame;2=Mademoiselle" << "0=2" << "4=1" << int(P::Sexe) << std::string("1");
    // On a text field, civility becomes a word instead: 0 gives Madame, 1 Monsieur, and any other
    // value passes as is. A radio without options gets the raw value.
    QTest::newRow("civility text, woman") << text << QString() << QString() << "4=0" << int(P::Sexe)
                                          << std::string("Madame");
    QTest::newRow("civility text, man") << text << QString() << QString() << "4=1" << int(P::Sexe)
                                        << std::string("Monsieur");
    QTest::newRow("civility text, other") << text << QString() << QString() << "4=x" << int(P::Sexe)
                                          << std::string("x");
    QTest::newRow("civility radio without options") << radio << QString() << QString() << "4=1"
                                                    << int(P::Sexe) << std::string("1");
    // A country code becomes a name only on a text field and only for a known code. "de" and a
    // radio without options keep the code, while a radio with options uses its link from "ch" to
    // "CH".
    QTest::newRow("country text") << text << QString() << QString() << "16=ch" << int(P::Country)
                                  << std::string("Suisse");
    QTest::newRow("country text, unknown code") << text << QString() << QString() << "16=de"
                                                << int(P::Country) << std::string("de");
    QTest::newRow("country radio without options") << radio << QString() << QString() << "16=ch"
                                                   << int(P::Country) << std::string("ch");
    QTest::newRow("country radio, own value linked") << radio << "0=CH" << "ch=CH" << "16=ch"
                                                     << int(P::Country) << std::string("CH");
    // Purpose 0 gives an empty text. Useless gives empty on a text field, but a checkbox with an
    // option goes through the links and, finding none, returns the stored "x".
    QTest::newRow("no purpose") << text << QString() << QString() << "17=a@b.be" << 0 << std::string();
    QTest::newRow("useless") << text << QString() << QString() << "100=x" << int(P::Useless)
                             << std::string();
    QTest::newRow("useless with options goes through links")
        << int(FieldType::CHECKBOX) << "0=on" << QString() << "100=x" << int(P::Useless)
        << std::string("x");
    QTest::newRow("e-mail") << text << QString() << QString() << "17=marie@exemple.be" << int(P::Email)
                            << std::string("marie@exemple.be");
    // The stored "02" links to the option key "b", which is returned instead of that option's
    // label.
    QTest::newRow("month select") << select << "a=Janvier;b=F\xc3\xa9vrier" << "01=a;02=b" << "7=02"
                                  << int(P::BirthMonth) << std::string("b");
    // With nothing stored for the purpose, the bare marker comes back.
    QTest::newRow("nothing stored") << text << QString() << QString() << QString() << int(P::Region)
                                    << std::string("ERRONEOUS_RPL");
}

void TestDDSField::autofillValue()
{
    QFETCH(int, type);
    QFETCH(QString, options);
    QFETCH(QString, links);
    QFETCH(QString, member);
    QFETCH(int, purpose);
    QFETCH(std::string, expected);

    // Member keys are purpose numbers turned into ints. The options are set before the detection,
    // which always carries score 10 and the row's links.
    for (const auto &value : textMap(member))
        PurposeReplacements::setValue(std::stoi(value.first), value.second);
    DDSField field(0);
    field.setType(static_cast<FieldType>(type));
    for (const auto &option : textMap(options))
        field.setValue(option.first, option.second);
    field.addDetection(purpose, 10, textMap(links));

    QCOMPARE(field.getAutofillValue(purpose), expected);
}

void TestDDSField::randomValue()
{
    DDSField field(0);
    field.setType(FieldType::TEXT);
    // With the clock pinned, two calls within the same second give the same value.
    Clock::setNowProvider([] { return FixedTime; });
    const std::string first = field.getAutofillValue(FieldPurpose::Random);
    QCOMPARE(field.getAutofillValue(FieldPurpose::Random), first);

    std::set<std::string> seen;
    // Steps the pinned clock across 2000 seconds. Each value must lie in 100..100000 and print as
    // a plain decimal, since the to_string round trip rejects leading zeros, signs or spaces. More
    // than 1000 distinct values must appear.
    for (int second = 0; second < 2000; ++second) {
        Clock::setNowProvider([second] { return FixedTime.addSecs(second); });
        const std::string value = field.getAutofillValue(FieldPurpose::Random);
        const int number = std::stoi(value);
        QVERIFY2(number >= 100 && number <= 100000, value.c_str());
        QCOMPARE(std::to_string(number), value);
        seen.insert(value);
    }
    QVERIFY(seen.size() > 1000);
}

void TestDDSField::randomDraws()
{
    // Two draws within one real second agree, unless the second turned.
    int first;
    int second;
    qint64 before;
    // Repeats until both draws fall inside one clock second, so a second that turns between them
    // cannot make them differ.
    do {
        before = Clock::currentSecsSinceEpoch();
        first = RandomDraw::perSecond();
        second = RandomDraw::perSecond();
    } while (Clock::currentSecsSinceEpoch() != before);
    QCOMPARE(second, first);

    // Starting lowest at Max and highest at 0 lets the first draw set both.
    int lowest = RandomDraw::Max;
    int highest = 0;
    // forSecond depends only on the second given; over 20000 consecutive seconds every draw must
    // stay within 0..Max.
    for (qint64 seconds = 1700000000; seconds < 1700020000; ++seconds) {
        const int draw = RandomDraw::forSecond(seconds);
        QVERIFY(draw >= 0 && draw <= RandomDraw::Max);
        lowest = qMin(lowest, draw);
        highest = qMax(highest, draw);
    }
    // The whole range is reached, not a corner of it.
    QVERIFY(lowest < 100);
    QVERIFY(highest > RandomDraw::Max - 100);
}

void TestDDSField::optionValues()
{
    // The constructor argument comes back as the index.
    DDSField field(3);
    QCOMPARE(field.getIndex(), 3);
    QVERIFY(!field.hasMultipleValues());
    // hasMultipleValues turns true once an option is set. Setting key "0" again overwrites it
    // instead of adding a second entry, and an unknown key reads as empty text.
    field.setValue("0", "F");
    QVERIFY(field.hasMultipleValues());
    field.setValue("0", "M");
    QCOMPARE(field.getValue("0"), std::string("M"));
    QCOMPARE(field.getValue("1"), std::string());
    QCOMPARE(field.getValues().size(), size_t(1));
}

void TestDDSField::typeNames_data()
{
    QTest::addColumn<std::string>("name");
    QTest::addColumn<int>("type");

    // Each row pairs a type name with its enum number, and both directions of conversion are
    // checked.
    QTest::newRow("UNDEFINED") << std::string("UNDEFINED") << 0;
    QTest::newRow("TEXT") << std::string("TEXT") << 1;
    QTest::newRow("RADIO") << std::string("RADIO") << 2;
    QTest::newRow("CHECKBOX") << std::string("CHECKBOX") << 3;
    QTest::newRow("SELECT") << std::string("SELECT") << 4;
    QTest::newRow("SUBMIT") << std::string("SUBMIT") << 5;
}

void TestDDSField::typeNames()
{
    QFETCH(std::string, name);
    QFETCH(int, type);

    QCOMPARE(int(DDSField::typeFromString(name)), type);
    QCOMPARE(DDSField::typeToString(static_cast<FieldType>(type)), name);
    // Names match case and length exactly: the lower-case form and the name with a trailing space
    // both read as 0.
    if (type != 0)
        QCOMPARE(int(DDSField::typeFromString(StringTools::toLower(name))), 0);
    QCOMPARE(int(DDSField::typeFromString(name + " ")), 0);
    // Numbers outside the enum, 6 and -1, both print as UNDEFINED.
    QCOMPARE(DDSField::typeToString(static_cast<FieldType>(6)), std::string("UNDEFINED"));
    QCOMPARE(DDSField::typeToString(static_cast<FieldType>(-1)), std::string("UNDEFINED"));
}

TOLVI_TEST_MAIN(TestDDSField)
#include "tst_DDSField.moc"
