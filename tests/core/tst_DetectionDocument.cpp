#include "TolviTest.h"

#include "BuiltinAnalyzer.h"
#include "DetectionDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The detection document the analysers read: the frames in walk order with
// the program's index and address, whatever the libraries' descriptions say
// of them; silent and unusable child frames kept as skippable frames; the
// main frame's failure and the size limit make no document.
class TestDetectionDocument : public QObject
{
    Q_OBJECT

private slots:
    void frames();
    void childFrames_data();
    void childFrames();
    void mainFrameUnusable_data();
    void mainFrameUnusable();
    void loneSurrogates();
    void sizeLimit();
};

namespace {

const QString kMain = QStringLiteral("http://127.0.0.1/entree.html");
const QString kChild = QStringLiteral("http://127.0.0.1/cadre.html");

QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

DetectionDocument::Frame described(const QString &address, const QString &description)
{
    return {address, description, true};
}

QJsonObject parsed(const QString &document)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(document.toUtf8(), &error).object();
    return error.error == QJsonParseError::NoError ? object : QJsonObject();
}

} // namespace

// Members by name around the frames, each frame's own members kept, the
// program's "index" and "url" in place of the description's; the built-in
// analyser reads the whole.
void TestDetectionDocument::frames()
{
    const QString document = DetectionDocument::assemble(
        {described(kMain, QStringLiteral(R"({"forms_count":1,"forms":[{"index":0,"fields":[]}],"index":7,"url":"eA=="})")),
         described(kChild, QStringLiteral(R"({"forms_count":0,"forms":[],"note":"\u00e9"})"))},
        1 << 20);
    QVERIFY(document.startsWith(QStringLiteral("{\"base_unit_test_id\":0,\"create_unit_test\":false,\"frame_count\":2,")));
    const QJsonObject object = parsed(document);
    QCOMPARE(object.keys(), QStringList({"base_unit_test_id", "create_unit_test", "frame_count", "frames", "main_url",
                                         "unit_test_device", "unit_test_id"}));
    QCOMPARE(object.value("main_url").toString(), base64(kMain));
    const QJsonArray frames = object.value("frames").toArray();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).toObject().value("index").toInt(), 0);
    QCOMPARE(frames.at(0).toObject().value("url").toString(), base64(kMain));
    QCOMPARE(frames.at(0).toObject().value("forms_count").toInt(), 1);
    QCOMPARE(frames.at(1).toObject().value("index").toInt(), 1);
    QCOMPARE(frames.at(1).toObject().value("url").toString(), base64(kChild));
    QCOMPARE(frames.at(1).toObject().value("note").toString(), QStringLiteral("\u00e9"));
    QCOMPARE(document.count(QStringLiteral("\"index\":")), 3);
    std::string analysed;
    QVERIFY(BuiltinAnalyzer().analyse(document.toStdString(), analysed));
}

// A child frame that said nothing (no script ran there), or whose answer is
// no object with members, stays in its place, skippable and without forms.
void TestDetectionDocument::childFrames_data()
{
    QTest::addColumn<bool>("saidSomething");
    QTest::addColumn<QString>("description");

    QTest::newRow("silent") << false << QString();
    QTest::newRow("an empty object") << true << QStringLiteral(" {} ");
    QTest::newRow("a list") << true << QStringLiteral(R"([{"forms":[]}])");
    QTest::newRow("two objects") << true << QStringLiteral(R"({"forms":[]},"main_url":"eA==")");
    QTest::newRow("a number beyond a double") << true << QStringLiteral(R"({"forms":[],"note":1e400})");
}

void TestDetectionDocument::childFrames()
{
    QFETCH(bool, saidSomething);
    QFETCH(QString, description);

    const QString document = DetectionDocument::assemble(
        {described(kMain, QStringLiteral(R"({"forms":[]})")), {kChild, description, saidSomething},
         described(kChild, QStringLiteral(R"({"forms":[],"third":true})"))},
        1 << 20);
    const QJsonArray frames = parsed(document).value("frames").toArray();
    QCOMPARE(frames.size(), 3);
    const QJsonObject silent = frames.at(1).toObject();
    QCOMPARE(silent.keys(), QStringList({"forms", "forms_count", "index", "is_skippable", "url"}));
    QVERIFY(silent.value("is_skippable").toBool());
    QCOMPARE(silent.value("index").toInt(), 1);
    QVERIFY(frames.at(2).toObject().value("third").toBool());
}

void TestDetectionDocument::mainFrameUnusable_data()
{
    QTest::addColumn<bool>("saidSomething");
    QTest::addColumn<QString>("description");

    QTest::newRow("silent") << false << QString();
    QTest::newRow("an empty object") << true << QStringLiteral("{}");
    QTest::newRow("not JSON") << true << QStringLiteral("{forms: []}");
}

void TestDetectionDocument::mainFrameUnusable()
{
    QFETCH(bool, saidSomething);
    QFETCH(QString, description);

    QVERIFY(DetectionDocument::assemble({{kMain, description, saidSomething}, described(kChild, "{\"forms\":[]}")},
                                        1 << 20)
                .isEmpty());
    QVERIFY(DetectionDocument::assemble({}, 1 << 20).isEmpty());
}

// A lone half of a surrogate pair, which the analysers' reader refuses (and
// the whole document with it), becomes the replacement character; whole
// pairs and an escaped backslash before "ud800" stay.
void TestDetectionDocument::loneSurrogates()
{
    const QString document = DetectionDocument::assemble(
        {described(kMain, QStringLiteral(R"({"forms":[],"note":"\ud800 \\udc00 \udfff\ud83d\ude00"})"))}, 1 << 20);
    QVERIFY(!document.isEmpty());
    QCOMPARE(parsed(document).value("frames").toArray().at(0).toObject().value("note").toString(),
             QStringLiteral("\uFFFD \\udc00 \uFFFD\U0001F600"));
    std::string analysed;
    QVERIFY(BuiltinAnalyzer().analyse(document.toStdString(), analysed));
}

// The limit counts bytes as the analysers get them: a document of exactly
// the limit passes, one byte more does not; characters of two bytes count
// twice.
void TestDetectionDocument::sizeLimit()
{
    const auto withNote = [](const QString &note) {
        return QList<DetectionDocument::Frame>{
            described(kMain, QStringLiteral("{\"forms\":[],\"note\":\"") + note + QStringLiteral("\"}"))};
    };
    const int size = DetectionDocument::assemble(withNote(QStringLiteral("x")), 1 << 20).toUtf8().size();
    QCOMPARE(DetectionDocument::assemble(withNote(QStringLiteral("x")), size).toUtf8().size(), size);
    QVERIFY(DetectionDocument::assemble(withNote(QStringLiteral("x")), size - 1).isEmpty());
    QVERIFY(DetectionDocument::assemble(withNote(QStringLiteral("\u00e9")), size).isEmpty());
}

TOLVI_TEST_MAIN(TestDetectionDocument)
#include "tst_DetectionDocument.moc"
