/*
 * Drives AppWebView against two local sites from WebFixture: the service, whose pages may carry
 * commands, and another site standing for organisers and, under the name localhost, the social
 * network. Tests load pages served by FakeService and simulate the member's clicks and keys, some
 * of them straight into the window system's queue with chosen timestamps. They watch the outcome
 * through signal spies on the view, through BrowserSeam's list of addresses sent to the member's
 * browser, through the requests each site received and through the warnings LogCapture holds. init
 * starts both sites with a plain default page before each test and cleanup stops them, so the
 * replies a test sets do not outlast it.
 */
#include "TolviGuiTest.h"

#include "Account.h"
#include "AppWebView.h"
#include "BrowserSeam.h"
#include "DataContest.h"
#include "DataContestType.h"
#include "DeliveredReports.h"
#include "Globals.h"
#include "HeldKey.h"
#include "LocalSettings.h"
#include "LogCapture.h"
#include "Profile.h"
#include "Screenshots.h"
#include "WebFixture.h"
#include "WebViewDialog.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

#include <memory>

namespace {

// Waits up to TestWaits::EventMs for the next loadFinished. A signal emitted before the spy exists
// is not seen, so callers use it right after starting a load.
bool waitForLoad(QWebView *view)
{
    QSignalSpy finished(view, &QWebView::loadFinished);
    return finished.wait(TestWaits::EventMs);
}

// Runs the script in the main frame only, never in child frames, and returns its result converted
// to a string.
QString evaluate(QWebView *view, const QString &script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script).toString();
}

// A page whose one link fills its top left corner.
QByteArray linkPage(const QString &href)
{
    // The 300 by 60 px block puts the link under every point the tests click on it, such as (20,
    // 20). href goes inside single quotes as it is, so callers pass addresses without them.
    return "<html><body style='margin:0'><a id='l' href='" + href.toUtf8()
           + "' style='display:block;width:300px;height:60px'>link</a></body></html>";
}

// A page whose first element fills its top left corner, a link when href is
// given, and which asks for another link on its own when that element is
// double-clicked.
QByteArray doubleClickPage(const QString &href)
{
    // Without an href the first element is a div, so a double click on it reaches no link and only
    // the page's ondblclick handler acts.
    const QByteArray tag = href.isEmpty() ? "div" : "a";
    const QByteArray target = href.isEmpty() ? "" : " href='" + href.toUtf8() + "'";
    // The handler clicks the second link, #d to /dbl.php. That link sits below the 60 px block, so
    // it is never under the member's clicks.
    return "<html><body style='margin:0'><" + tag + " id='l'" + target
           + " ondblclick=\"document.getElementById('d').click()\" style='display:block;width:300px;height:60px'>"
             "link</" + tag + "><a id='d' href='/dbl.php'>dbl</a></body></html>";
}

// A press and a release of the left button at a point of the window, at the
// time given, straight to the window system's queue: the toolkit makes its
// double clicks of them as it does of the member's.
void clickAt(QWindow *window, const QPoint &point, int time)
{
    // The press has LeftButton both as the buttons held and as the button that changed. The
    // release, stamped 10 ms later, has NoButton held and LeftButton changed. Both map the same
    // local point to global coordinates.
    qt_handleMouseEvent(window, point, window->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, time);
    qt_handleMouseEvent(window, point, window->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, time + 10);
    // Delivers the queued events now, so the view has handled the click before the caller's next
    // step.
    QCoreApplication::processEvents();
}

// Stands for the service's list pages: the removal calls reach the service,
// so that a test sees what crossed the wire.
const char *const kRemoverScript =
    "<script>var ContestsRemover = { remove: function() { var request = new XMLHttpRequest();"
    "request.open('GET', '/removed?args=' + encodeURIComponent(JSON.stringify("
    "Array.prototype.slice.call(arguments))), false); request.send(); } };</script>";

// A command comment of the kind service pages hold. Tests add it to a page to see whether the view
// read that page's commands on a given load.
const char *const kCommand = "<!--[tolvi:xml:all]-->";

// The names a frame's script of these tests finds its link and its input
// by, and how it tells its own site that it ran.
const char *const kFrameNames =
    "var l = document.getElementById('l'), i = document.getElementById('i');"
    "function done() { var r = new XMLHttpRequest(); r.open('GET', '/done', false); r.send(); }";

// Stands for the member answering the boxes that pages open (the engine's
// own alert boxes) while it lives.
class PageBoxAnswerer : public QObject
{
public:
    // Filters every event of the application while it lives, so boxes opened by any page or frame
    // are seen; the destructor removes the filter.
    PageBoxAnswerer() { qApp->installEventFilter(this); }
    ~PageBoxAnswerer() override { qApp->removeEventFilter(this); }

    int getCount() const { return m_count; }

protected:
    // Counts each message box when it is shown and accepts it on a later turn of the event loop,
    // once the show is complete. It returns false so the box still gets its event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show) {
            ++m_count;
            // With the box as the timer's context, the call is dropped if the box is deleted
            // first.
            QTimer::singleShot(0, box, &QMessageBox::accept);
        }
        return false;
    }

private:
    int m_count = 0;
};

} // namespace

// Each test gets freshly started sites from init. The private helpers build addresses and expand
// placeholders against those sites' current hosts and ports.
class TestAppWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void linkRouting_data();
    void linkRouting();
    void scriptLinkNeverReachesTheBrowser();
    void fileLinksNeverReachTheBrowser();
    void showGoesBack();
    void popupForm();
    void windowDeletedWhilePopupOpen();
    void commandsInPageOrder();
    void commandsOfTheCheckedFrame_data();
    void commandsOfTheCheckedFrame();
    void commandsOncePerDocument();
    void loginCheck_data();
    void loginCheck();
    void repeatedVerdictOnlyLogged();
    void endOfSessionOnlyFromTheService_data();
    void endOfSessionOnlyFromTheService();
    void removal_data();
    void removal();
    void removalNeverOnAForeignPage();
    void pluginsStayOff();
    void commandFromAFrame_data();
    void commandFromAFrame();
    void oneActivationOneCommand_data();
    void oneActivationOneCommand();
    void pagesOwnDoubleClick_data();
    void pagesOwnDoubleClick();

private:
    QString expand(QString text) const;
    // The path is appended to the service's base address as it is, so callers give it without a
    // leading slash, such as "app.php".
    QUrl serviceUrl(const QString &path) const { return QUrl(m_sites.service().baseUrl() + path); }
    void show(AppWebView &view);
    QStringList removedArguments() const;

    // Two local sites, started in init and stopped in cleanup for each test: service() answers for
    // the service's pages, otherSite() for any other origin.
    WebFixture m_sites;
};

void TestAppWebView::initTestCase()
{
    // The social network's pages, for the tests: the other site under
    // another loopback name.
    AppWebView::setSocialNetworkDomain(QStringLiteral("localhost"));
}

void TestAppWebView::init()
{
    // A failure here fails the test that follows, since no page could load without the sites.
    QVERIFY(m_sites.start());
    // Any path without a reply of its own answers with this plain page, so loads of paths a test
    // never set still finish.
    const auto page = FakeService::Reply::text("<html><body>page</body></html>");
    m_sites.service().setDefaultReply(page);
    m_sites.otherSite().setDefaultReply(page);
}

void TestAppWebView::cleanup()
{
    m_sites.stop();
}

// "%S": the service's host and port; "%O": the other site's; "%L": the
// other site as "localhost", the social network of these tests.
QString TestAppWebView::expand(QString text) const
{
    return text.replace(QLatin1String("%S"), m_sites.service().host())
        .replace(QLatin1String("%O"), m_sites.otherSite().host())
        .replace(QLatin1String("%L"), QStringLiteral("localhost:%1").arg(m_sites.otherSite().port()));
}

void TestAppWebView::show(AppWebView &view)
{
    // A fixed 640 by 400 size keeps every point the tests click inside the page. Waiting until the
    // window is exposed makes the clicks reach a shown window.
    view.resize(640, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWaits::EventMs));
}

QStringList TestAppWebView::removedArguments() const
{
    // Each /removed request to the service carries one removal call's arguments as a JSON array in
    // its args query value. They come back in the order the service received them. Only the
    // service's requests are read here; calls reaching the other site are checked separately.
    QStringList calls;
    for (const FakeService::Request &request : m_sites.service().getRequests(QStringLiteral("/removed")))
        calls << request.queryValue(QStringLiteral("args"));
    return calls;
}

// outcome is kind:detail, where kind is one of: "special:ID:action" for sig_doSpecialAction,
// "frame:N" for sig_gotoFrame, "browser:URL" for the member's browser, "load:URL|Referer" for a
// load in the view, "popup:URL", "close" or "none". Placeholders in it are expanded before use.
void TestAppWebView::linkRouting_data()
{
    QTest::addColumn<QString>("page");     // "other:" for the other site's
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("warning");  // the end of the one warning expected
    QTest::addColumn<int>("lastPlayMode"); // stored afterwards; -1: none

    const QString noId = QStringLiteral("] No contest ID ! Play cancelled !");
    // Only the leading digits count as the ID: 1234 is played with action 0 and the query after it
    // is ignored.
    QTest::newRow("play") << "app.php" << "#tolviin:contest-play-1234?from=list" << "special:1234:0" << ""
                          << -1;
    QTest::newRow("play without digits") << "app.php" << "#tolviin:contest-play-" << "none" << noId << -1;
    QTest::newRow("play 0") << "app.php" << "#tolviin:contest-play-0" << "none" << noId << -1;
    // An ID too long to hold is refused with the same warning as a missing one or 0.
    QTest::newRow("play, id too long") << "app.php" << "#tolviin:contest-play-99999999999" << "none" << noId << -1;
    QTest::newRow("ignore") << "app.php" << "#tolviin:contest-ignore-77" << "special:77:2" << "" << -1;
    QTest::newRow("ignore without digits") << "app.php" << "#tolviin:contest-ignore"
                                           << "none" << "] No contest ID ! Ignore cancelled !" << -1;
    // contest-next acts only on the contests list page; on any other page it does nothing and
    // warns of nothing.
    QTest::newRow("next on the list") << "app_contests_list.php" << "#tolviin:contest-next" << "special:0:1" << ""
                                      << -1;
    QTest::newRow("next elsewhere") << "app.php" << "#tolviin:contest-next" << "none" << "" << -1;
    // Each playmode command emits sig_gotoFrame with its own number. LastPlayMode as read after
    // each row is 5 and 6 for contestslist and prizes, 5 for playmode_contest though its frame is
    // 4, and none for applist.
    QTest::newRow("playmode_contestslist") << "app.php" << "#tolviin:playmode_contestslist" << "frame:5" << ""
                                           << 5;
    QTest::newRow("playmode_prizes") << "app.php" << "#tolviin:playmode_prizes" << "frame:6" << "" << 6;
    QTest::newRow("playmode_contest") << "app.php" << "#tolviin:playmode_contest" << "frame:4" << "" << 5;
    QTest::newRow("playmode_applist") << "app.php" << "#tolviin:playmode_applist" << "frame:7" << "" << -1;
    QTest::newRow("hide") << "app.php" << "#tolviin:hide" << "close" << "" << -1;
    QTest::newRow("unknown command") << "app.php" << "#tolviin:dance" << "none" << "" << -1;
    // A command is obeyed only on the service's pages; the same link on the other site is refused
    // with a warning and sends nothing to either site.
    QTest::newRow("command on another site") << "other:app.php" << "#tolviin:contest-play-5" << "none"
                                             << "] Internal link refused outside the service's pages !" << -1;
    // The service's forum opens in the member's browser, while a forum path on another site loads
    // in the view, with only the service's origin as its Referer.
    QTest::newRow("forum of the service") << "app.php" << "http://%S/forum/topic?id=3"
                                          << "browser:http://%S/forum/topic?id=3" << "" << -1;
    QTest::newRow("forum of another site") << "app.php" << "http://%O/forum/x"
                                           << "load:http://%O/forum/x|http://%S/" << "" << -1;
    // #tolviext sends a web address to the member's browser with the marker stripped; an ftp
    // address with it is refused instead.
    QTest::newRow("tolviext") << "app.php" << "http://%O/page.html#tolviext"
                              << "browser:http://%O/page.html" << "" << -1;
    QTest::newRow("tolviext on ftp") << "app.php" << "ftp://127.0.0.1/x#tolviext" << "none"
                                     << "] Not a web address, refused : ftp://127.0.0.1/x" << -1;
    QTest::newRow("counter") << "app.php" << "http://%S/counter.php?c=9" << "browser:http://%S/counter.php?c=9"
                             << "" << -1;
    // Pages of the social network domain, localhost here, open in a popup dialog and not in the
    // view or the browser.
    QTest::newRow("social network") << "app.php" << "http://%L/fb.html" << "popup:http://%L/fb.html" << "" << -1;
    // On the keyring page, other sites' links go to the member's browser, while the service's own
    // links still load in the view with the whole page address as Referer.
    QTest::newRow("keyring, another site") << "page_keyring.php" << "http://%O/shop.html"
                                           << "browser:http://%O/shop.html" << "" << -1;
    QTest::newRow("keyring, ftp") << "page_keyring.php" << "ftp://127.0.0.1/y" << "none"
                                  << "] Not a web address, refused : ftp://127.0.0.1/y" << -1;
    QTest::newRow("keyring, the service") << "page_keyring.php" << "http://%S/app.php?x=1"
                                          << "load:http://%S/app.php?x=1|http://%S/page_keyring.php" << "" << -1;
    // A Referer sent to another site is only the service's origin, so the auth_key in the page's
    // query stays with the service. The service's own pages get the whole address.
    QTest::newRow("another site, origin only")
        << "app.php?auth_key=k3y" << "http://%O/shop.html" << "load:http://%O/shop.html|http://%S/" << "" << -1;
    QTest::newRow("the service, whole referer") << "app.php?auth_key=k3y" << "/next.php"
                                                << "load:http://%S/next.php|http://%S/app.php?auth_key=k3y" << ""
                                                << -1;
    // Without #tolviext, a link that is no web address is dropped, with a warning that differs
    // from the refusal above.
    QTest::newRow("not a web address") << "app.php" << "ftp://127.0.0.1/x" << "none"
                                       << "] Not a web address, dropped : ftp://127.0.0.1/x" << -1;
}

// Loads the row's page and clicks its link at (20, 20). It then waits for the view's debug line
// naming the current URL, which shows routing ran, and checks that the outcome's own effect
// happened and no other.
void TestAppWebView::linkRouting()
{
    QFETCH(QString, page);
    QFETCH(QString, href);
    QFETCH(QString, outcome);
    QFETCH(QString, warning);
    QFETCH(int, lastPlayMode);

    outcome = expand(outcome);
    const bool onOtherSite = page.startsWith(QLatin1String("other:"));
    FakeService &site = onOtherSite ? m_sites.otherSite() : m_sites.service();
    // mid(6) strips the "other:" prefix; the rest is a path relative to the chosen site's base.
    const QString pageAddress = site.baseUrl() + page.mid(onOtherSite ? 6 : 0);
    // The reply is keyed by path alone, so "app.php?auth_key=k3y" still gets the link page.
    site.setReply(QUrl(pageAddress).path(), FakeService::Reply::text(linkPage(expand(href))));

    BrowserSeam browser;
    AppWebView view;
    show(view);
    view.load(QUrl(pageAddress));
    QVERIFY(waitForLoad(&view));
    // The counts are taken after the page load, so a "none" outcome can prove the click sent
    // nothing to either site.
    const int serviceRequests = m_sites.service().requestCount();
    const int otherRequests = m_sites.otherSite().requestCount();
    // The spies start after the load, so only signals caused by the click are counted.
    QSignalSpy special(&view, &AppWebView::sig_doSpecialAction);
    QSignalSpy frames(&view, &AppWebView::sig_gotoFrame);
    QSignalSpy closes(&view, &AppWebView::sig_closeErrorDialog);

    QSignalSpy loaded(&view, &QWebView::loadFinished);
    LogCapture log;
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY(!log.getLines(QtDebugMsg).filter(QStringLiteral("] Current URL : ")).isEmpty());

    const QString kind = outcome.section(QLatin1Char(':'), 0, 0);
    const QString detail = outcome.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("load")) {
        const QUrl target(detail.section(QLatin1Char('|'), 0, 0));
        const QByteArray referer = detail.section(QLatin1Char('|'), 1).toLatin1();
        // The click must cause exactly one load, to the target, with the expected Referer both on
        // the wire and in the page's document.referrer.
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(view.url(), target);
        // The target's port picks the site that should have received the request.
        FakeService &targetSite = target.port() == m_sites.service().port() ? m_sites.service()
                                                                              : m_sites.otherSite();
        const QList<FakeService::Request> sent = targetSite.getRequests(target.path());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Referer"), referer);
        QTRY_COMPARE(evaluate(&view, QStringLiteral("document.referrer")).toLatin1(), referer);
    } else {
        // For every other kind the view must stay on its page; events are run first so that any
        // navigation the click began would show.
        QCoreApplication::processEvents();
        QCOMPARE(view.url(), QUrl(pageAddress));
    }
    if (kind == QLatin1String("popup")) {
        QTRY_VERIFY(view.findChild<WebViewDialog *>());
        WebViewDialog *popup = view.findChild<WebViewDialog *>();
        QVERIFY(popup->isVisible());
        // The popup's inner WebView loads the address itself: the other site gets one request and
        // the view's url matches.
        QTRY_COMPARE(m_sites.otherSite().getRequests(QUrl(detail).path()).size(), 1);
        QTRY_COMPARE(popup->findChild<WebView *>()->url(), QUrl(detail));
    } else {
        QVERIFY(!view.findChild<WebViewDialog *>());
    }
    if (kind == QLatin1String("none")) {
        QCOMPARE(m_sites.service().requestCount(), serviceRequests);
        QCOMPARE(m_sites.otherSite().requestCount(), otherRequests);
    }

    // Only the browser kind may send an address to the member's browser, and then exactly the one
    // expected.
    QCOMPARE(browser.getOpened(),
             kind == QLatin1String("browser") ? QList<QUrl>{QUrl(detail)} : QList<QUrl>());
    QCOMPARE(special.size(), kind == QLatin1String("special") ? 1 : 0);
    if (kind == QLatin1String("special")) {
        // Here detail is "ID:action": "1234:0" gives ID 1234 and action 0.
        QCOMPARE(special.first().at(0).toUInt(), detail.section(QLatin1Char(':'), 0, 0).toUInt());
        QCOMPARE(int(special.first().at(1).value<SpecialActionType>()), detail.section(QLatin1Char(':'), 1).toInt());
    }
    QCOMPARE(frames.size(), kind == QLatin1String("frame") ? 1 : 0);
    if (kind == QLatin1String("frame"))
        QCOMPARE(int(frames.first().first().value<FrameType>()), detail.toInt());
    QCOMPARE(closes.size(), kind == QLatin1String("close") ? 1 : 0);

    // The offscreen platform has its own warnings about windows.
    const QStringList warnings = log.getLines(QtWarningMsg).filter(QStringLiteral("AppWebView::"));
    // A row that names a warning expects exactly one from the view, matched by its ending; other
    // rows expect none.
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(warnings.first().endsWith(warning), qPrintable(warnings.first()));
    const LocalSettings *settings = Globals::instance()->getLocalSettings();
    // Read with -1 as the default, so rows that store nothing expect -1.
    QCOMPARE(settings->value(QStringLiteral("UserConfig/LastPlayMode"), -1).toInt(), lastPlayMode);
    // No logged line, at any level, may contain k3y, the auth_key value in the page's address.
    for (const QString &line : log.getLines())
        QVERIFY2(!line.contains(QLatin1String("k3y")), qPrintable(line));
}

// "javascript:" addresses run in the page; they are no links to route.
void TestAppWebView::scriptLinkNeverReachesTheBrowser()
{
    m_sites.service().setReply(QStringLiteral("/page_keyring.php"),
                               FakeService::Reply::text(linkPage("javascript:document.title=\"ran\";void(0)")));
    BrowserSeam browser;
    AppWebView view;
    show(view);
    view.load(serviceUrl(QStringLiteral("page_keyring.php")));
    QVERIFY(waitForLoad(&view));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
    // The title change shows the script ran in the page; the events run after it give any late
    // routing a chance before the browser list is checked.
    QTRY_COMPARE(view.title(), QStringLiteral("ran"));
    QCoreApplication::processEvents();
    QVERIFY(browser.getOpened().isEmpty());
}

// The engine refuses local files to a web page before any routing; the
// last link shows when the clicks before it were all handled.
void TestAppWebView::fileLinksNeverReachTheBrowser()
{
    // The three links are stacked 40 px apart and clicked at y 20, 60 and 100. Only the third, an
    // http address of the other site marked #tolviext, may reach the browser.
    const QString done = m_sites.otherSite().baseUrl() + QStringLiteral("done.html");
    m_sites.service().setReply(QStringLiteral("/page_keyring.php"),
                               FakeService::Reply::text("<html><body style='margin:0'>"
                                                        "<a href='file:///etc/hostname' style='display:block;height:40px'>1</a>"
                                                        "<a href='file:///etc/hostname#tolviext' style='display:block;height:40px'>2</a>"
                                                        "<a href='" + done.toUtf8() + "#tolviext' style='display:block;height:40px'>3</a>"
                                                        "</body></html>"));
    BrowserSeam browser;
    AppWebView view;
    show(view);
    view.load(serviceUrl(QStringLiteral("page_keyring.php")));
    QVERIFY(waitForLoad(&view));
    for (int link = 0; link < 3; ++link)
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 20 + 40 * link));
    // Waiting until the browser list fills, then requiring that it holds only the third address,
    // shows that the two file links were never passed on.
    QTRY_VERIFY(!browser.getOpened().isEmpty());
    QCOMPARE(browser.getOpened(), QList<QUrl>{QUrl(done)});
}

void TestAppWebView::showGoesBack()
{
    // #tolviin:show on the second page must bring the view back to the first. Both loads are
    // awaited, so the view has two pages behind it.
    m_sites.service().setReply(QStringLiteral("/second.php"), FakeService::Reply::text(linkPage("#tolviin:show")));
    AppWebView view;
    show(view);
    view.load(serviceUrl(QStringLiteral("first.php")));
    QVERIFY(waitForLoad(&view));
    view.load(serviceUrl(QStringLiteral("second.php")));
    QVERIFY(waitForLoad(&view));

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(view.url(), serviceUrl(QStringLiteral("first.php")));
}

// Builds WebViewDialog directly with an owner widget and checks its fixed form: its title and
// object name, a modal tool window of 800 by 600 whose layout has no margins, and an inner WebView
// that fills it and has loaded the address once.
void TestAppWebView::popupForm()
{
    QWidget owner;
    WebViewDialog dialog(QUrl(m_sites.otherSite().baseUrl() + QStringLiteral("fb.html")), &owner);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tolvi popup"));
    QCOMPARE(dialog.objectName(), QStringLiteral("WebViewDialog"));
    // Only the window type bits are compared, so other flags the dialog carries do not matter.
    QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.size(), QSize(800, 600));
    QVERIFY(dialog.layout());
    QCOMPARE(dialog.layout()->contentsMargins(), QMargins());

    auto *view = dialog.findChild<WebView *>();
    QVERIFY(view);
    QVERIFY(waitForLoad(view));
    QCOMPARE(m_sites.otherSite().getRequests(QStringLiteral("/fb.html")).size(), 1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestWaits::EventMs));
    QCOMPARE(view->geometry(), dialog.rect());
    Screenshots::grab(&dialog, QStringLiteral("webviewdialog"));
}

// The view is a child of a separate window. Deleting that window while the social network popup is
// open must delete the popup with it and leave no modal widget behind.
void TestAppWebView::windowDeletedWhilePopupOpen()
{
    m_sites.service().setReply(QStringLiteral("/app.php"), FakeService::Reply::text(linkPage(expand("http://%L/fb.html"))));
    auto *window = new QWidget;
    auto *view = new AppWebView(window);
    view->resize(640, 400);
    window->resize(640, 400);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, TestWaits::EventMs));
    view->load(serviceUrl(QStringLiteral("app.php")));
    QVERIFY(waitForLoad(view));

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY(view->findChild<WebViewDialog *>());
    // QPointer turns null when the dialog is deleted, which the check after the delete relies on.
    QPointer<WebViewDialog> popup = view->findChild<WebViewDialog *>();
    QTRY_VERIFY(popup->isVisible());
    // Window modal, so it blocks only the window that holds the view.
    QCOMPARE(popup->windowModality(), Qt::WindowModal);
    QCOMPARE(QApplication::activeModalWidget(), popup.data());
    Screenshots::grab(popup, QStringLiteral("appwebview-social-popup"));

    delete window;
    QVERIFY(!popup);
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activeModalWidget());
}

// Commands are comments of the form [tolvi:name:value], found in document order even inside a
// script's string; a leading + marks one whose notification is required. The same page on the
// other site yields none.
void TestAppWebView::commandsInPageOrder()
{
    const QByteArray page = "<html><body><!--[tolvi:xml:all]--><p>x</p><!--[+tolvi:wheel:free_game_taken]-->"
                            "<script>var s = '<!--[tolvi:chat:open]-->';</script></body></html>";
    m_sites.service().setReply(QStringLiteral("/app.php"), FakeService::Reply::text(page));
    m_sites.otherSite().setReply(QStringLiteral("/app.php"), FakeService::Reply::text(page));
    AppWebView view;
    QSignalSpy commands(&view, &AppWebView::sig_executeHTMLAppCommand);

    view.load(serviceUrl(QStringLiteral("app.php")));
    QVERIFY(waitForLoad(&view));
    QStringList found;
    for (const QList<QVariant> &emitted : qAsConst(commands)) {
        const auto command = emitted.first().value<HTMLAppCommand>();
        found << command.getName() + '=' + command.getValue() + (command.isNotificationRequired() ? "+" : "");
    }
    // xml=all, then wheel=free_game_taken with + for its notification flag, then chat=open from
    // the script's text.
    QCOMPARE(found, QStringList({"xml=all", "wheel=free_game_taken+", "chat=open"}));

    // Cleared so that only commands from the other site's load are counted.
    commands.clear();
    view.load(QUrl(m_sites.otherSite().baseUrl() + QStringLiteral("app.php")));
    QVERIFY(waitForLoad(&view));
    QCOMPARE(commands.size(), 0);
}

// The scan reads the focused frame when it is the service's, else the main
// frame; a foreign frame is never read.
void TestAppWebView::commandsOfTheCheckedFrame_data()
{
    QTest::addColumn<bool>("serviceIframe");
    QTest::addColumn<QString>("innerText");
    QTest::addColumn<QString>("expected"); // the command's value; empty: none
    QTest::addColumn<bool>("reconnect");

    // The main page holds from:main and the frame holds from:inner. With a foreign frame focused,
    // the main frame is read: its command runs and the frame's NOT_CONNECTED is ignored. With the
    // service's frame focused it is read instead, and its NOT_CONNECTED stops the command and asks
    // for reconnection.
    QTest::newRow("focused foreign iframe") << false << "NOT_CONNECTED" << "main" << false;
    QTest::newRow("focused service iframe") << true << "" << "inner" << false;
    QTest::newRow("focused service iframe, logged out") << true << "NOT_CONNECTED" << "" << true;
}

void TestAppWebView::commandsOfTheCheckedFrame()
{
    QFETCH(bool, serviceIframe);
    QFETCH(QString, innerText);
    QFETCH(QString, expected);
    QFETCH(bool, reconnect);

    // The same inner page is served by both sites, so only its origin differs between rows.
    const auto inner = FakeService::Reply::text("<html><body><!--[tolvi:from:inner]-->" + innerText.toUtf8()
                                                + "</body></html>");
    m_sites.service().setReply(QStringLiteral("/inner.html"), inner);
    m_sites.otherSite().setReply(QStringLiteral("/inner.html"), inner);
    const QString innerAddress = (serviceIframe ? m_sites.service() : m_sites.otherSite()).baseUrl() + "inner.html";
    // The onload handler focuses the iframe's window, which makes it the page's current frame
    // before the scan.
    m_sites.service().setReply(QStringLiteral("/app.php"),
                               FakeService::Reply::text("<html><body onload=\"document.getElementById('f')"
                                                        ".contentWindow.focus()\"><!--[tolvi:from:main]-->"
                                                        "<iframe id='f' src='" + innerAddress.toUtf8()
                                                        + "'></iframe></body></html>"));
    AppWebView view;
    show(view);
    QSignalSpy commands(&view, &AppWebView::sig_executeHTMLAppCommand);
    QSignalSpy reconnects(&view, &AppWebView::sig_reconnectUser);
    view.load(serviceUrl(QStringLiteral("app.php")));
    QVERIFY(waitForLoad(&view));
    // Confirms the iframe holds focus, so each row really tests the focused-frame rule.
    QCOMPARE(view.page()->currentFrame(), view.page()->mainFrame()->childFrames().first());

    QCOMPARE(commands.size(), expected.isEmpty() ? 0 : 1);
    if (!expected.isEmpty())
        QCOMPARE(commands.first().first().value<HTMLAppCommand>().getValue(), expected);
    QCOMPARE(reconnects.size(), reconnect ? 1 : 0);
}

// A frame that loads inside the page finishes a load of the page too: the
// page's commands run once, and its invalid one is reported once.
void TestAppWebView::commandsOncePerDocument()
{
    // The frame reloads itself three times and then gets a page that stays, so reload.html is
    // loaded four times.
    const auto reloading = FakeService::Reply::text("<html><body onload='location.reload()'>again</body></html>");
    m_sites.otherSite().setReplies(QStringLiteral("/reload.html"),
                                   {reloading, reloading, reloading,
                                    FakeService::Reply::text("<html><body>last</body></html>")});
    m_sites.service().setReply(QStringLiteral("/app.php"),
                               FakeService::Reply::text("<html><body>" + QByteArray(kCommand)
                                                        + "<!--[tolvi:invalid]--><iframe src='"
                                                        + m_sites.otherSite().baseUrl().toUtf8()
                                                        + "reload.html'></iframe></body></html>"));
    // Collects the reports the view delivers to the service during the test.
    DeliveredReports reports(m_sites.service());
    AppWebView view;
    QSignalSpy commands(&view, &AppWebView::sig_executeHTMLAppCommand);
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.load(serviceUrl(QStringLiteral("app.php")));
    // Each load of the frame finishes one of the page.
    QTRY_COMPARE(loaded.size(), 4);
    QCOMPARE(view.page()->mainFrame()->childFrames().first()->toPlainText(), QStringLiteral("last"));
    QCOMPARE(m_sites.otherSite().getRequests(QStringLiteral("/reload.html")).size(), 4);

    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands.first().first().value<HTMLAppCommand>().getName(), QStringLiteral("xml"));
    QStringList invalid;
    // Only reports with code 3007 are kept; the invalid command must be reported once though the
    // page finished four times.
    for (const DeliveredReports::Report &report : reports.take(1)) {
        if (report.code == 3007)
            invalid << report.message;
    }
    QCOMPARE(invalid.size(), 1);

    // A new document of the page is read again.
    view.reload();
    // reload gives a new document, so its xml command is read again, for two in all.
    QTRY_COMPARE(commands.size(), 2);
}

// Each row's text follows the remover script and a command. An auth envelope with a non-zero ERROR
// counts as a verdict of disconnection only in a short page: the 300-character padding stops it.
// NOT_CONNECTED in capitals counts at any length, in lower case never. The other site's page is
// never judged.
void TestAppWebView::loginCheck_data()
{
    QTest::addColumn<bool>("otherSite");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("disconnected");

    const QString padding(300, QLatin1Char('x'));
    QTest::newRow("auth envelope") << false << "{\"TYPE\":\"auth\",\"ERROR\":1,\"MESSAGE\":\"\"}" << true;
    QTest::newRow("auth envelope, accented message")
        << false << "{\"TYPE\":\"auth\",\"ERROR\":1,\"MESSAGE\":\"Session expirée.\"}" << true;
    QTest::newRow("auth, no error") << false << "{\"TYPE\":\"auth\",\"ERROR\":0}" << false;
    QTest::newRow("another type") << false << "{\"TYPE\":\"response\",\"ERROR\":1}" << false;
    QTest::newRow("envelope naming it") << false << "{\"TYPE\":\"response\",\"ERROR\":0,\"MESSAGE\":\"NOT_CONNECTED\"}"
                                        << true;
    QTest::newRow("long page naming it") << false << padding + " NOT_CONNECTED" << true;
    QTest::newRow("long auth envelope")
        << false << "{\"TYPE\":\"auth\",\"ERROR\":1,\"MESSAGE\":\"" + padding + "\"}" << false;
    QTest::newRow("lower case") << false << "not_connected" << false;
    QTest::newRow("plain page") << false << "Bienvenue" << false;
    QTest::newRow("another site") << true << "{\"TYPE\":\"auth\",\"ERROR\":1} NOT_CONNECTED" << false;
}

// A verdict of disconnection stops the load's handling: no command, and a
// pending removal waits. Another site's page is neither checked nor read.
void TestAppWebView::loginCheck()
{
    QFETCH(bool, otherSite);
    QFETCH(QString, text);
    QFETCH(bool, disconnected);

    // The page is served by the service or by the other site, with the removal of contest 42
    // pending.
    FakeService &site = otherSite ? m_sites.otherSite() : m_sites.service();
    site.setReply(QStringLiteral("/app_prizes.php"),
                  FakeService::Reply::text(QByteArray(kRemoverScript) + kCommand + text.toUtf8()));
    AppWebView view;
    // Set before the load, so a handled load of the service's page runs the removal.
    view.setContestToRemove(42);
    QSignalSpy reconnect(&view, &AppWebView::sig_reconnectUser);
    QSignalSpy commands(&view, &AppWebView::sig_executeHTMLAppCommand);
    LogCapture log;
    view.load(QUrl(site.baseUrl() + QStringLiteral("app_prizes.php")));
    QVERIFY(waitForLoad(&view));

    QCOMPARE(reconnect.size(), disconnected ? 1 : 0);
    // Commands and the removal run only when a service page is judged connected.
    const bool handled = !disconnected && !otherSite;
    QCOMPARE(commands.size(), handled ? 1 : 0);
    QCOMPARE(removedArguments().size(), handled ? 1 : 0);
    // The remover script on the other site is never called, whatever the row.
    QCOMPARE(m_sites.otherSite().getRequests(QStringLiteral("/removed")).size(), 0);
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral(
                 "[ virtual void AppWebView::slot_loadFinished(bool) ] The user seems disconnected ! "
                 "Try to reconnect him ...")).size(),
             disconnected ? 1 : 0);

    if (disconnected) {
        // Still pending: the next good load of the page removes it.
        site.setReply(QStringLiteral("/app_prizes.php"), FakeService::Reply::text(kRemoverScript));
        view.load(QUrl(site.baseUrl() + QStringLiteral("app_prizes.php")));
        QVERIFY(waitForLoad(&view));
        QCOMPARE(removedArguments().size(), 1);
    }
}

// The first load of a page with the verdict asks for reconnection. Reloads of that same page only
// log a warning and run its command. Another page with the verdict asks again.
void TestAppWebView::repeatedVerdictOnlyLogged()
{
    // NOT_CONNECTED in capitals inside a chat line, followed by a command, served on two paths.
    const auto chat = FakeService::Reply::text("<p>marie: NOT_CONNECTED again?</p>" + QByteArray(kCommand));
    m_sites.service().setReply(QStringLiteral("/chat.php"), chat);
    m_sites.service().setReply(QStringLiteral("/wheel.php"), chat);
    AppWebView view;
    QSignalSpy reconnect(&view, &AppWebView::sig_reconnectUser);
    QSignalSpy commands(&view, &AppWebView::sig_executeHTMLAppCommand);
    LogCapture log;

    view.load(serviceUrl(QStringLiteral("chat.php")));
    QVERIFY(waitForLoad(&view));
    QCOMPARE(reconnect.size(), 1);
    QCOMPARE(commands.size(), 0);

    // The main window logs in again and shows the page again: same verdict.
    for (int reload = 1; reload <= 2; ++reload) {
        view.reload();
        QVERIFY(waitForLoad(&view));
        QCOMPARE(reconnect.size(), 1);
        // The command runs on each reload though the verdict stands: once after the first reload,
        // twice after the second.
        QCOMPARE(commands.size(), reload);
    }
    // One warning for each repeated verdict, two reloads in all.
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("still seems disconnected on the same page")).size(), 2);

    // Another page with the verdict asks again.
    view.load(serviceUrl(QStringLiteral("wheel.php")));
    QVERIFY(waitForLoad(&view));
    QCOMPARE(reconnect.size(), 2);
}

void TestAppWebView::endOfSessionOnlyFromTheService_data()
{
    // Who sends the view to the address of a service page that says the
    // login expired: "page", an organiser's page the member opened from a
    // service page's link; "frame", an organiser's frame in a service page;
    // "window", an organiser's page in a window the service page opened;
    // "service", the service page itself; "program", the program, with the
    // member's key, while an organiser's page stands.
    QTest::addColumn<QString>("from");
    // "location", "link", "form" (a post), "open" (window.open): each aimed
    // at the top document.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("reconnect");

    // Eight rows: an organiser's page and an organiser's frame, each with the four ways of
    // sending; none of them may reconnect.
    for (const char *from : {"page", "frame"}) {
        for (const char *how : {"location", "link", "form", "open"})
            QTest::addRow("%s of an organiser, %s", from, how) << from << how << false;
    }
    QTest::newRow("window of an organiser, its opener's location") << "window" << "location" << false;
    QTest::newRow("the service's page") << "service" << "location" << true;
    QTest::newRow("the program, with the key") << "program" << "" << true;
}

// The service says the login expired to whoever asks without the member's
// key: only what the member's session asked for ends it.
void TestAppWebView::endOfSessionOnlyFromTheService()
{
    QFETCH(QString, from);
    QFETCH(QString, how);
    QFETCH(bool, reconnect);

    const QString key = QStringLiteral("k3y-of-the-session");
    // The account holds the session's key, which the first service load and the program's load
    // carry as auth_key.
    Globals::instance()->getAccount()->setIdentity(1, 1, key, 1);
    FakeService &service = m_sites.service();
    // expired.php answers an auth envelope with ERROR 1 to every request, whoever makes it.
    service.setReply(QStringLiteral("/expired.php"),
                     FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("Session expirée."), {},
                                                                    QStringLiteral("auth"))));
    const QString expired = service.baseUrl() + QStringLiteral("expired.php");
    // Each script sends the top document to expired.php in its own way; %1 is that address.
    const QHash<QString, QString> sends{
        {"location", "top.location = '%1';"},
        {"link", "var a = document.createElement('a'); a.href = '%1'; a.target = '_top';"
                 "document.body.appendChild(a); a.click();"},
        {"form", "var f = document.createElement('form'); f.method = 'post'; f.action = '%1';"
                 "f.target = '_top'; document.body.appendChild(f); f.submit();"},
        {"open", "window.open('%1', '_top');"},
    };
    QString script = sends.value(how).arg(expired);
    // In the window row, the window the service page opened changes its opener's address instead.
    if (from == QLatin1String("window"))
        script = QStringLiteral("opener.location = '%1';").arg(expired);
    const QByteArray organiser = m_sites.otherSite().baseUrl().toUtf8() + "org.html";
    // The organiser's page runs the script in every row but program, where the program itself
    // loads expired.php.
    m_sites.otherSite().setReply(QStringLiteral("/org.html"),
                                 FakeService::Reply::text("<html><body>organiser<script>"
                                                          + (from == QLatin1String("program") ? QByteArray()
                                                                                              : script.toUtf8())
                                                          + "</script></body></html>"));
    // By default the service page is a link to the organiser under (10, 10); the frame, window and
    // service rows replace it.
    QByteArray app = linkPage(QString::fromUtf8(organiser));
    if (from == QLatin1String("frame"))
        app = "<html><body>service<iframe src='" + organiser + "'></iframe></body></html>";
    else if (from == QLatin1String("window"))
        app = "<html><body>service<script>window.open('" + organiser + "', 'w');</script></body></html>";
    else if (from == QLatin1String("service"))
        app = "<html><body>service<script>" + script.toUtf8() + "</script></body></html>";
    service.setReply(QStringLiteral("/app.php"), FakeService::Reply::text(app));

    AppWebView view;
    show(view);
    QStringList finishedAt;
    // Records the path of every finished load, so the test can wait for org.html and expired.php
    // by path in whatever order they come.
    connect(&view, &QWebView::loadFinished, &view, [&] { finishedAt << view.url().path(); });
    QSignalSpy reconnects(&view, &AppWebView::sig_reconnectUser);
    LogCapture log;
    view.load(serviceUrl(QStringLiteral("app.php?auth_key=") + key));
    QVERIFY(waitForLoad(&view));
    if (from == QLatin1String("page") || from == QLatin1String("program")) {
        // The member follows the service page's link to the organiser.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(finishedAt.contains(QStringLiteral("/org.html")));
    }
    if (from == QLatin1String("program"))
        view.load(QUrl(expired + QStringLiteral("?auth_key=") + key));

    QTRY_VERIFY(finishedAt.contains(QStringLiteral("/expired.php")));
    QVERIFY(!service.getRequests(QStringLiteral("/expired.php")).isEmpty());
    // The expired page is shown in every row; rows differ only in whether it reconnects and
    // whether it warns.
    QCOMPARE(view.page()->mainFrame()->toPlainText().contains(QStringLiteral("Session expirée.")), true);
    QCOMPARE(reconnects.size(), reconnect ? 1 : 0);
    // One warning for a verdict that no request of the session asked for; none when the view
    // reconnects.
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("An expired login that no request")).size(),
             reconnect ? 0 : 1);
}

// The title holds accents, quotes and script syntax, and must reach the page as data. Unknown
// parts fall back: the contest's title and the type's to "Inconnu", the status to 1. With the
// contest unknown the type title is empty, since no type_id is known.
void TestAppWebView::removal_data()
{
    QTest::addColumn<bool>("contestKnown");
    QTest::addColumn<bool>("typeKnown");
    QTest::addColumn<bool>("statusKnown");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typeTitle");
    QTest::addColumn<int>("status");

    const QString title = QStringLiteral("Été \"quoted\" ');alert(1)//");
    QTest::newRow("all known") << true << true << true << title << "Quiz" << 3;
    QTest::newRow("type unknown") << true << false << true << title << "Inconnu" << 3;
    QTest::newRow("status unknown") << true << true << false << title << "Quiz" << 1;
    QTest::newRow("contest unknown") << false << true << false << "Inconnu" << "" << 1;
}

void TestAppWebView::removal()
{
    QFETCH(bool, contestKnown);
    QFETCH(bool, typeKnown);
    QFETCH(bool, statusKnown);
    QFETCH(QString, title);
    QFETCH(QString, typeTitle);
    QFETCH(int, status);

    // Profile state is filled for each row before the view exists.
    Profile *profile = Globals::instance()->getAccount()->getProfile();
    if (contestKnown) {
        profile->getContests().insert(42, DataContest(QJsonObject{
                                              {"id", 42}, {"title", title}, {"type_id", 3}}));
    }
    if (typeKnown)
        profile->getContestsTypes().insert(3, DataContestType(QJsonObject{{"id", 3}, {"title", "Quiz"}}));
    if (statusKnown)
        profile->getContestsStatus().insert(42, DataContestStatus(42, 3));
    // The contest's title reads back as inserted, or empty when the contest is unknown.
    QCOMPARE(profile->getContests().value(42).getTitle(), contestKnown ? title : QString());

    m_sites.service().setReply(QStringLiteral("/app_contests_list.php"), FakeService::Reply::text(kRemoverScript));
    AppWebView view;
    view.setContestToRemove(42);
    view.load(serviceUrl(QStringLiteral("app_contests_list.php")));
    QVERIFY(waitForLoad(&view));
    // Expected call: remove(42, status, title, type title), both titles as local 8-bit bytes in
    // base64; for example "Quiz" becomes "UXVpeg==".
    const QJsonArray expected{42, status, QString::fromLatin1(title.toLocal8Bit().toBase64()),
                              QString::fromLatin1(typeTitle.toLocal8Bit().toBase64())};
    // Compared as compact JSON, the form in which the page's script sends its arguments in args.
    QCOMPARE(removedArguments(), QStringList{QJsonDocument(expected).toJson(QJsonDocument::Compact)});

    // Done once: the next load of a list page runs nothing.
    view.load(serviceUrl(QStringLiteral("app_contests_list.php")));
    QVERIFY(waitForLoad(&view));
    // The removal is done once: a second load of the list page sends no further /removed request.
    QCOMPARE(removedArguments().size(), 1);
}

// removeContestFromList is called directly while a foreign page with the same remover is shown; no
// /removed request may reach that site.
void TestAppWebView::removalNeverOnAForeignPage()
{
    m_sites.otherSite().setReply(QStringLiteral("/app_prizes.php"), FakeService::Reply::text(kRemoverScript));
    AppWebView view;
    view.load(QUrl(m_sites.otherSite().baseUrl() + QStringLiteral("app_prizes.php")));
    QVERIFY(waitForLoad(&view));
    view.removeContestFromList(42);
    QCoreApplication::processEvents();
    QCOMPARE(m_sites.otherSite().getRequests(QStringLiteral("/removed")).size(), 0);
}

// The service's pages ask for plug-ins; the view notes it and keeps them
// off, for the pages it shows and the windows they open.
void TestAppWebView::pluginsStayOff()
{
    LogCapture log;
    AppWebView view;
    QVERIFY(!view.settings()->testAttribute(QWebSettings::PluginsEnabled));
    // The constructor logs at debug level that plug-ins were requested and left off.
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ AppWebView::AppWebView(QWidget*) ] The application requests "
                                                     "plugins loading, left off.")));

    view.load(serviceUrl(QStringLiteral("app.php")));
    QVERIFY(waitForLoad(&view));
    evaluate(&view, QStringLiteral("window.open('/popup.html', 'popup'); 1"));
    // A window that a page opens becomes a WebView child of the view, and it must keep plug-ins
    // off too.
    QTRY_VERIFY(view.findChild<WebView *>());
    QVERIFY(!view.findChild<WebView *>()->settings()->testAttribute(QWebSettings::PluginsEnabled));
}

void TestAppWebView::commandFromAFrame_data()
{
    // Whose frame holds the link: "other" (another site's), "service", or
    // "service in other" (a service page in a frame of another site's).
    QTest::addColumn<QString>("frames");
    QTest::addColumn<int>("frameCommand");  // the contest its link plays
    QTest::addColumn<QString>("script");    // the frame's own; done() tells its site it ran
    // What the member does: "click:frame" (its link), "click:own" (the
    // page's own link, which plays 1), "drag" (pressed in the frame,
    // released on the page's link), "tab", "return:own", "return:frame"
    // (on a focused link), "none".
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("played");
    QTest::addColumn<int>("refused"); // links that reached the routing and were refused

    // blur wraps code to run when the frame's window loses focus; it first focuses the frame's
    // input so that focus is inside the frame. attack clicks the frame's link and then tells the
    // frame's site through done().
    const QString blur = QStringLiteral("i.focus(); window.addEventListener('blur', function() { %1 });");
    const QString attack = QStringLiteral("l.click(); done();");
    // inputBlur runs the same code on the input's own blur or focusout event.
    const QString inputBlur = "i.focus(); i.addEventListener('%1', function() { " + attack + " });";
    // played lists the contests emitted, joined by commas; refused counts the warnings of links
    // refused outside the service's pages.
    QTest::newRow("another site's frame, the member clicks its link") << "other" << 5 << "" << "click:frame" << ""
                                                                      << 1;
    QTest::newRow("another site's frame, its timer clicks")
        << "other" << 5 << "setTimeout(function() { " + attack + " }, 300);" << "none" << "" << 1;
    QTest::newRow("the service's frame, the member clicks its link") << "service" << 5 << "" << "click:frame" << "5"
                                                                     << 0;
    QTest::newRow("a service page in another site's frame, the member clicks its link")
        << "service in other" << 5 << "" << "click:frame" << "" << 1;
    // The member clicks the page's own link (play 1) while the frame's handler clicks its link:
    // only 1 plays and the frame's link is refused.
    QTest::newRow("its window's blur during the member's click")
        << "other" << 5 << blur.arg(attack) << "click:own" << "1" << 1;
    QTest::newRow("its input's blur during the member's click")
        << "other" << 5 << inputBlur.arg("blur") << "click:own" << "1" << 1;
    QTest::newRow("its input's focusout during the member's click")
        << "other" << 5 << inputBlur.arg("focusout") << "click:own" << "1" << 1;
    // Even when the frame's link asks for the same contest 1, its click is refused and 1 plays
    // once.
    QTest::newRow("blur clicking the member's own command") << "other" << 1 << inputBlur.arg("blur") << "click:own"
                                                          << "1" << 1;
    QTest::newRow("a box from its blur during the member's click")
        << "other" << 5 << blur.arg("alert('!'); " + attack) << "click:own" << "1" << 1;
    QTest::newRow("pressed in it, released on the page's link")
        << "other" << 5 << "document.addEventListener('mouseup', function() { " + attack + " });" << "drag" << "" << 1;
    // Moving the top to the command's address from the blur handler plays nothing and is not
    // counted as a refusal; only the member's 1 plays.
    QTest::newRow("its blur navigating the top to a command")
        << "other" << 5 << blur.arg("top.location.href = 'http://%S/app.php#tolviin:contest-play-5'; done();")
        << "click:own" << "1" << 0;
    QTest::newRow("Tab into it") << "other" << 5 << "window.addEventListener('focus', function() { " + attack + " });"
                                 << "tab" << "" << 1;
    // Return on the page's own focused link plays 1; on the frame's focused link it is refused.
    QTest::newRow("Return on the page's own link") << "other" << 5 << "" << "return:own" << "1" << 0;
    QTest::newRow("Return on another site's link") << "other" << 5 << "" << "return:frame" << "" << 1;
    QTest::newRow("Return on a service page's link in another site's frame")
        << "service in other" << 5 << "" << "return:frame" << "" << 1;
}

// A link aimed at the top frame, from a frame inside a service page: the
// engine tells nothing of where it came from. Only a link of the service
// that the member activated runs its command, whatever a frame of another
// site does while the member's click or key is handled.
void TestAppWebView::commandFromAFrame()
{
    QFETCH(QString, frames);
    QFETCH(int, frameCommand);
    QFETCH(QString, script);
    QFETCH(QString, gesture);
    QFETCH(QString, played);
    QFETCH(int, refused);

    // "service" and "service in other" serve frame.html from the service, "other" from the other
    // site.
    FakeService &frameSite = frames.startsWith(QLatin1String("service")) ? m_sites.service() : m_sites.otherSite();
    const bool nested = frames == QLatin1String("service in other");
    const QString command =
        m_sites.service().baseUrl() + QStringLiteral("app.php#tolviin:contest-play-%1").arg(frameCommand);
    const QByteArray block = "style='display:block;width:300px;height:60px'";
    // frame.html holds the command link aimed at _top, the input, the names script and the row's
    // script, after the row's placeholders are expanded.
    frameSite.setReply(QStringLiteral("/frame.html"),
                       FakeService::Reply::text("<html><body style='margin:0'><a id='l' target='_top' href='"
                                                + command.toUtf8() + "' " + block + ">link</a><input id='i'><script>"
                                                + kFrameNames + expand(script).toUtf8() + "</script></body></html>"));
    const auto frameOf = [](const QString &address) {
        return "<iframe src='" + address.toUtf8() + "' style='border:0;display:block;width:400px;height:100px'>"
                                                     "</iframe>";
    };
    const QString frameAddress = frameSite.baseUrl() + QStringLiteral("frame.html");
    m_sites.otherSite().setReply(QStringLiteral("/outer.html"),
                                 FakeService::Reply::text("<html><body style='margin:0'>" + frameOf(frameAddress)
                                                          + "</body></html>"));
    // app.php puts the frame, or outer.html holding it, in a 400 by 100 px box at the top and its
    // own command link below it, so y 20 falls on the frame's link, y 80 inside the frame and y
    // 130 on the page's link.
    m_sites.service().setReply(
        QStringLiteral("/app.php"),
        FakeService::Reply::text("<html><body style='margin:0'>"
                                 + frameOf(nested ? m_sites.otherSite().baseUrl() + "outer.html" : frameAddress)
                                 + "<a id='own' href='#tolviin:contest-play-1' " + block + ">own</a></body></html>"));
    // Accepts the boxes pages open, so a box from a frame's handler does not block the test.
    PageBoxAnswerer boxes;
    AppWebView view;
    show(view);
    view.load(serviceUrl(QStringLiteral("app.php")));
    QVERIFY(waitForLoad(&view));
    QWebFrame *frame = view.page()->mainFrame();
    // Descends one or two levels to the frame holding frame.html, waiting for each child frame to
    // appear.
    for (int depth = nested ? 2 : 1; depth > 0; --depth) {
        QTRY_COMPARE(frame->childFrames().size(), 1);
        frame = frame->childFrames().first();
    }
    // Waits until the input exists in the frame before the gesture.
    QTRY_VERIFY(!frame->findFirstElement("#i").isNull());
    QSignalSpy special(&view, &AppWebView::sig_doSpecialAction);
    LogCapture log;

    const QPoint onFrameLink(20, 20);
    const QPoint onOwnLink(20, 130);
    if (gesture == QLatin1String("click:frame")) {
        QTest::mouseClick(&view, Qt::LeftButton, {}, onFrameLink);
    } else if (gesture == QLatin1String("click:own")) {
        QTest::mouseClick(&view, Qt::LeftButton, {}, onOwnLink);
    } else if (gesture == QLatin1String("drag")) {
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 80));
        QTest::mouseMove(&view, onOwnLink);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, onOwnLink);
    } else if (gesture == QLatin1String("tab")) {
        QTest::keyClick(&view, Qt::Key_Tab);
    } else if (gesture.startsWith(QLatin1String("return:"))) {
        // Focuses the link by script in the frame that holds it, then presses Return on the view.
        const bool own = gesture == QLatin1String("return:own");
        (own ? view.page()->mainFrame() : frame)->evaluateJavaScript(own ? "document.getElementById('own').focus()"
                                                                         : "l.focus()");
        QTest::keyClick(&view, Qt::Key_Return);
    }
    // When the frame has a script, waits for its done() request as proof that the script ran.
    if (!script.isEmpty())
        QTRY_VERIFY(!frameSite.getRequests(QStringLiteral("/done")).isEmpty());
    // The links asked for meanwhile are routed from the event loop.
    QCoreApplication::processEvents();

    QStringList contests;
    for (const QList<QVariant> &emitted : qAsConst(special))
        contests << QString::number(emitted.first().toUInt());
    QCOMPARE(contests.join(QLatin1Char(',')), played);
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("] Internal link refused outside the service's pages !"))
                 .size(),
             refused);
    // Exactly one box is answered when the row's script opens one, none otherwise.
    QCOMPARE(boxes.getCount(), script.contains(QLatin1String("alert(")) ? 1 : 0);
}

void TestAppWebView::oneActivationOneCommand_data()
{
    QTest::addColumn<QString>("href");
    // What the member does on the link, in the window system's order:
    // "click@T" presses and releases the button T ms after the gesture
    // began ("apart" for later than a double click's interval); "return"
    // presses the key on the focused link, "return*" is the key's
    // auto-repeat while it is held, "up" lets it go. Between them, "load"
    // waits for the next page, whose link stands where the first did, and
    // "swap" puts a new link in place of the first, as a page's script may.
    // "return~" is an auto-repeat that the window system did not mark as one
    // (a release and a press at the same moment, as X11 often sends them).
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("runs");

    const QString play = QStringLiteral("#tolviin:contest-play-7");
    const QString external = QStringLiteral("http://%O/page.html#tolviext");
    // Clicks within the double click interval make one activation however many there are; a click
    // later than the interval is a second one.
    QTest::newRow("click") << play << "click@0" << 1;
    QTest::newRow("double click") << play << "click@0 click@80" << 1;
    QTest::newRow("triple click") << play << "click@0 click@80 click@160" << 1;
    QTest::newRow("quadruple click") << play << "click@0 click@80 click@160 click@240" << 1;
    QTest::newRow("two clicks apart") << play << "click@0 click@apart" << 2;
    QTest::newRow("Return") << play << "return up" << 1;
    QTest::newRow("Return held") << play << "return return* return* return* up" << 1;
    QTest::newRow("Return held, its repeats unmarked") << play << "return return~ return~ return~ up" << 1;
    QTest::newRow("Return twice") << play << "return up return up" << 2;
    QTest::newRow("triple click, the member's browser") << external << "click@0 click@80 click@160" << 1;
    QTest::newRow("Return held, the member's browser") << external << "return return* return* up" << 1;
    // Loading /next.php is no outcome. The first click on the next page's link is a new
    // activation, and the clicks after it within the interval are not.
    QTest::newRow("a quick click on the next page") << "/next.php" << "click@0 load click@100" << 1;
    QTest::newRow("a triple click on the next page") << "/next.php" << "click@0 load click@100 click@180 click@260"
                                                     << 1;
    // swap puts a clone in the link's place: a click on the new element runs again even within the
    // interval.
    QTest::newRow("a quick click on a new link in its place") << play << "click@0 swap click@100" << 2;
    QTest::newRow("a double click, then a new link in its place") << play << "click@0 click@80 swap click@160" << 2;
}

// A multi-click or a key held down is one decision of the member's: only its
// first click, or the key's first press, runs what the link asks for.
void TestAppWebView::oneActivationOneCommand()
{
    QFETCH(QString, href);
    QFETCH(QString, gesture);
    QFETCH(int, runs);

    m_sites.service().setReply(QStringLiteral("/app.php"), FakeService::Reply::text(linkPage(expand(href))));
    m_sites.service().setReply(QStringLiteral("/next.php"),
                               FakeService::Reply::text(linkPage(QStringLiteral("#tolviin:contest-play-7"))));
    BrowserSeam browser;
    AppWebView view;
    show(view);
    QVERIFY(QTest::qWaitForWindowActive(&view, TestWaits::EventMs));
    view.load(serviceUrl(QStringLiteral("app.php")));
    QVERIFY(waitForLoad(&view));
    // Focuses the link so that Return activates it.
    evaluate(&view, QStringLiteral("document.getElementById('l').focus()"));
    QSignalSpy special(&view, &AppWebView::sig_doSpecialAction);
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    // Counts commands emitted plus addresses sent to the browser, so the command rows and the
    // browser rows are judged alike.
    const auto outcomes = [&] { return special.size() + browser.getOpened().size(); };

    // Straight to the window system's queue with the times given, so that
    // the toolkit makes its double clicks as it does for the member's.
    QWindow *window = view.windowHandle();
    const QPoint onLink(20, 20);
    // HeldKey sends Return with its repeats marked or unmarked, depending on the row.
    HeldKey key(Qt::Key_Return, QStringLiteral("\r"),
                gesture.contains(QLatin1String("return~")) ? HeldKey::Repeats::Unmarked : HeldKey::Repeats::Marked);
    // Starts 10000 ms after the last mouse time QTest used, so no earlier click pairs with this
    // gesture's first.
    const int start = QTest::lastMouseTimestamp + 10000;
    // apart lies 200 ms beyond the platform's double click interval; for example 600 ms with a 400
    // ms interval.
    const int apart = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200;
    int last = start;
    for (const QString &step : gesture.split(QLatin1Char(' '))) {
        if (step.startsWith(QLatin1String("click@"))) {
            const QString at = step.mid(6);
            last = start + (at == QLatin1String("apart") ? apart : at.toInt());
            clickAt(window, onLink, last);
        } else if (step == QLatin1String("load")) {
            QTRY_COMPARE(loaded.size(), 1);
            QCOMPARE(view.url(), serviceUrl(QStringLiteral("next.php")));
        } else if (step == QLatin1String("swap")) {
            // Routed first: the link it replaces was asked for meanwhile.
            QTRY_COMPARE(outcomes(), 1);
            evaluate(&view, QStringLiteral("var l = document.getElementById('l');"
                                           "l.parentNode.replaceChild(l.cloneNode(true), l);"));
        } else if (step == QLatin1String("return")) {
            QVERIFY(key.press());
        } else if (step == QLatin1String("up")) {
            QVERIFY(key.release());
        } else {
            QVERIFY(key.repeat());
        }
    }
    // Moves QTest's mouse clock past this gesture's last click, so later QTest clicks are not
    // taken as part of it.
    QTest::lastMouseTimestamp = last + QTest::mouseDoubleClickInterval + 1000;

    QTRY_COMPARE(outcomes(), runs);
    // The links asked for meanwhile are routed from the event loop.
    QCoreApplication::processEvents();
    // Checked again after events run, so a late extra run would fail the row.
    QCOMPARE(outcomes(), runs);
    // Every command emitted asks for contest 7.
    for (const QList<QVariant> &emitted : qAsConst(special))
        QCOMPARE(emitted.first().toUInt(), 7u);
}

void TestAppWebView::pagesOwnDoubleClick_data()
{
    QTest::addColumn<QString>("view"); // "application", "window" (a page's window), "bare" (the engine's own)
    QTest::addColumn<QString>("href"); // of what the member double-clicks; empty: no link
    QTest::addColumn<int>("runs");     // of the command, in the application view

    // Every row ends on /dbl.php, requested once; runs counts the commands of the application
    // view.
    QTest::newRow("application view, no link") << "application" << "" << 0;
    QTest::newRow("application view, a command link") << "application" << "#tolviin:contest-play-7" << 1;
    QTest::newRow("application view, a link of the service") << "application" << "/next.php" << 0;
    QTest::newRow("window view, no link") << "window" << "" << 0;
    QTest::newRow("bare view, no link") << "bare" << "" << 0;
}

// What a page asks for on its own double click is the page's, whatever view
// shows it: the member's double click that it answers runs its link's
// command once all the same.
void TestAppWebView::pagesOwnDoubleClick()
{
    QFETCH(QString, view);
    QFETCH(QString, href);
    QFETCH(int, runs);

    m_sites.service().setReply(QStringLiteral("/app.php"), FakeService::Reply::text(doubleClickPage(href)));
    // The link's own page stays on its way: the double click lands where
    // the first click did.
    m_sites.service().setReply(QStringLiteral("/next.php"),
                               FakeService::Reply::text("<html><body>next</body></html>").heldUntilReleased());
    // The same double click lands on the view class the row chooses.
    std::unique_ptr<QWebView> shown;
    if (view == QLatin1String("application"))
        shown = std::make_unique<AppWebView>();
    else if (view == QLatin1String("window"))
        shown = std::make_unique<WebView>();
    else
        shown = std::make_unique<QWebView>();
    shown->resize(640, 400);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get(), TestWaits::EventMs));
    shown->load(serviceUrl(QStringLiteral("app.php")));
    QVERIFY(waitForLoad(shown.get()));
    int commands = 0;
    // Only the application view emits commands; in the other rows commands stays 0.
    if (auto *application = qobject_cast<AppWebView *>(shown.get()))
        connect(application, &AppWebView::sig_doSpecialAction, [&commands] { ++commands; });

    // Two clicks 80 ms apart at the element, straight into the window system's queue, make the
    // toolkit's double click.
    const int start = QTest::lastMouseTimestamp + 10000;
    clickAt(shown->windowHandle(), QPoint(20, 20), start);
    clickAt(shown->windowHandle(), QPoint(20, 20), start + 80);
    QTest::lastMouseTimestamp = start + QTest::mouseDoubleClickInterval + 1000;

    // The page's ondblclick ran whatever the view: dbl.php is shown and requested once.
    QTRY_COMPARE(shown->url(), serviceUrl(QStringLiteral("dbl.php")));
    QCOMPARE(m_sites.service().getRequests(QStringLiteral("/dbl.php")).size(), 1);
    QCOMPARE(commands, runs);
    // next.php is requested only in the row whose link points to it, and once, though the element
    // was double-clicked.
    QCOMPARE(m_sites.service().getRequests(QStringLiteral("/next.php")).size(), href == "/next.php" ? 1 : 0);
}

TOLVI_TEST_GUI_MAIN(TestAppWebView)
#include "tst_AppWebView.moc"
