// The mismatch reporter against the local service: the analysis it sends
// when handed one, the editor page for each purpose and field type, the
// corrections it sends, the tags, its answers to the service's replies, and
// positions that do not designate a field.

#include "DDS.h"
#include "DialogSeam.h"
#include "FakeService.h"
#include "FieldPurpose.h"
#include "Globals.h"
#include "LogCapture.h"
#include "MismatchReporter.h"
#include "Screenshots.h"
#include "ServiceFixture.h"
#include "TolviGuiTest.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTextEdit>

#include <memory>

namespace {

// The reporter posts a whole analysis to the init page from setContestData, and one correction to
// the fix page from "Valider". The tests count and read requests by these paths.
const QString kInitPage = QStringLiteral("/forms_detector/detection_mismatch_init.php");
const QString kFixPage = QStringLiteral("/forms_detector/detection_mismatch_fix_report.php");

// Positions of the fixture's fields: frame 0, form 0, field N, unless named.
enum FixtureField {
    // These values are the field indices inside frame 0, form 0 of analysis(), and they follow the
    // order of its add() calls. FieldsInForm comes after the last of them, so it equals that
    // form's eight fields.
    FirstNameText = 0,
    CivilityRadio,
    CountrySelect,
    HoneypotText,
    TermsCheckbox,
    SubmitButton,
    UnknownElement,
    EmptySelect,
    FieldsInForm
};

// One entry form of every field type, a frame with a civility select, and a
// frame the detection skipped.
QString analysis()
{
    // Each add() gives the new field the form's current field count as its index, so the first
    // call gets 0, the next 1, and so on. Reordering these calls shifts every FixtureField value
    // and the expected array in initialisation().
    DDS dds(0);
    DDSForm &form = dds.addFrame(0).addForm(0);
    const auto add = [&form](FieldType type, const char *name) -> DDSField & {
        DDSField &field = form.addField(int(form.getFields().size()));
        field.setType(type);
        field.setNameAttribute(name);
        return field;
    };
    // The initialisation test expects each field to be sent with one purpose. For "pays", which
    // holds Country at 25 and Region at 5, the purpose sent is Country.
    add(FieldType::TEXT, "prenom").addDetection(FieldPurpose::FirstName, 30);
    DDSField &civility = add(FieldType::RADIO, "civilite");
    // setValue takes a key and its value. This radio's only entry is key "0" with value "mme", and
    // its detection links "0" to the same value.
    civility.setValue("0", "mme");
    civility.addDetection(FieldPurpose::Sexe, 20, Detection::Links{{"0", "mme"}});
    DDSField &country = add(FieldType::SELECT, "pays");
    for (const auto &option : {std::make_pair("FR", "France"), std::make_pair("BE", "Belgique"),
                               std::make_pair("LU", "Luxembourg"), std::make_pair("CH", "Suisse"),
                               std::make_pair("CA", "Canada")})
        country.setValue(option.first, option.second);
    // The links map lower-case keys to option keys of this select. Both "be" and "fr" survive
    // unchanged into the analysis sent, as the initialisation test shows.
    country.addDetection(FieldPurpose::Country, 25, Detection::Links{{"be", "BE"}, {"fr", "FR"}});
    country.addDetection(FieldPurpose::Region, 5);
    // The field is marked skippable and still carries an Email detection. The analysis sent
    // nevertheless holds it as UNDEFINED, with an empty name and purpose Useless. A correction for
    // it is also sent as Useless, whatever purpose the editor had.
    DDSField &honeypot = add(FieldType::TEXT, "website");
    honeypot.setSkippable(true);
    honeypot.addDetection(FieldPurpose::Email, 10);
    add(FieldType::CHECKBOX, "reglement").setValue("0", "1");
    add(FieldType::SUBMIT, "go");
    // UnknownElement is an UNDEFINED field. Opening the editor on it lands on purpose row 0 and
    // page 0.
    add(FieldType::UNDEFINED, "x");
    // EmptySelect is a select with no options. A civility correction for it sends both links with
    // empty values.
    add(FieldType::SELECT, "vide");

    // Frame 1 holds a single select that FixtureField does not name. It is reached as frame 1,
    // form 0, field 0, and field 1 of that form is out of range.
    DDSField &civilitySelect = dds.addFrame(1).addForm(0).addField(0);
    civilitySelect.setType(FieldType::SELECT);
    civilitySelect.setNameAttribute("civ");
    civilitySelect.setValue("1", "M.");
    civilitySelect.setValue("2", "Mme");
    // Frame 2 is skippable and gets no form. It adds no entry to the analysis sent, and asking for
    // form 0 in it is reported as a wrong form index.
    dds.addFrame(2).setSkippable(true);
    return QString::fromStdString(dds.toJSON(false));
}

// One text field alone.
QString smallAnalysis()
{
    // This is one text field, sent later as the analysis of contest 78, action 1. Once it replaces
    // the fixture, field 4 of frame 0 no longer exists.
    DDS dds(0);
    DDSField &field = dds.addFrame(0).addForm(0).addField(0);
    field.setType(FieldType::TEXT);
    field.setNameAttribute("nom");
    return QString::fromStdString(dds.toJSON(false));
}

// This builds one analysis entry as the service receives it. The defaults carry contest 77 and
// action 2, which match setContestData(..., 77, 2), and every value is a string. Keys given in
// overrides replace a default or are added: for example, {"field_index", "3"} adds a key, while
// {"frame_index", "1"} replaces "0".
QJsonObject fieldObject(const QJsonObject &overrides)
{
    QJsonObject object{{"contest_id", "77"},       {"action_number", "2"},
                       {"frame_index", "0"},       {"form_index", "0"},
                       {"custom_value", ""},       {"links", QJsonObject()},
                       {"values", QJsonObject()},  {"delay_after_focus", "0"},
                       {"delay_before_blurring", "0"}, {"delay_before_next_field", "0"}};
    // QJsonObject::insert replaces an existing key, so an override always wins over a default.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The payload travels as JSON in the "data" form field. The init page gets an array and the fix
// page an object. If the text does not parse, the document is null, and the result is an empty
// object.
QJsonValue posted(const FakeService::Request &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.formValue(QStringLiteral("data")).toUtf8());
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// This is the reply that the "accepted" row of answers() shows the reporter taking as success.
FakeService::Reply accepted()
{
    return FakeService::Reply::json(FakeService::envelope(0));
}

} // namespace

// This is needed for QTest::addColumn<FakeService::Reply> in answers_data().
Q_DECLARE_METATYPE(FakeService::Reply)

class TestMismatchReporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void initialisation();
    void nothingToSend_data();
    void nothingToSend();
    void oneRequestAtATime();
    void openOnField();
    void editorPages_data();
    void editorPages();
    void corrections_data();
    void corrections();
    void tags_data();
    void tags();
    void validateRefusals();
    void answers_data();
    void answers();
    void positionsOutOfRange_data();
    void positionsOutOfRange();
    void analysisReplacedWhileOpen();

private:
    // findChild searches the reporter's descendants by objectName and returns nullptr when none
    // matches. corrections() relies on that to try a text edit, then a line edit, and then a combo
    // box.
    template <typename T>
    T *child(const char *name) const
    {
        return m_reporter->findChild<T *>(QLatin1String(name));
    }
    void loadFixture();
    void choose(const char *boxName, int row);
    void choosePurpose(int purpose);
    int currentPage() const;

    // The service lives for the whole test case, while the reporter and its spy are rebuilt for
    // each test function.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<MismatchReporter> m_reporter;
    // This spy records sig_reported. The first argument of each emission is the success of the
    // answered request.
    std::unique_ptr<QSignalSpy> m_reported;
};

void TestMismatchReporter::initTestCase()
{
    // A failed check here stops the whole test case, since every test needs the service.
    m_service = startServiceForClient();
    QVERIFY(m_service);
    // The third argument is what the tests expect back as the auth_key query value of both pages.
    Globals::instance()->getAccount()->setIdentity(1001, 2001, QStringLiteral("encoder-key"), 255);
}

void TestMismatchReporter::init()
{
    // Both replies are reset to success before each test, because some tests replace them with
    // delayed or failing replies.
    m_service->setReply(kInitPage, accepted());
    m_service->setReply(kFixPage, accepted());
    m_reporter = std::make_unique<MismatchReporter>();
    // The spy is attached as soon as the reporter exists, so no emission of sig_reported can be
    // missed.
    m_reported = std::make_unique<QSignalSpy>(m_reporter.get(), &MismatchReporter::sig_reported);
}

void TestMismatchReporter::cleanup()
{
    // Objects left for deleteLater, such as network replies, are deleted here before the next
    // test. The request log is then emptied so that counts start again from zero.
    m_reported.reset();
    m_reporter.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_service->clearRequests();
}

void TestMismatchReporter::cleanupTestCase()
{
    m_service.reset();
}

// Hands the fixture over and waits until its initialisation is answered.
void TestMismatchReporter::loadFixture()
{
    // The fixture's init request is answered before any test acts on it. The spy and the request
    // log are then cleared, so a test sees only what follows.
    QVERIFY(m_reporter->setContestData(analysis(), 77, 2));
    QVERIFY(m_reported->wait(TestWaits::EventMs));
    m_reported->clear();
    m_service->clearRequests();
}

// setCurrentIndex does not emit activated, which Qt only emits for a user's choice, so the helper
// emits it by hand to act as the member. A failed QVERIFY2 returns from this helper only, and the
// test is marked failed.
void TestMismatchReporter::choose(const char *boxName, int row)
{
    auto *box = child<QComboBox>(boxName);
    QVERIFY2(box && row < box->count(), boxName);
    box->setCurrentIndex(row);
    emit box->activated(row);
}

void TestMismatchReporter::choosePurpose(int purpose)
{
    // The row is looked up by its item data, the purpose value, so the tests do not depend on the
    // order of the purpose box.
    choose("m_purposeBox", child<QComboBox>("m_purposeBox")->findData(purpose));
}

int TestMismatchReporter::currentPage() const
{
    return child<QStackedLayout>("m_editorPages")->currentIndex();
}

// Every field, skipped ones included, as the detection left it.
void TestMismatchReporter::initialisation()
{
    // One POST goes out, with the account's key as auth_key. Its array holds nine entries: eight
    // from frame 0's form, one from frame 1, and none from the skipped frame 2.
    QVERIFY(m_reporter->setContestData(analysis(), 77, 2));
    QVERIFY(m_service->waitForRequests(1));
    const FakeService::Request request = m_service->getRequests(kInitPage).first();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.queryValue(QStringLiteral("auth_key")), QStringLiteral("encoder-key"));

    // QJsonObject keeps its keys sorted, so this object equals the one sent whatever order the
    // options were added in (FR, BE, LU, CH, CA).
    const QJsonObject countryValues{{"BE", "Belgique"}, {"CA", "Canada"}, {"CH", "Suisse"},
                                    {"FR", "France"},   {"LU", "Luxembourg"}};
    const QJsonArray expected{
        fieldObject({{"field_index", "0"}, {"type", "TEXT"}, {"variable_name", "prenom"}, {"purpose", "FirstName"}}),
        fieldObject({{"field_index", "1"}, {"type", "RADIO"}, {"variable_name", "civilite"},
                     {"values", QJsonObject{{"0", "mme"}}}, {"purpose", "Sexe"},
                     {"links", QJsonObject{{"0", "mme"}}}}),
        fieldObject({{"field_index", "2"}, {"type", "SELECT"}, {"variable_name", "pays"},
                     {"values", countryValues}, {"purpose", "Country"},
                     {"links", QJsonObject{{"be", "BE"}, {"fr", "FR"}}}}),
        // The analysis keeps nothing of a skipped field's description.
        fieldObject({{"field_index", "3"}, {"type", "UNDEFINED"}, {"variable_name", ""}, {"purpose", "Useless"}}),
        fieldObject({{"field_index", "4"}, {"type", "CHECKBOX"}, {"variable_name", "reglement"},
                     {"values", QJsonObject{{"0", "1"}}}, {"purpose", "Undetermined"}}),
        fieldObject({{"field_index", "5"}, {"type", "SUBMIT"}, {"variable_name", "go"}, {"purpose", "Undetermined"}}),
        fieldObject({{"field_index", "6"}, {"type", "UNDEFINED"}, {"variable_name", "x"}, {"purpose", "Undetermined"}}),
        fieldObject({{"field_index", "7"}, {"type", "SELECT"}, {"variable_name", "vide"}, {"purpose", "Undetermined"}}),
        fieldObject({{"frame_index", "1"}, {"field_index", "0"}, {"type", "SELECT"}, {"variable_name", "civ"},
                     {"values", QJsonObject{{"1", "M."}, {"2", "Mme"}}}, {"purpose", "Undetermined"}}),
    };
    // Entries are compared one by one, so that a mismatch prints the offending entry in compact
    // JSON.
    const QJsonArray sent = posted(request).toArray();
    QCOMPARE(sent.size(), expected.size());
    for (int field = 0; field < expected.size(); ++field)
        QVERIFY2(sent.at(field) == expected.at(field),
                 QJsonDocument(sent.at(field).toObject()).toJson(QJsonDocument::Compact).constData());

    // Perhaps already while the request was awaited.
    QTRY_COMPARE(m_reported->count(), 1);
    // The init request was answered with success.
    QCOMPARE(m_reported->first().first().toBool(), true);
}

void TestMismatchReporter::nothingToSend_data()
{
    // Each analysis here leaves nothing to send: text that does not parse, an empty string, and
    // frames without a single field.
    QTest::addColumn<QString>("analysis");

    DDS noField(0);
    noField.addFrame(0).addForm(0);
    noField.addFrame(1);
    QTest::newRow("unreadable") << QStringLiteral("{\"frames\": [");
    QTest::newRow("empty") << QString();
    QTest::newRow("no field") << QString::fromStdString(noField.toJSON(false));
}

void TestMismatchReporter::nothingToSend()
{
    QFETCH(QString, analysis);

    // setContestData still returns true for these, yet no request goes out and no signal follows.
    // The short wait gives an unwanted request time to show.
    QVERIFY(m_reporter->setContestData(analysis, 77, 2));
    QTest::qWait(50);
    QCOMPARE(m_service->requestCount(), 0);
    QCOMPARE(m_reported->count(), 0);
}

// While one request is out, nothing else goes; the new analysis is kept
// all the same.
void TestMismatchReporter::oneRequestAtATime()
{
    // The 300 ms delay keeps the first request out while the second analysis arrives. That second
    // call is refused with a warning.
    m_service->setReply(kInitPage, accepted().withDelay(300));
    QVERIFY(m_reporter->setContestData(analysis(), 77, 2));
    LogCapture log;
    QVERIFY(!m_reporter->setContestData(smallAnalysis(), 78, 1));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ bool MismatchReporter::setContestData(const QString&, uint, "
                                                      "uint) ] A previous request is not finished !")));

    // While the request is out, the kept analysis still serves the editor. Opening field 0 shows
    // the window, and the next opening, on field 1, leaves it hidden.
    m_reporter->slot_openDialog(0, 0, 0);
    QVERIFY(m_reporter->isVisible());
    m_reporter->slot_openDialog(0, 0, 1);
    QVERIFY(!m_reporter->isVisible());

    // Exactly one answer and one init request follow, and that request holds the fixture's nine
    // entries. The refused small analysis was never sent.
    QVERIFY(m_reported->wait(TestWaits::EventMs));
    QTest::qWait(50);
    QCOMPARE(m_reported->count(), 1);
    QCOMPARE(m_service->getRequests(kInitPage).size(), 1);
    QCOMPARE(posted(m_service->getRequests(kInitPage).first()).toArray().size(), 9);
}

// The editor opens on the field's best purpose, with its options in every
// option box.
void TestMismatchReporter::openOnField()
{
    // Country on a select opens page 4, the same page editorPages expects for that pair.
    loadFixture();
    m_reporter->slot_openDialog(0, 0, CountrySelect);
    QVERIFY(m_reporter->isVisible());
    QCOMPARE(child<QComboBox>("m_purposeBox")->currentText(), QStringLiteral("Pays"));
    QCOMPARE(currentPage(), 4);
    // Each option box lists "value (key)" sorted by key: BE, CA, CH, FR, LU. Each item's data
    // holds the key, so row 2 carries "CH".
    const QStringList options{"Belgique (BE)", "Canada (CA)", "Suisse (CH)", "France (FR)", "Luxembourg (LU)"};
    for (const char *name : {"m_keyMonsieurBox", "m_keyMadameBox", "m_keyBelgiqueBox", "m_keyCanadaBox",
                             "m_keySuisseBox", "m_keyFranceBox", "m_keyLuxembourgBox", "m_customOptionBox"}) {
        auto *box = child<QComboBox>(name);
        QStringList texts;
        for (int row = 0; row < box->count(); ++row)
            texts << box->itemText(row);
        QCOMPARE(texts, options);
        QCOMPARE(box->itemData(2).toString(), QStringLiteral("CH"));
    }
    QVERIFY(!Screenshots::grab(m_reporter.get(), QStringLiteral("mismatch-reporter")).isEmpty());

    // Another field starts from a clean editor.
    m_reporter->slot_openDialog(0, 0, UnknownElement);
    // Opening another field resets the purpose to row 0 and the page to 0, empties the option
    // boxes, and puts each delay back to "0".
    QCOMPARE(child<QComboBox>("m_purposeBox")->currentIndex(), 0);
    QCOMPARE(currentPage(), 0);
    QCOMPARE(child<QComboBox>("m_customOptionBox")->count(), 0);
    QCOMPARE(child<QLineEdit>("m_delayAfterFocusEdit")->text(), QStringLiteral("0"));
}

void TestMismatchReporter::editorPages_data()
{
    // Each row gives a field of one type, the purpose chosen, and the editor page expected.
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<int>("page");

    // The order of types must match the columns of pages[]. For example, Custom on SELECT is
    // column 4 and page 7, while Custom on TEXT is column 1 and page 5.
    const struct {
        const char *type;
        int field;
    } types[] = {{"UNDEFINED", UnknownElement}, {"TEXT", FirstNameText}, {"RADIO", CivilityRadio},
                 {"CHECKBOX", TermsCheckbox},   {"SELECT", CountrySelect}, {"SUBMIT", SubmitButton}};
    const struct {
        const char *name;
        int purpose;
        int pages[6];
    } purposes[] = {
        {"Sexe", FieldPurpose::Sexe, {0, 0, 1, 1, 3, 0}},
        {"Country", FieldPurpose::Country, {0, 0, 2, 2, 4, 0}},
        {"Javascript", FieldPurpose::Javascript, {5, 5, 5, 5, 5, 5}},
        {"Custom", FieldPurpose::Custom, {5, 5, 6, 6, 7, 5}},
        {"FirstName", FieldPurpose::FirstName, {0, 0, 0, 0, 0, 0}},
        {"Useless", FieldPurpose::Useless, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto &purpose : purposes) {
        for (int type = 0; type < 6; ++type) {
            QTest::addRow("%s on %s", purpose.name, types[type].type)
                << types[type].field << purpose.purpose << purpose.pages[type];
        }
    }
}

void TestMismatchReporter::editorPages()
{
    QFETCH(int, field);
    QFETCH(int, purpose);
    QFETCH(int, page);

    loadFixture();
    m_reporter->slot_openDialog(0, 0, uint(field));
    choosePurpose(purpose);
    QCOMPARE(currentPage(), page);
}

void TestMismatchReporter::corrections_data()
{
    // Only the keys listed in "sent" are compared. The whole object must still have 14 keys: the
    // 10 defaults of fieldObject plus field_index, type, variable_name and purpose.
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("purpose");
    // Box name to row, or text field name to its text.
    QTest::addColumn<QVariantMap>("edits");
    QTest::addColumn<QJsonObject>("sent");

    const QJsonObject noLinks;
    // Civility row 1 on the radio sends link "1" with the radio's only value, "mme".
    QTest::newRow("Monsieur on a radio")
        << 0 << int(CivilityRadio) << int(FieldPurpose::Sexe) << QVariantMap{{"m_civilityBox", 1}}
        << QJsonObject{{"purpose", "Sexe"}, {"links", QJsonObject{{"1", "mme"}}}, {"custom_value", ""}};
    // In frame 1's select, the Monsieur box at row 0 is option "1" and the Madame box at row 1 is
    // option "2". They are sent as links {"1": "1", "0": "2"}.
    QTest::newRow("civility keys of a select")
        << 1 << 0 << int(FieldPurpose::Sexe) << QVariantMap{{"m_keyMonsieurBox", 0}, {"m_keyMadameBox", 1}}
        << QJsonObject{{"purpose", "Sexe"}, {"links", QJsonObject{{"1", "1"}, {"0", "2"}}}, {"custom_value", ""}};
    // With no options and no edits, both civility links are still sent, each with an empty value.
    QTest::newRow("civility of a select without options")
        << 0 << int(EmptySelect) << int(FieldPurpose::Sexe) << QVariantMap{}
        << QJsonObject{{"purpose", "Sexe"}, {"links", QJsonObject{{"1", ""}, {"0", ""}}}};
    // Row 4 of the country box sends link "ch" with the checkbox's value "1".
    QTest::newRow("country of a checkbox")
        << 0 << int(TermsCheckbox) << int(FieldPurpose::Country) << QVariantMap{{"m_countryBox", 4}}
        << QJsonObject{{"purpose", "Country"}, {"links", QJsonObject{{"ch", "1"}}}};
    // Rows 0 to 4 follow the sorted keys, so each country box picks its own code, and each
    // lower-case link maps to it.
    QTest::newRow("country keys of a select")
        << 0 << int(CountrySelect) << int(FieldPurpose::Country)
        << QVariantMap{{"m_keyBelgiqueBox", 0}, {"m_keyCanadaBox", 1}, {"m_keySuisseBox", 2},
                       {"m_keyFranceBox", 3}, {"m_keyLuxembourgBox", 4}}
        << QJsonObject{{"purpose", "Country"},
                       {"links", QJsonObject{{"be", "BE"}, {"ca", "CA"}, {"ch", "CH"}, {"fr", "FR"}, {"lu", "LU"}}}};
    // Text typed for a Country purpose on a text field is not sent: the custom value stays empty
    // and there are no links.
    QTest::newRow("country of a text field")
        << 0 << int(FirstNameText) << int(FieldPurpose::Country) << QVariantMap{{"m_customText", "ignored"}}
        << QJsonObject{{"purpose", "Country"}, {"links", noLinks}, {"custom_value", ""}};
    // For Javascript on a button, the typed script is sent whole as custom_value.
    QTest::newRow("script on a button")
        << 0 << int(SubmitButton) << int(FieldPurpose::Javascript)
        << QVariantMap{{"m_customText", "document.forms[0].submit();"}}
        << QJsonObject{{"purpose", "Javascript"}, {"custom_value", "document.forms[0].submit();"},
                       {"links", noLinks}};
    // A custom text on a text field is sent together with the field's own type, name and index.
    QTest::newRow("custom text")
        << 0 << int(FirstNameText) << int(FieldPurpose::Custom) << QVariantMap{{"m_customText", "{FirstName} ok"}}
        << QJsonObject{{"purpose", "Custom"}, {"custom_value", "{FirstName} ok"}, {"type", "TEXT"},
                       {"variable_name", "prenom"}, {"field_index", "0"}};
    // Answer row 1 of a checkbox is sent as the string "false".
    QTest::newRow("custom answer of a checkbox")
        << 0 << int(TermsCheckbox) << int(FieldPurpose::Custom) << QVariantMap{{"m_checkAnswerBox", 1}}
        << QJsonObject{{"purpose", "Custom"}, {"custom_value", "false"}};
    // Row 3 of the sorted options is FR, so "FR" becomes the custom value.
    QTest::newRow("custom option of a select")
        << 0 << int(CountrySelect) << int(FieldPurpose::Custom) << QVariantMap{{"m_customOptionBox", 3}}
        << QJsonObject{{"purpose", "Custom"}, {"custom_value", "FR"}, {"links", noLinks}};
    // On an UNDEFINED element, the custom text typed is dropped.
    QTest::newRow("custom on an unknown element")
        << 0 << int(UnknownElement) << int(FieldPurpose::Custom) << QVariantMap{{"m_customText", "x"}}
        << QJsonObject{{"purpose", "Custom"}, {"custom_value", ""}};
    // With no edits, a skipped field is still sent as Useless, even though FirstName was chosen.
    QTest::newRow("skipped field stays useless")
        << 0 << int(HoneypotText) << int(FieldPurpose::FirstName) << QVariantMap{}
        << QJsonObject{{"purpose", "Useless"}};
    // "250" is kept, while "soon" and "-40" are both sent as "0". The frame comes from the
    // position opened, and the contest and action come from loadFixture.
    QTest::newRow("delays")
        << 1 << 0 << int(FieldPurpose::LastName)
        << QVariantMap{{"m_delayAfterFocusEdit", "250"}, {"m_delayBeforeBlurringEdit", "soon"},
                       {"m_delayBeforeNextFieldEdit", "-40"}}
        << QJsonObject{{"purpose", "LastName"}, {"delay_after_focus", "250"}, {"delay_before_blurring", "0"},
                       {"delay_before_next_field", "0"}, {"frame_index", "1"}, {"contest_id", "77"},
                       {"action_number", "2"}};
}

// What "Valider" sends for each purpose and field type; the window then
// closes on a clean editor, and the service's answer is told.
void TestMismatchReporter::corrections()
{
    QFETCH(int, frame);
    QFETCH(int, field);
    QFETCH(int, purpose);
    QFETCH(QVariantMap, edits);
    QFETCH(QJsonObject, sent);

    loadFixture();
    m_reporter->slot_openDialog(uint(frame), 0, uint(field));
    choosePurpose(purpose);
    // QVariantMap iterates in key order, so the edits are applied sorted by widget name, not in
    // the order of the row.
    for (auto edit = edits.cbegin(); edit != edits.cend(); ++edit) {
        const QByteArray name = edit.key().toLatin1();
        if (auto *text = child<QTextEdit>(name.constData()))
            text->setPlainText(edit.value().toString());
        else if (auto *line = child<QLineEdit>(name.constData()))
            line->setText(edit.value().toString());
        else
            choose(name.constData(), edit.value().toInt());
    }
    // The window hides and the editor clears at once, before the service answers. The answer then
    // arrives through sig_reported.
    QTest::mouseClick(child<QPushButton>("m_validateButton"), Qt::LeftButton);

    QVERIFY(!m_reporter->isVisible());
    QCOMPARE(child<QComboBox>("m_purposeBox")->currentIndex(), 0);
    QCOMPARE(child<QTextEdit>("m_customText")->toPlainText(), QString());
    QVERIFY(m_reported->wait(TestWaits::EventMs));
    QCOMPARE(m_reported->first().first().toBool(), true);

    const QList<FakeService::Request> requests = m_service->getRequests(kFixPage);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().queryValue(QStringLiteral("auth_key")), QStringLiteral("encoder-key"));
    const QJsonObject object = posted(requests.first()).toObject();
    // 14 keys: the 10 of fieldObject's defaults plus field_index, type, variable_name and purpose.
    QCOMPARE(object.size(), 14);
    for (auto value = sent.begin(); value != sent.end(); ++value)
        QCOMPARE(object.value(value.key()), value.value());
}

void TestMismatchReporter::tags_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    // "Choisir ..." adds nothing. The subsidiary-question tag is the only one added without a
    // trailing space.
    QTest::newRow("nothing") << "Choisir ..." << "Bonjour ";
    QTest::newRow("civility") << "Civilité" << "Bonjour {Sexe} ";
    QTest::newRow("first name") << "Prénom" << "Bonjour {FirstName} ";
    QTest::newRow("day") << "Naissance (Jour)" << "Bonjour {BirthDay} ";
    QTest::newRow("subsidiary question") << "Question subsidiaire" << "Bonjour {random(x, y)}";
    QTest::newRow("password") << "Mot de passe générique" << "Bonjour {DefaultPassword} ";
}

void TestMismatchReporter::tags()
{
    QFETCH(QString, label);
    QFETCH(QString, text);

    loadFixture();
    m_reporter->slot_openDialog(0, 0, FirstNameText);
    choosePurpose(FieldPurpose::Custom);
    // As the expected texts show, the tag lands after the text already typed.
    child<QTextEdit>("m_customText")->setPlainText(QStringLiteral("Bonjour "));
    auto *tags = child<QComboBox>("m_tagBox");
    const int row = tags->findText(label);
    QVERIFY(row >= 0);
    choose("m_tagBox", row);
    QCOMPARE(child<QTextEdit>("m_customText")->toPlainText(), text);
    // The tag box keeps the row chosen, rather than going back to its first row.
    QCOMPARE(tags->currentIndex(), row);
}

// No purpose: the administrator is told, and the editor stays as it is.
// A request out: the button does nothing at all.
void TestMismatchReporter::validateRefusals()
{
    loadFixture();
    DialogSeam dialogs;
    // With purpose row 0 still chosen, Valider raises one warning box through the seam. The window
    // and the typed delay both stay.
    m_reporter->slot_openDialog(0, 0, UnknownElement);
    child<QLineEdit>("m_delayAfterFocusEdit")->setText(QStringLiteral("120"));
    QTest::mouseClick(child<QPushButton>("m_validateButton"), Qt::LeftButton);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes().first().icon, QMessageBox::Warning);
    QCOMPARE(dialogs.boxes().first().title, QStringLiteral("Attention"));
    QCOMPARE(dialogs.boxes().first().text, QStringLiteral("Vous devez choisir un Type !"));
    QVERIFY(m_reporter->isVisible());
    QCOMPARE(child<QLineEdit>("m_delayAfterFocusEdit")->text(), QStringLiteral("120"));

    // A new analysis whose answer is held keeps a request out. Opening a field still works,
    // because the new analysis is kept, but the click neither closes the window, sends anything,
    // nor raises a box.
    m_service->setReply(kInitPage, accepted().withDelay(300));
    QVERIFY(m_reporter->setContestData(analysis(), 77, 2));
    m_reporter->slot_openDialog(0, 0, FirstNameText);
    QTest::mouseClick(child<QPushButton>("m_validateButton"), Qt::LeftButton);
    QVERIFY(m_reporter->isVisible());
    QCOMPARE(child<QComboBox>("m_purposeBox")->currentText(), QStringLiteral("Prénom"));
    // Even once the init request is answered, no fix request follows: the click was not held back
    // for later.
    QVERIFY(m_reported->wait(TestWaits::EventMs));
    QTest::qWait(50);
    QCOMPARE(m_service->getRequests(kFixPage).size(), 0);
    QCOMPARE(dialogs.boxes().size(), 1);
}

void TestMismatchReporter::answers_data()
{
    // Each row gives a reply for the init page, the success expected in sig_reported, and the
    // warning expected in the log (empty for none).
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("warning");

    QTest::newRow("accepted") << accepted() << true << QString();
    // Both a refusing envelope and the same kind of body served as plain text lead to the
    // configuration warning.
    QTest::newRow("refused") << FakeService::Reply::json(FakeService::envelope(2, "Non"))
                             << false << "An error occurs on the server. The configuration is not available.";
    QTest::newRow("refused as text") << FakeService::Reply::text("{\"ERROR\": \"1\"}") << false
                                     << "An error occurs on the server. The configuration is not available.";
    QTest::newRow("not the envelope") << FakeService::Reply::text("<html></html>") << false
                                      << "Unable to parse reply !";
    // An empty body with status 500 and a dropped connection both end as a parse failure.
    QTest::newRow("server error") << FakeService::Reply::text("", 500) << false << "Unable to parse reply !";
    QTest::newRow("connection dropped") << FakeService::Reply::dropped() << false << "Unable to parse reply !";
}

// Exactly one answer per request, and the reply does not outlive it.
void TestMismatchReporter::answers()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(bool, success);
    QFETCH(QString, warning);

    m_service->setReply(kInitPage, reply);
    LogCapture log;
    QVERIFY(m_reporter->setContestData(analysis(), 77, 2));
    QVERIFY(m_reported->wait(TestWaits::EventMs));
    // The extra wait lets a second emission show, since exactly one is expected.
    QTest::qWait(100);
    QCOMPARE(m_reported->count(), 1);
    QCOMPARE(m_reported->first().first().toBool(), success);
    if (!warning.isEmpty()) {
        QVERIFY(log.contains(QtWarningMsg,
                             QStringLiteral("[ void MismatchReporter::slot_processServerResponse() ] ") + warning));
    }
    // Once deferred deletions run, the access manager has no reply left among its children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Connectivity::instance()->getNetworkAccessManager()->findChildren<QNetworkReply *>().size(), 0);

    // The next request goes out.
    m_service->setReply(kInitPage, accepted());
    // After a failed answer the reporter takes new work again, and its request is sent and
    // answered.
    QVERIFY(m_reporter->setContestData(smallAnalysis(), 78, 1));
    QVERIFY(m_reported->wait(TestWaits::EventMs));
}

void TestMismatchReporter::positionsOutOfRange_data()
{
    QTest::addColumn<uint>("frame");
    QTest::addColumn<uint>("form");
    QTest::addColumn<uint>("field");
    QTest::addColumn<QString>("warning");

    // Against the fixture: frame 3 does not exist, frame 2 has no form, frame 0 has no form 1, and
    // frame 1's form has one field only. The messages must match word for word, spaces before the
    // commas included.
    QTest::newRow("frame") << 3u << 0u << 0u << "Wrong frame index (frame: 3 ,form: 0 ,field: 0 ) !";
    QTest::newRow("form of a skipped frame") << 2u << 0u << 0u << "Wrong form index (frame: 2 ,form: 0 ,field: 0 ) !";
    QTest::newRow("form") << 0u << 1u << 4u << "Wrong form index (frame: 0 ,form: 1 ,field: 4 ) !";
    QTest::newRow("field") << 1u << 0u << 1u << "Wrong field index (frame: 1 ,form: 0 ,field: 1 ) !";
}

// Refused and said; a window open on another field closes, cleared.
void TestMismatchReporter::positionsOutOfRange()
{
    QFETCH(uint, frame);
    QFETCH(uint, form);
    QFETCH(uint, field);
    QFETCH(QString, warning);

    loadFixture();
    // The window is first opened on a select, so the refused position must also close it and clear
    // it: purpose row 0 and an empty France key box.
    m_reporter->slot_openDialog(0, 0, CountrySelect);
    LogCapture log;
    m_reporter->slot_openDialog(frame, form, field);
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("[ void MismatchReporter::slot_openDialog(uint, uint, uint) ] ") + warning));
    QVERIFY(!m_reporter->isVisible());
    QCOMPARE(child<QComboBox>("m_purposeBox")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>("m_keyFranceBox")->count(), 0);
}

// The analysis replaced under an open window: the correction would land on
// another field, so nothing is sent.
void TestMismatchReporter::analysisReplacedWhileOpen()
{
    loadFixture();
    // The window is left on field 4 with purpose Custom. The small analysis then replaces the
    // fixture, and its own init request is answered.
    m_reporter->slot_openDialog(0, 0, TermsCheckbox);
    choosePurpose(FieldPurpose::Custom);
    QVERIFY(m_reporter->setContestData(smallAnalysis(), 78, 1));
    QVERIFY(m_reported->wait(TestWaits::EventMs));
    m_reported->clear();

    LogCapture log;
    // At validation the stored position, field 4, is checked against the new analysis, which has
    // only field 0. The check fails, so the window closes cleared, and neither a request nor a
    // signal follows.
    QTest::mouseClick(child<QPushButton>("m_validateButton"), Qt::LeftButton);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ void MismatchReporter::slot_validate() ] Wrong field index "
                                                      "(frame: 0 ,form: 0 ,field: 4 ) !")));
    QVERIFY(!m_reporter->isVisible());
    QCOMPARE(child<QComboBox>("m_purposeBox")->currentIndex(), 0);
    QTest::qWait(50);
    QCOMPARE(m_service->getRequests(kFixPage).size(), 0);
    QCOMPARE(m_reported->count(), 0);
}

TOLVI_TEST_GUI_MAIN(TestMismatchReporter)
#include "tst_MismatchReporter.moc"
