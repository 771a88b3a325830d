/*
 * Turns expected.json and the two lists beside it into Page, Field and Miss values, serves the
 * pages from a FakeService, and reads each field's state from a web view to compare it with what a
 * person would leave. A field is known across files by its page file, a space and the key built
 * from its locator. findFields() must succeed before readBefore(), which takes each locator's
 * first match. readBefore() must run before the program changes the page and readAfter() after,
 * since isChanged() compares the two readings.
 */
#include "EntryForms.h"

#include "FakeService.h"
#include "TestFiles.h"
#include "TestWaits.h"

#include "FormsCorpus.h"

#include "Account.h"
#include "DDS.h"
#include "DataLoader.h"
#include "FormsDetector.h"
#include "FrameWalk.h"
#include "Globals.h"
#include "Profile.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <algorithm>

namespace {

const QString kFolder = QStringLiteral(TOLVI_TEST_DATA_DIR "/forms/entry-forms/");
const QString kUnseen = QStringLiteral(TOLVI_TEST_DATA_DIR "/forms/entry-forms-unseen.json");
const QString kMisses = QStringLiteral(TOLVI_TEST_DATA_DIR "/forms/entry-forms-misses.json");
const QString kPrefix = QStringLiteral("/forms/entry-forms/");
const QString kUntouched = QStringLiteral("untouched");

// The member's keys in expected.json, and the service's member row's.
const QHash<QString, QString> &rowKeys()
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("first name"), QStringLiteral("firstname")},
        {QStringLiteral("last name"), QStringLiteral("lastname")},
        {QStringLiteral("e-mail"), QStringLiteral("email")},
        {QStringLiteral("postal code"), QStringLiteral("postal_code")},
        {QStringLiteral("city"), QStringLiteral("city")},
        {QStringLiteral("civility"), QStringLiteral("sexe")},
        {QStringLiteral("birth date"), QStringLiteral("birthdate")},
        {QStringLiteral("address"), QStringLiteral("address")},
        {QStringLiteral("number"), QStringLiteral("number")},
        {QStringLiteral("box"), QStringLiteral("box")},
        {QStringLiteral("region"), QStringLiteral("region")},
        {QStringLiteral("country"), QStringLiteral("country")},
        {QStringLiteral("phone"), QStringLiteral("phone_number")},
        {QStringLiteral("phone prefix"), QStringLiteral("phone_prefix")},
    };
    return keys;
}

// An unreadable file or invalid JSON gives an empty object, so every lookup on it then yields
// empty arrays and strings.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(TestFiles::read(path)).object();
}

QJsonObject expected()
{
    static const QJsonObject document = readJson(kFolder + QStringLiteral("expected.json"));
    return document;
}

// Read through the element itself, with nothing of the page's own
// libraries (several pages replace JSON, lists' methods or Event).
const QString kFormIndex = QStringLiteral(
    "(function (element) {"
    "  var form = element.form;"
    "  if (!form) return -1;"
    "  var forms = element.ownerDocument.forms;"
    "  for (var i = 0; i < forms.length; ++i) { if (forms[i] === form) return i; }"
    "  return -2;"
    "})(this)");
// Boxes and radios read as "true" or "false" from checked; for anything else the '' + prefix turns
// the value into a string, so the result is always text.
const QString kValue = QStringLiteral(
    "this.type === 'checkbox' || this.type === 'radio' ? (this.checked ? 'true' : 'false') : '' + this.value");
const QString kSelectedIndex = QStringLiteral("this.tagName === 'SELECT' ? this.selectedIndex : -1");

// Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
// doubled again: the value a\b"c becomes "a\\b\"c".
QString quotedSelectorValue(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Builds the key in the order frame, form, id, name: {frame: 1, form: 0, name: q} gives "frame 1
// form 0 name=q". Only a JSON null form prints "-"; a missing form key reads as 0.
QString keyOf(const QJsonObject &locator)
{
    QString key;
    if (locator.contains(QStringLiteral("frame")))
        key = QStringLiteral("frame %1 ").arg(locator.value(QStringLiteral("frame")).toInt());
    const QJsonValue form = locator.value(QStringLiteral("form"));
    key += QStringLiteral("form ") + (form.isNull() ? QStringLiteral("-") : QString::number(form.toInt()));
    if (locator.contains(QStringLiteral("id")))
        key += QStringLiteral(" id=") + locator.value(QStringLiteral("id")).toString();
    if (locator.contains(QStringLiteral("name")))
        key += QStringLiteral(" name=") + locator.value(QStringLiteral("name")).toString();
    return key;
}

QList<QWebElement> located(QWebView &view, const QJsonObject &locator)
{
    QList<QWebElement> found;
    // The frame is picked by its place in FrameWalk's list, 0 when the locator names none; when no
    // frame is found there, the result is empty.
    QWebFrame *frame = FrameWalk::frames(view.page()).value(locator.value(QStringLiteral("frame")).toInt(0));
    if (!frame)
        return found;
    QString selector = QStringLiteral("input, select, textarea");
    // When both id and name are given, the CSS selector keeps only the name. The loop below checks
    // both attributes and the form, so the selector only has to find a superset.
    for (const QString &attribute : {QStringLiteral("id"), QStringLiteral("name")}) {
        if (locator.contains(attribute))
            selector = QStringLiteral("[%1=%2]").arg(attribute, quotedSelectorValue(locator.value(attribute).toString()));
    }
    const QJsonValue form = locator.value(QStringLiteral("form"));
    // A null form means the field sits outside every form, which kFormIndex reports as -1. An
    // element whose form is not among document.forms gives -2 and never matches.
    const int formIndex = form.isNull() ? -1 : form.toInt();
    for (QWebElement element : frame->findAllElements(selector)) {
        const bool sameId = !locator.contains(QStringLiteral("id"))
                            || element.attribute(QStringLiteral("id")) == locator.value(QStringLiteral("id")).toString();
        const bool sameName = !locator.contains(QStringLiteral("name"))
                              || element.attribute(QStringLiteral("name"))
                                     == locator.value(QStringLiteral("name")).toString();
        if (sameId && sameName && element.evaluateJavaScript(kFormIndex).toInt() == formIndex)
            found << element;
    }
    return found;
}

QSet<QString> unseenFields()
{
    QSet<QString> unseen;
    const QJsonArray entries = readJson(kUnseen).value(QStringLiteral("unseen")).toArray();
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        unseen.insert(object.value(QStringLiteral("page")).toString() + QLatin1Char(' ')
                      + object.value(QStringLiteral("field")).toString());
    }
    return unseen;
}

void readState(QWebElement element, QString *value, int *index)
{
    *value = element.evaluateJavaScript(kValue).toString();
    *index = element.evaluateJavaScript(kSelectedIndex).toInt();
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The entry of the list of misses that would name the field as it is, its
// cause and why left for whoever finds it to write.
QString entryFor(const EntryForms::Page &page, const EntryForms::Field &field)
{
    const QJsonObject entry{{QStringLiteral("page"), page.file}, {QStringLiteral("field"), field.key},
                            {QStringLiteral("gets"), field.after}, {QStringLiteral("cause"), QString()},
                            {QStringLiteral("why"), QString()}};
    return QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
}

} // namespace

bool EntryForms::Field::isChanged() const
{
    return after != before || afterIndex != beforeIndex;
}

bool EntryForms::Field::holds() const
{
    // An untouched field holds only if the run left both its value and its index as they were read
    // before.
    if (expect == kUntouched)
        return !isChanged();
    return after == wanted;
}

bool EntryForms::Field::isWrong() const
{
    // A field the run left alone but without the wanted value is a miss, not wrong. With wanted
    // "Lyon" and both readings "", holds is false and changed is false, so isWrong is false; an
    // after of "Paris" makes it wrong.
    return !holds() && isChanged();
}

QString EntryForms::Field::describe() const
{
    return QStringLiteral("%1: expected %2 %3, got %4 (%5)").arg(key, expect, quoted(wanted), quoted(after), purpose);
}

QList<EntryForms::Page> EntryForms::pages()
{
    // Each field's wanted value comes from the member by its expect key; for an untouched field,
    // readBefore later replaces it with the page's own value.
    const QJsonObject member = expected().value(QStringLiteral("member")).toObject();
    const QSet<QString> unseen = unseenFields();
    QList<Page> pages;
    for (const QJsonValue &entry : expected().value(QStringLiteral("pages")).toArray()) {
        const QJsonObject object = entry.toObject();
        Page page;
        page.file = object.value(QStringLiteral("file")).toString();
        // The probe script sits under the page's trap object. A page without one gets an empty
        // probe, which probe() accepts at once.
        page.probe = object.value(QStringLiteral("trap")).toObject().value(QStringLiteral("probe")).toString();
        for (const QJsonValue &fieldEntry : object.value(QStringLiteral("fields")).toArray()) {
            Field field;
            field.locator = fieldEntry.toObject().value(QStringLiteral("locator")).toObject();
            field.key = keyOf(field.locator);
            field.expect = fieldEntry.toObject().value(QStringLiteral("expect")).toString();
            field.unseen = unseen.contains(page.file + QLatin1Char(' ') + field.key);
            field.wanted = member.value(field.expect).toString();
            page.fields << field;
        }
        pages << page;
    }
    return pages;
}

QList<EntryForms::Miss> EntryForms::misses()
{
    QList<Miss> list;
    for (const QJsonValue &entry : readJson(kMisses).value(QStringLiteral("misses")).toArray()) {
        const QJsonObject object = entry.toObject();
        list << Miss{object.value(QStringLiteral("page")).toString(), object.value(QStringLiteral("field")).toString(),
                     object.value(QStringLiteral("gets")).toString(), object.value(QStringLiteral("cause")).toString(),
                     object.value(QStringLiteral("why")).toString()};
    }
    return list;
}

void EntryForms::useMember()
{
    const QJsonObject member = expected().value(QStringLiteral("member")).toObject();
    QJsonObject row;
    // Each expected.json key in rowKeys is copied under the service row's name. Member keys
    // outside the table never reach the profile, and table keys absent from the member arrive as
    // empty strings.
    for (auto key = rowKeys().cbegin(); key != rowKeys().cend(); ++key)
        row.insert(key.value(), member.value(key.key()).toString());
    Globals::instance()->getAccount()->getProfile()->fromJson(row);
    DataLoader::updateUserData();
}

void EntryForms::serve(FakeService &service)
{
    // For example, kFolder/sub/a.html is published at /forms/entry-forms/sub/a.html: the path
    // relative to the folder, appended to kPrefix.
    QDirIterator files(kFolder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        service.setReply(kPrefix + QDir(kFolder).relativeFilePath(path), FakeService::Reply::text(TestFiles::read(path)));
    }
}

QUrl EntryForms::address(const FakeService &service, const QString &file)
{
    // mid(1) drops the prefix's leading slash, so the result is baseUrl followed by
    // forms/entry-forms/ and the file.
    return QUrl(service.baseUrl() + kPrefix.mid(1) + file);
}

bool EntryForms::findFields(QWebView &view, const Page &page, QString *why)
{
    // Counts every locator's matches afresh on each call and lists each locator that does not find
    // exactly one, e.g. "form 1 id=email (0 found)".
    const auto missing = [&view, &page] {
        QStringList keys;
        for (const Field &field : page.fields) {
            const int count = located(view, field.locator).size();
            if (count != 1)
                keys << QStringLiteral("%1 (%2 found)").arg(field.key).arg(count);
        }
        return keys;
    };
    QStringList keys;
    // keys keeps the last poll's result, so after a timeout why names what was still missing. A
    // page whose script builds its fields late is polled until they appear.
    QTest::qWaitFor([&] { return (keys = missing()).isEmpty(); }, TestWaits::EventMs);
    *why = keys.join(QStringLiteral(", "));
    return keys.isEmpty();
}

void EntryForms::readBefore(QWebView &view, Page &page)
{
    for (Field &field : page.fields) {
        // Takes the first match, so findFields must have passed first. For an untouched field, the
        // page's own value becomes the wanted one so that describe() can show it.
        readState(located(view, field.locator).value(0), &field.before, &field.beforeIndex);
        if (field.expect == kUntouched)
            field.wanted = field.before;
    }
}

void EntryForms::readAfter(QWebView &view, FormsDetector &detector, Page &page)
{
    // The detector's analysis JSON is parsed once per page. Each field's purpose is then looked up
    // from its element and the frame index of its locator (0 when absent).
    DDS analysis(0);
    analysis.fromJSON(detector.getAnalysisJSON().toStdString());
    for (Field &field : page.fields) {
        const QWebElement element = located(view, field.locator).value(0);
        readState(element, &field.after, &field.afterIndex);
        field.purpose = FormsCorpus::purposeOf(detector, analysis, element,
                                               field.locator.value(QStringLiteral("frame")).toInt(0));
    }
}

bool EntryForms::probe(QWebView &view, const Page &page)
{
    if (page.probe.isEmpty())
        return true;
    const QString script = QStringLiteral("(function () {%1\n})()").arg(page.probe);
    return QTest::qWaitFor(
        [&] {
            const QVariant proof = view.page()->mainFrame()->evaluateJavaScript(script);
            // Only a real boolean true ends the wait; a string "true" or a number 1 does not.
            return proof.type() == QVariant::Bool && proof.toBool();
        },
        TestWaits::EventMs);
}

QStringList EntryForms::faults(const Page &page, const QList<Miss> &misses)
{
    QStringList faults;
    for (const Field &field : page.fields) {
        const auto listed = std::find_if(misses.begin(), misses.end(), [&](const Miss &miss) {
            return miss.page == page.file && miss.field == field.key;
        });
        const bool isListed = listed != misses.end();
        // The checks run in order, and a field yields at most one line. A changed unseen field
        // comes first, whatever the list says. Then come a listed field that now holds, an
        // unlisted miss (with the entry to add), and a listed miss whose gets differs from after.
        // Last, a changed wrong value listed with cause "reading" is reported, so "reading" may
        // only cover a field the run left unchanged.
        if (field.unseen && field.isChanged())
            faults << QStringLiteral("a field a person cannot see was filled: ") + field.describe();
        else if (field.holds() && isListed)
            faults << QStringLiteral("holds now, no miss any more: ") + field.key;
        else if (!field.holds() && !isListed)
            faults << QStringLiteral("a miss the list does not name: %1\n    %2").arg(field.describe(), entryFor(page, field));
        else if (!field.holds() && listed->gets != field.after)
            faults << QStringLiteral("the list says it gets %1: ").arg(quoted(listed->gets)) + field.describe();
        else if (field.isWrong() && listed->cause == QLatin1String("reading"))
            faults << QStringLiteral("a wrong value that no dictionary or rule makes: ") + field.describe();
    }
    return faults;
}

QStringList EntryForms::strayEntries(const QList<Page> &pages, const QList<Miss> &misses)
{
    QSet<QString> fields;
    QSet<QString> untouched;
    for (const Page &page : pages) {
        for (const Field &field : page.fields) {
            fields.insert(page.file + QLatin1Char(' ') + field.key);
            if (field.expect == kUntouched)
                untouched.insert(page.file + QLatin1Char(' ') + field.key);
        }
    }
    QStringList stray;
    // A miss is stray when it names no field, has a cause outside dictionary, rule and reading, or
    // has no why; only the first of these is reported for it.
    for (const Miss &miss : misses) {
        const QString key = miss.page + QLatin1Char(' ') + miss.field;
        if (!fields.contains(key))
            stray << QStringLiteral("miss ") + key;
        else if (!QStringList{QStringLiteral("dictionary"), QStringLiteral("rule"), QStringLiteral("reading")}.contains(miss.cause))
            stray << QStringLiteral("miss %1 with cause %2").arg(key, quoted(miss.cause));
        else if (miss.why.isEmpty())
            stray << QStringLiteral("miss %1 without its why").arg(key);
    }
    const QJsonArray unseen = readJson(kUnseen).value(QStringLiteral("unseen")).toArray();
    for (const QJsonValue &entry : unseen) {
        const QString key = entry.toObject().value(QStringLiteral("page")).toString() + QLatin1Char(' ')
                            + entry.toObject().value(QStringLiteral("field")).toString();
        // An unseen entry is stray when its key names no field, or names a field whose expect is
        // not untouched.
        if (!untouched.contains(key))
            stray << QStringLiteral("unseen ") + key;
    }
    return stray;
}
