// The French entry pages of the corpus, and the small pages of one shape of
// form each, each filled as the contest view fills a step in offline
// detection: the real libraries in every frame, the built-in analyser, the
// autofill, with the demo member's profile. Every field must get the purpose
// and the value its page states, but those the page marks as misses of the
// analyser's dictionaries or scores; the corpus's tally (fields right /
// scored) and each miss go to the test's output.
//
// The shapes: fields a member cannot see (a frame or the page's picture
// over them included) take no purpose and stay empty while the visible one
// of the same caption is filled; each field reads the caption a member
// reads beside it, whatever the order and the layout, and never the help
// between a caption and its box; no value goes into a field that does not
// take it, and a date goes in as the field shows it; a list is chosen by
// its answers, hidden behind the page's widget or filled by the page later,
// and chosen again when the page empties it after its choice. Frames of
// another origin come from the contest platform's.
//
// Each page is loaded in the contest view, whose forms checker counts the
// forms of every frame at the load: it counts those the detection
// describes, whatever names the page took.

#include "ContestWebView.h"
#include "FakeService.h"
#include "FormsCorpus.h"
#include "FormsDetector.h"
#include "Screenshots.h"
#include "ServiceFixture.h"
#include "TestWaits.h"
#include "TolviGuiTest.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

const QString kCorpus = QStringLiteral("corpus");

// Every form of the detection document, as "frame/form: fields".
QStringList describedForms(const FormsDetector &detector)
{
    QStringList forms;
    const QJsonArray frames = QJsonDocument::fromJson(detector.getDetectionJSON().toUtf8()).object()["frames"].toArray();
    for (const QJsonValue &frame : frames) {
        for (const QJsonValue &form : frame.toObject()["forms"].toArray())
            forms << QStringLiteral("%1/%2: %3")
                         .arg(frame.toObject()["index"].toInt())
                         .arg(form.toObject()["index"].toInt())
                         .arg(form.toObject()["fields_count"].toInt());
    }
    return forms;
}

// What the contest view's forms checker declared, in the same form.
QStringList checkedForms(const ContestWebView &view)
{
    QStringList forms;
    for (uint frame = 0; frame < view.getFramesCount(); ++frame) {
        for (uint form = 0; form < view.getFormsCountAtFrame(frame); ++form)
            forms << QStringLiteral("%1/%2: %3").arg(frame).arg(form).arg(view.getFieldsCount(frame, form));
    }
    return forms;
}

} // namespace

class TestFormsCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void page_data();
    void page();

private:
    std::unique_ptr<FakeService> m_service;
    FakeService m_platform;
    QList<FormsCorpus::Page> m_pages;
};

void TestFormsCorpus::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
    // The contest platform that brands embed, on an origin of its own.
    QVERIFY(m_platform.start());
    FormsCorpus::serve(*m_service, m_platform.baseUrl());
    FormsCorpus::serve(m_platform, m_platform.baseUrl());
    FormsCorpus::serve(*m_service, m_platform.baseUrl(), QStringLiteral("shapes"));
    FormsCorpus::serve(m_platform, m_platform.baseUrl(), QStringLiteral("shapes"));
    FormsCorpus::useDemoMember();
    QVERIFY(FormsCorpus::pages().size() >= 15);
}

void TestFormsCorpus::cleanupTestCase()
{
    int right = 0;
    int scored = 0;
    QStringList misses;
    for (const FormsCorpus::Page &page : qAsConst(m_pages)) {
        right += page.rightCount();
        scored += page.fields.size();
        for (const FormsCorpus::Field &field : page.fields) {
            if (!field.isRight())
                misses << page.name + QStringLiteral(": ") + field.describe()
                              + (field.miss.isEmpty() ? QString() : QStringLiteral(" - ") + field.miss);
        }
    }
    qInfo().noquote() << QStringLiteral("Forms corpus: %1 fields right / %2 scored, over %3 pages")
                             .arg(right)
                             .arg(scored)
                             .arg(m_pages.size());
    for (const QString &miss : qAsConst(misses))
        qInfo().noquote() << QStringLiteral("  miss: ") + miss;
    m_service.reset();
}

void TestFormsCorpus::page_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    for (const QString &folder : {kCorpus, QStringLiteral("shapes")}) {
        for (const QString &name : FormsCorpus::pages(folder))
            QTest::newRow(qPrintable(folder + '/' + name)) << folder << name;
    }
}

void TestFormsCorpus::page()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);

    // The contest view, its detector there before the page. The test drives
    // the detector itself: the view's handling of runs (the boxes of a
    // failure) is left out.
    ContestWebView view;
    view.resize(1024, 900);
    FormsDetector &detector = *view.getFormsDetector();
    detector.disconnect(&view);
    QVERIFY(FormsCorpus::load(view, QUrl(m_service->baseUrl() + QStringLiteral("forms/%1/%2").arg(folder, name))));
    const FormsDetector::DetectionStatus status = FormsCorpus::fill(detector);
    QVERIFY(FormsCorpus::settle(view));
    // A form the page builds after the load is declared once it settled.
    QTRY_COMPARE_WITH_TIMEOUT(checkedForms(view), describedForms(detector), TestWaits::EventMs);
    const FormsCorpus::Page page = FormsCorpus::read(view, detector, name, status);
    if (folder == kCorpus)
        m_pages << page;
    Screenshots::grab(&view, folder + '-' + QFileInfo(name).completeBaseName());

    qInfo().noquote() << QStringLiteral("%1: %2 / %3 right, %4").arg(name).arg(page.rightCount()).arg(page.fields.size())
                             .arg(page.status);
    QVERIFY(!page.fields.isEmpty());
    QCOMPARE(page.status, page.expectedStatus);
    const QStringList faults = FormsCorpus::faults(page);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

TOLVI_TEST_GUI_MAIN(TestFormsCorpus)
#include "tst_FormsCorpus.moc"
