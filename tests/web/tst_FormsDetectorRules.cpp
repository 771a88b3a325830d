// Rule generation from analysed documents (a step's cached rules), and the
// rule lines themselves. The runs take place on an empty page: the autofill
// finds no form there, which leaves the rules to look at.

#include "FieldPurpose.h"
#include "FormsDetector.h"
#include "Globals.h"
#include "LogCapture.h"
#include "PurposeReplacements.h"
#include "TolviGuiTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebView>

namespace {

// Builds one field of an analysed document: its type, name, option values and per-purpose
// detections, with fixed delays of 30, 40 and 50 ms that ruleLine writes back into every expected
// line.
QJsonObject fieldOf(int index, const QString &type, const QString &name, const QJsonObject &detections,
                    const QJsonObject &values = {})
{
    return {{"index", index},       {"type", type},
            {"name", name},         {"values", values},
            {"detections", detections}, {"delay_after_focus", 30},
            {"delay_before_blurring", 40}, {"delay_before_next_field", 50}};
}

// Takes its object by value and adds is_skippable, so the same helper marks a field, a form or a
// frame.
QJsonObject skippable(QJsonObject object)
{
    object.insert("is_skippable", true);
    return object;
}

// fields_count is the array size, skippable fields included, so formOf(0, {field, hidden}) yields
// newForm(..., 2) even though only one field gets a rule.
QJsonObject formOf(int index, const QJsonArray &fields)
{
    return {{"index", index}, {"fields_count", fields.size()}, {"fields", fields}};
}

QJsonObject frameOf(int index, const QJsonArray &forms)
{
    return {{"index", index}, {"forms_count", forms.size()}, {"forms", forms}};
}

// The compact UTF-8 JSON object with the single member "frames" is the text execute takes as
// cached rules.
QString documentOf(const QJsonArray &frames)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"frames", frames}}).toJson(QJsonDocument::Compact));
}

// Wraps the field in frame 0, form 0, so its rules are keyed {0, 0} and the field map at index 0.
QString documentOfField(const QJsonObject &field)
{
    return documentOf({frameOf(0, {formOf(0, {field})})});
}

QJsonObject scored(const QString &purpose, int score)
{
    return {{purpose, QJsonObject{{"score", score}}}};
}

// Custom purposes carry score 10 plus the custom_value the rule should use.
QJsonObject custom(const QString &purpose, const QString &value)
{
    return {{purpose, QJsonObject{{"score", 10}, {"custom_value", value}}}};
}

// Expected addField line for field index 0. The three arguments are inserted in one pass and
// unescaped, so rows pass text already escaped as the detector must write it.
QString ruleLine(const QString &type, const QString &name, const QString &value)
{
    return QStringLiteral("TolviAutofill.addField({type:'%1', fieldIndex:0, variableName:'%2'}, '%3', "
                          "{delayAfterFocus:30, delayBeforeBlurring:40, delayBeforeNextField:50});\n")
        .arg(type, name, value);
}

using Keys = QList<QPair<uint, uint>>;

} // namespace

// Each test gets a new detector on the one form-less view; cleanup puts the account identity back
// to level 1.
class TestFormsDetectorRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldRule_data();
    void fieldRule();
    void textPurposeOncePerForm_data();
    void textPurposeOncePerForm();
    void rulesPerFrameAndForm();
    void noRule_data();
    void noRule();
    void formatAddField_data();
    void formatAddField();

private:
    FormsDetector::DetectionStatus runCache(const QString &cache);

    // Loaded once in initTestCase and shared by every test.
    QWebView m_view;
    // Recreated in init so no mode, contest id, rule or setting leaks between rows.
    std::unique_ptr<FormsDetector> m_detector;
};

void TestFormsDetectorRules::initTestCase()
{
    // A body with text only: the autofill finds no form, so only the generated rules are compared.
    m_view.setHtml(QStringLiteral("<html><body>Rien</body></html>"), QUrl(QStringLiteral("http://127.0.0.1/")));
    // The member's values, keyed by purpose. Sexe "0" and Country "be" are matched against the
    // links keys in the box and select rows of fieldRule.
    const QList<QPair<int, std::string>> member{
        {FieldPurpose::FirstName, "Zo\xc3\xa9"}, {FieldPurpose::LastName, "Dupont"},
        {FieldPurpose::Email, "zoe@example.com"}, {FieldPurpose::Phone, "0470"},
        {FieldPurpose::Sexe, "0"}, {FieldPurpose::City, "Gand"}, {FieldPurpose::Country, "be"},
        {FieldPurpose::Region, ""},
    };
    // Values are UTF-8 bytes; "Zo\xc3\xa9" comes back as U+00E9 in the custom text row.
    for (const auto &value : member)
        PurposeReplacements::setValue(value.first, value.second);
}

void TestFormsDetectorRules::init()
{
    m_detector = std::make_unique<FormsDetector>(&m_view);
}

void TestFormsDetectorRules::cleanup()
{
    m_detector.reset();
    // fieldRule sets its own identity and level; this resets them for the next test.
    Globals::instance()->getAccount()->setIdentity(0, 0, QString(), 1);
}

// Runs the detector on a cache and returns the status of the first sig_processEnded, or
// ScriptsCrashed when none comes within TestWaits::EventMs.
FormsDetector::DetectionStatus TestFormsDetectorRules::runCache(const QString &cache)
{
    // The spy exists before execute because the end can be emitted inside execute itself, as
    // noRule shows.
    QSignalSpy ended(m_detector.get(), &FormsDetector::sig_processEnded);
    m_detector->execute(cache);
    // The emptiness check comes first: wait only catches an emission that happens after it is
    // called.
    if (ended.isEmpty() && !ended.wait(TestWaits::EventMs))
        return FormsDetector::ScriptsCrashed;
    return ended.first().first().value<FormsDetector::DetectionStatus>();
}

void TestFormsDetectorRules::fieldRule_data()
{
    QTest::addColumn<QJsonObject>("field");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("rule");

    // Columns are int, and fieldRule casts them back to DetectionMode.
    const int normal = FormsDetector::Normal;
    const int encoder = FormsDetector::Encoder;
    // A single option list "0" to "1", used by the radio, select and checkbox rows.
    const QJsonObject box{{"0", "1"}};
    QTest::newRow("text") << fieldOf(0, "TEXT", "nom", scored("LastName", 10)) << normal << 1
                          << ruleLine("regular", "nom", "Dupont");
    // Both purposes score 5; the expected line uses the Email value.
    QTest::newRow("tie: lower purpose")
        << fieldOf(0, "TEXT", "c", {{"Phone", QJsonObject{{"score", 5}}}, {"Email", QJsonObject{{"score", 5}}}})
        << normal << 1 << ruleLine("regular", "c", "zoe@example.com");
    // With no score above 0 the field is undetermined and its value is 'false'.
    QTest::newRow("no positive score")
        << fieldOf(0, "TEXT", "c", {{"Email", QJsonObject{{"score", 0}}}, {"Phone", QJsonObject{{"score", -2}}}})
        << normal << 1 << ruleLine("undetermined", "c", "false");
    QTest::newRow("useless") << fieldOf(0, "TEXT", "pwd", scored("Useless", 10)) << normal << 1
                             << ruleLine("useless", "pwd", "false");
    // The encoder mode turns the same Useless field into a regular field with an empty value.
    QTest::newRow("useless, encoder") << fieldOf(0, "TEXT", "pwd", scored("Useless", 10)) << encoder << 1
                                      << ruleLine("regular", "pwd", "");
    // Single quotes in a custom value are written as \' inside the quoted argument.
    QTest::newRow("javascript") << fieldOf(0, "TEXT", "x", custom("Javascript", "this.value = 'a';")) << normal << 1
                                << ruleLine("javascript", "x", "this.value = \\'a\\';");
    // For TEXT, {FirstName} is replaced by the member's value; for RADIO in the next row, the same
    // template is kept literally.
    QTest::newRow("custom text") << fieldOf(0, "TEXT", "x", custom("Custom", "{FirstName} !")) << normal << 1
                                 << ruleLine("regular", "x", "Zo\u00e9 !");
    QTest::newRow("custom radio") << fieldOf(0, "RADIO", "x", custom("Custom", "{FirstName}"), box) << normal << 1
                                  << ruleLine("boolean", "x", "{FirstName}");
    QTest::newRow("custom select") << fieldOf(0, "SELECT", "x", custom("Custom", "BE"), box) << normal << 1
                                   << ruleLine("select", "x", "BE");
    // A SUBMIT with a custom value stays undetermined but keeps the value.
    QTest::newRow("custom submit") << fieldOf(0, "SUBMIT", "x", custom("Custom", "go")) << normal << 1
                                   << ruleLine("undetermined", "x", "go");
    // The member's Sexe is "0", which is a links key here, so the box is checked (true); with key
    // "1" in the next row it is false.
    QTest::newRow("box for the member")
        << fieldOf(0, "CHECKBOX", "civ", {{"Sexe", QJsonObject{{"score", 10}, {"links", QJsonObject{{"0", "1"}}}}}}, box)
        << normal << 1 << ruleLine("boolean", "civ", "true");
    QTest::newRow("box for another")
        << fieldOf(0, "CHECKBOX", "civ", {{"Sexe", QJsonObject{{"score", 10}, {"links", QJsonObject{{"1", "1"}}}}}}, box)
        << normal << 1 << ruleLine("boolean", "civ", "false");
    // A CHECKBOX with no option values gives false.
    QTest::newRow("box without option") << fieldOf(0, "CHECKBOX", "v", scored("City", 10)) << normal << 1
                                        << ruleLine("boolean", "v", "false");
    // Country "be" maps through links {be: BE} to the option BE, which is what the rule writes.
    QTest::newRow("select")
        << fieldOf(0, "SELECT", "pays", {{"Country", QJsonObject{{"score", 10}, {"links", QJsonObject{{"be", "BE"}}}}}},
                   {{"BE", "Belgique"}, {"FR", "France"}})
        << normal << 1 << ruleLine("select", "pays", "BE");
    QTest::newRow("e-mail, member") << fieldOf(0, "TEXT", "mail", scored("Email", 10)) << normal << 1
                                    << ruleLine("regular", "mail", "zoe@example.com");
    // At level 255 the e-mail is built from the test prefix, the contest id 42 set in fieldRule
    // and the test domain, not the member's address.
    QTest::newRow("e-mail, administrator")
        << fieldOf(0, "TEXT", "mail", scored("Email", 10)) << normal << 255
        << ruleLine("regular", "mail", QStringLiteral(TOLVI_ADMIN_TEST_EMAIL_PREFIX "42" TOLVI_ADMIN_TEST_EMAIL_DOMAIN));
    QTest::newRow("name that breaks quotes") << fieldOf(0, "TEXT", "a'b\\c\n", scored("LastName", 10)) << normal << 1
                                             << ruleLine("regular", "a\\'b\\\\c\\n", "Dupont");
}

void TestFormsDetectorRules::fieldRule()
{
    QFETCH(QJsonObject, field);
    QFETCH(int, mode);
    QFETCH(int, level);
    QFETCH(QString, rule);

    Globals::instance()->getAccount()->setIdentity(7, 7, QStringLiteral("key"), level);
    m_detector->setDetectionMode(static_cast<FormsDetector::DetectionMode>(mode));
    // 42 is the contest id the administrator e-mail row expects.
    m_detector->setContestID(42);
    runCache(documentOfField(field));
    const FormsDetector::AutofillRules &rules = m_detector->getAutofillRules();
    // Exactly one entry, for frame 0, form 0: its first part is the newForm line (frame, form,
    // field count) and its second maps field index to addField line.
    QCOMPARE(rules.keys(), Keys({{0u, 0u}}));
    QCOMPARE(rules.value({0, 0}).first, QStringLiteral("TolviAutofill.newForm(0, 0, 1);\n"));
    QCOMPARE(rules.value({0, 0}).second.value(0), rule);
}

// In Normal mode with the rule on, a TEXT purpose gets one field per form.
void TestFormsDetectorRules::textPurposeOncePerForm_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("unique");
    QTest::addColumn<QList<uint>>("fields");

    // The second TEXT field also scored Email is dropped; the SELECT at index 2 keeps its rule,
    // and the other form's field 0 still gets one because the limit counts per form.
    QTest::newRow("normal") << int(FormsDetector::Normal) << true << QList<uint>{0, 2};
    QTest::newRow("rule off") << int(FormsDetector::Normal) << false << QList<uint>{0, 1, 2};
    QTest::newRow("encoder") << int(FormsDetector::Encoder) << true << QList<uint>{0, 1, 2};
}

void TestFormsDetectorRules::textPurposeOncePerForm()
{
    QFETCH(int, mode);
    QFETCH(bool, unique);
    QFETCH(QList<uint>, fields);

    m_detector->setDetectionMode(static_cast<FormsDetector::DetectionMode>(mode));
    m_detector->setUniqueTextPurposePerForm(unique);
    const QJsonArray form{fieldOf(0, "TEXT", "a", scored("Email", 10)), fieldOf(1, "TEXT", "b", scored("Email", 10)),
                          fieldOf(2, "SELECT", "c", scored("Email", 10))};
    const QJsonArray other{fieldOf(0, "TEXT", "a", scored("Email", 10))};
    runCache(documentOf({frameOf(0, {formOf(0, form), formOf(1, other)})}));
    // Only the field indices that got a line are compared, not the lines.
    QCOMPARE(m_detector->getAutofillRules().value({0, 0}).second.keys(), fields);
    QCOMPARE(m_detector->getAutofillRules().value({0, 1}).second.keys(), QList<uint>{0});
}

// Two frames' forms of the same number stay apart; what is skippable gets
// nothing, but a form's count still numbers all its fields.
void TestFormsDetectorRules::rulesPerFrameAndForm()
{
    const QJsonObject field = fieldOf(0, "TEXT", "a", scored("City", 10));
    const QJsonObject hidden = skippable(fieldOf(1, "TEXT", "h", scored("City", 10)));
    // Frame 0 form 0 has a rule for field 0 only; its skippable form 1, and the skippable frame 3,
    // get no entry; frame 4's only field is skippable, so it gets an entry with an empty field
    // map.
    const QString cache = documentOf({
        frameOf(0, {formOf(0, {field, hidden}), skippable(formOf(1, {field}))}),
        frameOf(2, {formOf(0, {field})}),
        skippable(frameOf(3, {formOf(0, {field})})),
        frameOf(4, {formOf(0, {hidden})}),
    });
    runCache(cache);
    const FormsDetector::AutofillRules &rules = m_detector->getAutofillRules();
    QCOMPARE(rules.keys(), Keys({{0u, 0u}, {2u, 0u}, {4u, 0u}}));
    QCOMPARE(rules.value({0, 0}).first, QStringLiteral("TolviAutofill.newForm(0, 0, 2);\n"));
    QCOMPARE(rules.value({0, 0}).second.keys(), QList<uint>{0});
    QCOMPARE(rules.value({2, 0}).first, QStringLiteral("TolviAutofill.newForm(2, 0, 1);\n"));
    QVERIFY(rules.value({4, 0}).second.isEmpty());

    // Each frame's script holds its own rules only.
    const QString script = m_detector->getAutofillScript();
    // Frames 0, 2 and 4 each contribute one newForm and one execute, frame 4 included despite
    // having no field line.
    QCOMPARE(script.count(QStringLiteral("TolviAutofill.execute();")), 3);
    QCOMPARE(script.count(QStringLiteral("TolviAutofill.newForm(")), 3);
}

void TestFormsDetectorRules::noRule_data()
{
    QTest::addColumn<QString>("cache");
    QTest::addColumn<QString>("warning");

    const QString none = QStringLiteral("No autofill rule. Cancelling javascript execution.");
    const QJsonObject field = fieldOf(0, "TEXT", "a", scored("City", 10));
    QTest::newRow("everything skippable") << documentOf({skippable(frameOf(0, {formOf(0, {field})}))}) << none;
    // Unreadable JSON and an empty frame list end with the same warning as an all-skippable
    // document.
    QTest::newRow("unreadable") << QStringLiteral("{not json") << none;
    QTest::newRow("no frame") << QStringLiteral("{\"frames\":[]}") << none;
    // Rules that would leave every field as it is: the page is not filled.
    const QJsonObject box{{"0", "oui"}};
    // None of these fields is filled: one has no detection, one is Useless, the box has no
    // matching link, and the last is for Region. These cases give a distinct warning.
    QTest::newRow("nothing to fill")
        << documentOf({frameOf(0, {formOf(0, {fieldOf(0, "TEXT", "a", {}), fieldOf(1, "TEXT", "pwd", scored("Useless", 10)),
                                              fieldOf(2, "CHECKBOX", "news", scored("City", 10), box),
                                              fieldOf(3, "TEXT", "region", scored("Region", 10))})})})
        << QStringLiteral("No autofill rule fills a field. Cancelling javascript execution.");
}

// The handler may start the next run: the detector is idle when it is told.
void TestFormsDetectorRules::noRule()
{
    QFETCH(QString, cache);
    QFETCH(QString, warning);

    // Starts true so a handler that never ran also fails the check.
    bool runningInHandler = true;
    connect(m_detector.get(), &FormsDetector::sig_processEnded, this,
            [&] { runningInHandler = m_detector->isRunning(); });
    LogCapture log;
    QSignalSpy ended(m_detector.get(), &FormsDetector::sig_processEnded);
    // A failed generation returns false and emits the end synchronously: the count is checked with
    // no wait.
    QVERIFY(!m_detector->execute(cache));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().value<FormsDetector::DetectionStatus>(),
             FormsDetector::AutofillScriptGenerationFailed);
    QVERIFY(!runningInHandler);
    // Logged warnings start with the emitting function's signature in brackets.
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ bool FormsDetector::executeJavascript(bool) ] ") + warning));
    QVERIFY(m_detector->getAutofillScript().isEmpty());
}

void TestFormsDetectorRules::formatAddField_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("line");

    // %3 is repeated, so one delay fills all three delay slots.
    const QString line = QStringLiteral("TolviAutofill.addField({type:'regular', fieldIndex:3, variableName:'%1'}, "
                                        "'%2', {delayAfterFocus:%3, delayBeforeBlurring:%3, delayBeforeNextField:%3});\n");
    QTest::newRow("plain") << "nom" << "Dupont" << 10 << line.arg("nom", "Dupont", "10");
    // Percent sequences in the name and value must come out verbatim; the one-pass multi-argument
    // arg keeps them literal in the expected line as well.
    QTest::newRow("placeholders stay") << "%2" << "100%1 %7" << 0 << line.arg("%2", "100%1 %7", "0");
    QTest::newRow("quotes and backslash") << "n" << "l'a\\\"b" << 0 << line.arg("n", "l\\'a\\\\\\\"b", "0");
    QTest::newRow("line breaks") << "n" << "a\r\nb\u2028c\u2029d" << 0
                                 << line.arg("n", "a\\r\\nb\\u2028c\\u2029d", "0");
    QTest::newRow("control characters") << "n" << QString("a\tb") + QChar(0x1b) + QChar(0x7f) << 0
                                        << line.arg("n", "a\\u0009b\\u001b\\u007f", "0");
    // A delay of -5 is written as 0.
    QTest::newRow("negative delay") << "n" << "v" << -5 << line.arg("n", "v", "0");
}

void TestFormsDetectorRules::formatAddField()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, delay);
    QFETCH(QString, line);

    // The earlier line for frame 1, form 2, field 3 must be replaced by the second call, leaving a
    // single entry.
    m_detector->formatAddField(QStringLiteral("regular"), 1, 2, 3, QStringLiteral("old"), QStringLiteral("old"), 1, 1, 1);
    m_detector->formatAddField(QStringLiteral("regular"), 1, 2, 3, name, value, delay, delay, delay);
    QCOMPARE(m_detector->getAutofillRules().value({1, 2}).second, (QMap<uint, QString>{{3, line}}));
}

TOLVI_TEST_GUI_MAIN(TestFormsDetectorRules)
#include "tst_FormsDetectorRules.moc"
