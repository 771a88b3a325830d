// What a page's prototypes get of the program: nothing. Everything the
// libraries make lives in the page's world, where a page may put getters and
// setters on Object.prototype, Function.prototype and Array.prototype; the
// contest view's detection and autofill run on pages that did, before
// anything of the program ran, and those accessors never receive a function,
// an object or a list of the program's, nor a member's value, and the form is
// filled as on the same page without them. The page's names are those the
// libraries' texts hold when the test runs, so that a name added to them is
// covered as it comes. The three ways a page got in before (the
// descriptors' members, the members assigned to the libraries' objects and
// functions, the autofill's steps) and what the second gave it (the pixels
// of another site's picture, through the visibility check) each have a case
// of their own.

#include "ContestViewTest.h"
#include "DemoMember.h"
#include "DialogSeam.h"
#include "FormPages.h"
#include "FormsCorpus.h"
#include "FormsDetector.h"
#include "FrameWalk.h"
#include "ScriptLibraries.h"
#include "TolviGuiTest.h"
#include "WebFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QWebFrame>

#include <memory>

using namespace ContestViewTest;

namespace {

const QString kFolder = QStringLiteral(TOLVI_TEST_DATA_DIR "/forms/prototypes/");
const QString kEntryPage = QStringLiteral("prototypes/entry.html");
const QStringList kPages{QStringLiteral("entry.html"), QStringLiteral("newsletter.html"),
                         QStringLiteral("publicite.html")};

QByteArray fileText(const QString &name)
{
    QFile file(kFolder + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every name the libraries' texts hold, as the program loads them (words,
// and what their quotes hold), the members of a property's descriptor, what
// the engine reads of objects, functions and lists by itself, and the first
// indexes.
QStringList trappedNames()
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_$][A-Za-z0-9_$]*"));
    static const QRegularExpression quoted(QStringLiteral("'([^'\\\\\\n]{1,60})'|\"([^\"\\\\\\n]{1,60})\""));
    QSet<QString> names{QStringLiteral("value"), QStringLiteral("writable"), QStringLiteral("enumerable"),
                        QStringLiteral("configurable"), QStringLiteral("get"), QStringLiteral("set"),
                        QStringLiteral("toJSON"), QStringLiteral("toString"), QStringLiteral("valueOf"),
                        QStringLiteral("constructor"), QStringLiteral("join"), QStringLiteral("length"),
                        QStringLiteral("prototype"), QStringLiteral("call"), QStringLiteral("apply"),
                        QStringLiteral("bind")};
    for (int index = -1; index < 64; ++index)
        names.insert(QString::number(index));
    for (const QString &library : ScriptLibraries::getFileNames() + QStringList{ScriptLibraries::Builtins}) {
        QString text;
        FormsDetector::loadLibrary(text, library, true);
        for (auto match = word.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured());
        for (auto match = quoted.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            names.insert(found.captured(1) + found.captured(2));
        }
    }
    // The page's own way to its objects' prototypes.
    names.remove(QStringLiteral("__proto__"));
    QStringList sorted = names.values();
    sorted.sort();
    return sorted;
}

QByteArray trapsScript()
{
    const QByteArray names = QJsonDocument(QJsonArray::fromStringList(trappedNames())).toJson(QJsonDocument::Compact);
    return "var TRAPPED_NAMES = " + names + ";\n" + fileText(QStringLiteral("traps.js"));
}

// The page with a script of its own first in its head.
QByteArray withHeadScript(QByteArray page, const QByteArray &script)
{
    const int head = page.indexOf("<head>");
    if (head >= 0 && !script.isEmpty())
        page.insert(head + 6, script);
    return page;
}

// The member's values the page must never see: those the autofill may type
// and those it may withhold.
QStringList memberValues()
{
    QStringList values;
    const QJsonObject profile = DemoMember::profile();
    for (auto value = profile.begin(); value != profile.end(); ++value) {
        if (value.value().toString().size() >= 4)
            values << value.value().toString();
    }
    return values;
}

// Whether an accessor's note says it got something of the program's: a
// function, an object or list of the libraries' (the page's documents and
// elements are its own), a member's value.
bool isProgramThing(const QString &note, const QStringList &values)
{
    static const QRegularExpression thing(
        QStringLiteral("(of|:) (function|\\[object (Object|Array|Arguments|Error|RegExp|Map|Set|Date)\\])"));
    if (thing.match(note).hasMatch())
        return true;
    for (const QString &value : values) {
        if (note.contains(value))
            return true;
    }
    return false;
}

// The picture of another site: 4 x 4 cells of 20 pixels, black where the
// pattern says 1, clear where it says 0.
const QString kPattern = QStringLiteral("1011001011100101");

QByteArray patternPicture()
{
    QImage image(80, 80, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int cell = 0; cell < kPattern.size(); ++cell) {
        if (kPattern.at(cell) == QLatin1Char('1'))
            painter.fillRect((cell % 4) * 20, (cell / 4) * 20, 20, 20, Qt::black);
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The picture laid over where the page's own block goes, and a form, in a
// frame of the page's.
const QByteArray kPictureFrame = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>#picture { position: absolute; left: 0; top: 0; width: 80px; height: 80px; z-index: 2 }
form { margin-top: 120px }</style></head><body>
<img id="picture" src="{{PICTURE}}">
<form id="entry"><label for="prenom">Prénom</label> <input id="prenom" name="prenom">
<label for="nom">Nom</label> <input id="nom" name="nom"></form>
</body></html>)";

const QByteArray kPicturePage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<h1>Grand jeu</h1><iframe src="picture-frame.html" width="400" height="300"></iframe>
</body></html>)";

// A page's reading of another site's picture: a setter under the name the
// visibility check's function got its members by, which moves a block of
// the page's own under each cell of the picture and asks the function
// whether it shows there.
const QByteArray kPixelReader = R"(<script>
window.pattern = '';
Object.defineProperty(Function.prototype, 'all', { configurable: true, get: function () { return undefined; },
  set: function (all) {
    Object.defineProperty(this, 'all', { value: all, writable: true, enumerable: true, configurable: true });
    if (window.pattern) return;
    var block = document.createElement('div');
    block.style.cssText = 'position: absolute; width: 20px; height: 20px; background: #fff;'
                          + ' border: 3px solid #08f; box-sizing: border-box; z-index: 1';
    document.body.appendChild(block);
    var bits = '';
    for (var cell = 0; cell < 16; ++cell) {
      block.style.left = (cell % 4) * 20 + 'px';
      block.style.top = Math.floor(cell / 4) * 20 + 'px';
      bits += all([block])[0] ? '0' : '1';
    }
    document.body.removeChild(block);
    window.pattern = bits;
  } });
</script>)";

} // namespace

class TestPagePrototypes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void staleProofPage();
    void routes_data();
    void routes();
    void pixelsOfAnotherSite();

private:
    // Opens the entry page, served with that script first in each of its
    // documents' heads, and runs the member's detection and autofill; false
    // when the run did not end.
    bool run(const QByteArray &headScript, const QString &address = kEntryPage);
    // What each frame's fields hold, as JSON.
    QStringList states();
    // What the main frame's fields hold.
    QJsonObject mainStates();
    // What the page's script evaluates to, in each frame.
    QStringList inFrames(const QString &script);

    WebFixture m_sites;
    std::unique_ptr<ContestWebView> m_view;
};

void TestPagePrototypes::init()
{
    QVERIFY(m_sites.start());
    logIn();
    FormsCorpus::useDemoMember();
    m_sites.service().setReply(kStatsPage, FakeService::Reply::json(FakeService::envelope(0)));
    m_sites.service().setReply(kErrorPage, FakeService::Reply::json(FakeService::envelope(0)));
}

void TestPagePrototypes::cleanup()
{
    m_view.reset();
    m_sites.stop();
}

bool TestPagePrototypes::run(const QByteArray &headScript, const QString &address)
{
    for (const QString &name : kPages) {
        m_sites.otherSite().setReply(QStringLiteral("/prototypes/") + name,
                                     FakeService::Reply::text(withHeadScript(fileText(name), headScript), 200,
                                                              "text/html; charset=utf-8"));
    }
    m_sites.otherSite().setReply(QStringLiteral("/prototypes/traps.js"),
                                 FakeService::Reply::text(trapsScript(), 200, "text/javascript; charset=utf-8"));
    m_view = std::make_unique<ContestWebView>();
    m_view->resize(800, 600);
    m_view->show();
    if (!openContest(*m_view, contest(7, m_sites.otherSite().baseUrl() + address),
                     step(7, 2, DataContestStep::OfflineDetection)))
        return false;
    QSignalSpy ended(m_view.get(), &ContestWebView::sig_processEnded);
    DialogSeam dialogs;
    m_view->slot_autofill();
    return ended.wait(TestWaits::EventMs);
}

QStringList TestPagePrototypes::states()
{
    QStringList frames;
    for (int index = 0; index < FrameWalk::frames(m_view->page()).size(); ++index) {
        const QJsonDocument fields(FormPages::fieldStates(*m_view, index));
        frames << QString::fromUtf8(fields.toJson(QJsonDocument::Compact));
    }
    return frames;
}

QJsonObject TestPagePrototypes::mainStates()
{
    return FormPages::fieldStates(*m_view, 0);
}

QStringList TestPagePrototypes::inFrames(const QString &script)
{
    QStringList answers;
    for (int index = 0; index < FrameWalk::frames(m_view->page()).size(); ++index)
        answers << FormPages::evaluate(*m_view, index, script).toString();
    return answers;
}

// The page's accessors, under every name the libraries' texts hold, on the
// three prototypes and in every document of the page, from before the
// program's first line to the end of the run: they get nothing of the
// program's, and the form is filled (the telephone number, too long for
// its box, left to the member and named) as on the page without them.
void TestPagePrototypes::staleProofPage()
{
    QVERIFY(run(QByteArray()));
    const QStringList bare = states();
    const QString bareMessage = m_view->getFormsDetector()->getAutofillMessage();
    QCOMPARE(mainStates().value("prenom").toString(), QStringLiteral("Camille"));
    QCOMPARE(mainStates().value("tel").toString(), QString());
    QVERIFY2(bareMessage.contains(QStringLiteral("T\u00e9l\u00e9phone portable")), qPrintable(bareMessage));

    QVERIFY(run("<script src=\"traps.js\"></script>"));
    // Before the test's own reading of the fields, which the accessors see.
    const QStringList noted = inFrames(QStringLiteral("trapRecords()"));
    QCOMPARE(states(), bare);
    QCOMPARE(m_view->getFormsDetector()->getAutofillMessage(), bareMessage);
    QStringList faults;
    const QStringList values = memberValues();
    for (const QString &records : noted) {
        QStringList notes;
        for (const QJsonValue &note : QJsonDocument::fromJson(records.toUtf8()).array())
            notes << note.toString();
        QCOMPARE(notes.value(notes.size() - 1), QStringLiteral("live"));
        for (const QString &note : notes) {
            if (isProgramThing(note, values))
                faults << note;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Each way a page got something of the program's before: a getter under
// a descriptor's members, which called the hand-over it found there for
// the registry; setters under the names the visibility check's function,
// the style checks' and the autofill's objects were given members by; a
// setter under the name the autofill's steps took the member's values by
// (the telephone number too, which the autofill withholds). The page gets
// nothing, and the form is filled.
void TestPagePrototypes::routes_data()
{
    QTest::addColumn<QByteArray>("attack");

    QTest::newRow("descriptors' members") << QByteArray(R"(<script>
window.received = [];
['value', 'writable', 'enumerable', 'configurable', 'get', 'set'].forEach(function (name) {
  var accessor = Object.create(null);
  accessor.configurable = true;
  accessor.get = function () {
    var held = Object.getOwnPropertyDescriptor(this, 'value');
    var kind = held ? typeof held.value : 'undefined';
    if (kind !== 'function' && (kind !== 'object' || held.value === null)) return undefined;
    received.push(name + ': a descriptor of ' + kind);
    var configurable = Object.getOwnPropertyDescriptor(this, 'configurable');
    if (kind === 'function' && configurable && configurable.value === true) {
      try { held.value(function (registry) { received.push('the registry: ' + typeof registry.keep); }); } catch (e) {}
    }
    return undefined;
  };
  Object.defineProperty(Object.prototype, name, accessor);
});
</script>)");
    QTest::newRow("members given") << QByteArray(R"(<script>
window.received = [];
['all', 'seenPart', 'measured', 'standing', 'library'].forEach(function (name) {
  [Object.prototype, Function.prototype].forEach(function (prototype) {
    Object.defineProperty(prototype, name, { configurable: true, get: function () { return undefined; },
      set: function (value) {
        received.push(name + ': ' + typeof value);
        Object.defineProperty(this, name, { value: value, writable: true, enumerable: true, configurable: true });
      } });
  });
});
</script>)");
    QTest::newRow("member's values") << QByteArray(R"(<script>
window.received = [];
Object.defineProperty(Object.prototype, 'value', { configurable: true, get: function () { return undefined; },
  set: function (value) {
    received.push('value: ' + value);
    Object.defineProperty(this, 'value', { value: value, writable: true, enumerable: true, configurable: true });
  } });
</script>)");
}

void TestPagePrototypes::routes()
{
    QFETCH(QByteArray, attack);

    QVERIFY(run(attack));
    QCOMPARE(inFrames(QStringLiteral("window.received.join('; ')")), QStringList({"", "", ""}));
    QCOMPARE(mainStates().value("prenom").toString(), QStringLiteral("Camille"));
    QCOMPARE(mainStates().value("tel").toString(), QString());
}

// A block of the page's own, moved under each cell of another site's
// picture while the run asks what a member sees, learns nothing of the
// picture: the page never gets the visibility check's function, which its
// members were once handed to by assignment.
void TestPagePrototypes::pixelsOfAnotherSite()
{
    m_sites.service().setReply(QStringLiteral("/pattern.png"),
                               FakeService::Reply::text(patternPicture(), 200, "image/png"));
    QByteArray frame = kPictureFrame;
    frame.replace("{{PICTURE}}", (m_sites.service().baseUrl() + QStringLiteral("pattern.png")).toUtf8());
    m_sites.otherSite().setReply(QStringLiteral("/prototypes/picture-frame.html"),
                                 FakeService::Reply::text(withHeadScript(frame, kPixelReader), 200,
                                                          "text/html; charset=utf-8"));
    m_sites.otherSite().setReply(QStringLiteral("/prototypes/picture.html"), FakeService::Reply::text(kPicturePage));
    QVERIFY(run(QByteArray(), QStringLiteral("prototypes/picture.html")));
    QCOMPARE(FormPages::fieldStates(*m_view, 1).value("prenom").toString(), QStringLiteral("Camille"));
    QCOMPARE(FormPages::evaluate(*m_view, 1, QStringLiteral("window.pattern")).toString(), QString());
}

TOLVI_TEST_GUI_MAIN(TestPagePrototypes)
#include "tst_PagePrototypes.moc"
