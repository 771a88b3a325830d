// What the contest view does with every finished page: the entry page's
// redirection, the forms checker in each frame of the page under its walk
// index, the page status it drives, the contest's own script, and what page
// script can reach of the program.

#include "ContestViewTest.h"
#include "EventsSimulator.h"
#include "EventsSimulatorScriptObject.h"
#include "FormPages.h"
#include "FormsCheckerHost.h"
#include "LogCapture.h"
#include "ScriptLibraries.h"
#include "Screenshots.h"
#include "TolviGuiTest.h"
#include "WebFixture.h"

#include <QFile>
#include <QWebFrame>

#include <memory>

using namespace ContestViewTest;

namespace {

const QByteArray kChildPage = "<!DOCTYPE html><html><body><form><input name='a'><input name='b'>"
                              "<input name='c'></form></body></html>";
const QByteArray kMainWithChild = "<!DOCTYPE html><html><body><form><input name='x'></form>"
                                  "<iframe id='child' src='/forms/frame-same.html'></iframe>"
                                  "<script>window.injections = 0;</script></body></html>";

} // namespace

class TestContestWebViewHooks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void redirectedEntryPage_data();
    void redirectedEntryPage();
    void framesAndForms();
    void framesWithoutScripts();
    void statusTransitions_data();
    void statusTransitions();
    void realChanges();
    void childFrameLoadsDocument();
    void contestScript_data();
    void contestScript();
    void checkerLibraryMissing();
    void scriptFramesCountIgnored();
    void pageReachesOnlyTheHooks();
    void readOperations();

private:
    QString otherPage(const QString &path) const;
    QVariant evaluate(int frameIndex, const QString &script);

    WebFixture m_sites;
    std::unique_ptr<ContestWebView> m_view;
};

void TestContestWebViewHooks::init()
{
    QVERIFY(m_sites.start());
    logIn();
    FormPages::serve(m_sites.otherSite(), m_sites.service().baseUrl());
    FormPages::serve(m_sites.service(), m_sites.otherSite().baseUrl());
    m_sites.otherSite().setReply(QStringLiteral("/child.html"), FakeService::Reply::text(kChildPage));
    m_sites.otherSite().setReply(QStringLiteral("/main.html"), FakeService::Reply::text(kMainWithChild));
    m_view = std::make_unique<ContestWebView>();
    m_view->resize(800, 600);
}

void TestContestWebViewHooks::cleanup()
{
    m_view.reset();
    m_sites.stop();
}

QString TestContestWebViewHooks::otherPage(const QString &path) const
{
    return m_sites.otherSite().baseUrl() + path;
}

QVariant TestContestWebViewHooks::evaluate(int frameIndex, const QString &script)
{
    return FormPages::evaluate(*m_view, frameIndex, script);
}

// The site sends the entry page elsewhere: the page is not the one asked
// for, until the next step starts afresh. The key added to a service page
// is part of the address asked for.
void TestContestWebViewHooks::redirectedEntryPage_data()
{
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<bool>("onService");

    QTest::newRow("organiser's page as asked") << false << false;
    QTest::newRow("service page with its key, as asked") << false << true;
    QTest::newRow("redirected") << true << false;
}

void TestContestWebViewHooks::redirectedEntryPage()
{
    QFETCH(bool, redirected);
    QFETCH(bool, onService);

    FakeService &site = onService ? m_sites.service() : m_sites.otherSite();
    site.setReply(QStringLiteral("/start"), FakeService::Reply::text("", 302).withHeader("Location", "/forms/run.html"));
    const QString path = redirected ? QStringLiteral("start") : QStringLiteral("forms/run.html?a=1");
    const DataContestStep first = step(7, 1, DataContestStep::OfflineDetection);
    LogCapture log;
    QVERIFY(openContest(*m_view, contest(7, site.baseUrl() + path), first));

    QCOMPARE(m_view->getAutofillJSStatus(), redirected ? ContestWebView::URLChanged : ContestWebView::InitialState);
    QCOMPARE(log.contains(QtDebugMsg, QStringLiteral("[ virtual void ContestWebView::slot_loadFinished(bool) ] "
                                                      "baseURL is different than the final loaded URL. Assuming a "
                                                      "redirection !")),
             redirected);

    // Only the first load after the contest's is compared.
    QSignalSpy loaded(m_view.get(), &QWebView::loadFinished);
    m_view->load(QUrl(otherPage(QStringLiteral("forms/frame-same.html"))));
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QCOMPARE(m_view->getAutofillJSStatus(), redirected ? ContestWebView::URLChanged : ContestWebView::InitialState);

    m_view->loadStep(first, 1);
    QCOMPARE(m_view->getAutofillJSStatus(), ContestWebView::InitialState);
}

// The organiser's page holds a frame of the same site, one of another site
// and a sandboxed one: every frame is declared under its walk index, each
// with the forms its checker found.
void TestContestWebViewHooks::framesAndForms()
{
    LogCapture log;
    QVERIFY(openContest(*m_view, contest(7, otherPage(QStringLiteral("forms/entry.html"))),
                        step(7, 1, DataContestStep::OnlineDetection)));
    Screenshots::grab(m_view.get(), QStringLiteral("contestview-entry-page"));

    QCOMPARE(m_view->getFramesCount(), 4u);
    // The search form (its field and button), the entry form, then the
    // fields outside any form.
    QCOMPARE(m_view->getFormsCountAtFrame(0), 3u);
    QCOMPARE(m_view->getFieldsCount(0, 0), 2u);
    QCOMPARE(m_view->getFieldsCount(0, 1), 14u);
    QCOMPARE(m_view->getFieldsCount(0, 2), 2u);
    QCOMPARE(m_view->getFormsCountAtFrame(1), 1u);
    QCOMPARE(m_view->getFieldsCount(1, 0), 2u);
    QCOMPARE(m_view->getFormsCountAtFrame(2), 1u);
    QCOMPARE(m_view->getFieldsCount(2, 0), 2u);
    // Scripts do not run in the sandboxed frame: it is only counted.
    QCOMPARE(m_view->getFormsCountAtFrame(3), 0u);
    QCOMPARE(m_view->getFormsCount(), 5u);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ void ContestWebView::declareForm(uint, uint, uint) ] "
                                                     "Frame index #2, form index #0 (2) !")));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ virtual void ContestWebView::slot_loadFinished(bool) ] "
                                                     "Exposing javascript TolviFormsCheckerHost object ...")));

    // The next page's declarations replace these.
    QSignalSpy loaded(m_view.get(), &QWebView::loadFinished);
    m_view->load(QUrl(otherPage(QStringLiteral("child.html"))));
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QCOMPARE(m_view->getFramesCount(), 1u);
    QCOMPARE(m_view->getFieldsCount(0, 0), 3u);
}

// A child frame whose document runs no script gets no script environment at
// the load (making one costs a frame more than the rest of its load): its
// forms are read when the view is asked for them, and a script environment
// made later (here by a script of the test) finds the frame's checker there.
void TestContestWebViewHooks::framesWithoutScripts()
{
    QList<QWebFrame *> environments;
    connect(m_view->page(), &QWebPage::frameCreated, this, [&](QWebFrame *frame) {
        connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [&environments, frame] { environments << frame; });
    });
    QVERIFY(openContest(*m_view, contest(7, otherPage(QStringLiteral("forms/run.html"))),
                        step(7, 1, DataContestStep::OfflineDetection)));
    QWebFrame *child = m_view->page()->mainFrame()->childFrames().value(0);
    QVERIFY(child);
    QVERIFY(!environments.contains(child));

    QCOMPARE(m_view->getFieldsCount(1, 0), 2u);
    QVERIFY(environments.contains(child));
    QCOMPARE(evaluate(1, QStringLiteral("typeof TolviFormsCheckerHost.urlChanged")).toString(), QStringLiteral("function"));

    QVERIFY(openContest(*m_view, contest(7, otherPage(QStringLiteral("forms/run.html?again"))),
                        step(7, 1, DataContestStep::OfflineDetection)));
    child = m_view->page()->mainFrame()->childFrames().value(0);
    QVERIFY(child && !environments.contains(child));
    evaluate(1, QStringLiteral("history.pushState({}, '', '#suite');"));
    QCOMPARE(m_view->getAutofillJSStatus(), ContestWebView::URLChanged);
}

// Each change the checker reports moves the status as the table says, in
// the detection modes only; "done" is a detection run that ended without
// error (the real libraries on the page's form).
void TestContestWebViewHooks::statusTransitions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("status");

    const int online = DataContestStep::OnlineDetection;
    const int offline = DataContestStep::OfflineDetection;
    const int cache = DataContestStep::AutofillLibJSCache;
    QTest::newRow("content twice") << online << QStringList{"content", "content"} << int(ContestWebView::ContentChanged);
    QTest::newRow("url") << offline << QStringList{"url"} << int(ContestWebView::URLChanged);
    QTest::newRow("content then url") << cache << QStringList{"content", "url"} << int(ContestWebView::URLChanged);
    QTest::newRow("url then content") << online << QStringList{"url", "content"} << int(ContestWebView::URLChanged);
    QTest::newRow("done") << offline << QStringList{"done"} << int(ContestWebView::Completed);
    QTest::newRow("done, content") << offline << QStringList{"done", "content"}
                                   << int(ContestWebView::CompletedAndContentChanged);
    QTest::newRow("done, content, url") << online << QStringList{"done", "content", "url"}
                                        << int(ContestWebView::CompletedAndURLChanged);
    QTest::newRow("done, url, content") << offline << QStringList{"done", "url", "content"}
                                        << int(ContestWebView::CompletedAndURLChanged);
    QTest::newRow("url after a new run") << offline << QStringList{"url", "done", "url"}
                                         << int(ContestWebView::CompletedAndURLChanged);
    QTest::newRow("keyboard: no change") << int(DataContestStep::KeyboardSimulation)
                                         << QStringList{"content", "url"} << int(ContestWebView::InitialState);
    QTest::newRow("keyboard: a forced detection completes")
        << int(DataContestStep::KeyboardSimulation) << QStringList{"done", "content"} << int(ContestWebView::Completed);
    QTest::newRow("none: no change") << int(DataContestStep::None) << QStringList{"url", "content"}
                                     << int(ContestWebView::InitialState);
}

void TestContestWebViewHooks::statusTransitions()
{
    QFETCH(int, mode);
    QFETCH(QStringList, events);
    QFETCH(int, status);

    const auto autofillMode = DataContestStep::AutofillMode(mode);
    QVERIFY(openContest(*m_view, contest(7, otherPage(QStringLiteral("forms/run.html"))),
                        step(7, 1, autofillMode, QStringLiteral("\"a\""))));
    QSignalSpy ended(m_view.get(), &ContestWebView::sig_processEnded);
    for (const QString &event : events) {
        if (event == QLatin1String("done")) {
            m_view->slot_forceOfflineAutodetection();
            QVERIFY(ended.wait(TestWaits::EventMs));
            QCOMPARE(ended.takeFirst().first().toBool(), true);
        } else if (event == QLatin1String("content")) {
            evaluate(0, QStringLiteral("TolviFormsCheckerHost.contentChanged(0);"));
        } else {
            evaluate(1, QStringLiteral("TolviFormsCheckerHost.urlChanged(0);"));
        }
    }
    QCOMPARE(int(m_view->getAutofillJSStatus()), status);
}

// The page's own changes reach the view through its checker: a field added
// to the form, then an address changed without a load.
void TestContestWebViewHooks::realChanges()
{
    QVERIFY(openContest(*m_view, contest(7, otherPage(QStringLiteral("forms/run.html"))),
                        step(7, 1, DataContestStep::OnlineDetection)));
    QCOMPARE(m_view->getFieldsCount(0, 0), 2u);

    evaluate(0, QStringLiteral("document.getElementById('entry').appendChild(document.createElement('input'));"));
    QTRY_COMPARE(m_view->getAutofillJSStatus(), ContestWebView::ContentChanged);
    QCOMPARE(m_view->getFieldsCount(0, 0), 3u);

    evaluate(0, QStringLiteral("history.pushState({}, '', '#second');"));
    QTRY_COMPARE(m_view->getAutofillJSStatus(), ContestWebView::URLChanged);
}

// A frame that loads a document of its own: the page stays (its contest
// script does not run again), the frame's checker starts again and the
// change counts as an address change of that frame.
void TestContestWebViewHooks::childFrameLoadsDocument()
{
    DataContest withScript = contest(7, otherPage(QStringLiteral("main.html")));
    withScript.setInjectJavascript(QStringLiteral("window.injections++;"));
    QVERIFY(openContest(*m_view, withScript, step(7, 1, DataContestStep::OfflineDetection)));
    QCOMPARE(m_view->getFieldsCount(1, 0), 2u);
    QCOMPARE(evaluate(0, QStringLiteral("window.injections")).toInt(), 1);

    LogCapture log;
    QSignalSpy loaded(m_view.get(), &QWebView::loadFinished);
    evaluate(1, QStringLiteral("location.href = '/child.html';"));
    QVERIFY(loaded.wait(TestWaits::EventMs));

    QCOMPARE(m_view->getAutofillJSStatus(), ContestWebView::URLChanged);
    QCOMPARE(m_view->getFramesCount(), 2u);
    QCOMPARE(m_view->getFieldsCount(0, 0), 1u);
    QCOMPARE(m_view->getFieldsCount(1, 0), 3u);
    QCOMPARE(evaluate(0, QStringLiteral("window.injections")).toInt(), 1);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ void ContestWebView::urlChanged(uint) ] URL changed during the "
                                                     "contest at frame #1.")));
}

// The contest's script runs after every finished page, never on the
// program's page of one that failed, nor does the forms checker.
void TestContestWebViewHooks::contestScript_data()
{
    QTest::addColumn<bool>("fails");

    QTest::newRow("page loaded") << false;
    QTest::newRow("page failed") << true;
}

void TestContestWebViewHooks::contestScript()
{
    QFETCH(bool, fails);

    const QString address = fails ? QStringLiteral("http://127.0.0.1:%1/").arg(FakeService::closedPort())
                                  : otherPage(QStringLiteral("forms/run.html"));
    DataContest withScript = contest(7, address);
    withScript.setInjectJavascript(QStringLiteral("window.injected = (window.injected || 0) + 1;"));
    QSignalSpy loaded(m_view.get(), &QWebView::loadFinished);
    m_view->loadContestPage(withScript);
    m_view->loadStep(step(7, 1, DataContestStep::OnlineDetection), 1);
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QCOMPARE(loaded.first().first().toBool(), !fails);
    // The program's page for a failed load gets neither.
    QCOMPARE(evaluate(0, QStringLiteral("document.title")).toString() == QLatin1String("Page inaccessible"), fails);
    QCOMPARE(evaluate(0, QStringLiteral("window.injected")).toInt(), fails ? 0 : 1);
    QCOMPARE(m_view->getFormsDetector()->runLines(m_view->page()->mainFrame(), QStringLiteral("return typeof TolviFormsChecker;")),
             QVariant(fails ? QStringLiteral("undefined") : QStringLiteral("object")));
}

void TestContestWebViewHooks::checkerLibraryMissing()
{
    // A downloaded copy that cannot be read leaves the library empty.
    QVERIFY(applyServerSettings(m_sites.service(), {{"disable_server_scripts_usage", "false"}}));
    Globals::instance()->setLocalScriptsAvailable(true);
    QFile copy(Globals::instance()->getLocalDataLocation() + ScriptLibraries::FormsChecker);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.close();
    FormsDetector::unloadLibraries();
    ContestWebView view;
    LogCapture log;
    QVERIFY(openContest(view, contest(7, otherPage(QStringLiteral("forms/run.html"))),
                        step(7, 1, DataContestStep::OnlineDetection)));
    QCOMPARE(view.getFramesCount(), 0u);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ virtual void ContestWebView::slot_loadFinished(bool) ] "
                                                       "TolviFormsCheckerHost library is unavailable !")));
    FormsDetector::unloadLibraries();
}

// The view counts the frames itself: a page that claims a huge number of
// them changes nothing (and costs nothing).
void TestContestWebViewHooks::scriptFramesCountIgnored()
{
    QVERIFY(openContest(*m_view, contest(7, otherPage(QStringLiteral("forms/run.html"))),
                        step(7, 1, DataContestStep::OnlineDetection)));
    QCOMPARE(m_view->getFramesCount(), 2u);
    evaluate(0, QStringLiteral("TolviFormsCheckerHost.declareFramesCount(4294967295);"
                               "TolviFormsCheckerHost.declareForm(9, 4, 6);"));
    QCOMPARE(m_view->getFramesCount(), 2u);
    // A form declared by script goes under the frame's own index.
    QCOMPARE(m_view->getFieldsCount(0, 4), 6u);
}

// Page script reaches the four calls of its frame's host and the
// simulator's three, nothing of the view nor of the thread, and cannot have
// either deleted.
void TestContestWebViewHooks::pageReachesOnlyTheHooks()
{
    QVERIFY(openContest(*m_view, contest(7, otherPage(QStringLiteral("forms/run.html"))),
                        step(7, 3, DataContestStep::KeyboardSimulation, QStringLiteral("\"a\""))));
    const QString probe = QStringLiteral(
        "[typeof TolviFormsCheckerHost.close, typeof TolviFormsCheckerHost.load,"
        " typeof TolviFormsCheckerHost.declareForm, typeof TolviEventsSimulator.terminate,"
        " typeof TolviEventsSimulator.start, typeof TolviEventsSimulator.interruptProcess].join(',')");
    QCOMPARE(evaluate(0, probe).toString(),
             QStringLiteral("undefined,undefined,function,undefined,undefined,function"));
    QCOMPARE(evaluate(1, QStringLiteral("typeof TolviEventsSimulator")).toString(), QStringLiteral("undefined"));

    const QPointer<QObject> simulatorObject = m_view->getEventsSimulator()->getScriptObject();
    const QList<FormsCheckerHost *> hosts = m_view->findChildren<FormsCheckerHost *>();
    QCOMPARE(hosts.size(), 2);
    const QPointer<QObject> host = hosts.first();
    evaluate(0, QStringLiteral("TolviFormsCheckerHost.deleteLater(); TolviEventsSimulator.deleteLater();"));
    evaluate(1, QStringLiteral("TolviFormsCheckerHost.deleteLater();"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(simulatorObject);
    QVERIFY(host);
    // Both still answer.
    QCOMPARE(evaluate(0, QStringLiteral("TolviEventsSimulator.getActionNumber()")).toInt(), 0);
    evaluate(1, QStringLiteral("TolviFormsCheckerHost.declareForm(0, 5, 1);"));
    QCOMPARE(m_view->getFieldsCount(1, 5), 1u);

    // Not a keyboard step: no simulator for the page.
    m_view->loadStep(step(7, 4, DataContestStep::OnlineDetection), 1);
    QSignalSpy loaded(m_view.get(), &QWebView::loadFinished);
    m_view->reload();
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QCOMPARE(evaluate(0, QStringLiteral("typeof TolviFormsCheckerHost")).toString(), QStringLiteral("object"));
    QCOMPARE(evaluate(0, QStringLiteral("typeof TolviEventsSimulator")).toString(), QStringLiteral("undefined"));
}

// The declarations read back, as the guard rules and the information box
// read them.
void TestContestWebViewHooks::readOperations()
{
    ContestWebView view;
    LogCapture log;
    view.declareForm(7, 1, 3);
    QCOMPARE(view.getFramesCount(), 1u);
    QCOMPARE(view.getFieldsCount(7, 1), 3u);

    view.declareFramesCount(3);
    view.declareForm(1, 0, 5);
    view.declareForm(1, 2, 4);
    view.declareForm(1, 2, 6);
    QCOMPARE(view.getFormsCount(), 3u);
    QCOMPARE(view.getFramesCount(), 4u);
    QCOMPARE(view.getFormsCountAtFrame(1), 2u);
    QCOMPARE(view.getFormsCountAtFrame(0), 0u);
    QCOMPARE(view.getFieldsCount(1, 2), 6u);
    // Declaring the frames again keeps what frames beyond declared.
    view.declareFramesCount(1);
    QCOMPARE(view.getFormsCountAtFrame(1), 2u);
    QCOMPARE(log.count(QtWarningMsg), 0);

    QCOMPARE(view.getFormsCountAtFrame(5), 0u);
    QCOMPARE(view.getFieldsCount(5, 0), 0u);
    QCOMPARE(view.getFieldsCount(1, 1), 0u);
    QCOMPARE(log.getLines(QtWarningMsg),
             (QStringList{"[ uint ContestWebView::getFormsCountAtFrame(uint) const ] FrameIndex 5 not exists.",
                          "[ uint ContestWebView::getFieldsCount(uint, uint) const ] FrameIndex 5 not exists.",
                          "[ uint ContestWebView::getFieldsCount(uint, uint) const ] FrameIndex 1, FormIndex 1 not "
                          "exists."}));
}

TOLVI_TEST_GUI_MAIN(TestContestWebViewHooks)
#include "tst_ContestWebViewHooks.moc"
