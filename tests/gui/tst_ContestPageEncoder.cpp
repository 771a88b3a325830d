/*
 * Tests the contest page's encoder mode, where an administrator opens a second web view with the
 * service's editor beside the contest view. init starts two fake sites, the service and the
 * organiser's other site, and logs in as an administrator before it builds the page. Each test
 * then opens contest 101 with open(), turns the mode on with toggleEncoder(), and may drive the
 * editor's script object TolviEncoderJS. reloadEncoder() stores the service's contest-data reply
 * before it calls the script, because that call makes the page fetch the data. cleanup destroys
 * the window before it stops the sites.
 */
#include "TolviGuiTest.h"

#include "ContestPageTest.h"
#include "ContestWebView.h"
#include "Profile.h"
#include "WebFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QWebElement>
#include <QWebFrame>

#include <memory>

using namespace ContestPageTest;

namespace {

// The editor's address on the service; editorLoads() counts the GET requests recorded for it, so
// tests compare counts taken before and after a step.
const QString kEditorPath = QStringLiteral("/admin/admin_actions_start.php");
// The page fetches the contest data from this path on a reload; tests check that the request
// carries id=101.
const QString kContestDataPath = QStringLiteral("/app_contest_data.php");

// The contest's data as the service sends it back after an edit.
FakeService::Reply contestData(const FakeService &organiser, const QString &title, bool deletesCookies)
{
    // Both action descriptions begin with the given title, so a test can find the title in the
    // info label and the step text, for example "Concours revu : seconde consigne".
    const QJsonObject contest{
        {"id", "101"},
        {"title", title},
        {"manager_id", "1"},
        {"country", "fr"},
        {"site_url", organiser.baseUrl()},
        {"page_url", organiser.baseUrl() + kEntryPath.mid(1)},
        {"app_deletes_cookies", deletesCookies ? "1" : "0"},
        {"actions", QJsonArray{QJsonObject{{"contest_id", "101"}, {"action_number", "1"},
                                           {"description", title + " : première consigne"},
                                           {"autofill_mode", "None"}},
                               QJsonObject{{"contest_id", "101"}, {"action_number", "2"},
                                           {"description", title + " : seconde consigne"},
                                           {"autofill_mode", "None"}}}},
    };
    // The contest goes out as a compact JSON string held in the envelope's contest_data field, not
    // as a nested object.
    const QString text = QString::fromUtf8(QJsonDocument(contest).toJson(QJsonDocument::Compact));
    return FakeService::Reply::json(FakeService::envelope(0, {}, {{"contest_data", text}}));
}

} // namespace

// QtTest runs init before each private slot and cleanup after it, so every test starts with fresh
// sites, a fresh login and a fresh page.
class TestContestPageEncoder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void encoderModeShowsTheEditor();
    void reloadEncoderTakesTheEditedData();
    void foreignPageLacksTheObject();
    void editorKeepsTheKeyFromOtherSites_data();
    void editorKeepsTheKeyFromOtherSites();
    void mismatchReportReloadsTheEditorOnce();
    void cookiesAcrossEncoderReloads_data();
    void cookiesAcrossEncoderReloads();

private:
    void open(bool deletesCookies = false);
    void toggleEncoder();
    void reloadEncoder(const QString &title, bool deletesCookies);
    int editorLoads() const { return m_sites.service().getRequests(kEditorPath).size(); }

    // Owns the fake service and the other site; init starts it and cleanup stops it.
    WebFixture m_sites;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its Qt child, so it is only cleared, never deleted, in cleanup.
    ContestPage *m_page = nullptr;
};

void TestContestPageEncoder::init()
{
    QVERIFY(m_sites.start());
    // The entry page sets a "contest" cookie, which the cookie tests expect to find again after a
    // close.
    m_sites.otherSite().setReply(kEntryPath, FakeService::Reply::text(entryPage()).withHeader("Set-Cookie",
                                                                                              "contest=1; Path=/"));
    // The editor sets an "editor" cookie, so encoderModeShowsTheEditor can check that it stays out
    // of the cookies the contest view sees.
    m_sites.service().setReply(kEditorPath, FakeService::Reply::text("<html><body>Actions</body></html>")
                                                .withHeader("Set-Cookie", "editor=1; Path=/"));
    logIn(true);
    // Shortens the loading notice's interval to 50 ms; cleanup clears it with
    // Clock::clearIntervals().
    Clock::setInterval(QStringLiteral("contestPageLoadingNotice"), 50);

    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 700);
    m_page = new ContestPage(m_window.get());
    m_page->setGeometry(10, 10, 980, 672);
    m_page->updateGUI(account());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), TestWaits::EventMs));
}

void TestContestPageEncoder::cleanup()
{
    m_window.reset();
    m_page = nullptr;
    Clock::clearIntervals();
    m_sites.stop();
}

void TestContestPageEncoder::open(bool deletesCookies)
{
    DataContest played = contest(101, m_sites.otherSite(), {"Consigne un", "Consigne deux"});
    played.setAppDeletesCookies(deletesCookies);
    // The spy is created before loadContest so that a load which finishes quickly is still
    // counted.
    QSignalSpy loaded(m_page->getContestWebView(), &QWebView::loadFinished);
    m_page->loadContest(played, true);
    QVERIFY(loaded.wait(TestWaits::EventMs));
}

void TestContestPageEncoder::toggleEncoder()
{
    // The expected state is taken before the click. Only turning the mode on loads the editor, so
    // the wait for loadFinished happens only then.
    const bool on = !m_page->isEncoderMode();
    widget<QPushButton>(*m_page, "m_encoderButton")->click();
    QCOMPARE(m_page->isEncoderMode(), on);
    if (on) {
        QSignalSpy loaded(m_page->getEncoderWebView(), &QWebView::loadFinished);
        QVERIFY(loaded.wait(TestWaits::EventMs));
    }
}

// As the editor does after an edit, the service answering with the title.
void TestContestPageEncoder::reloadEncoder(const QString &title, bool deletesCookies)
{
    m_sites.service().setReply(kContestDataPath, contestData(m_sites.otherSite(), title, deletesCookies));
    evaluate(m_page->getEncoderWebView(), "TolviEncoderJS.reloadEncoder()");
    // Polls until the info label shows the new title, which proves that the data was fetched and
    // applied.
    QTRY_VERIFY(widget<QLabel>(*m_page, "m_contestInfosDisplay")->text().contains(title));
}

void TestContestPageEncoder::encoderModeShowsTheEditor()
{
    QVERIFY(!widget<QPushButton>(*m_page, "m_encoderButton")->isHidden());
    open();
    toggleEncoder();

    const QList<FakeService::Request> loads = m_sites.service().getRequests(kEditorPath);
    QCOMPARE(loads.size(), 1);
    // The editor's query must hold exactly these items, in this order, including the
    // administrator's key.
    const FakeService::ItemList items = {{"only_form", "1"}, {"contest_id", "101"}, {"auth_key", kAuthKey}};
    QCOMPARE(loads.first().queryItems, items);
    QCOMPARE(evaluate(m_page->getEncoderWebView(), "typeof TolviEncoderJS"), QString("object"));
    QVERIFY(m_page->getContestWebView()->isEncoderMode());
    // The editor's cookies stay its own.
    QVERIFY(!cookieNames().contains("editor"));

    // With the mode on, the 976-pixel-wide area is split between the two views: 488 pixels at x 2
    // and 488 at x 490. With the mode off, the contest view takes all 976.
    QCOMPARE(m_page->getContestWebView()->geometry(), QRect(2, 140, 488, 530));
    QCOMPARE(m_page->getEncoderWebView()->geometry(), QRect(490, 140, 488, 530));
    QCOMPARE(widget<QLabel>(*m_page, "m_fullReloadSubmitterLabel")->text(), QString("Reload actions"));

    toggleEncoder();
    QVERIFY(!m_page->getEncoderWebView()->isVisible());
    QVERIFY(!m_page->getContestWebView()->isEncoderMode());
    QCOMPARE(m_page->getContestWebView()->geometry(), QRect(2, 140, 976, 530));
    QCOMPARE(widget<QLabel>(*m_page, "m_fullReloadSubmitterLabel")->text(), QString("XML+Refresh"));

    // An account that is not an administrator loses the mode and its buttons.
    toggleEncoder();
    // A non-administrator account passed to updateGUI must switch the mode off and hide its
    // buttons.
    logIn(false);
    m_page->updateGUI(account());
    QVERIFY(!m_page->isEncoderMode());
    QVERIFY(widget<QPushButton>(*m_page, "m_encoderButton")->isHidden());
    QVERIFY(widget<QPushButton>(*m_page, "m_fullReloadSubmitterButton")->isHidden());
}

void TestContestPageEncoder::reloadEncoderTakesTheEditedData()
{
    // The 200 ms delay keeps the first fetch pending, so the second reloadEncoder() in the same
    // script arrives while it waits and is dropped.
    m_sites.service().setReply(kContestDataPath,
                               contestData(m_sites.otherSite(), "Concours revu", false).withDelay(200));
    open();
    m_page->findChild<QPushButton *>("m_nextActionButton")->click();
    QCOMPARE(m_page->getCurrentAction(), 2u);
    toggleEncoder();
    // However often the editor was loaded, a call reloads once.
    for (int i = 0; i < 2; ++i) {
        QSignalSpy loaded(m_page->getEncoderWebView(), &QWebView::loadFinished);
        m_page->getEncoderWebView()->reload();
        QVERIFY(loaded.wait(TestWaits::EventMs));
    }
    // Taken now so the test can show later that the contest's own page was not loaded again.
    const int entryLoads = m_sites.otherSite().getRequests(kEntryPath).size();
    QSignalSpy reloads(m_page, &ContestPage::sig_fullReload);

    // A second call while the first waits for the service is dropped.
    evaluate(m_page->getEncoderWebView(), "TolviEncoderJS.reloadEncoder(); TolviEncoderJS.reloadEncoder();");
    QTRY_VERIFY(widget<QLabel>(*m_page, "m_contestInfosDisplay")->text().contains("Concours revu"));
    const QList<FakeService::Request> asked = m_sites.service().getRequests(kContestDataPath);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().queryValue("id"), QString("101"));

    // The step on screen takes its new text; nothing else moves.
    QCOMPARE(m_page->getCurrentAction(), 2u);
    QVERIFY(widget<QTextEdit>(*m_page, "m_actionsDisplay")->toPlainText().contains("seconde consigne"));
    QCOMPARE(m_page->getContestWebView()->getCurrentStep().getDescription(),
             QString::fromUtf8("Concours revu : seconde consigne"));
    QCOMPARE(m_sites.otherSite().getRequests(kEntryPath).size(), entryLoads);
    QCOMPARE(setting("ContestWatcher/RunningContest").toInt(), 101);

    // The full-reload button does the same while the mode is on.
    m_sites.service().setReply(kContestDataPath, contestData(m_sites.otherSite(), "Concours bis", false));
    widget<QPushButton>(*m_page, "m_fullReloadSubmitterButton")->click();
    QCOMPARE(m_sites.service().getRequests(kContestDataPath).size(), 2);
    QVERIFY(widget<QLabel>(*m_page, "m_contestInfosDisplay")->text().contains("Concours bis"));
    QVERIFY(reloads.isEmpty());
    QVERIFY(m_page->isVisible());
}

void TestContestPageEncoder::foreignPageLacksTheObject()
{
    open();
    toggleEncoder();
    QWebView *editor = m_page->getEncoderWebView();
    QSignalSpy loaded(editor, &QWebView::loadFinished);
    // The organiser's page, loaded into the editor view, must not get TolviEncoderJS.
    editor->load(QUrl(m_sites.otherSite().baseUrl() + kEntryPath.mid(1)));
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QCOMPARE(evaluate(editor, "typeof TolviEncoderJS"), QString("undefined"));
}

void TestContestPageEncoder::editorKeepsTheKeyFromOtherSites_data()
{
    // Each %O is replaced with the other site's host before use.
    QTest::addColumn<QString>("body"); // %O: the other site
    QTest::addColumn<QString>("step"); // "click:ID": the administrator clicks it; else a script of the page

    QTest::newRow("frame") << "<iframe src='http://%O/landing.html'></iframe>" << "";
    QTest::newRow("script navigation") << "" << "location.href = 'http://%O/landing.html'";
    QTest::newRow("link") << "<a id='go' href='http://%O/landing.html' style='display:block;width:200px;height:50px'>"
                             "go</a>"
                          << "click:go";
}

// The editor's address holds the administrator's key: whatever leads from
// it to another site gives that site the service's origin only, in the
// header and in the document.
void TestContestPageEncoder::editorKeepsTheKeyFromOtherSites()
{
    QFETCH(QString, body);
    QFETCH(QString, step);

    FakeService &other = m_sites.otherSite();
    // The landing page sends document.referrer synchronously to /report, so the test sees both the
    // HTTP Referer header and the referrer inside the document.
    other.setReply(QStringLiteral("/landing.html"),
                   FakeService::Reply::text("<html><body><script>var r = new XMLHttpRequest();"
                                            "r.open('GET', '/report?referrer=' + encodeURIComponent(document.referrer),"
                                            " false); r.send();</script></body></html>"));
    body.replace(QLatin1String("%O"), other.host());
    step.replace(QLatin1String("%O"), other.host());
    m_sites.service().setReply(kEditorPath, FakeService::Reply::text(("<html><body style='margin:0'>" + body
                                                                      + "</body></html>")
                                                                         .toUtf8()));
    open();
    toggleEncoder();
    QWebView *editor = m_page->getEncoderWebView();
    if (step.startsWith(QLatin1String("click:"))) {
        // mid(6) strips the six characters of "click:", so "click:go" looks up "#go".
        const QWebElement link = editor->page()->mainFrame()->findFirstElement(QLatin1Char('#') + step.mid(6));
        QVERIFY(!link.isNull());
        QTest::mouseClick(editor, Qt::LeftButton, {}, link.geometry().center());
    } else if (!step.isEmpty()) {
        evaluate(editor, step);
    }

    QTRY_VERIFY_WITH_TIMEOUT(!other.getRequests(QStringLiteral("/report")).isEmpty(), TestWaits::EventMs);
    const QString origin = m_sites.service().baseUrl();
    // The Referer must be the service's base URL alone, without the editor's path and query that
    // hold the key.
    QCOMPARE(other.getRequests(QStringLiteral("/landing.html")).first().header("Referer"), origin.toLatin1());
    QCOMPARE(other.getRequests(QStringLiteral("/report")).first().queryValue(QStringLiteral("referrer")), origin);
    // Every request the other site received is checked for the key in its Referer or its query; on
    // failure the raw query is printed.
    for (const FakeService::Request &request : other.getRequests())
        QVERIFY2(!request.header("Referer").contains(kAuthKey.toLatin1())
                     && !request.rawQuery.contains(kAuthKey.toLatin1()),
                 request.rawQuery.constData());
}

void TestContestPageEncoder::mismatchReportReloadsTheEditorOnce()
{
    open();
    toggleEncoder();
    // The mode goes on, off and on again, so the editor has been loaded twice before the count is
    // taken.
    toggleEncoder();
    toggleEncoder();
    const int loads = editorLoads();

    QSignalSpy loaded(m_page->getEncoderWebView(), &QWebView::loadFinished);
    emit m_page->getContestWebView()->sig_mismatchReported(false);
    QVERIFY(loaded.wait(TestWaits::EventMs));
    // No new request within 300 ms shows that the mismatch report led to exactly one editor load
    // and nothing after it.
    QVERIFY(!m_sites.service().waitForRequests(m_sites.service().requestCount() + 1, 300));
    QCOMPARE(editorLoads(), loads + 1);
}

void TestContestPageEncoder::cookiesAcrossEncoderReloads_data()
{
    // The first value applies at opening and each later value at one reload stage, so {false,
    // true, true} means an ordinary opening followed by two private reloads.
    QTest::addColumn<QList<bool>>("deletesCookies"); // at the opening, then at each reload
    QTest::addColumn<QStringList>("afterClose");

    QTest::newRow("private, then no longer") << QList<bool>{true, false} << QStringList{"member"};
    // The opening is ordinary, so "contest" and "c0" stay; stages 1 and 2 are private, so "c1" and
    // "c2" go at close, and "member" comes back.
    QTest::newRow("ordinary, then private twice")
        << QList<bool>{false, true, true} << QStringList{"c0", "contest", "member"};
}

// After each stage a cookie c<stage> comes in: those gathered while the
// contest is private go at close, the member's own come back.
void TestContestPageEncoder::cookiesAcrossEncoderReloads()
{
    QFETCH(QList<bool>, deletesCookies);
    QFETCH(QStringList, afterClose);
    // Added before opening so the test can see it hidden while the contest is private and back
    // after the close.
    addCookie("member");

    open(deletesCookies.first());
    toggleEncoder();
    addCookie("c0");
    // Stage 0 is the opening itself, so reloads start at index 1.
    for (int stage = 1; stage < deletesCookies.size(); ++stage) {
        reloadEncoder(QStringLiteral("Concours revu %1").arg(stage), deletesCookies.at(stage));
        if (deletesCookies.at(stage))
            QVERIFY(!cookieNames().contains("member"));
        addCookie(QByteArray("c") + QByteArray::number(stage));
    }

    // Closes the contest directly through the slot, without going through a button.
    m_page->slot_closeContest();
    QCOMPARE(cookieNames(), afterClose);
}

TOLVI_TEST_GUI_MAIN(TestContestPageEncoder)
#include "tst_ContestPageEncoder.moc"
