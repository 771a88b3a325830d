// Every French entry page of tests/data/forms/entry-forms/ through the
// program's full run, as the contest view fills a step in offline
// detection (the libraries in every frame, the built-in analyser, the
// autofill), for the member of its expected.json: each field must hold
// what a person would leave there, or be one of the project's listed
// misses with what it holds and why (EntryForms). Whatever the list says,
// a field a person cannot see is never filled, and a wrong value is typed
// only where the analyser's dictionaries make it.
//
// Each page's own probe first proves that the way it is built is in effect
// in this engine: a page whose construction does not hold shows nothing
// about the program.
//
// TOLVI_ENTRY_FORMS_PART="k/n" runs the k-th of n shares of the pages
// (CTest runs the shares side by side).

#include "ContestWebView.h"
#include "EntryForms.h"
#include "FakeService.h"
#include "FormPages.h"
#include "FormsCorpus.h"
#include "FormsDetector.h"
#include "Screenshots.h"
#include "ServiceFixture.h"
#include "TolviGuiTest.h"

#include <QFileInfo>

#include <memory>

Q_DECLARE_METATYPE(EntryForms::Page)

namespace {

// The pages of this run's share: every n-th, from the k-th.
QList<EntryForms::Page> share(const QList<EntryForms::Page> &pages)
{
    const QStringList part = qEnvironmentVariable("TOLVI_ENTRY_FORMS_PART").split(QLatin1Char('/'));
    const int k = part.value(0).toInt();
    const int n = part.value(1).toInt();
    if (part.size() != 2 || n < 1 || k < 1 || k > n)
        return pages;
    QList<EntryForms::Page> kept;
    for (int i = k - 1; i < pages.size(); i += n)
        kept << pages.at(i);
    return kept;
}

} // namespace

class TestEntryForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void listsNameFieldsOfThePages();
    void page_data();
    void page();

private:
    std::unique_ptr<FakeService> m_service;
    QList<EntryForms::Miss> m_misses;
    int m_fields = 0;
    int m_held = 0;
};

void TestEntryForms::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
    EntryForms::serve(*m_service);
    EntryForms::useMember();
    m_misses = EntryForms::misses();
}

void TestEntryForms::cleanupTestCase()
{
    qInfo().noquote() << QStringLiteral("Entry forms: %1 of %2 fields as a person leaves them").arg(m_held).arg(m_fields);
    m_service.reset();
}

void TestEntryForms::listsNameFieldsOfThePages()
{
    const QList<EntryForms::Page> pages = EntryForms::pages();
    QCOMPARE(pages.size(), 89);
    const QStringList stray = EntryForms::strayEntries(pages, m_misses);
    QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QStringLiteral("; "))));
}

void TestEntryForms::page_data()
{
    QTest::addColumn<EntryForms::Page>("page");
    for (const EntryForms::Page &page : share(EntryForms::pages()))
        QTest::newRow(qPrintable(page.file)) << page;
}

void TestEntryForms::page()
{
    QFETCH(EntryForms::Page, page);

    // The contest view, its detector there before the page; the test
    // drives the detector itself.
    ContestWebView view;
    // Shown, as the member sees it, and wide enough for the pages laid out
    // for computers.
    view.resize(1280, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    FormsDetector &detector = *view.getFormsDetector();
    detector.disconnect(&view);
    QVERIFY(FormPages::load(view, EntryForms::address(*m_service, page.file)));
    QString missing;
    QVERIFY2(EntryForms::findFields(view, page, &missing), qPrintable(missing));
    QVERIFY2(EntryForms::probe(view, page), "the page's construction does not hold in this engine");
    EntryForms::readBefore(view, page);

    FormsCorpus::fill(detector);
    EntryForms::readAfter(view, detector, page);
    const QFileInfo file(page.file);
    Screenshots::grab(&view, QStringLiteral("entry-forms-%1-%2").arg(file.path(), file.completeBaseName()));

    for (const EntryForms::Field &field : qAsConst(page.fields)) {
        ++m_fields;
        m_held += field.holds() ? 1 : 0;
    }
    // One line each: a test's message is cut short.
    const QStringList faults = EntryForms::faults(page, m_misses);
    for (const QString &fault : faults)
        qWarning().noquote() << fault;
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 fault(s), each above").arg(faults.size())));
}

TOLVI_TEST_GUI_MAIN(TestEntryForms)
#include "tst_EntryForms.moc"
