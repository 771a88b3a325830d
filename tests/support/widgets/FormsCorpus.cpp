/*
 * Runs corpus pages end to end and compares each run with what the page states. pages lists the
 * entry files, serve puts them on the fake service and useDemoMember loads the profile. A test
 * then loads a page, calls fill, calls settle where the page asks for it, and read turns the
 * page's marked elements and the detector's analysis JSON into Field records, which faults and
 * rightCount judge. Each field is tied to the analysis by its position in the frame walk and by
 * the form and field numbers the page model gives it.
 */
#include "FormsCorpus.h"

#include "TestWaits.h"

#include "Account.h"
#include "DDS.h"
#include "DataLoader.h"
#include "DemoMember.h"
#include "FakeService.h"
#include "FieldPurpose.h"
#include "FormPages.h"
#include "FrameWalk.h"
#include "Globals.h"
#include "Profile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <algorithm>

namespace {

const QString kFormsDir = QStringLiteral(TOLVI_TEST_DATA_DIR "/forms/");
constexpr int kRandomMin = 100;
// A {random} value must be a whole number in this closed range: "4200" matches, while "42" and
// "abc" do not.
constexpr int kRandomMax = 100000;

// Read through the element itself: the page's own JSON or lists may be
// anything (one page of the corpus replaces them).
const QString kFieldValue = QStringLiteral(
    "this.type === 'checkbox' || this.type === 'radio' ? (this.checked ? 'true' : 'false') : '' + this.value");
// The field's place in the page model, asked of the libraries the frame's
// document keeps, where no page script could reach them: the field is
// marked while it is asked about.
const QString kPlaceMark = QStringLiteral("data-tolvi-place");
// The script finds the one element that carries the mark, so only one field may be marked at a
// time. An empty answer stands for no place.
const QString kFieldPlace = QStringLiteral(
    "return (function (element) {"
    "  var place = TolviPageModel ? TolviPageModel.locate(TolviPageModel.forms(document), element) : null;"
    "  return place ? place.form + ' ' + place.field : '';"
    "})(document.querySelector('[data-tolvi-place]'));");

QString metaContent(QWebFrame *frame, const QString &name)
{
    return frame->findFirstElement(QStringLiteral("meta[name=\"%1\"]").arg(name)).attribute(QStringLiteral("content"));
}

int statedFields(QWebView &view)
{
    int count = 0;
    for (QWebFrame *frame : FrameWalk::frames(view.page()))
        count += frame->findAllElements(QStringLiteral("[data-purpose]")).count();
    return count;
}

int memberAge()
{
    return Globals::instance()->getAccount()->getProfile()->getAge();
}

bool valueMatches(const QString &expected, const QString &value)
{
    if (expected == QLatin1String("{random}")) {
        bool number = false;
        const int drawn = value.toInt(&number);
        return number && drawn >= kRandomMin && drawn <= kRandomMax;
    }
    if (expected == QLatin1String("{age}"))
        return value == QString::number(memberAge());
    return value == expected;
}

// Looks the field up by frame, form and field index in turn and names that DDS field's best
// purpose. When any of the three finds no match, the result is "(not detected)".
QString bestPurpose(const DDS &dds, const FormsCorpus::Field &field)
{
    for (const DDSFrame &frame : dds.getFrames()) {
        if (frame.getIndex() != field.frame)
            continue;
        for (const DDSForm &form : frame.getForms()) {
            if (form.getIndex() != field.form)
                continue;
            for (const DDSField &candidate : form.getFields()) {
                if (candidate.getIndex() == field.field)
                    return QString::fromStdString(FieldPurpose::toString(uint(candidate.getBestPurpose())));
            }
        }
    }
    return QStringLiteral("(not detected)");
}

// The form and field numbers of the element, or -1.
QPair<int, int> placeOf(FormsDetector &detector, QWebElement element)
{
    // The mark lets the script pick this element by selector. It is removed afterwards so the next
    // field asked about is the only one marked.
    element.setAttribute(kPlaceMark, QStringLiteral("1"));
    const QStringList place
        = detector.runLines(element.webFrame(), kFieldPlace).toString().split(QLatin1Char(' '));
    element.removeAttribute(kPlaceMark);
    // An empty answer splits into one empty part, so an element the page model does not place
    // gives -1, -1.
    if (place.size() != 2)
        return {-1, -1};
    return {place.at(0).toInt(), place.at(1).toInt()};
}

FormsCorpus::Field readField(FormsDetector &detector, QWebElement element, int frameIndex)
{
    FormsCorpus::Field field;
    field.frame = frameIndex;
    // The id stands in for the name only when the name attribute is absent.
    field.name = element.attribute(QStringLiteral("name"), element.attribute(QStringLiteral("id")));
    field.expectedPurpose = element.attribute(QStringLiteral("data-purpose"));
    field.expectedValue = element.attribute(QStringLiteral("data-value"));
    field.miss = element.attribute(QStringLiteral("data-miss"));
    // data-left counts by its presence alone; its value is not read.
    field.left = element.hasAttribute(QStringLiteral("data-left"));
    field.value = element.evaluateJavaScript(kFieldValue).toString();
    const QPair<int, int> place = placeOf(detector, element);
    field.form = place.first;
    field.field = place.second;
    return field;
}

} // namespace

bool FormsCorpus::Field::isRight() const
{
    return purpose == expectedPurpose && valueMatches(expectedValue, value);
}

QString FormsCorpus::Field::describe() const
{
    return QStringLiteral("%1 (frame %2, form %3, field %4): expected %5 \"%6\", got %7 \"%8\"")
        .arg(name)
        .arg(frame)
        .arg(form)
        .arg(this->field)
        .arg(expectedPurpose, expectedValue, purpose, value);
}

int FormsCorpus::Page::rightCount() const
{
    return int(std::count_if(fields.begin(), fields.end(), [](const Field &field) { return field.isRight(); }));
}

QStringList FormsCorpus::pages(const QString &folder)
{
    // Sorted by name for a stable run order. Frame files are dropped because they are loaded only
    // as parts of other pages.
    QStringList names = QDir(kFormsDir + folder).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &name) { return name.endsWith(QLatin1String(".frame.html")); }),
                names.end());
    return names;
}

void FormsCorpus::serve(FakeService &service, const QString &otherOrigin, const QString &folder)
{
    // A folder's pages are served under "/forms/<folder>/", for example "/forms/corpus/" by
    // default.
    FormPages::serve(service, otherOrigin, folder, QStringLiteral("/forms/") + folder + QLatin1Char('/'));
}

void FormsCorpus::useDemoMember()
{
    Globals::instance()->getAccount()->getProfile()->fromJson(DemoMember::profile());
    DataLoader::updateUserData();
}

bool FormsCorpus::load(QWebView &view, const QUrl &url)
{
    if (!FormPages::load(view, url))
        return false;
    // Pages that build their form by script state how many fields it has.
    const int stated = metaContent(view.page()->mainFrame(), QStringLiteral("tolvi-fields")).toInt();
    // A page without tolvi-fields reads as 0 and then loads only if no element carries
    // data-purpose. Otherwise the count must reach the stated number within the wait and then
    // equal it exactly, so extra fields fail the load too.
    return QTest::qWaitFor([&] { return statedFields(view) >= stated; }, TestWaits::EventMs)
           && statedFields(view) == stated;
}

bool FormsCorpus::settle(QWebView &view)
{
    QWebFrame *frame = view.page()->mainFrame();
    // A page without tolvi-settles counts as settled at once.
    if (metaContent(frame, QStringLiteral("tolvi-settles")).isEmpty())
        return true;
    return QTest::qWaitFor(
        [frame] {
            return frame->evaluateJavaScript(QStringLiteral("document.documentElement.hasAttribute('data-settled')"))
                .toBool();
        },
        TestWaits::EventMs);
}

FormsDetector::DetectionStatus FormsCorpus::fill(FormsDetector &detector)
{
    QSignalSpy ended(&detector, &FormsDetector::sig_processEnded);
    detector.execute(QString());
    // The signal may already have come during execute, so the spy is waited on only while it is
    // still empty. No signal within the wait becomes ScriptsCrashed.
    if (ended.isEmpty() && !ended.wait(TestWaits::EventMs))
        return FormsDetector::ScriptsCrashed;
    return ended.first().first().value<FormsDetector::DetectionStatus>();
}

FormsCorpus::Page FormsCorpus::read(QWebView &view, FormsDetector &detector, const QString &name,
                                    FormsDetector::DetectionStatus status)
{
    Page page;
    page.name = name;
    page.status = FormsDetector::detectionStatusToString(status);
    page.expectedStatus = metaContent(view.page()->mainFrame(), QStringLiteral("tolvi-status"));
    page.autofillMessage = detector.getAutofillMessage();
    DDS dds(0);
    // The run's analysis is read back into a DDS so that each field's purpose can be looked up by
    // its indices.
    dds.fromJSON(detector.getAnalysisJSON().toStdString());
    const QList<QWebFrame *> frames = FrameWalk::frames(view.page());
    for (int index = 0; index < frames.size(); ++index) {
        // Frames are numbered by their position in FrameWalk's list, and bestPurpose compares that
        // number with each DDS frame's index.
        for (const QWebElement &element : frames.at(index)->findAllElements(QStringLiteral("[data-purpose]"))) {
            Field field = readField(detector, element, index);
            field.purpose = bestPurpose(dds, field);
            page.fields.append(field);
        }
    }
    return page;
}

QString FormsCorpus::purposeOf(FormsDetector &detector, const DDS &analysis, QWebElement element, int frameIndex)
{
    Field field;
    field.frame = frameIndex;
    const QPair<int, int> place = placeOf(detector, element);
    field.form = place.first;
    field.field = place.second;
    return bestPurpose(analysis, field);
}

QStringList FormsCorpus::faults(const Page &page)
{
    QStringList wrong;
    QStringList stale;
    QStringList unnamed;
    for (const Field &field : page.fields) {
        // A field with a stated miss is never reported as wrong; instead it is flagged when it has
        // come out right.
        if (field.miss.isEmpty() && !field.isRight())
            wrong << field.describe();
        if (!field.miss.isEmpty() && field.isRight())
            stale << field.name;
        // The autofill message must contain this place text, for example "form #0, field #3" for
        // form 0, field 3.
        const QString place = QStringLiteral("form #%1, field #%2").arg(field.form).arg(field.field);
        if (field.left && !page.autofillMessage.contains(place))
            unnamed << field.name;
    }
    // Wrong fields come first, one line each, followed by at most one line listing stale misses
    // and one line listing unnamed left fields.
    QStringList faults = wrong;
    if (!stale.isEmpty())
        faults << QStringLiteral("right now, no miss any more: ") + stale.join(QStringLiteral(", "));
    if (!unnamed.isEmpty())
        faults << QStringLiteral("not named in \"") + page.autofillMessage + QStringLiteral("\": ")
                      + unnamed.join(QStringLiteral(", "));
    return faults;
}
