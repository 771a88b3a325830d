/*
 * Tests reading and writing a DDS as JSON, a tree of frames holding forms holding fields. fromJSON
 * refuses input it cannot use and reports each problem as a stderr line, which StderrCapture
 * collects. Otherwise it keeps reading past wrongly typed members, converting or dropping them.
 * toJSON writes sorted keys with non-ASCII text escaped. Fixtures use single quotes that jsonOf
 * turns into double quotes, and withFields wraps field objects in one frame and one form, whose
 * first field firstField reaches. Several tests write, reread and write again to show that the
 * text does not change.
 */
#include "TolviTest.h"

#include "DDS.h"
#include "FieldPurpose.h"
#include "StdStrings.h"
#include "StderrCapture.h"

#include <json/json.h>

#include <climits>
#include <memory>

namespace {

std::string jsonOf(const char *text)
{
    std::string json(text);
    // Single quotes keep the fixtures readable.
    for (char &c : json) {
        // Every single quote becomes a double quote, so a fixture cannot carry a literal
        // apostrophe.
        if (c == '\'')
            c = '"';
    }
    return json;
}

// A document of one frame and one form holding the given field objects.
std::string withFields(const std::string &fields)
{
    // Both counts are 1, but a count only decides whether its list is read (see counts), so
    // several field objects can still be passed in.
    return jsonOf("{'frames':[{'index':0,'forms_count':1,'forms':[{'index':0,'fields_count':1,"
                  "'fields':[")
           + jsonOf(fields.c_str()) + "]}]}]}";
}

const DDSField &firstField(const DDS &dds)
{
    return dds.getFrames().at(0).getForms().at(0).getFields().at(0);
}

bool isAscii(const std::string &text)
{
    // Any byte at or above 0x80 is non-ASCII; invalidUtf8 uses this to show that the writer
    // escapes all such bytes.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

class TestDDSJson : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void writerText();
    void sameTextAsTheLibrary();
    void roundTrip();
    void listForms();
    void counts_data();
    void counts();
    void delays_data();
    void delays();
    void skippableField();
    void detections();

    void wrongKinds();
    void nesting();
    void hugeText();
    void numbersBeyondInt();
    void invalidUtf8();
};

void TestDDSJson::refusals_data()
{
    QTest::addColumn<std::string>("json");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::string>("mainUrl");
    QTest::addColumn<int>("unitTestId");

    // One message for each stage of refusal: text that does not parse, a root that is not an
    // object, and a frames member that is neither an array nor an object.
    const QString unparsable = QStringLiteral("Unable to parse JSON.");
    const QString empty = QStringLiteral("JSON seems empty.");
    const QString noFrames =
        QStringLiteral("\"frames\" is not an json array or object. The parsing cannot continue !");

    // Empty, truncated and bare-word input fail to parse. Array, null, text and number roots, and
    // the empty object, are all reported as empty.
    QTest::newRow("empty text") << std::string() << unparsable << std::string() << 0;
    QTest::newRow("cut short") << jsonOf("{'frames':[") << unparsable << std::string() << 0;
    QTest::newRow("bare word") << std::string("frames") << unparsable << std::string() << 0;
    QTest::newRow("empty object") << std::string("{}") << empty << std::string() << 0;
    QTest::newRow("array root") << jsonOf("[{'frames':[]}]") << empty << std::string() << 0;
    QTest::newRow("empty array") << std::string("[]") << empty << std::string() << 0;
    QTest::newRow("null") << std::string("null") << empty << std::string() << 0;
    QTest::newRow("text root") << jsonOf("'x'") << empty << std::string() << 0;
    QTest::newRow("number root") << std::string("5") << empty << std::string() << 0;
    // main_url and unit_test_id are taken before frames is checked, so a row refused over frames
    // still shows them. The encoded address comes back in plain form, and the id 7 or -2 is kept.
    QTest::newRow("frames a number")
        << jsonOf("{'main_url':'aHR0cDovLzEyNy4wLjAuMS8=','unit_test_id':7,'frames':3}") << noFrames
        << std::string("http://127.0.0.1/") << 7;
    QTest::newRow("frames a text") << jsonOf("{'frames':'[]'}") << noFrames << std::string() << 0;
    QTest::newRow("frames missing") << jsonOf("{'unit_test_id':-2}") << noFrames << std::string() << -2;
}

void TestDDSJson::refusals()
{
    QFETCH(std::string, json);
    QFETCH(QString, message);
    QFETCH(std::string, mainUrl);
    QFETCH(int, unitTestId);

    // Exactly one stderr line is expected, and no frame survives a refusal.
    StderrCapture errors;
    DDS dds(0);
    QVERIFY(!dds.fromJSON(json));
    QCOMPARE(errors.getLines(), QStringList{message});
    QVERIFY(dds.getFrames().empty());
    QCOMPARE(dds.getMainUrl(), mainUrl);
    QCOMPARE(dds.getUnitTestId(), unitTestId);
}

void TestDDSJson::writerText()
{
    DDS dds(0);
    dds.setMainUrl("http://127.0.0.1/jeu");
    DDSForm &form = dds.addFrame(0).addForm(1);
    DDSField &field = form.addField(2);
    field.setType(FieldType::SELECT);
    field.setIdAttribute("civ");
    field.setNameAttribute("civilite");
    field.setValue("2", "Monsieur");
    field.setValue("1", "Madame");
    field.addAssociatedText("Civilit\xc3\xa9");
    // The links are given out of key order, and the writer sorts them.
    field.addDetection(FieldPurpose::Sexe, 25, Detection::Links{{"1", "2"}, {"0", "1"}});
    // Purpose 0 is written under the name Undetermined.
    field.addDetection(0, -1);
    field.setDelayBeforeBlurring(100);
    field.setDelayBeforeNextField(300);
    // The second field is only marked skippable, yet it is still written with every member at its
    // default.
    form.addField(3).setSkippable(true);

    const std::string expected =
        "{\"base_unit_test_id\":0,\"create_unit_test\":true,\"frame_count\":1,\"frames\":[{\"forms\":"
        "[{\"fields\":[{\"associated_texts\":[\"Civilit\\u00e9\"],\"delay\":300,\"delay_after_focus\":0,"
        "\"delay_before_blurring\":100,\"delay_before_next_field\":300,\"detections\":{\"Sexe\":"
        "{\"links\":{\"0\":\"1\",\"1\":\"2\"},\"score\":25},\"Undetermined\":{\"links\":{},\"score\":-1}},"
        "\"has_multiple_values\":true,\"id\":\"civ\",\"index\":2,\"is_skippable\":false,\"name\":"
        "\"civilite\",\"probable_associated_texts\":[],\"type\":\"SELECT\",\"values\":{\"1\":\"Madame\","
        "\"2\":\"Monsieur\"}},{\"associated_texts\":[],\"delay\":0,\"delay_after_focus\":0,"
        "\"delay_before_blurring\":0,\"delay_before_next_field\":0,\"detections\":{},"
        "\"has_multiple_values\":false,\"id\":\"\",\"index\":3,\"is_skippable\":true,\"name\":\"\","
        "\"probable_associated_texts\":[],\"type\":\"UNDEFINED\",\"values\":{}}],\"fields_count\":2,"
        "\"index\":1,\"is_skippable\":false}],\"forms_count\":1,\"index\":0,\"is_skippable\":false,"
        "\"url\":\"\"}],\"main_url\":\"aHR0cDovLzEyNy4wLjAuMS9qZXU=\",\"unit_test_device\":\"desktop\","
        "\"unit_test_id\":0}\n";
    QCOMPARE(dds.toJSON(true), expected);
}

void TestDDSJson::sameTextAsTheLibrary()
{
    // Holds a quote, a backslash, a slash, the short escapes, other control bytes, DEL, an
    // embedded NUL, multi-byte UTF-8 and invalid bytes. sizeof - 1 drops only the terminating NUL,
    // so the embedded NUL stays in the string.
    const char raw[] = "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\0z \xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\xff";
    const std::string awkward(raw, sizeof raw - 1);
    DDS dds(-3);
    dds.setMainUrl(awkward);
    DDSFrame &frame = dds.addFrame(-1);
    frame.addForm(0);
    DDSField &field = frame.addForm(7).addField(1);
    // 12 lies outside the enum.
    field.setType(static_cast<FieldType>(12));
    field.setIdAttribute(awkward);
    field.setNameAttribute(std::string());
    // Two names that fall together once repaired: the later one stays.
    field.setValue("k\x80", "first");
    field.setValue("k\xff", "second");
    // An empty option name and, on the next line, an empty option value.
    field.setValue("", awkward);
    field.setValue(awkward, "");
    field.addAssociatedText(awkward);
    field.addProbableAssociatedText(std::string());
    // Written by name: "Email" before "Sexe"; 55 has no name of its own.
    field.addDetection(FieldPurpose::Sexe, INT_MIN, Detection::Links{{awkward, "x"}});
    field.addDetection(FieldPurpose::Email, INT_MAX);
    field.addDetection(0, 1);
    // Both 0 and 55 are written as Undetermined. The check below finds that member holding 55's
    // score of 2, not 1 and not the sum 3. The reparse comparison rules out a second Undetermined
    // member, since the library would keep only one of them.
    field.addDetection(55, 2);
    field.setDelayAfterFocus(-5);
    frame.addForm(8).setSkippable(true);
    dds.addFrame(2).setSkippable(true);

    // The output is parsed with jsoncpp and written back with no indentation and no comments.
    // Equal text plus the trailing newline shows that the escaping, key order and number forms
    // match the library's own compact writer.
    const std::string written = dds.toJSON(true);
    Json::CharReaderBuilder readerBuilder;
    const std::unique_ptr<Json::CharReader> reader(readerBuilder.newCharReader());
    Json::Value root;
    QVERIFY(reader->parse(written.data(), written.data() + written.size(), &root, nullptr));
    Json::StreamWriterBuilder writerBuilder;
    writerBuilder["indentation"] = "";
    writerBuilder["commentStyle"] = "None";
    QCOMPARE(written, Json::writeString(writerBuilder, root) + "\n");
    QVERIFY(written.find("\"k\\ufffd\":\"second\"") != std::string::npos);
    QVERIFY(written.find("\"Undetermined\":{\"links\":{},\"score\":2}") != std::string::npos);
}

void TestDDSJson::roundTrip()
{
    // The leading comment shows that the reader accepts comments. The SELECT field gives its
    // values as an array, and the Custom detection carries a custom_value.
    const std::string detection = jsonOf(
        "/* detection script output */ {'main_url':'aHR0cDovLzEyNy4wLjAuMTo4MDgwL2pldQ==',"
        "'unit_test_id':12,'frames':[{'index':0,'url':'aHR0cDovLzEyNy4wLjAuMS9m','forms_count':2,"
        "'forms':[{'index':0,'fields_count':2,'fields':[{'index':0,'type':'TEXT','id':'nom',"
        "'name':'nom','values':{'0':''},'associated_texts':['Nom'],"
        "'probable_associated_texts':['Vos coordonn\xc3\xa9" "es'],'delay_after_focus':50,"
        "'delay_before_blurring':60,'delay_before_next_field':70,'detections':{'LastName':"
        "{'score':6,'links':{}},'Custom':{'score':1,'custom_value':'{LastName}'}}},"
        "{'index':1,'type':'SELECT','id':'','name':'mois','values':['Mois','Janv.','F\xc3\xa9vr.'],"
        "'associated_texts':[],'probable_associated_texts':[],'detections':{'BirthMonth':"
        "{'score':13,'links':{'01':'1','02':'2'}}}}]},{'index':1,'is_skippable':true,"
        "'fields_count':0}]},{'index':1,'is_skippable':true}]}");

    DDS first(0);
    QVERIFY(first.fromJSON(detection));
    // Reading what was written and writing it again must give the same text.
    const std::string written = first.toJSON(false);
    DDS second(0);
    QVERIFY(second.fromJSON(written));
    QCOMPARE(second.toJSON(false), written);

    // main_url was read in encoded form and is held decoded.
    QCOMPARE(second.getMainUrl(), std::string("http://127.0.0.1:8080/jeu"));
    QCOMPARE(second.getUnitTestId(), 12);
    QCOMPARE(second.getFrames().size(), size_t(2));
    QVERIFY(second.getFrames()[1].isSkippable());
    // The reader leaves frame addresses out.
    QCOMPARE(second.getFrames()[0].getUrl(), std::string());
    QVERIFY(second.getFrames()[0].getForms()[1].isSkippable());
    const DDSField &name = firstField(second);
    QCOMPARE(name.getProbableAssociatedTexts(), DDSField::Texts{"Vos coordonn\xc3\xa9" "es"});
    QCOMPARE(name.getDelayAfterFocus(), 50);
    QCOMPARE(name.getDelayBeforeBlurring(), 60);
    QCOMPARE(name.getDelayBeforeNextField(), 70);
    QCOMPARE(name.getDetection(FieldPurpose::LastName).getScore(), 6);
    // The custom value is read, never written.
    QCOMPARE(firstField(first).getDetection(FieldPurpose::Custom).getCustomValue(),
             std::string("{LastName}"));
    // The written text lacks the member, which is why the custom value is checked on first, which
    // read it from the input.
    QVERIFY(written.find("custom_value") == std::string::npos);
    // Values from an array are keyed by position, so "2" is the third entry.
    const DDSField &month = second.getFrames()[0].getForms()[0].getFields()[1];
    QCOMPARE(month.getValue("2"), std::string("F\xc3\xa9vr."));
    QCOMPARE(month.getDetection(FieldPurpose::BirthMonth).getLinks(),
             (Detection::Links{{"01", "1"}, {"02", "2"}}));
}

void TestDDSJson::listForms()
{
    // Objects stand for arrays, their members taken in key order.
    const std::string json = jsonOf(
        "{'frames':{'b':{'index':2},'a':{'index':1,'forms_count':1,'forms':{'x':{'index':5,"
        "'fields_count':1,'fields':{'k2':{'index':8},'k1':{'index':7,'type':'SELECT',"
        "'values':['Choisir','Belgique',3],'associated_texts':{'z':'Pays','y':'Country'},"
        "'probable_associated_texts':['Adresse',null],"
        "'detections':{'Country':{'score':5,'links':['0','1']}}}}}}}}}");
    // Frames a and b come out with indices 1 then 2, fields k1 before k2, and texts y before z.
    // Scalars in a list become text (3 gives "3", null gives ""), and an array of links is keyed
    // by position.
    DDS dds(0);
    QVERIFY(dds.fromJSON(json));
    QCOMPARE(dds.getFrames().size(), size_t(2));
    QCOMPARE(dds.getFrames()[0].getIndex(), 1);
    QCOMPARE(dds.getFrames()[1].getIndex(), 2);
    const DDSForm &form = dds.getFrames()[0].getForms().at(0);
    QCOMPARE(form.getIndex(), 5);
    QCOMPARE(form.getFields().size(), size_t(2));
    const DDSField &field = form.getFields()[0];
    QCOMPARE(field.getIndex(), 7);
    QCOMPARE(form.getFields()[1].getIndex(), 8);
    QCOMPARE(field.getValues(),
             (DDSField::Values{{"0", "Choisir"}, {"1", "Belgique"}, {"2", "3"}}));
    QCOMPARE(field.getAssociatedTexts(), (DDSField::Texts{"Country", "Pays"}));
    QCOMPARE(field.getProbableAssociatedTexts(), (DDSField::Texts{"Adresse", ""}));
    QCOMPARE(field.getDetection(FieldPurpose::Country).getLinks(),
             (Detection::Links{{"0", "0"}, {"1", "1"}}));
}

void TestDDSJson::counts_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("forms");
    QTest::addColumn<int>("fields");

    // Three forms, each of three fields, behind the same count.
    QTest::newRow("zero") << "0" << 0 << 0;
    QTest::newRow("negative") << "-1" << 0 << 0;
    QTest::newRow("missing") << QString() << 0 << 0;
    QTest::newRow("text") << "'3'" << 0 << 0;
    QTest::newRow("null") << "null" << 0 << 0;
    // A count of zero, a negative, a missing, a text or a null count reads no list. Counts of 1,
    // 50, true, 0.5 and 1e300 read the whole list whatever its length, so 1 and 50 both give 3
    // forms and 9 fields.
    QTest::newRow("smaller than the list") << "1" << 3 << 9;
    QTest::newRow("larger than the list") << "50" << 3 << 9;
    QTest::newRow("true") << "true" << 3 << 9;
    QTest::newRow("fraction") << "0.5" << 3 << 9;
    QTest::newRow("beyond 64 bits") << "1e300" << 3 << 9;
}

void TestDDSJson::counts()
{
    QFETCH(QString, count);
    QFETCH(int, forms);
    QFETCH(int, fields);

    // An empty row leaves the member out; otherwise the row's text is pasted in raw, so "'3'"
    // becomes a JSON string.
    const auto counted = [&count](const std::string &name) {
        return count.isEmpty() ? std::string() : "'" + name + "':" + count.toStdString() + ",";
    };
    // Each form holds three empty field objects, each frame holds three forms, and both levels
    // share the count.
    const std::string form = "{" + counted("fields_count") + "'fields':[{},{},{}]}";
    const std::string frame =
        "{" + counted("forms_count") + "'forms':[" + form + "," + form + "," + form + "]}";

    DDS dds(0);
    // Reading succeeds whatever the count; only the amount read changes.
    QVERIFY(dds.fromJSON(jsonOf(("{'frames':[" + frame + "]}").c_str())));
    const DDSFrame::Forms &read = dds.getFrames().at(0).getForms();
    QCOMPARE(int(read.size()), forms);
    int fieldCount = 0;
    for (const DDSForm &item : read)
        fieldCount += int(item.getFields().size());
    QCOMPARE(fieldCount, fields);
}

void TestDDSJson::delays_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<int>("nextField");

    // delay_before_next_field wins when it is a number, and null or a text falls back to delay. A
    // negative delay reads as 0, and a skippable field keeps 0 because its other members are not
    // read.
    QTest::newRow("delay only") << "'delay':300" << 300;
    QTest::newRow("both") << "'delay':300,'delay_before_next_field':40" << 40;
    QTest::newRow("next field null") << "'delay':300,'delay_before_next_field':null" << 300;
    QTest::newRow("next field a text") << "'delay':300,'delay_before_next_field':'x'" << 300;
    QTest::newRow("negative") << "'delay':-1" << 0;
    QTest::newRow("skippable") << "'delay':300,'is_skippable':true" << 0;
}

void TestDDSJson::delays()
{
    QFETCH(QString, members);
    QFETCH(int, nextField);

    DDS dds(0);
    QVERIFY(dds.fromJSON(withFields("{'index':0," + members.toStdString() + "}")));
    QCOMPARE(firstField(dds).getDelayBeforeNextField(), nextField);
}

void TestDDSJson::skippableField()
{
    DDS dds(0);
    QVERIFY(dds.fromJSON(withFields(
        "{'index':4,'is_skippable':true,'type':'TEXT','id':'hp','name':'website',"
        "'values':{'0':'x'},'associated_texts':['Site'],'delay_after_focus':9,"
        "'detections':{'Useless':{'score':50},'Sexe':{'score':10,'links':{'0':'f'}}}}")));
    // For a skippable field only the index, the flag and the detection scores survive. Type,
    // attributes, options, texts, delays and links are dropped.
    const DDSField &field = firstField(dds);
    QCOMPARE(field.getIndex(), 4);
    QVERIFY(field.isSkippable());
    QCOMPARE(field.getType(), FieldType::UNDEFINED);
    QVERIFY(field.getIdAttribute().empty() && field.getNameAttribute().empty());
    QVERIFY(!field.hasMultipleValues());
    QVERIFY(field.getAssociatedTexts().empty());
    QCOMPARE(field.getDelayAfterFocus(), 0);
    QCOMPARE(field.getDetection(FieldPurpose::Useless).getScore(), 50);
    QVERIFY(field.getDetection(FieldPurpose::Sexe).getLinks().empty());
}

void TestDDSJson::detections()
{
    StderrCapture errors;
    DDS dds(0);
    // In the first field, Nom and Prenom are not purpose names while Javascript is. In the second
    // field, Email is a bare number and BirthDay is an empty object.
    QVERIFY(dds.fromJSON(withFields(
        "{'index':0,'type':'TEXT','detections':{'Sexe':{'score':10,'links':{'0':'f'}},"
        "'Nom':{'score':3},'Prenom':{'score':4},'Javascript':{'score':2,'custom_value':'go()'}}},"
        "{'index':1,'type':'SELECT','values':{'a':'Madame','b':'Monsieur'},"
        "'detections':{'Sexe':{'score':7,'links':null},'Country':{'score':1,'links':'be'},"
        "'Email':5,'BirthDay':{}}}")));
    // Only Email's bare number draws a message. Null or text links and an empty detection object
    // pass without one.
    QCOMPARE(errors.getLines(), QStringList{"A detection is not an json object, skipped."});

    const DDSForm &form = dds.getFrames()[0].getForms()[0];
    const DDSField &text = form.getFields()[0];
    // Links are left out on a field without options.
    QCOMPARE(text.getDetection(FieldPurpose::Sexe).getScore(), 10);
    QVERIFY(text.getDetection(FieldPurpose::Sexe).getLinks().empty());
    // Names that are no purpose's go under 0, their scores added.
    QCOMPARE(text.getDetection(0).getScore(), 7);
    QCOMPARE(text.getDetection(FieldPurpose::Javascript).getCustomValue(), std::string("go()"));

    const DDSField &list = form.getFields()[1];
    // On the field with options, links that are null or a text read as no links while the score is
    // kept. The skipped Email leaves no entry, but the empty BirthDay object still creates one.
    QCOMPARE(list.getDetection(FieldPurpose::Sexe).getScore(), 7);
    QCOMPARE(list.getDetection(FieldPurpose::Country).getScore(), 1);
    QVERIFY(list.getDetection(FieldPurpose::Country).getLinks().empty());
    QVERIFY(list.getDetections().count(FieldPurpose::Email) == 0);
    QVERIFY(list.getDetections().count(FieldPurpose::BirthDay) == 1);

    const std::string written = dds.toJSON(false);
    // The merged score of 7 is written back under Undetermined.
    QVERIFY(written.find("\"Undetermined\":{\"links\":{},\"score\":7}") != std::string::npos);
}

void TestDDSJson::wrongKinds()
{
    StderrCapture errors;
    DDS dds(0);
    // main_url as an object and unit_test_id as a text read as empty and 0. A number or null in
    // frames, an array in forms and true in fields are each skipped with a message, in document
    // order. Fields or forms given as text draw their own message, while a text count ('x')
    // quietly reads no fields.
    QVERIFY(dds.fromJSON(jsonOf(
        "{'main_url':{'a':1},'unit_test_id':'9','frames':[5,null,{'index':'3','is_skippable':{},"
        "'forms_count':2,'forms':[[],{'index':[1],'fields_count':'x','fields':[]},"
        "{'index':1,'fields_count':1,'fields':'none'},"
        "{'index':2,'fields_count':1,'fields':[true,{'index':2.7,'type':['TEXT'],'id':true,"
        "'name':{'first':'x'},'values':'abc','associated_texts':7,"
        "'probable_associated_texts':[{'a':1},12,false],'detections':'Email',"
        "'delay_after_focus':'100','is_skippable':1}]}]},"
        "{'index':1,'forms_count':1,'forms':'none'}]}")));
    QCOMPARE(errors.getLines(),
             (QStringList{"A frame is not an json object, skipped.",
                          "A frame is not an json object, skipped.",
                          "A form is not an json object, skipped.",
                          "\"fields\" is not an json array/object.",
                          "A field is not an json object, skipped.",
                          "\"forms\" is not an json array/object."}));
    QCOMPARE(dds.getMainUrl(), std::string());
    QCOMPARE(dds.getUnitTestId(), 0);
    QCOMPARE(dds.getFrames().size(), size_t(2));
    const DDSFrame &frame = dds.getFrames()[0];
    // The text index '3' reads as 0, and the object is_skippable reads as false.
    QCOMPARE(frame.getIndex(), 0);
    QVERIFY(!frame.isSkippable());
    // Three of the four form entries remain, the empty array being skipped.
    QCOMPARE(frame.getForms().size(), size_t(3));
    QCOMPARE(frame.getForms()[0].getIndex(), 0);
    QVERIFY(frame.getForms()[0].getFields().empty());
    const DDSField &field = frame.getForms()[2].getFields().at(0);
    // The index 2.7 is truncated to 2.
    QCOMPARE(field.getIndex(), 2);
    // A number is true, so nothing else of the field is read.
    QVERIFY(field.isSkippable());

    DDS numbers(0);
    // The same odd members on a field that is not skippable: true and 12 become text, objects and
    // arrays become empty, and a text or an array where a number or list is wanted reads as 0 or
    // nothing.
    QVERIFY(numbers.fromJSON(withFields(
        "{'index':1,'type':['TEXT'],'id':true,'name':{'first':'x'},'values':'abc',"
        "'associated_texts':7,'probable_associated_texts':[{'a':1},12,false],"
        "'delay_after_focus':'100','delay_before_blurring':[5]}")));
    const DDSField &converted = firstField(numbers);
    QCOMPARE(converted.getType(), FieldType::UNDEFINED);
    QCOMPARE(converted.getIdAttribute(), std::string("true"));
    QCOMPARE(converted.getNameAttribute(), std::string());
    QVERIFY(!converted.hasMultipleValues());
    QVERIFY(converted.getAssociatedTexts().empty());
    QCOMPARE(converted.getProbableAssociatedTexts(), (DDSField::Texts{"", "12", "false"}));
    QCOMPARE(converted.getDelayAfterFocus(), 0);
    QCOMPARE(converted.getDelayBeforeBlurring(), 0);
}

void TestDDSJson::nesting()
{
    // 100000 levels of arrays, and then of objects, inside frames; both must be refused with the
    // plain parse message and nothing else.
    const int depth = 100000;
    const std::string arrays = "{\"frames\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    std::string objects = "{\"frames\":[";
    for (int i = 0; i < depth; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(depth, '}') + "]}";

    for (const std::string &json : {arrays, objects}) {
        StderrCapture errors;
        DDS dds(0);
        QVERIFY(!dds.fromJSON(json));
        QCOMPARE(errors.getLines(), QStringList{"Unable to parse JSON."});
    }
}

void TestDDSJson::hugeText()
{
    // A name of 10 MiB must survive reading and writing whole.
    const std::string name(10 * 1024 * 1024, 'n');
    DDS dds(0);
    QVERIFY(dds.fromJSON(withFields("{'index':0,'name':'" + name + "'}")));
    QCOMPARE(firstField(dds).getNameAttribute().size(), name.size());
    const std::string written = dds.toJSON(false);
    QVERIFY(written.find("\"name\":\"" + name + "\"") != std::string::npos);
}

void TestDDSJson::numbersBeyondInt()
{
    DDS dds(0);
    // Integers beyond the int range, whether large, negative or in exponent form, read as 0, while
    // forms_count and fields_count of that kind still read their lists. 2147483647 is kept.
    QVERIFY(dds.fromJSON(jsonOf(
        "{'unit_test_id':4294967296,'frames':[{'index':1099511627776,'forms_count':"
        "18446744073709551615,'forms':[{'index':-2147483649,'fields_count':1e300,'fields':"
        "[{'index':1e30,'delay_after_focus':4294967295,'delay_before_blurring':2147483648,"
        "'delay_before_next_field':2147483647,'detections':{'Email':{'score':-9223372036854775808},"
        "'Phone':{'score':2147483647}}}]}]}]}")));
    QCOMPARE(dds.getUnitTestId(), 0);
    QCOMPARE(dds.getFrames()[0].getIndex(), 0);
    QCOMPARE(dds.getFrames()[0].getForms()[0].getIndex(), 0);
    const DDSField &field = firstField(dds);
    QCOMPARE(field.getIndex(), 0);
    QCOMPARE(field.getDelayAfterFocus(), 0);
    QCOMPARE(field.getDelayBeforeBlurring(), 0);
    QCOMPARE(field.getDelayBeforeNextField(), 2147483647);
    QCOMPARE(field.getDetection(FieldPurpose::Email).getScore(), 0);
    QCOMPARE(field.getDetection(FieldPurpose::Phone).getScore(), 2147483647);
    // Email's out-of-range score became 0, so Phone, with INT_MAX, is the best purpose.
    QCOMPARE(field.getBestPurpose(), int(FieldPurpose::Phone));
}

void TestDDSJson::invalidUtf8()
{
    // A stray continuation byte, a lead byte cut short by an ASCII letter,
    // an encoded surrogate, a lead byte at the very end; then valid text.
    const std::string broken = "a\x80" "b\xc3" "A\xed\xa0\x80" "\xf0\x9f\x98\x80" "c\xc3";
    DDS dds(0);
    DDSField &field = dds.addFrame(0).addForm(0).addField(0);
    field.setNameAttribute(broken);
    field.setValue(broken, "\xc3\xa9t\xc3\xa9");
    field.addAssociatedText(broken);

    const std::string written = dds.toJSON(false);
    // Every non-ASCII byte, including the invalid ones, leaves the writer escaped.
    QVERIFY(isAscii(written));
    DDS reread(0);
    StderrCapture errors;
    // Rereading the written text prints nothing to stderr.
    QVERIFY(reread.fromJSON(written));
    QVERIFY(errors.getText().empty());
    // Each bad run becomes one replacement character, except the encoded surrogate, whose three
    // bytes give three. The valid four-byte sequence and the ASCII letters stay as they are.
    const std::string repaired = "a\xef\xbf\xbd" "b\xef\xbf\xbd" "A\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                                 "\xf0\x9f\x98\x80" "c\xef\xbf\xbd";
    const DDSField &back = firstField(reread);
    QCOMPARE(back.getNameAttribute(), repaired);
    QCOMPARE(back.getAssociatedTexts(), DDSField::Texts{repaired});
    QCOMPARE(back.getValue(repaired), std::string("\xc3\xa9t\xc3\xa9"));
    // Writing the repaired document again gives identical text, so the repair happens once.
    QCOMPARE(reread.toJSON(false), written);
}

TOLVI_TEST_MAIN(TestDDSJson)
#include "tst_DDSJson.moc"
