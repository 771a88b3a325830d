// Whole runs of the forms detector with the real script libraries, on an
// entry page served locally: three frames beside the main one (same origin,
// another origin, sandboxed), fields outside any form beside a search form,
// a honeypot, radios, selects, a terms box and a subsidiary question.

#include "DDS.h"
#include "FakeService.h"
#include "FieldPurpose.h"
#include "FormPages.h"
#include "FormsDetector.h"
#include "LogCapture.h"
#include "PurposeReplacements.h"
#include "Screenshots.h"
#include "ServiceFixture.h"
#include "TolviGuiTest.h"
#include "WebView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebView>

#include <memory>

namespace {

// Values with what breaks a script literal: quote, backslash, line feed,
// line separator. None of them may reach a log line.
const QString kFirstName = QStringLiteral("Zo\u00e9\u2028Anne");
// kLastName has 11 characters, the count that pageListeners expects for keys and inputs.
const QString kLastName = QStringLiteral("D'Alem\\bert");
const QString kRoad = QStringLiteral("Rue de l'\u00c9glise\n5");
const QString kEmail = QStringLiteral("zoe.dalembert@example.com");
const QString kPostalCode = QStringLiteral("B-1050");
const QString kCity = QStringLiteral("Zwijndrecht-Sud");
const QString kPhone = QStringLiteral("+32 470 99 88 77");

// The birth day, month and country are given as "05", "03" and "be", while autofill expects "5",
// "3" and "BE". Those fields are chosen by option keys, not by the raw text. Each value is stored
// as a UTF-8 std::string.
void setMember()
{
    const QList<QPair<int, QString>> values{
        {FieldPurpose::FirstName, kFirstName}, {FieldPurpose::LastName, kLastName},
        {FieldPurpose::Sexe, "0"},             {FieldPurpose::BirthDay, "05"},
        {FieldPurpose::BirthMonth, "03"},      {FieldPurpose::BirthYear, "1985"},
        {FieldPurpose::AddressRoad, kRoad},    {FieldPurpose::Country, "be"},
        {FieldPurpose::Email, kEmail},         {FieldPurpose::PostalCode, kPostalCode},
        {FieldPurpose::City, kCity},           {FieldPurpose::Phone, kPhone},
    };
    for (const auto &value : values)
        PurposeReplacements::setValue(value.first, value.second.toStdString());
}

// URLs in the detection document are compared as base64 of their UTF-8 bytes.
QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// One field of an analysed document: its name, type and purpose (with its
// custom value for Custom and Javascript), at its place in its form (its
// place in the list when none is given).
struct CachedField {
    QString name;
    FieldType type;
    int purpose;
    QString custom;
    // A value of -1 means the field takes its place in the list.
    int index = -1;
};

// A frame of an analysed document with one form.
QJsonObject frameOf(int frameIndex, int formIndex, const QList<CachedField> &fields)
{
    QJsonArray fieldObjects;
    for (const CachedField &field : fields) {
        QJsonObject detection{{"score", 10}};
        if (!field.custom.isEmpty())
            detection.insert("custom_value", field.custom);
        const QString purpose = QString::fromStdString(FieldPurpose::toString(uint(field.purpose)));
        fieldObjects.append(QJsonObject{{"index", field.index < 0 ? fieldObjects.size() : field.index},
                                        {"type", QString::fromStdString(DDSField::typeToString(field.type))},
                                        {"name", field.name},
                                        {"detections", QJsonObject{{purpose, detection}}}});
    }
    const QJsonObject form{{"index", formIndex}, {"fields_count", fieldObjects.size()}, {"fields", fieldObjects}};
    return {{"index", frameIndex}, {"forms_count", 1}, {"forms", QJsonArray{form}}};
}

QString cacheOf(const QJsonArray &frames)
{
    // Yields compact JSON of the form {"frames":[...]}, the shape passed to execute() as a cache.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"frames", frames}}).toJson(QJsonDocument::Compact));
}

QString cacheOf(int frameIndex, int formIndex, const QList<CachedField> &fields)
{
    return cacheOf(QJsonArray{frameOf(frameIndex, formIndex, fields)});
}

} // namespace

// initTestCase does one full run that most tests inspect. The other tests open fresh pages with
// their own runs.
class TestFormsDetectorPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pageDocument();
    void purposes_data();
    void purposes();
    void autofill();
    void pageListeners();
    void memberValuesNeverLogged();
    void cachedRules();
    void autofillStatus_data();
    void autofillStatus();
    void partialFillGoesOn();
    void errorReportingInEveryFrame_data();
    void errorReportingInEveryFrame();

private:
    // Loads the entry page in a new view, its detector there before the
    // page as in the contest view.
    std::unique_ptr<QWebView> openPage();
    static FormsDetector &detectorOf(QWebView &view);
    FormsDetector::DetectionStatus run(FormsDetector &detector, const QString &cache);

    std::unique_ptr<FakeService> m_service;
    // The second server gives the page a frame of another origin.
    FakeService m_otherSite;
    // The first run, on which most tests look.
    std::unique_ptr<QWebView> m_view;
    FormsDetector *m_detector = nullptr;
    // This stays JSCacheEmpty until initTestCase's run sets it.
    FormsDetector::DetectionStatus m_status = FormsDetector::JSCacheEmpty;
    QStringList m_logLines;
};

void TestFormsDetectorPage::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
    QVERIFY(m_otherSite.start());
    // The entry pages on the main service are given the other site's address, for the frame of
    // another origin.
    FormPages::serve(*m_service, m_otherSite.baseUrl());
    FormPages::serve(m_otherSite);
    setMember();

    m_view = openPage();
    QVERIFY(m_view);
    m_detector = &detectorOf(*m_view);
    // The log of the first run is kept for memberValuesNeverLogged.
    LogCapture log;
    m_status = run(*m_detector, QString());
    m_logLines = log.getLines();
    Screenshots::grab(m_view.get(), QStringLiteral("formsdetector-entry-filled"));
}

void TestFormsDetectorPage::cleanupTestCase()
{
    m_detector = nullptr;
    m_view.reset();
    m_service.reset();
}

std::unique_ptr<QWebView> TestFormsDetectorPage::openPage()
{
    // The program's own view, as the contest view is one.
    std::unique_ptr<QWebView> view = std::make_unique<WebView>();
    view->resize(1024, 900);
    // The view is passed as parent, so the view owns the detector and detectorOf finds it. It is
    // made before the page loads.
    new FormsDetector(view.get(), view.get());
    // A failed load returns null, which callers check with QVERIFY.
    if (!FormPages::load(*view, QUrl(m_service->baseUrl() + QStringLiteral("forms/entry.html"))))
        return nullptr;
    return view;
}

FormsDetector &TestFormsDetectorPage::detectorOf(QWebView &view)
{
    // Dereferences the first direct child without checking, so the view must come from openPage.
    return *view.findChild<FormsDetector *>(QString(), Qt::FindDirectChildrenOnly);
}

FormsDetector::DetectionStatus TestFormsDetectorPage::run(FormsDetector &detector, const QString &cache)
{
    QSignalSpy ended(&detector, &FormsDetector::sig_processEnded);
    detector.execute(cache);
    // execute may end the run before returning, so the spy is checked before waiting. A timeout is
    // reported as ScriptsCrashed.
    if (ended.isEmpty() && !ended.wait(TestWaits::EventMs))
        return FormsDetector::ScriptsCrashed;
    return ended.first().first().value<FormsDetector::DetectionStatus>();
}

// The frames in walk order, each described by its own library with the
// program's index and address; the sandboxed frame, where no script runs,
// stays without forms. Forms count from 0 in document order, with the
// fields outside any form last.
void TestFormsDetectorPage::pageDocument()
{
    const QJsonObject document = QJsonDocument::fromJson(m_detector->getDetectionJSON().toUtf8()).object();
    const QJsonArray frames = document.value("frames").toArray();
    // Four frames are expected: the main one, same origin, other origin and sandboxed, with
    // indexes 0 to 3 in this order.
    QCOMPARE(frames.size(), 4);
    QCOMPARE(document.value("main_url").toString(), base64(m_service->baseUrl() + "forms/entry.html"));
    const QStringList addresses{m_service->baseUrl() + "forms/entry.html",
                                m_service->baseUrl() + "forms/frame-same.html",
                                m_otherSite.baseUrl() + "forms/frame-other.html",
                                m_service->baseUrl() + "forms/frame-sandboxed.html"};
    for (int index = 0; index < frames.size(); ++index) {
        QCOMPARE(frames.at(index).toObject().value("index").toInt(), index);
        QCOMPARE(frames.at(index).toObject().value("url").toString(), base64(addresses.at(index)));
    }
    const QJsonObject sandboxed = frames.at(3).toObject();
    QVERIFY(sandboxed.value("is_skippable").toBool());
    QCOMPARE(sandboxed.value("forms").toArray().size(), 0);
    QCOMPARE(frames.at(2).toObject().value("forms").toArray().size(), 1);

    const QJsonArray forms = frames.at(0).toObject().value("forms").toArray();
    // Form 0 is the search form and form 1 the entry form with 14 fields. The group of fields
    // outside any form comes last, as form 2.
    QCOMPARE(forms.size(), 3);
    QVERIFY2(forms.at(0).toObject().value("is_skippable").toBool(), "a search box alone is no entry form");
    const QJsonObject entry = forms.at(1).toObject();
    QVERIFY(!entry.value("is_skippable").toBool());
    QCOMPARE(entry.value("fields_count").toInt(), 14);
    const QJsonArray outside = forms.at(2).toObject().value("fields").toArray();
    QCOMPARE(outside.size(), 2);
    QCOMPARE(outside.at(0).toObject().value("name").toString(), QStringLiteral("nl_mail"));

    const QJsonArray fields = entry.value("fields").toArray();
    const QJsonObject madame = fields.at(0).toObject();
    QCOMPARE(madame.value("type").toString(), QStringLiteral("RADIO"));
    // The radio's values map its position "0" to its value "mme".
    QCOMPARE(madame.value("values").toObject(), QJsonObject({{"0", "mme"}}));
    // Texts go out as the analyser's dictionaries are written.
    QCOMPARE(madame.value("associated_texts").toArray(), QJsonArray({"madame"}));
    QVERIFY(madame.value("probable_associated_texts").toArray().contains(QStringLiteral("civilite")));
    // Field 8 is the country select: 5 options remain once the empty option value is excluded.
    const QJsonObject country = fields.at(8).toObject();
    QCOMPARE(country.value("values").toObject().size(), 5);
    QVERIFY2(!country.value("values").toObject().contains(""), "an empty option value is no choice");
    QVERIFY(fields.at(10).toObject().value("probable_associated_texts").toArray().contains(
        QStringLiteral("combien de participants aurons-nous ?")));
    // Field 12 is the honeypot named "website", marked skippable.
    const QJsonObject honeypot = fields.at(12).toObject();
    QCOMPARE(honeypot.value("name").toString(), QStringLiteral("website"));
    QVERIFY(honeypot.value("is_skippable").toBool());
    // "vacances" is the value the search box holds, as autofill shows for "q".
    QVERIFY2(!m_detector->getDetectionJSON().contains("vacances"), "what a text field holds is never read");
}

void TestFormsDetectorPage::purposes_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("purpose");

    // Each row gives frame, form and field indexes into the analysis. Form 2 of frame 0 is the
    // group of fields outside any form.
    QTest::newRow("Madame") << 0 << 1 << 0 << int(FieldPurpose::Sexe);
    QTest::newRow("first name") << 0 << 1 << 2 << int(FieldPurpose::FirstName);
    QTest::newRow("last name") << 0 << 1 << 3 << int(FieldPurpose::LastName);
    QTest::newRow("day") << 0 << 1 << 4 << int(FieldPurpose::BirthDay);
    QTest::newRow("month") << 0 << 1 << 5 << int(FieldPurpose::BirthMonth);
    QTest::newRow("year") << 0 << 1 << 6 << int(FieldPurpose::BirthYear);
    QTest::newRow("road") << 0 << 1 << 7 << int(FieldPurpose::AddressRoad);
    QTest::newRow("country") << 0 << 1 << 8 << int(FieldPurpose::Country);
    QTest::newRow("e-mail") << 0 << 1 << 9 << int(FieldPurpose::Email);
    QTest::newRow("subsidiary question") << 0 << 1 << 10 << int(FieldPurpose::Random);
    QTest::newRow("terms") << 0 << 1 << 11 << int(FieldPurpose::Useless);
    QTest::newRow("e-mail outside forms") << 0 << 2 << 0 << int(FieldPurpose::Email);
    QTest::newRow("postal code, same origin") << 1 << 0 << 0 << int(FieldPurpose::PostalCode);
    QTest::newRow("city, same origin") << 1 << 0 << 1 << int(FieldPurpose::City);
    QTest::newRow("phone, other origin") << 2 << 0 << 0 << int(FieldPurpose::Phone);
}

void TestFormsDetectorPage::purposes()
{
    QFETCH(int, frame);
    QFETCH(int, form);
    QFETCH(int, field);
    QFETCH(int, purpose);

    DDS dds(0);
    // Parses the first run's analysis and compares each field's best purpose.
    QVERIFY(dds.fromJSON(m_detector->getAnalysisJSON().toStdString()));
    const DDSField &detected = dds.getFrames().at(frame).getForms().at(form).getFields().at(field);
    QCOMPARE(detected.getBestPurpose(), purpose);
}

// Read back by the page's own script in each frame: typed texts intact
// whatever they hold, options chosen by their keys, the right radio, and
// nothing typed into the honeypot, the search box or an unanswered box.
void TestFormsDetectorPage::autofill()
{
    QCOMPARE(m_status, FormsDetector::NoError);

    const QJsonObject main = FormPages::fieldStates(*m_view, 0);
    QCOMPARE(main.value("civ-mme").toBool(), true);
    QCOMPARE(main.value("civ-m").toBool(), false);
    QCOMPARE(main.value("prenom").toString(), kFirstName);
    QCOMPARE(main.value("nom").toString(), kLastName);
    // Day, month and country hold option keys, not the member's raw text.
    QCOMPARE(main.value("jour").toString(), QStringLiteral("5"));
    QCOMPARE(main.value("mois").toString(), QStringLiteral("3"));
    QCOMPARE(main.value("annee").toString(), QStringLiteral("1985"));
    QCOMPARE(main.value("rue").toString(), kRoad);
    QCOMPARE(main.value("pays").toString(), QStringLiteral("BE"));
    QCOMPARE(main.value("email").toString(), kEmail);
    const int answer = main.value("subsidiaire").toString().toInt();
    // The subsidiary question, detected as Random, gets a number between 100 and 100000 inclusive.
    QVERIFY2(answer >= 100 && answer <= 100000, qPrintable(main.value("subsidiaire").toString()));
    // The terms box, detected as Useless, stays unchecked, like nl_ok.
    QCOMPARE(main.value("reglement").toBool(), false);
    QCOMPARE(main.value("website").toString(), QString());
    QCOMPARE(main.value("q").toString(), QStringLiteral("vacances"));
    QCOMPARE(main.value("nl-mail").toString(), kEmail);
    QCOMPARE(main.value("nl_ok").toBool(), false);

    const QJsonObject same = FormPages::fieldStates(*m_view, 1);
    QCOMPARE(same.value("cp").toString(), kPostalCode);
    QCOMPARE(same.value("ville").toString(), kCity);
    const QJsonObject other = FormPages::fieldStates(*m_view, 2);
    QCOMPARE(other.value("tel").toString(), kPhone);
    QCOMPARE(other.value("prenom2").toString(), kFirstName);
    // Key.first is the frame index; frame 3 is the sandboxed one.
    for (const FormsDetector::FormKey &key : m_detector->getAutofillRules().keys())
        QVERIFY2(key.first != 3, "the sandboxed frame gets no rule");
}

// The page sees a member's typing: key codes, one input per character,
// changes and clicks.
void TestFormsDetectorPage::pageListeners()
{
    // The page's own script records in window.seen what it observed.
    const QJsonObject seen
        = QJsonDocument::fromJson(FormPages::evaluate(*m_view, 0, "JSON.stringify(window.seen)").toString().toUtf8())
              .object();
    QCOMPARE(seen.value("keys").toInt(), kLastName.size());
    QCOMPARE(seen.value("inputs").toInt(), kLastName.size());
    QCOMPARE(seen.value("changes").toArray(), QJsonArray({"nom", "rue", "pays"}));
    QCOMPARE(seen.value("clicks").toArray(), QJsonArray({"civ-mme"}));
}

void TestFormsDetectorPage::memberValuesNeverLogged()
{
    // The list must not be empty, or the loop below would prove nothing.
    QVERIFY(!m_logLines.isEmpty());
    for (const QString &value : {kFirstName, kLastName, kRoad, kEmail, kPostalCode, kCity, kPhone}) {
        for (const QString &line : qAsConst(m_logLines))
            QVERIFY2(!line.contains(value), qPrintable(line));
    }
}

// The step's cached rules fill a fresh page without the detector library.
void TestFormsDetectorPage::cachedRules()
{
    const std::unique_ptr<QWebView> view = openPage();
    QVERIFY(view);
    FormsDetector &detector = detectorOf(*view);
    // Passing the first run's analysis as the cache fills the page without detection, so the
    // detection document stays empty.
    QCOMPARE(run(detector, m_detector->getAnalysisJSON()), FormsDetector::NoError);
    QVERIFY(detector.getDetectionJSON().isEmpty());
    QCOMPARE(FormPages::fieldStates(*view, 0).value("nom").toString(), kLastName);
    QCOMPARE(FormPages::fieldStates(*view, 2).value("tel").toString(), kPhone);
}

void TestFormsDetectorPage::autofillStatus_data()
{
    QTest::addColumn<QString>("cache");
    QTest::addColumn<FormsDetector::DetectionStatus>("status");
    QTest::addColumn<QString>("city");

    // Both fields sit in frame 1, form 0, at indexes 0 and 1 from their order in the list.
    const CachedField postalCode{"cp", FieldType::TEXT, FieldPurpose::PostalCode, {}};
    const CachedField city{"ville", FieldType::TEXT, FieldPurpose::City, {}};
    QTest::newRow("filled") << cacheOf(1, 0, {postalCode, city}) << FormsDetector::NoError << kCity;
    // Frame 7 does not exist, since the page has 4 frames, and form 4 does not exist in frame 1.
    // Both end as FormNotFound with the city left empty.
    QTest::newRow("frame gone") << cacheOf(7, 0, {postalCode, city})
                                << FormsDetector::AutofillScriptExecutionFormNotFound << QString();
    QTest::newRow("form gone") << cacheOf(1, 4, {postalCode, city})
                               << FormsDetector::AutofillScriptExecutionFormNotFound << QString();
    QTest::newRow("field renamed") << cacheOf(1, 0, {postalCode, {"town", FieldType::TEXT, FieldPurpose::City, {}}})
                                   << FormsDetector::AutofillScriptExecutionFieldNotFound << QString();
    // A Javascript purpose runs its custom value with this bound to the field. A script that
    // throws ends the run with InvalidData.
    QTest::newRow("script of the field")
        << cacheOf(1, 0, {postalCode, {"ville", FieldType::TEXT, FieldPurpose::Javascript, "this.value = 'Gand';"}})
        << FormsDetector::NoError << QStringLiteral("Gand");
    QTest::newRow("script that throws")
        << cacheOf(1, 0, {postalCode, {"ville", FieldType::TEXT, FieldPurpose::Javascript, "throw 1;"}})
        << FormsDetector::AutofillScriptExecutionInvalidData << QString();
}

void TestFormsDetectorPage::autofillStatus()
{
    QFETCH(QString, cache);
    QFETCH(FormsDetector::DetectionStatus, status);
    QFETCH(QString, city);

    const std::unique_ptr<QWebView> view = openPage();
    QVERIFY(view);
    FormsDetector &detector = detectorOf(*view);
    QCOMPARE(run(detector, cache), status);
    QCOMPARE(FormPages::fieldStates(*view, 1).value("ville").toString(), city);
}

// A frame that left a field to the member does not keep the next frame from
// being filled; the end names what is left.
void TestFormsDetectorPage::partialFillGoesOn()
{
    const std::unique_ptr<QWebView> view = openPage();
    QVERIFY(view);
    FormsDetector &detector = detectorOf(*view);
    // The country select, field 8 of form 1, is given the option "ZZ", which does not exist. The
    // e-mail at index 9 and frame 1's fields are still filled. The status reports the failure, and
    // the message names the field's label and both indexes.
    const QString cache = cacheOf(QJsonArray{
        frameOf(0, 1, {{"pays", FieldType::SELECT, FieldPurpose::Custom, "ZZ", 8},
                       {"email", FieldType::TEXT, FieldPurpose::Email, {}, 9}}),
        frameOf(1, 0, {{"cp", FieldType::TEXT, FieldPurpose::PostalCode, {}},
                       {"ville", FieldType::TEXT, FieldPurpose::City, {}}})});
    QCOMPARE(run(detector, cache), FormsDetector::AutofillScriptExecutionInvalidData);
    QCOMPARE(FormPages::fieldStates(*view, 0).value("email").toString(), kEmail);
    QCOMPARE(FormPages::fieldStates(*view, 1).value("ville").toString(), kCity);
    QCOMPARE(detector.getAutofillMessage(),
             QStringLiteral("Left to fill by hand: \"Pays\" (form #1, field #8): no such option."));
}

// Once a run ended, every frame reports the field the member points at:
// also frames that had no rule, and whatever the run reached.
void TestFormsDetectorPage::errorReportingInEveryFrame_data()
{
    QTest::addColumn<QString>("cache");
    QTest::addColumn<FormsDetector::DetectionStatus>("status");

    // The first row has rules for the main frame only. In the second row the only rule is Useless,
    // so the run ends with AutofillScriptGenerationFailed before any autofill.
    QTest::newRow("rules for the main frame only")
        << cacheOf(0, 1, {{"email", FieldType::TEXT, FieldPurpose::Email, {}, 9}}) << FormsDetector::NoError;
    QTest::newRow("ended before the autofill")
        << cacheOf(0, 1, {{"email", FieldType::TEXT, FieldPurpose::Useless, {}, 9}})
        << FormsDetector::AutofillScriptGenerationFailed;
}

void TestFormsDetectorPage::errorReportingInEveryFrame()
{
    QFETCH(QString, cache);
    QFETCH(FormsDetector::DetectionStatus, status);

    const std::unique_ptr<QWebView> view = openPage();
    QVERIFY(view);
    FormsDetector &detector = detectorOf(*view);
    detector.setDetectionMode(FormsDetector::Encoder);
    QCOMPARE(run(detector, cache), status);
    // Reporting is turned on only after the run has ended.
    detector.enableErrorReporting(true);
    QSignalSpy reported(&detector, &FormsDetector::sig_report);
    FormPages::evaluate(*view, 1, QStringLiteral("document.getElementById('ville').click();"));
    FormPages::evaluate(*view, 2, QStringLiteral("document.getElementById('tel').click();"));
    FormPages::evaluate(*view, 0, QStringLiteral("document.getElementById('nom').click();"));
    QTRY_COMPARE(reported.count(), 3);
    // Each report is (frame, form, field) and arrives in click order. For example, "nom" is field
    // 3 of form 1 in frame 0, matching the "last name" row of purposes_data.
    QCOMPARE(reported.at(0), QVariantList({1u, 0u, 1u}));
    QCOMPARE(reported.at(1), QVariantList({2u, 0u, 0u}));
    QCOMPARE(reported.at(2), QVariantList({0u, 1u, 3u}));

    detector.enableErrorReporting(false);
    FormPages::evaluate(*view, 1, QStringLiteral("document.getElementById('cp').click();"));
    // After reporting is off, this gives any report time to arrive before the count is checked
    // again.
    QTest::qWait(50);
    QCOMPARE(reported.count(), 3);
}

TOLVI_TEST_GUI_MAIN(TestFormsDetectorPage)
#include "tst_FormsDetectorPage.moc"
