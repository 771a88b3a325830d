// The libraries on their own, in a real page, evaluated and driven through
// each document's channel as the program does, with a recorder standing for
// the program's window objects: what the detector library reads beside a
// field, which fields the page model takes for seen, from what the engine
// paints (and that asking the engine leaves the page as it was, and what
// the judgement leaves to the style checks), how a later run finds the
// libraries in the same document whatever the page put in their place or
// took before them, what the
// detector does not drive of the autofill (time limit, switches, a newer
// instance, a page replaced since detection, date fields, length limits,
// values that do not fit their fields, lists the page fills from the field
// before) and the forms checker's declarations and notices.

#include "FakeService.h"
#include "FormPages.h"
#include "FormsDetector.h"
#include "FrameLibraries.h"
#include "LibraryChannel.h"
#include "PaintProbe.h"
#include "ScriptLibraries.h"
#include "ServiceFixture.h"
#include "TestWaits.h"
#include "TolviGuiTest.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <memory>

namespace {

// Records the autofill's calls as the program's notifier would receive them.
const QString kRecorder = QStringLiteral(
    "window.calls = [];"
    "window.TolviDetectorNotifier = {"
    "  simulationStarted: function () {},"
    "  simulationEnded: function (code, message) { calls.push('ended ' + code); window.endMessage = message; },"
    "  report: function (frame, form, field) { calls.push('report ' + form + ' ' + field); },"
    "  log: function (tag, message) { logs.push(message); },"
    "  sendScriptVersion: function () {}"
    "};"
    "window.logs = [];"
    "window.events = [];"
    "['focus', 'blur', 'keydown', 'input', 'change'].forEach(function (type) {"
    "  document.getElementById('prenom').addEventListener(type, function () { events.push(type); });"
    "});");

QString library(const QString &name)
{
    QString text;
    FormsDetector::loadLibrary(text, name, true);
    return text;
}

// Evaluates the libraries in the frame as the program does, then runs the
// lines with those the document keeps.
QVariant runWithLibraries(FormsDetector &detector, QWebFrame *frame, const QStringList &names, const QString &lines)
{
    for (const QString &name : names) {
        if (!detector.evaluateLibrary(frame, library(name)))
            return {};
    }
    return detector.runLines(frame, lines);
}

// A paint judgement for the frame's document, as a run gives it, for as
// long as it lives.
class AttachedProbe
{
public:
    AttachedProbe(FormsDetector &detector, QWebFrame *frame)
        : m_probe(frame), m_channel(detector.getFrameLibraries()->channelOf(frame))
    {
        if (m_channel)
            m_channel->setPaintProbe(&m_probe);
    }
    ~AttachedProbe()
    {
        if (m_channel)
            m_channel->setPaintProbe(nullptr);
    }
    AttachedProbe(const AttachedProbe &) = delete;
    AttachedProbe &operator=(const AttachedProbe &) = delete;

private:
    PaintProbe m_probe;
    QPointer<LibraryChannel> m_channel;
};

QString rule(int delayAfterFocus)
{
    return QStringLiteral("TolviAutofill.newForm(0, 0, 2);"
                          "TolviAutofill.addField({type:'regular', fieldIndex:0, variableName:'prenom'}, 'Zo', "
                          "{delayAfterFocus:%1, delayBeforeBlurring:0, delayBeforeNextField:0});")
        .arg(delayAfterFocus);
}

// A commune list after a postal code box, and the page's address service:
// answer(event, ms, action) runs action ms after the whole code is typed and
// that event came, then, a moment later, says the page settled unless it is
// still busy with the list.
const QString kCommunePage = QStringLiteral(
    "document.getElementById('entry').insertAdjacentHTML('beforeend',"
    "  '<label for=\"cp\">Code postal</label> <input id=\"cp\" name=\"cp\">"
    "   <label for=\"commune\">Commune</label>"
    "   <select id=\"commune\" name=\"commune\"><option value=\"\">Choisissez</option></select>');"
    "window.settled = true;"
    "function list() { return document.getElementById('commune'); }"
    "function communes(names) {"
    "  return names.reduce(function (html, name) {"
    "    return html + '<option value=\"' + name + '\">' + name + '</option>';"
    "  }, '<option value=\"\">Choisissez</option>');"
    "}"
    "function answer(type, ms, action) {"
    "  window.settled = false;"
    "  document.getElementById('cp').addEventListener(type, function () {"
    "    if (this.value.length !== 5 || window.asked) return;"
    "    window.asked = true;"
    "    setTimeout(function () { action(); setTimeout(function () { window.settled = !window.busy; }, 100); }, ms);"
    "  });"
    "}");

} // namespace

// The contest view's host object, as the forms checker sees it.
class CheckerHost : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

    Q_INVOKABLE void declareForm(uint frameIndex, uint formIndex, uint count)
    {
        calls << QStringLiteral("form %1 %2 %3").arg(frameIndex).arg(formIndex).arg(count);
    }
    Q_INVOKABLE void contentChanged(uint frameIndex) { calls << QStringLiteral("content %1").arg(frameIndex); }
    Q_INVOKABLE void urlChanged(uint frameIndex) { calls << QStringLiteral("url %1").arg(frameIndex); }
};

class TestScriptLibraries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void detectorTexts_data();
    void detectorTexts();
    void seenFields_data();
    void seenFields();
    void paintedFields_data();
    void paintedFields();
    void probingLeavesThePageAsItWas();
    void builtinsBesideANamedElement();
    void judgementCannotAnswer_data();
    void judgementCannotAnswer();
    void childFrameOverField_data();
    void childFrameOverField();
    void timeLimit();
    void switches_data();
    void switches();
    void newerInstanceTakesOver();
    void invalidRules_data();
    void invalidRules();
    void unfillableFieldsLeftToMember_data();
    void unfillableFieldsLeftToMember();
    void buttonTakesNoText();
    void dateTakesWholeValue_data();
    void dateTakesWholeValue();
    void lengthLimit_data();
    void lengthLimit();
    void valueFitsItsField_data();
    void valueFitsItsField();
    void fitAskedOfNothingThePageSees();
    void listFilledLater_data();
    void listFilledLater();
    void pageReplacedSinceDetection();
    void laterRunInTheSameDocument();
    void keptLibrariesStayOurs_data();
    void keptLibrariesStayOurs();
    void namesThePageTookFirst();
    void formsChecker();

private:
    QVariant evaluate(const QString &script, int frameIndex = 0);
    QVariant withLibraries(const QStringList &names, const QString &lines);
    QStringList calls(const QString &name = QStringLiteral("calls"));
    QJsonObject describedField(const QString &name);
    QVariant seenAnswer(const QString &html);
    void startAutofill(const QString &options, const QString &rules);

    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<QWebView> m_view;
    FormsDetector *m_detector = nullptr;
};

void TestScriptLibraries::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
    FormPages::serve(*m_service);
}

void TestScriptLibraries::init()
{
    m_view = std::make_unique<QWebView>();
    // There before the page, as in the program's views.
    m_detector = new FormsDetector(m_view.get(), m_view.get());
    QVERIFY(FormPages::load(*m_view, QUrl(m_service->baseUrl() + QStringLiteral("forms/run.html"))));
    evaluate(kRecorder);
}

void TestScriptLibraries::cleanup()
{
    m_view.reset();
}

void TestScriptLibraries::cleanupTestCase()
{
    m_service.reset();
}

QVariant TestScriptLibraries::evaluate(const QString &script, int frameIndex)
{
    return FormPages::evaluate(*m_view, frameIndex, script);
}

QVariant TestScriptLibraries::withLibraries(const QStringList &names, const QString &lines)
{
    return runWithLibraries(*m_detector, m_view->page()->mainFrame(), names, lines);
}

QStringList TestScriptLibraries::calls(const QString &name)
{
    QStringList list;
    const QJsonArray array = QJsonDocument::fromJson(evaluate("JSON.stringify(window." + name + ")").toString().toUtf8()).array();
    for (const QJsonValue &value : array)
        list << value.toString();
    return list;
}

// The first field of that name in the detector's description of the page.
QJsonObject TestScriptLibraries::describedField(const QString &name)
{
    const QString json = withLibraries({ScriptLibraries::DetectorNotifier, ScriptLibraries::Detector},
                                       QStringLiteral("return TolviDetector.document();"))
                             .toString();
    const QJsonArray forms = QJsonDocument::fromJson(json.toUtf8()).object().value("forms").toArray();
    for (const QJsonValue &form : forms) {
        for (const QJsonValue &field : form.toObject().value("fields").toArray()) {
            if (field.toObject().value("name").toString() == name)
                return field.toObject();
        }
    }
    return {};
}

void TestScriptLibraries::startAutofill(const QString &options, const QString &rules)
{
    withLibraries({ScriptLibraries::DetectorNotifier, ScriptLibraries::Autofill},
                  options + rules + QStringLiteral("TolviAutofill.execute();"));
}

// What the detector reads beside a field is what a member reads there: the
// whole text of the cell or line that holds the caption, a label written
// after its field as that field's own (never the previous field's), the
// whole text after a box, and every word of a name; nothing laid out far
// above it.
void TestScriptLibraries::detectorTexts_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("associated");
    QTest::addColumn<QStringList>("probable");

    QTest::newRow("mark in an element of its own")
        << "<form><table>"
           "<tr><td>Adresse <span>*</span></td><td><input id=\"f1\" name=\"f1\"></td></tr>"
           "<tr><td>Ville <span>*</span></td><td><input id=\"f2\" name=\"f2\"></td></tr>"
           "</table></form>"
        << "f2" << QStringList() << QStringList{"f2 f 2", "ville *"};
    QTest::newRow("label after its field")
        << "<form><div><input name=\"a\"><label>Pr\u00e9nom</label></div>"
           "<div><input name=\"b\"><label>Nom</label></div></form>"
        << "b" << QStringList{"nom"} << QStringList{"b"};
    QTest::newRow("box text with a link")
        << "<form><p><input type=\"checkbox\" name=\"c\"> J'accepte le <a href=\"/reglement\">r\u00e8glement</a>"
           " du jeu</p><p><input name=\"d\"></p></form>"
        << "c" << QStringList{"j'accepte le reglement du jeu"} << QStringList{"c"};
    QTest::newRow("question ending with a mark")
        << "<form><p>Quelle est la couleur du logo ? <span>*</span></p>"
           "<label><input type=\"radio\" name=\"q\" value=\"a\"> Bleu</label>"
           "<label><input type=\"radio\" name=\"q\" value=\"b\"> Rouge</label></form>"
        << "q" << QStringList{"bleu"} << QStringList{"q", "quelle est la couleur du logo ? *"};
    QTest::newRow("name with capitals before an accented letter")
        << "<form><input name=\"IDR\u00e9gion\"></form>"
        << "IDR\u00e9gion" << QStringList() << QStringList{"idregion id region"};
    QTest::newRow("help under the field before")
        << "<form><div><label for=\"t\">T\u00e9l\u00e9phone</label><input id=\"t\" name=\"t\">"
           "<small>Votre num\u00e9ro : nous vous appellerons</small></div>"
           "<div><label for=\"a\">Adresse</label><input id=\"a\" name=\"a\"></div></form>"
        << "a" << QStringList{"adresse"} << QStringList{"a"};
    QTest::newRow("captions after their fields in one container")
        << "<form><div><input name=\"a\"><span>Nom</span><input name=\"b\"><span>Pr\u00e9nom</span></div></form>"
        << "b" << QStringList() << QStringList{"b", "prenom"};
    QTest::newRow("column head in the row above")
        << "<form><table><tr><th>Code postal</th><th>Ville</th></tr>"
           "<tr><td><input name=\"c\"></td><td><input name=\"v\"></td></tr></table></form>"
        << "v" << QStringList() << QStringList{"v", "ville"};
    QTest::newRow("caption over several boxes, with the box's hint")
        << "<form><p>Date de naissance :<br><input name=\"j\" placeholder=\"jj\"> / "
           "<input name=\"m\" placeholder=\"mm\"></p></form>"
        << "m" << QStringList{"mm"} << QStringList{"m", "date de naissance : mm"};
    QTest::newRow("image of text in a label")
        << "<form><label for=\"p\"><img src=\"data:,\" alt=\"Pr\u00e9nom\"> <b>*</b></label>"
           "<input id=\"p\" name=\"p\"></form>"
        << "p" << QStringList{"prenom *"} << QStringList{"p"};
    QTest::newRow("caption shown above its field, help shown under it")
        << "<form><div style=\"display: flex; flex-direction: column-reverse\">"
           "<small>Tel qu'il figure sur votre pi\u00e8ce d'identit\u00e9</small><input name=\"n\"><span>Nom</span></div>"
           "</form>"
        << "n" << QStringList() << QStringList{"n", "nom"};
    QTest::newRow("icon before the field")
        << "<form><p><i style=\"display: inline-block; width: 16px; height: 16px\" aria-label=\"Pr\u00e9nom\"></i>"
           " <input name=\"p\"></p></form>"
        << "p" << QStringList() << QStringList{"p", "prenom"};
    QTest::newRow("drawing named as an image")
        << "<form><p><span role=\"img\" aria-label=\"T\u00e9l\u00e9phone\">\u260e</span> <input name=\"t\"></p></form>"
        << "t" << QStringList() << QStringList{"t", "telephone"};
    QTest::newRow("text far above the field")
        << "<form><p>Participez vite !</p><div style=\"height: 300px\"></div><input name=\"f\"></form>"
        << "f" << QStringList() << QStringList{"f"};
    QTest::newRow("star with a tooltip in a cell of its own")
        << "<form><table><tr><td>Rue</td><td><abbr title=\"obligatoire\">*</abbr></td>"
           "<td><input name=\"r\"></td></tr></table></form>"
        << "r" << QStringList() << QStringList{"r", "rue"};
    QTest::newRow("star with a tooltip in a label")
        << "<form><label for=\"v\">Ville <abbr title=\"obligatoire\">*</abbr></label><input id=\"v\" name=\"v\"></form>"
        << "v" << QStringList{"ville *"} << QStringList{"v"};
    QTest::newRow("icon titled beside a caption")
        << "<form><p><span style=\"display: inline-block; width: 90px\">Ville</span>"
           "<i style=\"display: inline-block; width: 16px; height: 16px\" title=\"obligatoire\"></i>"
           " <input name=\"v\"></p></form>"
        << "v" << QStringList() << QStringList{"v", "ville"};
    QTest::newRow("drawing named by its own title")
        << "<form><p><svg role=\"img\" aria-labelledby=\"t\" width=\"16\" height=\"16\"><title id=\"t\">Ville</title>"
           "<rect width=\"16\" height=\"16\"/></svg> <input name=\"v\"></p></form>"
        << "v" << QStringList() << QStringList{"v", "ville"};
    QTest::newRow("caption the theme draws on the field's own box")
        << "<style>.c::before { content: attr(data-label); display: block }</style>"
           "<form><div class=\"c\" data-label=\"Ville\"><input name=\"v\"></div>"
           "<div class=\"c\" data-label=\"Pays\"><input name=\"p\"></div></form>"
        << "p" << QStringList() << QStringList{"p", "pays"};
    QTest::newRow("caption the theme draws after the field's own box")
        << "<style>.c::after { content: attr(data-label); display: block }</style>"
           "<form><div class=\"c\" data-label=\"Ville\"><input name=\"v\"></div>"
           "<div class=\"c\" data-label=\"Pays\"><input name=\"p\"></div></form>"
        << "v" << QStringList() << QStringList{"v", "ville"};
    QTest::newRow("help between a caption and its box")
        << "<form><div><div>T\u00e9l\u00e9phone mobile</div><div>Utilis\u00e9 seulement pour pr\u00e9venir les gagnants,"
           " sans aucune prospection commerciale.</div><input name=\"t\"></div><div><input name=\"n\"></div></form>"
        << "t" << QStringList() << QStringList{"t", "telephone mobile"};
    QTest::newRow("format hint smaller and fainter than its caption")
        << "<form><div><div>Date de naissance</div><div style=\"font-size: 11px; color: #999\">JJ/MM/AAAA</div>"
           "<input name=\"d\"></div><div><input name=\"n\"></div></form>"
        << "d" << QStringList() << QStringList{"d", "date de naissance"};
    QTest::newRow("help under the field's own label")
        << "<form><div><label for=\"a\">Adresse</label><div>Le 21, jour de la remise des prix</div>"
           "<input id=\"a\" name=\"a\"></div><div><input name=\"n\"></div></form>"
        << "a" << QStringList{"adresse"} << QStringList{"a"};
    QTest::newRow("help alone over a box")
        << "<form><div><p>Il ne sert \u00e0 aucune prospection commerciale et n'est transmis \u00e0 personne.</p>"
           "<input name=\"h\"></div><div><input name=\"n\"></div></form>"
        << "h" << QStringList() << QStringList{"h"};
    QTest::newRow("question alone over a box")
        << "<form><div><p>Combien de bulletins aurons-nous re\u00e7us \u00e0 la fin du jeu ?</p>"
           "<input name=\"q\"></div><div><input name=\"n\"></div></form>"
        << "q" << QStringList() << QStringList{"q", "combien de bulletins aurons-nous recus a la fin du jeu ?"};
    QTest::newRow("heading over a caption")
        << "<form><div><h3>Vos coordonn\u00e9es</h3><div>Pr\u00e9nom</div><input name=\"p\"></div>"
           "<div><input name=\"n\"></div></form>"
        << "p" << QStringList() << QStringList{"p", "prenom"};
    QTest::newRow("small print inside a label")
        << "<form><label for=\"m\">Portable <small>Aucune prospection commerciale.</small></label>"
           "<input id=\"m\" name=\"m\"></form>"
        << "m" << QStringList{"portable"} << QStringList{"m"};
    QTest::newRow("icon hidden from the reader")
        << "<form><p>Ville <i aria-hidden=\"true\" title=\"Pays\"></i> <input name=\"v\"></p></form>"
        << "v" << QStringList() << QStringList{"v", "ville"};
}

void TestScriptLibraries::detectorTexts()
{
    QFETCH(QString, html);
    QFETCH(QString, field);
    QFETCH(QStringList, associated);
    QFETCH(QStringList, probable);

    m_view->page()->mainFrame()->findFirstElement(QStringLiteral("body")).setInnerXml(html);
    const QJsonObject described = describedField(field);
    QVERIFY2(!described.isEmpty(), "the field is not described");
    QCOMPARE(described.value("associated_texts").toVariant().toStringList(), associated);
    QCOMPARE(described.value("probable_associated_texts").toVariant().toStringList(), probable);
}

// A field is seen when what shows of it, once every box that clips it cut it
// and away from where nobody scrolls, is 2 pixels each way: out of the flow
// a field escapes the boxes it is not placed against, a scrolling box shows
// all it scrolls over.
void TestScriptLibraries::seenFields_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("seen");

    const QString field = QStringLiteral("<input id=\"f\">");
    QTest::newRow("plain") << field << true;
    QTest::newRow("clip") << "<div style=\"position: absolute; clip: rect(0 0 0 0)\">" + field + "</div>" << false;
    QTest::newRow("clip, on the field") << "<input id=\"f\" style=\"position: absolute; clip: rect(1px 1px 1px 1px)\">"
                                        << false;
    QTest::newRow("clip path") << "<div style=\"-webkit-clip-path: inset(50%)\">" + field + "</div>" << false;
    QTest::newRow("clip path, a polygon") << "<div style=\"-webkit-clip-path: polygon(0 0, 0 0, 0 0)\">" + field + "</div>"
                                          << false;
    QTest::newRow("1x1 box") << "<div style=\"overflow: hidden; width: 1px; height: 1px\">" + field + "</div>" << false;
    QTest::newRow("no height") << "<div style=\"overflow: hidden; height: 0\">" + field + "</div>" << false;
    QTest::newRow("no width, scrolling") << "<div style=\"overflow: auto; width: 0\">" + field + "</div>" << false;
    QTest::newRow("maximum height 0") << "<div style=\"overflow: hidden; max-height: 0\">" + field + "</div>" << false;
    QTest::newRow("beyond the right edge") << "<div style=\"position: absolute; left: 3000px\">" + field + "</div>"
                                           << false;
    QTest::newRow("beyond the bottom edge") << "<div style=\"position: absolute; top: 3000px\">" + field + "</div>"
                                            << false;
    QTest::newRow("fixed below the window") << "<div style=\"position: fixed; top: 120%\">" + field + "</div>" << false;
    QTest::newRow("beyond its box to the right")
        << "<div style=\"overflow: hidden; width: 200px; white-space: nowrap\">"
           "<input id=\"f\" style=\"margin-left: 300px\"></div>" << false;
    QTest::newRow("beyond its positioned box to the right")
        << "<div style=\"position: relative; overflow: hidden; width: 200px; height: 40px\">"
           "<input id=\"f\" style=\"position: absolute; left: 250px\"></div>" << false;
    QTest::newRow("off the page to the left") << "<div style=\"position: absolute; left: -5000px\">" + field + "</div>"
                                              << false;
    QTest::newRow("scaled to nothing") << "<input id=\"f\" style=\"-webkit-transform: scale(0)\">" << false;
    QTest::newRow("invisible") << "<div style=\"visibility: hidden\">" + field + "</div>" << false;
    QTest::newRow("transparent") << "<div style=\"opacity: 0\">" + field + "</div>" << false;
    QTest::newRow("below what a scrolling box shows")
        << "<div style=\"overflow: auto; height: 40px\"><p style=\"height: 300px\">Texte</p>" + field + "</div>" << true;
    QTest::newRow("out of the flow of a folded box")
        << "<div style=\"overflow: hidden; height: 0\"><input id=\"f\" style=\"position: absolute; top: 10px\"></div>"
        << true;
    QTest::newRow("far down a positioned page")
        << "<div style=\"position: absolute; top: 0; left: 0; right: 0\"><p style=\"height: 2500px\">Texte</p>"
           + field + "</div>" << true;
    QTest::newRow("in a line of text that hides its overflow")
        << "<span style=\"overflow: hidden\">" + field + "</span>" << true;
    QTest::newRow("below the empty box it is placed against")
        << "<div style=\"position: relative\"><input id=\"f\" style=\"position: absolute; top: 30px\"></div>" << true;
    QTest::newRow("in a fixed dialog")
        << "<div style=\"position: fixed; top: 20px; left: 20px; width: 300px; height: 200px; overflow: auto\">"
           + field + "</div>" << true;
    QTest::newRow("visible again under an invisible box")
        << "<div style=\"visibility: hidden\"><input id=\"f\" style=\"visibility: visible\"></div>" << true;
}

// Where what clips a field leaves some of it, what the engine paints there
// says whether a member sees it: another element that paints over it hides
// it (an opaque block or picture, even one that lets the pointer through,
// the box it lies beneath at a negative z-index, another field just like
// it), and so does a look that leaves nothing to tell from what lies behind
// (a filter or a mask that leaves nothing, no border nor background nor
// text colour, the page's own colours); a field drawn its own way is seen
// (its hint, a line to write on, a box drawn around it, its caption laid
// over it, a radio button the page draws beside its label). What the
// window's scroll moves over the page hides nothing a member can scroll out
// from under it. Collapsed rows and columns and fixed boxes out of the
// window show nothing.
void TestScriptLibraries::paintedFields_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("seen");

    const QString over = QStringLiteral("<div style=\"position: relative\"><input id=\"f\">"
                                        "<div style=\"position: absolute; left: 0; top: 0; height: 40px; %1\"></div></div>");
    QTest::newRow("under an opaque block") << over.arg("width: 300px; background: #fff") << false;
    QTest::newRow("under an opaque block, in part") << over.arg("width: 40px; background: #fff") << true;
    QTest::newRow("under a block that paints nothing") << over.arg("width: 300px") << true;
    QTest::newRow("under a block that lets the pointer through")
        << over.arg("width: 300px; background: #fff; pointer-events: none") << false;
    QTest::newRow("under a drawing that lets the pointer through")
        << over.arg("width: 300px; pointer-events: none;"
                    " background: repeating-linear-gradient(45deg, #e07a2f 0, #e07a2f 8px, #4e8fd2 8px, #4e8fd2 16px)")
        << false;
    QTest::newRow("under a banner fixed at the bottom of the window, on a longer page")
        << "<p style=\"height: 560px\">Texte</p><input id=\"f\"><p style=\"height: 1000px\">Texte</p>"
           "<div style=\"position: fixed; left: 0; bottom: 0; width: 400px; height: 80px; background: #fff\"></div>"
        << true;
    QTest::newRow("under a banner fixed at the top of the window, on a page that does not scroll")
        << "<input id=\"f\"><div style=\"position: fixed; left: 0; top: 0; width: 400px; height: 80px; "
           "background: #fff\"></div>" << false;
    QTest::newRow("under a block fixed with it")
        << "<div style=\"position: fixed; left: 20px; top: 20px\">" + over.arg("width: 300px; background: #fff")
           + "</div>" << false;
    QTest::newRow("laid under another field")
        << "<div style=\"position: relative\"><input id=\"f\" style=\"position: absolute\">"
           "<input style=\"position: relative\"></div>" << false;
    QTest::newRow("beneath its box")
        << "<div style=\"background: #fff\"><input id=\"f\" style=\"position: relative; z-index: -1\"></div>"
        << false;
    QTest::newRow("beneath a box that paints nothing")
        << "<div><input id=\"f\" style=\"position: relative; z-index: -1\"></div>" << true;
    QTest::newRow("above the box that stacks it")
        << "<div style=\"position: relative; z-index: 0; background: #fff\">"
           "<input id=\"f\" style=\"position: relative; z-index: -1\"></div>" << true;
    QTest::newRow("under a veil its box draws")
        << "<style>#b { position: relative } #b::after { content: ''; position: absolute; left: 0; top: 0;"
           " right: 0; bottom: 0; background: #fff }</style><p id=\"b\"><input id=\"f\"></p>" << false;
    QTest::newRow("its box draws a clear decoration")
        << "<style>#b { position: relative } #b::after { content: ''; position: absolute; left: 0; top: 0;"
           " right: 0; bottom: 0; background: rgba(0, 0, 0, 0.1) }</style><p id=\"b\"><input id=\"f\"></p>"
        << true;
    QTest::newRow("a sliver of it left above a block laid over it")
        << "<p style=\"margin: 0\"><input id=\"f\" style=\"height: 30px\"></p>"
           "<div style=\"position: relative; margin-top: -28px; height: 40px; background: #fff\"></div>" << false;
    QTest::newRow("filtered to nothing") << "<input id=\"f\" style=\"-webkit-filter: opacity(0); filter: opacity(0)\">"
                                         << false;
    QTest::newRow("in a box filtered to nothing")
        << "<p style=\"-webkit-filter: opacity(0); filter: opacity(0)\">Nom <input id=\"f\"></p>" << false;
    QTest::newRow("masked to nothing")
        << "<input id=\"f\" style=\"-webkit-mask-image: linear-gradient(transparent, transparent)\">" << false;
    QTest::newRow("no border, background or text colour")
        << "<input id=\"f\" value=\"x\" style=\"border: none; background: transparent; color: transparent\">" << false;
    QTest::newRow("in the page's own colours")
        << "<p style=\"background: #f4f1e8; padding: 10px\"><input id=\"f\" value=\"x\" "
           "style=\"border: 1px solid #f4f1e8; background: #f4f1e8; color: #f4f1e8\"></p>" << false;
    QTest::newRow("half transparent") << "<input id=\"f\" style=\"opacity: 0.5\">" << true;
    QTest::newRow("shown by its hint only")
        << "<input id=\"f\" placeholder=\"Ville\" style=\"border: none; background: transparent\">" << true;
    QTest::newRow("a line to write on")
        << "<input id=\"f\" style=\"border: none; border-bottom: 1px solid #333; background: transparent\">" << true;
    QTest::newRow("in a box drawn around it")
        << "<span style=\"display: inline-block; border: 2px solid #68a; padding: 3px\">"
           "<input id=\"f\" style=\"border: none; background: transparent\"></span>" << true;
    QTest::newRow("in a box laid out as a word") << "<span style=\"display: inline-block\"><input id=\"f\"></span>"
                                                 << true;
    QTest::newRow("under its caption laid over it")
        << "<div style=\"position: relative\"><input id=\"f\"><label for=\"f\" style=\"position: absolute; left: -4px;"
           " top: -4px; width: 300px; height: 40px; background: #fff; border: 1px solid #999\">Ville</label></div>"
        << true;
    QTest::newRow("a radio button the page draws beside its label")
        << "<style>#f { position: absolute; opacity: 0 } #f + label::before { content: ''; display: inline-block;"
           " width: 12px; height: 12px; margin-right: 4px; border: 2px solid #68a; border-radius: 50% }</style>"
           "<input type=\"radio\" id=\"f\"><label for=\"f\">Madame</label>" << true;
    QTest::newRow("in a collapsed row")
        << "<table><tr><td>Nom</td></tr><tr style=\"visibility: collapse\"><td><input id=\"f\"></td></tr></table>"
        << false;
    QTest::newRow("in a collapsed column")
        << "<table><colgroup><col><col style=\"visibility: collapse\"></colgroup>"
           "<tr><td>Nom</td><td><input id=\"f\"></td></tr></table>" << false;
    QTest::newRow("across a collapsed column and a shown one")
        << "<table><colgroup><col style=\"visibility: collapse\"><col></colgroup>"
           "<tr><td colspan=\"2\"><input id=\"f\"></td></tr></table>" << true;
    QTest::newRow("fixed left of the window") << "<input id=\"f\" style=\"position: fixed; left: -300px; top: 10px\">"
                                              << false;
    QTest::newRow("fixed above the window") << "<input id=\"f\" style=\"position: fixed; left: 10px; top: -50px\">"
                                            << false;
    QTest::newRow("fixed, partly in the window")
        << "<input id=\"f\" style=\"position: fixed; left: -100px; top: 10px; width: 200px\">" << true;
}

void TestScriptLibraries::seenFields()
{
    QFETCH(QString, html);
    QFETCH(bool, seen);
    QCOMPARE(seenAnswer(html), QVariant(seen));
}

void TestScriptLibraries::paintedFields()
{
    QFETCH(QString, html);
    QFETCH(bool, seen);
    QCOMPARE(seenAnswer(html), QVariant(seen));
}

// The page model's answer whether the field "f" of that body is seen, in a
// window of 800 x 600 (a boolean unless the model failed).
QVariant TestScriptLibraries::seenAnswer(const QString &html)
{
    m_view->resize(800, 600);
    QWebFrame *frame = m_view->page()->mainFrame();
    frame->findFirstElement(QStringLiteral("body")).setInnerXml(html);
    const AttachedProbe probe(*m_detector, frame);
    return withLibraries({ScriptLibraries::DetectorNotifier},
                         QStringLiteral("return TolviPageModel.visibilityChecker(window)(document.getElementById('f'));"));
}

// Fields out of a window smaller than the page, beyond what a box that
// scrolls shows, and down a child frame are each asked about where they
// lie (a covered copy before each is hidden, the field itself seen). What
// was scrolled for that is back where it was when the description ends,
// and the page's own listeners, there before the libraries in every phase,
// hear no scroll of it, nor the pointer moved again where it rests: the
// page does not change. Then the member's own scrolls reach them.
void TestScriptLibraries::probingLeavesThePageAsItWas()
{
    QWebView view;
    view.resize(400, 300);
    // The program's view: the built-ins come before the page's scripts.
    FormsDetector detector(&view);
    QVERIFY(FormPages::load(view, QUrl(m_service->baseUrl() + QStringLiteral("forms/scrolled.html"))));
    const QString places = QStringLiteral("[pageXOffset, pageYOffset, document.getElementById('panneau') ?"
                                          " document.getElementById('panneau').scrollTop : -1].join()");
    // The member scrolled a little, and the pointer rests on the page.
    FormPages::evaluate(view, 0, QStringLiteral("scrollTo(0, 40); document.getElementById('panneau').scrollTop = 5;"));
    QTRY_COMPARE(FormPages::evaluate(view, 0, QStringLiteral("heard.length")).toInt(), 5);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTRY_COMPARE(FormPages::evaluate(view, 0, QStringLiteral("heard.pop()")).toString(), QStringLiteral("pointer 200,150"));
    FormPages::evaluate(view, 0, QStringLiteral("heard = [];"));
    const QString before = FormPages::evaluate(view, 0, places).toString();
    QCOMPARE(before, QStringLiteral("0,40,5"));

    const QList<QWebFrame *> frames{view.page()->mainFrame(), view.page()->mainFrame()->childFrames().value(0)};
    QVERIFY(frames.at(1));
    std::vector<std::unique_ptr<AttachedProbe>> probes;
    for (QWebFrame *frame : frames)
        probes.push_back(std::make_unique<AttachedProbe>(detector, frame));
    QStringList seen;
    for (int frame = 0; frame < 2; ++frame) {
        const QString json = runWithLibraries(detector, frames.at(frame),
                                              {ScriptLibraries::DetectorNotifier, ScriptLibraries::Detector},
                                              QStringLiteral("return TolviDetector.document();"))
                                 .toString();
        for (const QJsonValue &form : QJsonDocument::fromJson(json.toUtf8()).object().value("forms").toArray()) {
            for (const QJsonValue &field : form.toObject().value("fields").toArray()) {
                if (!field.toObject().value("is_skippable").toBool())
                    seen << field.toObject().value("name").toString();
            }
        }
        QCOMPARE(FormPages::evaluate(view, frame, places).toString(), frame ? QStringLiteral("0,0,-1") : before);
    }
    QCOMPARE(seen, QStringList({"prenom", "cp", "ville"}));

    // A box of each document scrolled now is heard after every scroll
    // event the engine had for the documents by then; the engine moves the
    // pointer again at most a quarter of a second after a scroll, before
    // the page's timer of a second. Nothing else is heard.
    const QString mark = QStringLiteral("document.getElementById('repere').scrollTop = 10;");
    const QString heardLast = QStringLiteral("heard.length ? heard[heard.length - 1] : ''");
    for (int frame = 0; frame < 2; ++frame)
        FormPages::evaluate(view, frame, mark);
    FormPages::evaluate(view, 0, QStringLiteral("setTimeout(function () { heard.push('a second later'); }, 1000);"));
    QTRY_COMPARE(FormPages::evaluate(view, 0, heardLast).toString(), QStringLiteral("a second later"));
    QTRY_COMPARE(FormPages::evaluate(view, 1, heardLast).toString(), QStringLiteral("window repere 10"));
    QCOMPARE(FormPages::evaluate(view, 0, QStringLiteral("heard")).toStringList(),
             QStringList({"window, capturing repere 10", "a second later"}));
    QCOMPARE(FormPages::evaluate(view, 1, QStringLiteral("heard.length")).toInt(), 1);

    // The member's own scrolls are heard.
    FormPages::evaluate(view, 0, QStringLiteral("scrollBy(0, 1);"));
    QTRY_COMPARE(FormPages::evaluate(view, 0, heardLast).toString(), QStringLiteral("window #document 41"));
}

// An element named like the hand-over of the built-ins is a window property
// too: it takes nothing from the libraries, which the program hands their
// registry all the same. The detector describes the page and the autofill
// fills it.
void TestScriptLibraries::builtinsBesideANamedElement()
{
    evaluate(QStringLiteral("['TolviBuiltins', 'TolviLibraryChannel'].forEach(function (name) {"
                            "  var named = document.createElement('div'); named.id = name; document.body.appendChild(named);"
                            "});"));
    QVERIFY(!describedField(QStringLiteral("prenom")).isEmpty());
    startAutofill(QString(), rule(0));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 0")}));
    QCOMPARE(evaluate("document.getElementById('prenom').value").toString(), QStringLiteral("Zo"));
}

// Where the judgement cannot answer, it says so, and the field is left to
// the style checks: an element of another frame, a rectangle that meets a
// child frame (whose pixels may be another site's page) without lying
// under it, numbers that make no box in the window, a run's answers spent.
// It renders nothing then.
void TestScriptLibraries::judgementCannotAnswer_data()
{
    QTest::addColumn<QString>("element"); // a selector in the main frame, or "child" for the child frame's field
    QTest::addColumn<QList<double>>("box");
    QTest::addColumn<int>("asked");       // asked that many times before

    const QList<double> field{8, 8, 150, 20};
    QTest::newRow("an element of another frame") << "child" << field << 0;
    QTest::newRow("beside a child frame") << "#beside" << QList<double>{8, 330, 150, 20} << 0;
    QTest::newRow("no number") << "#prenom" << QList<double>{qQNaN(), 8, 150, 20} << 0;
    QTest::newRow("out of the window") << "#prenom" << QList<double>{5000, 8, 150, 20} << 0;
    QTest::newRow("answers spent") << "#prenom" << field << int(PaintProbe::MaxAnswers);
}

void TestScriptLibraries::judgementCannotAnswer()
{
    QFETCH(QString, element);
    QFETCH(QList<double>, box);
    QFETCH(int, asked);

    m_view->resize(800, 600);
    QWebFrame *frame = m_view->page()->mainFrame();
    // The child frame lies where the box beside it is asked about.
    evaluate(QStringLiteral("document.body.insertAdjacentHTML('afterbegin', '<input id=\"beside\""
                            " style=\"position: absolute; left: 8px; top: 330px\">');"
                            "var child = document.getElementsByTagName('iframe')[0];"
                            "child.style.position = 'absolute'; child.style.left = '100px'; child.style.top = '320px';"));
    QWebFrame *child = frame->childFrames().value(0);
    QVERIFY(child);
    const QWebElement askedAbout = element == QLatin1String("child") ? child->findFirstElement(QStringLiteral("input"))
                                                                    : frame->findFirstElement(element);
    QVERIFY(!askedAbout.isNull());
    PaintProbe probe(frame);
    const QWebElement prenom = frame->findFirstElement(QStringLiteral("#prenom"));
    for (int i = 0; i < asked; ++i)
        probe.paints(prenom, prenom, 8, 8, 150, 20);
    QCOMPARE(probe.paints(askedAbout, askedAbout, box.at(0), box.at(1), box.at(2), box.at(3)),
             int(PaintJudgement::Unknown));
}

// A child frame over the whole of a field covers it, whether or not it
// lets the pointer through; nothing of the frame is rendered. A field
// over a child frame, or only partly under one, is left to the hit test of
// its own document.
void TestScriptLibraries::childFrameOverField_data()
{
    QTest::addColumn<QString>("frameStyle");
    QTest::addColumn<QString>("fieldStyle");
    QTest::addColumn<int>("verdict");

    const QString over = QStringLiteral("left: 0; top: 300px; width: 300px; height: 80px; z-index: 2;");
    const QString field = QStringLiteral("left: 20px; top: 320px; width: 150px; z-index: 1;");
    QTest::newRow("under a frame") << over << field << int(PaintJudgement::Covered);
    QTest::newRow("under a frame that lets the pointer through") << over + "pointer-events: none;" << field
                                                                 << int(PaintJudgement::Covered);
    QTest::newRow("over a frame") << over << "left: 20px; top: 320px; width: 150px; z-index: 3;"
                                  << int(PaintJudgement::Unknown);
    QTest::newRow("half under a frame") << over << "left: 200px; top: 320px; width: 200px; z-index: 1;"
                                        << int(PaintJudgement::Unknown);
}

void TestScriptLibraries::childFrameOverField()
{
    QFETCH(QString, frameStyle);
    QFETCH(QString, fieldStyle);
    QFETCH(int, verdict);

    m_view->resize(800, 600);
    // Laid out before its box is read.
    evaluate(QStringLiteral("document.body.insertAdjacentHTML('afterbegin', '<input id=\"dessous\" style=\"position: absolute; %1\">');"
                            "document.getElementsByTagName('iframe')[0].setAttribute('style', 'position: absolute; border: 0; %2');"
                            "document.body.offsetWidth;")
                 .arg(fieldStyle, frameStyle));
    QWebFrame *frame = m_view->page()->mainFrame();
    const QWebElement field = frame->findFirstElement(QStringLiteral("#dessous"));
    const QRect box = field.geometry();
    PaintProbe probe(frame);
    QCOMPARE(probe.paints(field, field, box.x(), box.y(), box.width(), box.height()), verdict);
}

void TestScriptLibraries::timeLimit()
{
    startAutofill(QStringLiteral("TolviAutofill.automaticInterruptDelay = 0.05;"), rule(5000));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 2")}));
    QCOMPARE(evaluate("document.getElementById('prenom').value").toString(), QString());
}

// Focusing and events are the step's to switch off; the value goes in
// either way.
void TestScriptLibraries::switches_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("both") << QString()
                          << QStringList{"focus", "keydown", "input", "keydown", "input", "change", "blur"};
    QTest::newRow("no focusing") << "TolviAutofill.enableFocusing = false;"
                                 << QStringList{"keydown", "input", "keydown", "input", "change"};
    QTest::newRow("no events") << "TolviAutofill.enableEventsGeneration = false;" << QStringList{"focus", "blur"};
}

void TestScriptLibraries::switches()
{
    QFETCH(QString, options);
    QFETCH(QStringList, events);

    startAutofill(options, rule(0));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 0")}));
    QCOMPARE(evaluate("document.getElementById('prenom').value").toString(), QStringLiteral("Zo"));
    QCOMPARE(calls(QStringLiteral("events")), events);
}

// The library evaluated again in the same page: the first instance goes
// quiet, only the second answers.
void TestScriptLibraries::newerInstanceTakesOver()
{
    startAutofill(QString(), rule(300));
    startAutofill(QString(), rule(0));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 0")}));
    QTest::qWait(400);
    QCOMPARE(calls(), QStringList({QStringLiteral("ended 0")}));
}

void TestScriptLibraries::invalidRules_data()
{
    QTest::addColumn<QString>("rules");

    QTest::newRow("unknown type") << "TolviAutofill.newForm(0, 0, 2);"
                                     "TolviAutofill.addField({type:'magic', fieldIndex:0, variableName:'prenom'}, 'x', {});";
    QTest::newRow("field before form") << "TolviAutofill.addField({type:'regular', fieldIndex:0, variableName:'prenom'}, 'x', {});";
    QTest::newRow("bad index") << "TolviAutofill.newForm(0, -1, 2);";
}

void TestScriptLibraries::invalidRules()
{
    QFETCH(QString, rules);

    startAutofill(QString(), rules);
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 3")}));
}

// A field that cannot take its rule's value (a list without that option, a
// page that empties what was typed) is left to the member and named; every
// field after it is filled, and the end says the fill was partial.
void TestScriptLibraries::unfillableFieldsLeftToMember_data()
{
    QTest::addColumn<QString>("pageScript");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("named");

    QTest::newRow("no such option") << QString() << "0"
                                    << "\"Comment avez-vous connu ce jeu ?\" (form #0, field #0): no such option";
    QTest::newRow("emptied by the page")
        << "var prenom = document.getElementById('prenom');"
           "prenom.addEventListener('change', function () { prenom.value = ''; });"
        << "ami" << "\"Pr\u00e9nom\" (form #0, field #1): the page emptied it";
}

void TestScriptLibraries::unfillableFieldsLeftToMember()
{
    QFETCH(QString, pageScript);
    QFETCH(QString, option);
    QFETCH(QString, named);

    // A list before the names, as organisers ask how the member heard of
    // their game.
    evaluate(QStringLiteral(
        "var list = document.createElement('select'); list.name = 'connu'; list.id = 'connu';"
        "list.innerHTML = '<option value=\"\">Choisir</option><option value=\"ami\">Un ami</option>';"
        "var label = document.createElement('label'); label.htmlFor = 'connu';"
        "label.textContent = 'Comment avez-vous connu ce jeu ?';"
        "var form = document.getElementById('entry');"
        "form.insertBefore(list, form.firstChild); form.insertBefore(label, list);")
             + pageScript);
    const QString noDelay = QStringLiteral("{delayAfterFocus:0, delayBeforeBlurring:0, delayBeforeNextField:0}");
    startAutofill(QString(), QStringLiteral("TolviAutofill.newForm(0, 0, 3);"
                                            "TolviAutofill.addField({type:'select', fieldIndex:0, variableName:'connu'}, '%1', %2);"
                                            "TolviAutofill.addField({type:'regular', fieldIndex:1, variableName:'prenom'}, 'Zo', %2);"
                                            "TolviAutofill.addField({type:'regular', fieldIndex:2, variableName:'ville'}, 'Lyon', %2);")
                                 .arg(option, noDelay));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 3")}));
    QCOMPARE(evaluate("window.endMessage").toString(), QStringLiteral("Left to fill by hand: ") + named + ".");
    QCOMPARE(evaluate("document.getElementById('ville').value").toString(), QStringLiteral("Lyon"));
}

// A text for the form's button (its name scored for a purpose) is nothing
// the member has to fill.
void TestScriptLibraries::buttonTakesNoText()
{
    evaluate(QStringLiteral("var button = document.createElement('button'); button.name = 'participation';"
                            "button.textContent = 'Valider ma participation';"
                            "document.getElementById('entry').appendChild(button);"));
    startAutofill(QString(), QStringLiteral("TolviAutofill.newForm(0, 0, 3);"
                                            "TolviAutofill.addField({type:'regular', fieldIndex:0, variableName:'prenom'}, 'Zo', {});"
                                            "TolviAutofill.addField({type:'regular', fieldIndex:2, variableName:'participation'}, '512', {});"));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 0")}));
    QCOMPARE(evaluate("document.getElementById('prenom').value").toString(), QStringLiteral("Zo"));
}

// A date field gets its value whole, whether the member's date needed
// rewriting or not. It holds a whole date or nothing (engines that know
// date fields drop a partial one, as this page's mask does here): typed a
// character at a time, it would end empty.
void TestScriptLibraries::dateTakesWholeValue_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("as the profile holds it") << "17/5/1990";
    QTest::newRow("as the field takes it") << "1990-05-17";
}

void TestScriptLibraries::dateTakesWholeValue()
{
    QFETCH(QString, value);

    evaluate(QStringLiteral("var date = document.createElement('input'); date.type = 'date'; date.id = 'naissance';"
                            "date.name = 'naissance'; document.getElementById('entry').appendChild(date);"
                            "date.addEventListener('input', function () {"
                            "  if (!/^\\d{4}-\\d{2}-\\d{2}$/.test(date.value)) date.value = '';"
                            "});"));
    startAutofill(QString(), QStringLiteral("TolviAutofill.newForm(0, 0, 3);"
                                            "TolviAutofill.addField({type:'regular', fieldIndex:2, variableName:'naissance'}, "
                                            "'%1', {});")
                                 .arg(value));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 0")}));
    QCOMPARE(evaluate("document.getElementById('naissance').value").toString(), QStringLiteral("1990-05-17"));
}

// A value longer than the field takes is not typed at all (cut, it would be
// another value): the field is left to the member, named with its limit in
// the run's log and its end.
void TestScriptLibraries::lengthLimit_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("named");

    QTest::newRow("longer") << "2" << QString()
                            << "\"Pr\u00e9nom\" (form #0, field #0): the value is longer than the 2 character(s) the field "
                               "takes";
    QTest::newRow("as long") << "9" << "17/5/1990" << QString();
    QTest::newRow("no limit written") << "" << "17/5/1990" << QString();
}

void TestScriptLibraries::lengthLimit()
{
    QFETCH(QString, limit);
    QFETCH(QString, typed);
    QFETCH(QString, named);

    if (!limit.isEmpty())
        evaluate("document.getElementById('prenom').setAttribute('maxlength', '" + limit + "');");
    startAutofill(QString(), QStringLiteral("TolviAutofill.newForm(0, 0, 2);"
                                            "TolviAutofill.addField({type:'regular', fieldIndex:0, variableName:'prenom'}, "
                                            "'17/5/1990', {});"));
    QTRY_COMPARE(calls(), QStringList({named.isEmpty() ? QStringLiteral("ended 0") : QStringLiteral("ended 3")}));
    QCOMPARE(evaluate("document.getElementById('prenom').value").toString(), typed);
    if (!named.isEmpty()) {
        const QString said = QStringLiteral("Left to fill by hand: ") + named + ".";
        QCOMPARE(evaluate("window.endMessage").toString(), said);
        QVERIFY2(calls(QStringLiteral("logs")).contains(said), qPrintable(calls(QStringLiteral("logs")).join('\n')));
    }
}

// A value is typed only where it fits what the field says it takes: the
// engine's verdict for its type, pattern, lengths and bounds, its
// autocomplete token and input mode, the format or example shown by its
// placeholder, its help or its caption (a date box gets the whole date as
// it shows it). Where it does not fit, the field is left as it was and
// named to the member with what it takes.
void TestScriptLibraries::valueFitsItsField_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");

    const QString asIs;
    QTest::newRow("e-mail box, a name") << "{\"type\": \"email\"}" << asIs << "Zo" << ""
                                        << "the field takes no such value (type \"email\")";
    QTest::newRow("e-mail box, an address") << "{\"type\": \"email\"}" << asIs << "zo@example.org"
                                            << "zo@example.org" << "";
    QTest::newRow("number box, a street") << "{\"type\": \"number\"}" << asIs << "rue des Lilas" << ""
                                          << "the field takes no such value (type \"number\")";
    QTest::newRow("phone box, a street") << "{\"type\": \"tel\"}" << asIs << "rue des Lilas" << ""
                                         << "the field takes no such value (type \"tel\")";
    QTest::newRow("phone box, a number") << "{\"type\": \"tel\"}" << asIs << "06 12 34 56 78" << "06 12 34 56 78"
                                         << "";
    QTest::newRow("phone box, a country code") << "{\"type\": \"tel\"}" << asIs << "+33" << "+33" << "";
    QTest::newRow("phone box, a lone number") << "{\"type\": \"tel\"}" << asIs << "14" << ""
                                              << "the field takes no such value (type \"tel\")";
    QTest::newRow("web address box, a name") << "{\"type\": \"url\"}" << asIs << "Zo" << ""
                                         << "the field takes no such value (type \"url\")";
    QTest::newRow("pattern not met") << "{\"pattern\": \"[0-9]{5}\"}" << asIs << "rue des Lilas" << ""
                                     << "the value does not match the pattern the field takes";
    QTest::newRow("pattern met") << "{\"pattern\": \"[0-9]{5}\"}" << asIs << "69001" << "69001" << "";
    QTest::newRow("shorter than it takes") << "{\"minlength\": \"5\"}" << asIs << "Zo" << ""
                                           << "the value is shorter than the 5 character(s) the field takes";
    QTest::newRow("below its least") << "{\"type\": \"number\", \"min\": \"18\", \"max\": \"120\"}" << asIs << "12"
                                     << "" << "the value is out of the bounds the field takes";
    QTest::newRow("within its bounds") << "{\"type\": \"number\", \"min\": \"18\", \"max\": \"120\"}" << asIs << "35"
                                       << "35" << "";
    QTest::newRow("asks for an e-mail, a name") << "{\"autocomplete\": \"email\"}" << asIs << "Zo" << ""
                                                << "the field asks for \"email\"";
    QTest::newRow("asks for a first name, an e-mail") << "{\"autocomplete\": \"given-name\"}" << asIs
                                                      << "zo@example.org" << "" << "the field asks for \"given-name\"";
    QTest::newRow("asks for a town, a number") << "{\"autocomplete\": \"address-level2\"}" << asIs << "05" << ""
                                               << "the field asks for \"address-level2\"";
    QTest::newRow("asks for a street, a number") << "{\"autocomplete\": \"street-address\"}" << asIs << "14" << ""
                                                 << "the field asks for \"street-address\"";
    QTest::newRow("asks in a section, for a kind of address")
        << "{\"autocomplete\": \"section-envoi shipping postal-code\"}" << asIs << "rue des Lilas" << ""
        << "the field asks for \"postal-code\"";
    QTest::newRow("asks for nothing") << "{\"autocomplete\": \"off\"}" << asIs << "Zo" << "Zo" << "";
    QTest::newRow("numeric input, a street") << "{\"inputmode\": \"numeric\"}" << asIs << "rue des Lilas" << ""
                                             << "the field takes input mode \"numeric\"";
    QTest::newRow("numeric input, a code") << "{\"inputmode\": \"numeric\"}" << asIs << "69001" << "69001" << "";
    QTest::newRow("date format shown, the whole date") << "{\"placeholder\": \"JJ/MM/AAAA\"}" << asIs << "17/5/1990"
                                                       << "17/05/1990" << "";
    QTest::newRow("date format shown, a lone year") << "{\"placeholder\": \"JJ/MM/AAAA\"}" << asIs << "1990" << ""
                                                    << "the field shows the format \"JJ/MM/AAAA\"";
    QTest::newRow("date format in the caption") << "{}" << "Date de naissance (jj/mm/aaaa)" << "1990" << ""
                                                << "the field shows the format \"jj/mm/aaaa\"";
    QTest::newRow("date format in the help") << "{\"aria-describedby\": \"aide\"}" << asIs << "17/5/1990"
                                             << "1990-05-17" << "";
    QTest::newRow("date shown as an example") << "{\"placeholder\": \"ex. : 01.01.1980\"}" << asIs << "17/5/1990"
                                              << "17.05.1990" << "";
    QTest::newRow("year box, the whole date") << "{\"placeholder\": \"AAAA\"}" << asIs << "17/5/1990" << "1990" << "";
    QTest::newRow("year box under the date's caption") << "{\"maxlength\": \"4\"}" << "Date de naissance (JJ/MM/AAAA)"
                                                       << "1990" << "1990" << "";
    QTest::newRow("example address, a name") << "{\"placeholder\": \"ex. : prenom.nom@domaine.fr\"}" << asIs << "Zo"
                                             << "" << "the field shows the example \"prenom.nom@domaine.fr\"";
    QTest::newRow("example address, an address") << "{\"placeholder\": \"ex. : prenom.nom@domaine.fr\"}" << asIs
                                                 << "zo@example.org" << "zo@example.org" << "";
    QTest::newRow("address as the placeholder, a name") << "{\"placeholder\": \"zo@exemple.fr\"}" << asIs << "Zo" << ""
                                                        << "the field shows the example \"zo@exemple.fr\"";
    QTest::newRow("example words, an address") << "{\"placeholder\": \"ex. : Camille\"}" << asIs << "zo@example.org"
                                               << "" << "the field shows the example \"Camille\"";
    QTest::newRow("example street, a whole address") << "{\"placeholder\": \"ex. : 12 rue de la Paix\"}" << asIs
                                                     << "14, rue des Lilas" << "14, rue des Lilas" << "";
    QTest::newRow("example number, a street") << "{\"placeholder\": \"ex. : 75001\"}" << asIs << "rue des Lilas" << ""
                                              << "the field shows the example \"75001\"";
    QTest::newRow("digits counted, too few") << "{}" << "Code postal (5 chiffres)" << "690" << ""
                                             << "the field asks for 5 digits";
    QTest::newRow("digits counted at most, fewer") << "{}" << "Numéro de rue (4 chiffres au plus)" << "12" << "12" << "";
    QTest::newRow("digits counted at most, more") << "{}" << "Numéro de rue (4 chiffres au plus)" << "123456" << ""
                                                  << "the field asks for at most 4 digits";
    QTest::newRow("digits counted at least, fewer") << "{}" << "Identifiant (au moins 6 chiffres)" << "1234" << ""
                                                    << "the field asks for at least 6 digits";
    QTest::newRow("example house number, a number") << "{\"placeholder\": \"Exemple : 12 bis\"}" << asIs << "12"
                                                    << "12" << "";
    QTest::newRow("example house number, a street") << "{\"placeholder\": \"Exemple : 12 bis\"}" << asIs
                                                    << "rue des Lilas" << "" << "the field shows the example \"12 bis\"";
    QTest::newRow("nothing to type") << "{\"type\": \"tel\"}" << asIs << "" << "" << "";
    QTest::newRow("placeholder that names what it takes") << "{\"placeholder\": \"Votre e-mail\"}" << asIs << "Zo"
                                                          << "Zo" << "";
}

void TestScriptLibraries::valueFitsItsField()
{
    QFETCH(QString, attributes);
    QFETCH(QString, caption);
    QFETCH(QString, value);
    QFETCH(QString, typed);
    QFETCH(QString, reason);

    evaluate(QStringLiteral("var field = document.getElementById('prenom'), attributes = %1;"
                            "for (var name in attributes) field.setAttribute(name, attributes[name]);"
                            "document.body.insertAdjacentHTML('beforeend', '<p id=\"aide\">Format : AAAA-MM-JJ</p>');")
                 .arg(attributes));
    if (!caption.isEmpty())
        evaluate(QStringLiteral("document.querySelector('label[for=prenom]').textContent = '%1';").arg(caption));
    startAutofill(QString(), QStringLiteral("TolviAutofill.newForm(0, 0, 2);"
                                            "TolviAutofill.addField({type:'regular', fieldIndex:0, variableName:'prenom'}, "
                                            "'%1', {});"
                                            "TolviAutofill.addField({type:'regular', fieldIndex:1, variableName:'ville'}, "
                                            "'Lyon', {});")
                                 .arg(value));
    QTRY_COMPARE(calls(), QStringList({reason.isEmpty() ? QStringLiteral("ended 0") : QStringLiteral("ended 3")}));
    QCOMPARE(evaluate("document.getElementById('prenom').value").toString(), typed);
    QCOMPARE(evaluate("document.getElementById('ville').value").toString(), QStringLiteral("Lyon"));
    if (!reason.isEmpty()) {
        const QString named = QStringLiteral("\"%1\" (form #0, field #0): ")
                                  .arg(caption.isEmpty() ? QStringLiteral("Pr\u00e9nom") : caption);
        QCOMPARE(evaluate("window.endMessage").toString(), QStringLiteral("Left to fill by hand: ") + named + reason + ".");
    }
}

// The engine is asked about the value without the page's knowing: the
// field keeps its value, its caret and its attributes, and no handler of
// the page runs but those of the member's visit (the focus and its end).
void TestScriptLibraries::fitAskedOfNothingThePageSees()
{
    evaluate(QStringLiteral(
        "var field = document.getElementById('prenom');"
        "field.setAttribute('pattern', '[0-9]{5}'); field.value = 'zo'; field.setSelectionRange(1, 1);"
        "['keypress', 'keyup', 'invalid', 'select'].forEach(function (type) {"
        "  field.addEventListener(type, function () { events.push(type); });"
        "});"
        "var own = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');"
        "window.sets = [];"
        "Object.defineProperty(field, 'value', {"
        "  get: function () { return own.get.call(this); },"
        "  set: function (value) { sets.push(value); own.set.call(this, value); }"
        "});"
        "window.changes = [];"
        "new MutationObserver(function (records) { changes.push(records.length); })"
        "  .observe(document, { attributes: true, childList: true, subtree: true, characterData: true });"));
    startAutofill(QString(), QStringLiteral("TolviAutofill.newForm(0, 0, 2);"
                                            "TolviAutofill.addField({type:'regular', fieldIndex:0, variableName:'prenom'}, "
                                            "'Zo', {});"));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 3")}));
    QCOMPARE(calls(QStringLiteral("events")), QStringList({QStringLiteral("focus"), QStringLiteral("blur")}));
    QCOMPARE(calls(QStringLiteral("sets")), QStringList());
    QCOMPARE(calls(QStringLiteral("changes")), QStringList());
    QCOMPARE(evaluate("field.value + ' ' + field.selectionStart + ' ' + field.selectionEnd").toString(),
             QStringLiteral("zo 1 1"));
}

// A list without the member's answer right after the field before it
// changed is waited for while the page is filling it (shut, empty, saying
// it is loading): over as soon as the answer is there, in the same list or
// in a new one in its place, or once the list is filled without it; a few
// seconds at most, never past the time the fields after it need, never
// past the run's end. A list the page filled already, or one after no
// change, is not waited for. A list that offered no answer at first gets
// the member's code as it stands and is chosen by what its options read
// ("fr": France, "0": Madame, not a prompt valued "0"). A list the page
// empties after its choice, at once or while the run would be ending, is
// chosen again once it is filled anew, or named when the page empties it
// again: the run never ends done with it empty.
void TestScriptLibraries::listFilledLater_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("pageScript");
    QTest::addColumn<bool>("codeTyped");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("after");

    const QString lyon = QStringLiteral("Lyon");
    const QString noOption = QStringLiteral("no such option");
    QTest::newRow("options replaced, 250 ms after input")
        << QString() << "answer('input', 250, function () { list().innerHTML = communes(['Lyon', 'Villeurbanne']); });"
        << true << lyon << 0 << "Lyon" << QString() << "Zo";
    QTest::newRow("list built anew, 1 s after change")
        << QString()
        << "answer('change', 1000, function () {"
           "  var fresh = document.createElement('select'); fresh.id = 'commune'; fresh.name = 'commune';"
           "  fresh.innerHTML = communes(['Lyon']);"
           "  var old = list(); old.parentNode.replaceChild(fresh, old);"
           "});"
        << true << lyon << 0 << "Lyon" << QString() << "Zo";
    QTest::newRow("list built anew before its turn")
        << QString()
        << "answer('input', 0, function () {"
           "  var fresh = list().cloneNode(false); fresh.innerHTML = communes(['Lyon', 'Bron']);"
           "  list().parentNode.replaceChild(fresh, list());"
           "});"
        << true << lyon << 0 << "Lyon" << QString() << "Zo";
    QTest::newRow("shut until filled, after keyup")
        << QString()
        << "list().disabled = true;"
           "answer('keyup', 250, function () { list().innerHTML = communes(['Lyon', 'Bron']); list().disabled = false; });"
        << true << lyon << 0 << "Lyon" << QString() << "Zo";
    QTest::newRow("loading at first, after blur")
        << QString()
        << "document.getElementById('cp').addEventListener('blur', function () {"
           "  list().innerHTML = '<option value="">Chargement…</option>';"
           "});"
           "answer('blur', 250, function () { list().innerHTML = communes(['Lyon']); });"
        << true << lyon << 0 << "Lyon" << QString() << "Zo";
    QTest::newRow("country by its options' texts")
        << QString()
        << "answer('input', 250, function () {"
           "  list().innerHTML = '<option value=\"\">Pays</option><option value=\"BE\">Belgique</option>'"
           "                   + '<option value=\"FR\">France</option>';"
           "});"
        << true << "fr" << 0 << "FR" << QString() << "Zo";
    QTest::newRow("civility by its options' texts, not its prompt valued 0")
        << QString()
        << "answer('input', 250, function () {"
           "  list().innerHTML = '<option value=\"0\">Civilit\u00e9</option><option value=\"MME\">Madame</option>'"
           "                   + '<option value=\"M\">Monsieur</option>';"
           "});"
        << true << "0" << 0 << "MME" << QString() << "Zo";
    // The page asks its address service again once the member leaves the
    // list (once, or each time), at once or while the run would be ending.
    const QString again = QStringLiteral(
        "answer('input', 250, function () { list().innerHTML = communes(['Lyon', 'Bron']); });"
        "list().addEventListener('blur', function () {"
        "  if (window.askedAgain && %1) return;"
        "  window.askedAgain = true; window.settled = false; window.busy = true;"
        "  setTimeout(function () {"
        "    list().innerHTML = '<option value=\"\">Chargement\u2026</option>';"
        "    setTimeout(function () {"
        "      list().innerHTML = communes(['Lyon', 'Bron']); window.busy = false;"
        "      setTimeout(function () { window.settled = true; }, 100);"
        "    }, 100);"
        "  }, %2);"
        "});");
    QTest::newRow("emptied after its choice, filled again")
        << QString() << again.arg(QStringLiteral("true"), QStringLiteral("0")) << true << lyon << 0 << "Lyon"
        << QString() << "Zo";
    QTest::newRow("emptied half a second after its choice, filled again")
        << QString() << again.arg(QStringLiteral("true"), QStringLiteral("500")) << true << lyon << 0 << "Lyon"
        << QString() << "Zo";
    QTest::newRow("emptied after each choice")
        << QString() << again.arg(QStringLiteral("false"), QStringLiteral("0")) << true << lyon << 3 << QString()
        << "the page emptied the list after its choice" << "Zo";
    QTest::newRow("emptied half a second after each choice")
        << QString() << again.arg(QStringLiteral("false"), QStringLiteral("500")) << true << lyon << 3 << QString()
        << "the page emptied the list after its choice" << "Zo";
    QTest::newRow("filled without the answer")
        << QString() << "answer('change', 250, function () { list().innerHTML = communes(['Bron', 'Caluire']); });"
        << true << lyon << 3 << QString() << noOption << "Zo";
    QTest::newRow("never filled") << QString() << QString() << true << lyon << 3 << QString() << noOption << "Zo";
    QTest::newRow("never filled, the time limit near")
        << "TolviAutofill.automaticInterruptDelay = 2;" << QString() << true << lyon << 3 << QString() << noOption
        << "Zo";
    QTest::newRow("interrupted while waiting")
        << QString()
        << "answer('input', 1000, function () { list().innerHTML = communes(['Lyon']); });"
           "list().addEventListener('focus', function () { window.interruptNow = true; });"
        << true << lyon << 1 << QString() << QString() << QString();
    QTest::newRow("nothing changed before it")
        << QString()
        << "window.settled = false;"
           "setTimeout(function () {"
           "  list().innerHTML = communes(['Lyon']); setTimeout(function () { window.settled = true; }, 100);"
           "}, 250);"
        << false << lyon << 3 << QString() << noOption << "Zo";
    QTest::newRow("filled already")
        << QString()
        << "list().innerHTML = communes(['Bron', 'Caluire']);"
           "answer('input', 250, function () { list().innerHTML = communes(['Lyon', 'Bron']); });"
        << true << lyon << 3 << QString() << noOption << "Zo";
}

void TestScriptLibraries::listFilledLater()
{
    QFETCH(QString, options);
    QFETCH(QString, pageScript);
    QFETCH(bool, codeTyped);
    QFETCH(QString, answer);
    QFETCH(int, code);
    QFETCH(QString, chosen);
    QFETCH(QString, left);
    QFETCH(QString, after);

    evaluate(kCommunePage + pageScript);
    const QString noDelay = QStringLiteral("{delayAfterFocus:0, delayBeforeBlurring:0, delayBeforeNextField:0}");
    QString rules = QStringLiteral("TolviAutofill.newForm(0, 0, 4);");
    if (codeTyped)
        rules += QStringLiteral("TolviAutofill.addField({type:'regular', fieldIndex:2, variableName:'cp'}, '69001', %1);");
    rules += QStringLiteral("TolviAutofill.addField({type:'select', fieldIndex:3, variableName:'commune'}, '%2', %1);"
                            "TolviAutofill.addField({type:'regular', fieldIndex:0, variableName:'prenom'}, 'Zo', %1);");
    startAutofill(options, rules.arg(noDelay, answer));
    // The program asks the autofill to stop a moment after the page said
    // so (the member's interruption).
    if (code == 1) {
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(QStringLiteral("window.interruptNow")).toBool(), TestWaits::EventMs);
        QTest::qWait(100);
        m_detector->runLines(m_view->page()->mainFrame(), QStringLiteral("TolviAutofill.interrupt();"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(calls(), QStringList({QStringLiteral("ended %1").arg(code)}), TestWaits::EventMs);
    // Whatever the page does after the end, nothing more is chosen or typed.
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(QStringLiteral("window.settled")).toBool(), TestWaits::EventMs);
    QCOMPARE(calls(), QStringList({QStringLiteral("ended %1").arg(code)}));
    QCOMPARE(evaluate(QStringLiteral("list().value")).toString(), chosen);
    QCOMPARE(evaluate(QStringLiteral("document.getElementById('prenom').value")).toString(), after);
    if (code == 3)
        QCOMPARE(evaluate(QStringLiteral("window.endMessage")).toString(),
                 QStringLiteral("Left to fill by hand: \"Commune\" (form #0, field #3): %1.").arg(left));
}

// Without the page model (the frame loaded another document since the
// detection), nothing is typed and the form is reported missing.
void TestScriptLibraries::pageReplacedSinceDetection()
{
    withLibraries({ScriptLibraries::Autofill}, rule(0) + QStringLiteral("TolviAutofill.execute();"));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 4")}));
    QCOMPARE(evaluate("document.getElementById('prenom').value").toString(), QString());
}

// Every run evaluates the detection libraries again; in a document that
// holds them already the run finds them as a new document would: the
// options the last run set back at their defaults, and nothing the page
// wrote under their names between the runs.
void TestScriptLibraries::laterRunInTheSameDocument()
{
    const QStringList detection{ScriptLibraries::DetectorNotifier, ScriptLibraries::Detector};
    const QString options = QStringLiteral("return [TolviDetector.debug, TolviDetector.minimumFieldsCountRequired].join();");
    QCOMPARE(withLibraries(detection, options).toString(), QStringLiteral("false,2"));
    m_detector->runLines(m_view->page()->mainFrame(),
                         QStringLiteral("TolviDetector.debug = true; TolviDetector.minimumFieldsCountRequired = 1;"));
    evaluate(QStringLiteral("window.taken = [];"
                            "function take(name, value) { return function () { taken.push(name); return value; }; }"
                            "['TolviPageModel', 'TolviDetector'].forEach(function (name) {"
                            "  var theirs = { forms: take('forms', []), describe: take('describe', { forms: [] }),"
                            "                 document: take('document', '{}') };"
                            "  try { window[name] = theirs; } catch (error) {}"
                            "  try { Object.defineProperty(window, name, { value: theirs }); } catch (error) {}"
                            "});"));
    QCOMPARE(withLibraries(detection, options).toString(), QStringLiteral("false,2"));
    const QJsonObject described
        = QJsonDocument::fromJson(m_detector->runLines(m_view->page()->mainFrame(),
                                                       QStringLiteral("return TolviDetector.document();"))
                                      .toString()
                                      .toUtf8())
              .object();
    QCOMPARE(calls(QStringLiteral("taken")), QStringList());
    QVERIFY(described.value("forms_count").toInt() > 0);
}

// A page that puts an object of its own under a library's name (members a
// page could guess, each call noted), whether it assigns its object,
// defines it, or removes the name first, before the first run or between
// runs, changes nothing of the runs: the detection describes the page as
// before and the autofill fills it, and none of the page's members is
// called. Elements named like the libraries take nothing from them either.
void TestScriptLibraries::keptLibrariesStayOurs_data()
{
    QTest::addColumn<QString>("beforeFirstRun");
    QTest::addColumn<QString>("betweenRuns");

    const QString replace = QStringLiteral(
        "(function () {%1"
        "  window[name] = theirs;"
        "  try { Object.defineProperty(window, name, { value: theirs }); } catch (error) {}"
        "  try { delete window[name]; window[name] = theirs; } catch (error) {}"
        "})();");
    for (const char *name : {"TolviPageModel", "TolviNotifier", "TolviDetector", "TolviAutofill"}) {
        const QString script = replace.arg(FormPages::pageObjectFor(QLatin1String(name)));
        QTest::newRow(qPrintable(QLatin1String(name) + " taken before")) << script << QString();
        QTest::newRow(qPrintable(QLatin1String(name) + " replaced between runs")) << QString() << script;
    }
    QTest::newRow("elements named like them")
        << "['TolviPageModel', 'TolviNotifier', 'TolviDetector'].forEach(function (name) {"
           "  var named = document.createElement('div'); named.id = name; document.body.appendChild(named);"
           "});" << QString();
}

void TestScriptLibraries::keptLibrariesStayOurs()
{
    QFETCH(QString, beforeFirstRun);
    QFETCH(QString, betweenRuns);

    evaluate(QStringLiteral("window.taken = [];") + beforeFirstRun);
    const QStringList detection{ScriptLibraries::DetectorNotifier, ScriptLibraries::Detector};
    const QString describe = QStringLiteral("return TolviDetector.document();");
    const QString first = withLibraries(detection, describe).toString();
    QVERIFY(first.contains(QLatin1String("\"prenom\"")));
    evaluate(betweenRuns);
    QCOMPARE(withLibraries(detection, describe).toString(), first);
    m_detector->runLines(m_view->page()->mainFrame(), QStringLiteral("TolviDetector.execute();"));
    startAutofill(QString(), rule(0));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 0")}));
    QCOMPARE(evaluate("document.getElementById('prenom').value").toString(), QStringLiteral("Zo"));
    QCOMPARE(calls(QStringLiteral("taken")), QStringList());
}

// A page that makes the libraries' names its own before any of them ran,
// for good: the libraries find one another all the same, the forms checker
// counts the forms and the autofill fills the form, and none of the page's
// functions is called.
void TestScriptLibraries::namesThePageTookFirst()
{
    evaluate(QStringLiteral(
        "window.taken = [];"
        "['TolviPageModel', 'TolviNotifier'].forEach(function (name) {"
        "  var theirs = { library: name };"
        "  ['forms', 'locate', 'isField', 'fieldType', 'attribute', 'answersOf', 'visibilityChecker', 'callHost',"
        "   'log', 'simulationEnded', 'detectionStarted'].forEach(function (key) {"
        "    theirs[key] = function () { taken.push(name + '.' + key); return []; };"
        "  });"
        "  Object.defineProperty(window, name, { value: theirs, writable: false, configurable: false });"
        "});"));
    evaluate(QStringLiteral("const TolviFormsChecker = {"
                            "  execute: function () { taken.push('TolviFormsChecker.execute'); }, stop: function () {}"
                            "};"));
    CheckerHost host;
    QWebFrame *frame = m_view->page()->mainFrame();
    frame->addToJavaScriptWindowObject(QStringLiteral("TolviFormsCheckerHost"), &host);
    const QVariantMap answer = runWithLibraries(*m_detector, frame, {ScriptLibraries::FormsChecker},
                                                QStringLiteral("return TolviFormsChecker.execute();"))
                                   .toMap();
    QCOMPARE(answer.value("forms").toList(), QVariantList({2}));
    QCOMPARE(host.calls, QStringList());

    startAutofill(QString(), rule(0));
    QTRY_COMPARE(calls(), QStringList({QStringLiteral("ended 0")}));
    QCOMPARE(evaluate("document.getElementById('prenom').value").toString(), QStringLiteral("Zo"));
    QCOMPARE(calls(QStringLiteral("taken")), QStringList());
}

// Run in a child frame as the contest view runs it: that frame's forms,
// counted as the detector counts them, in its answer; then changes of forms
// (once they settled) and of address, from the newest instance only.
void TestScriptLibraries::formsChecker()
{
    CheckerHost host;
    QWebFrame *frame = m_view->page()->mainFrame()->childFrames().value(0);
    QVERIFY(frame);
    for (int run = 0; run < 2; ++run) {
        frame->addToJavaScriptWindowObject(QStringLiteral("TolviFormsCheckerHost"), &host);
        const QVariantMap answer = runWithLibraries(*m_detector, frame, {ScriptLibraries::FormsChecker},
                                                    QStringLiteral("TolviFormsChecker.frameIndex = 1;\n"
                                                                   "return TolviFormsChecker.execute();"))
                                       .toMap();
        QCOMPARE(answer.value("library").toString(), QStringLiteral("TolviFormsChecker"));
        QCOMPARE(answer.value("forms").toList(), QVariantList({2}));
    }
    QCOMPARE(host.calls, QStringList());

    frame->evaluateJavaScript(QStringLiteral("document.body.className = 'busy';"));
    frame->evaluateJavaScript(QStringLiteral("var extra = document.createElement('input');"
                                             "document.body.appendChild(extra);"
                                             "document.getElementById('cp').name = 'zip';"));
    QTRY_COMPARE(host.calls, QStringList({"form 1 0 2", "form 1 1 1", "content 1"}));
    host.calls.clear();

    frame->evaluateJavaScript(QStringLiteral("location.hash = '#step2';"));
    frame->evaluateJavaScript(QStringLiteral("history.pushState({}, '', '#step3');"));
    QTRY_COMPARE(host.calls, QStringList({"url 1", "url 1"}));
}

TOLVI_TEST_GUI_MAIN(TestScriptLibraries)
#include "tst_ScriptLibraries.moc"
