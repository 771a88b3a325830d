// The member's key in the address of a service page, or of an internal
// contest page, never reaches another site by way of a referrer: whatever
// leads from the page to the other site (a frame, a script, a new window, a
// form, a link), through whatever document stands in the frame or window on
// the way (an empty one, one written from "srcdoc", one of another site),
// the other site's pages report what they were told, and neither the
// Referer header nor "document.referrer" holds the key.

#include "AppWebView.h"
#include "ContestViewTest.h"
#include "DialogSeam.h"
#include "FrameWalk.h"
#include "LogCapture.h"
#include "Screenshots.h"
#include "TolviGuiTest.h"
#include "WebFixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWebElement>
#include <QWebFrame>
#include <QScopeGuard>
#include <QWebHistory>
#include <QWebSettings>
#include <QWebView>

using namespace ContestViewTest;

namespace {

// A page that tells its own site, at the address report, the referrer it
// was given.
QByteArray reportingPage(const QByteArray &report, const QByteArray &head = QByteArray())
{
    return "<html><head>" + head + "</head><body>arrivée<script>var r = new XMLHttpRequest();"
           "r.open('GET', '"
        + report
        + "?referrer=' + encodeURIComponent(document.referrer) + '&at=' + Date.now(), false);"
          "r.send();</script></body></html>";
}

// Asks for whole referrers; with a pause of 0 or more, asks again and again
// once loaded (after the program told it otherwise), saying so in its title.
QByteArray alwaysHead(int pause = -1)
{
    QByteArray head = "<meta name='referrer' content='always'>";
    if (pause >= 0)
        head += "<script>function insist() { window.setTimeout(function () {"
                "var m = document.createElement('meta'); m.name = 'referrer'; m.content = 'always';"
                "document.head.appendChild(m); document.title = 'insisting'; insist(); }, "
                + QByteArray::number(pause) + "); } window.addEventListener('load', insist);</script>";
    return head;
}

// A form sent to the other site, and a picture of the service's that takes
// until the test lets it go.
QString innerForm(const QString &method)
{
    return QStringLiteral("<form method='%1' action='http://%O/landing.html'><input name='choice' value='oui'>"
                          "<input id='send' type='submit' style='width:200px;height:40px'></form>"
                          "<img src='http://%S/slow.png'>")
        .arg(method);
}

const char *const kAppKey = "app-k3y-7781";
const QByteArray kHtml = "text/html; charset=utf-8";
const QString kRefusalTitle = QStringLiteral("Formulaire non envoyé");
const QString kRefusalText = QStringLiteral("Ce formulaire n'a pas été envoyé : il aurait donné à un autre site "
                                            "l'adresse de la page, qui contient votre clé de connexion.");

} // namespace

class TestServiceKeyReferrer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void neverInAnotherSitesReferrer_data();
    void neverInAnotherSitesReferrer();
    void notEvenThroughAPageSayingOtherwise_data();
    void notEvenThroughAPageSayingOtherwise();
    void refusedFormSaysSo_data();
    void refusedFormSaysSo();
    void refusalBoxIsShown();
    void withoutScripts_data();
    void withoutScripts();
    void writtenFramesStayAsWritten();
    void organisersKeepTheirReferrers();
    void organisersFramesAfterBack();
    void keyedPageKeepsItsMode_data();
    void keyedPageKeepsItsMode();
    void pageRequestsGetTheServiceBytes_data();
    void pageRequestsGetTheServiceBytes();
    void formWhileItsFrameLoads_data();
    void formWhileItsFrameLoads();
    void pageCodeHearsNothing_data();
    void pageCodeHearsNothing();
    void startedAgainWithTheOrigin_data();
    void startedAgainWithTheOrigin();
    void windowFollowsTheDocumentShown_data();
    void windowFollowsTheDocumentShown();

private:
    QString expand(QString text) const;
    void act(WebView &view, const QString &step);
    std::unique_ptr<WebView> openKeyedPage(bool contestView, bool loaded, QString *key, bool scriptsOff = false,
                                           const QUrl &first = QUrl());
    void checkKeyStaysHome(const QString &key) const;
    static void show(QWidget &view);
    QStringList formWhileItsFrameLoads(QWebView &view);

    WebFixture m_sites;
};

void TestServiceKeyReferrer::init()
{
    QVERIFY(m_sites.start());
    logIn();
    for (FakeService *site : {&m_sites.service(), &m_sites.otherSite()}) {
        site->setReply(QStringLiteral("/landing.html"), FakeService::Reply::text(reportingPage("/report")));
        // A first page of the site, where a frame or a window stands before
        // the keyed page sends it on.
        site->setReply(QStringLiteral("/first.html"), FakeService::Reply::text(reportingPage("/first-report")));
    }
}

void TestServiceKeyReferrer::cleanup()
{
    m_sites.stop();
}

// "%S": the service's host and port; "%O": the other site's.
QString TestServiceKeyReferrer::expand(QString text) const
{
    return text.replace(QLatin1String("%S"), m_sites.service().host())
        .replace(QLatin1String("%O"), m_sites.otherSite().host());
}

void TestServiceKeyReferrer::show(QWidget &view)
{
    view.resize(640, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

// "click:ID" clicks the element of that id as the member would ("click:
// frame:ID", in the first frame); "wait:SITE"
// waits until the first page of that site ("%S" or "%O") reported its load;
// anything else is a script the page runs.
void TestServiceKeyReferrer::act(WebView &view, const QString &step)
{
    QWebFrame *frame = view.page()->mainFrame();
    if (step.startsWith(QLatin1String("wait:"))) {
        const FakeService &site = step.mid(5) == QLatin1String("%S") ? m_sites.service() : m_sites.otherSite();
        QTRY_VERIFY_WITH_TIMEOUT(!site.getRequests(QStringLiteral("/first-report")).isEmpty(), TestWaits::EventMs);
        return;
    }
    if (!step.startsWith(QLatin1String("click:"))) {
        frame->evaluateJavaScript(expand(step));
        return;
    }
    QString id = step.mid(6);
    QPoint offset;
    if (id.startsWith(QLatin1String("frame:"))) {
        id = id.mid(6);
        frame = frame->childFrames().value(0);
        QVERIFY(frame);
        offset = frame->geometry().topLeft();
    }
    const QWebElement element = frame->findFirstElement(QLatin1Char('#') + id);
    QVERIFY(!element.isNull());
    QTest::mouseClick(&view, Qt::LeftButton, {}, offset + element.geometry().center());
}

// With loaded, returns once the page has loaded; else as soon as it is asked
// for (the page may leave at once). Null when that does not happen. The
// contest view may have its scripts off; first is a page the view shows
// before.
std::unique_ptr<WebView> TestServiceKeyReferrer::openKeyedPage(bool contestView, bool loaded, QString *key,
                                                               bool scriptsOff, const QUrl &first)
{
    std::unique_ptr<WebView> view;
    if (contestView)
        view = std::make_unique<ContestWebView>();
    else
        view = std::make_unique<AppWebView>();
    show(*view);
    QSignalSpy finished(view.get(), &QWebView::loadFinished);
    if (first.isValid()) {
        view->load(first);
        if (!finished.wait(TestWaits::EventMs))
            return nullptr;
        finished.clear();
    }
    if (contestView) {
        DataContest keyed = contest(7, m_sites.service().baseUrl() + QStringLiteral("keyed.html"));
        keyed.setJavascriptWindowsDisabled(false);
        keyed.setJavascriptDisabled(scriptsOff);
        static_cast<ContestWebView &>(*view).loadContestPage(keyed);
        *key = kAuthKey;
    } else {
        view->load(QUrl(m_sites.service().baseUrl() + QStringLiteral("keyed.html?auth_key=") + kAppKey));
        *key = QLatin1String(kAppKey);
    }
    const FakeService &service = m_sites.service();
    const bool ready = QTest::qWaitFor(
        [&] { return (!loaded || !finished.isEmpty()) && !service.getRequests(QStringLiteral("/keyed.html")).isEmpty(); },
        TestWaits::EventMs);
    return ready ? std::move(view) : nullptr;
}

void TestServiceKeyReferrer::neverInAnotherSitesReferrer_data()
{
    QTest::addColumn<bool>("contestView"); // else the application's view
    QTest::addColumn<QString>("page");       // the keyed service page
    QTest::addColumn<QByteArray>("type");    // its type; empty: none said
    QTest::addColumn<QStringList>("steps");  // none: the page alone leads away
    QTest::addColumn<bool>("toService");     // the landing page is the service's own
    QTest::addColumn<bool>("referred");      // else no referrer at all

    const auto html = [](const QString &body) {
        return "<!DOCTYPE html><html><body style='margin:0'>" + body + "</body></html>";
    };
    const QString link = html(QStringLiteral("<a id='go' href='http://%1/landing.html' "
                                             "style='display:block;width:300px;height:60px'>go</a>"));
    const QString form = QStringLiteral("<form %2 method='%3' action='http://%1/landing.html'>"
                                        "<input name='choice' value='oui'>"
                                        "<input id='send' type='submit' style='width:200px;height:40px'></form>");
    const QString frameForm = html(QStringLiteral("<iframe name='f' style='height:40px'></iframe>") + form);
    const QString empty = html(QString());
    const QString leaveAtOnce = QStringLiteral("<script>location.href = 'http://%1/landing.html';</script>");
    const QString xhtml = QStringLiteral("<html xmlns='http://www.w3.org/1999/xhtml'><body>%1</body></html>");

    struct Path {
        const char *name;
        QString page;
        QByteArray type;
        QStringList steps;
        bool application = true; // else from an internal contest page only
        bool referred = true;    // else a document of no address of its own leads there: no referrer at all
    };
    for (const bool toService : {false, true}) {
        const QString site = toService ? QStringLiteral("%S") : QStringLiteral("%O");
        const QString landing = "'http://" + site + "/landing.html'";
        const QString first = "'http://" + site + "/first.html'";
        const QList<Path> paths = {
            {"frame", html("<iframe src=" + landing + "></iframe>"), kHtml, {}},
            {"script navigation", empty, kHtml, {"location.href = " + landing}},
            {"new window", empty, kHtml, {"window.open(" + landing + ", 'w')"}},
            {"form", html(form.arg(site, QString(), "post")), kHtml, {"document.forms[0].submit()"}},
            {"link", link.arg(site), kHtml, {"click:go"}, false},
            {"form click", html(form.arg(site, QString(), "post")), kHtml, {"click:send"}},
            {"empty frame given an address",
             html("<iframe></iframe>"), kHtml, {"document.querySelector('iframe').src = " + landing}},
            {"srcdoc frame leaving",
             html("<iframe srcdoc=\"<script>location.href = " + landing + "</script>\"></iframe>"), kHtml, {}},
            {"srcdoc frame sent away",
             html("<iframe srcdoc='<p>x</p>'></iframe>"), kHtml, {"frames[0].location = " + landing}},
            {"service frame sent away",
             html("<iframe src='http://%S/first.html'></iframe>"), kHtml,
             {"wait:%S", "frames[0].location = " + landing}},
            {"foreign frame sent away",
             html("<iframe src='http://%O/first.html'></iframe>"), kHtml,
             {"wait:%O", "frames[0].location = " + landing}},
            {"form posted to a frame", frameForm.arg(site, "target='f'", "post"), kHtml,
             {"document.forms[0].submit()"}},
            {"form sent to a frame", frameForm.arg(site, "target='f'", "get"), kHtml,
             {"document.forms[0].submit()"}},
            {"form clicked into a frame", frameForm.arg(site, "target='f'", "post"), kHtml, {"click:send"}},
            {"empty window sent away", empty, kHtml,
             {"var w = window.open('', 'w'); w.location = " + landing}},
            {"window sent on", empty, kHtml,
             {"var w = window.open(" + first + ", 'w')", "wait:" + site, "w.location = " + landing}},
            {"frame written by the page", html("<iframe></iframe>"), kHtml,
             {"frames[0].document.write(\"<script>location.href = " + landing + "</script>\");"
              "frames[0].document.close()"},
             true, false},
            {"frame given a script address", html("<iframe></iframe>"), kHtml,
             {"frames[0].location = \"javascript:'<script>location.href = \\\\" + landing.chopped(1)
              + "\\\\'</script>'\""},
             true, false},
            {"window written by the page", empty, kHtml,
             {"var w = window.open('', 'w'); w.document.write(\"<a id='x' href=" + landing + ">x</a>\");"
              "w.document.close(); w.document.getElementById('x').click()"},
             true, false},
            {"xhtml", xhtml.arg(leaveAtOnce.arg(site)), "application/xhtml+xml", {}},
            {"xml", xhtml.arg(leaveAtOnce.arg(site)), "text/xml", {}},
            {"svg",
             "<svg xmlns='http://www.w3.org/2000/svg'>" + leaveAtOnce.arg(site) + "</svg>", "image/svg+xml", {}},
            {"no type", html(leaveAtOnce.arg(site)), QByteArray(), {}},
            {"empty comment first", "<!-->" + leaveAtOnce.arg(site) + "<!-- end -->", kHtml, {}},
        };
        const QByteArray suffix = toService ? " (service)" : "";
        for (const Path &path : paths) {
            if (path.application)
                QTest::newRow(path.name + suffix)
                    << false << path.page << path.type << path.steps << toService << path.referred;
            QTest::newRow(QByteArray("contest: ") + path.name + suffix)
                << true << path.page << path.type << path.steps << toService << path.referred;
        }
    }
}

void TestServiceKeyReferrer::neverInAnotherSitesReferrer()
{
    QFETCH(bool, contestView);
    QFETCH(QString, page);
    QFETCH(QByteArray, type);
    QFETCH(QStringList, steps);
    QFETCH(bool, toService);
    QFETCH(bool, referred);

    m_sites.service().setReply(QStringLiteral("/keyed.html"), FakeService::Reply::text(expand(page).toUtf8(), 200, type));
    QString key;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(contestView, !steps.isEmpty(), &key);
    QVERIFY(keyedView);
    QCOMPARE(m_sites.service().getRequests(QStringLiteral("/keyed.html")).first().queryValue(QStringLiteral("auth_key")),
             key);
    for (const QString &step : steps)
        act(*keyedView, step);

    FakeService &target = toService ? m_sites.service() : m_sites.otherSite();
    QTRY_VERIFY_WITH_TIMEOUT(!target.getRequests(QStringLiteral("/report")).isEmpty(), TestWaits::EventMs);
    const QByteArray origin = referred ? m_sites.service().baseUrl().toLatin1() : QByteArray();
    const FakeService::Request landing = target.getRequests(QStringLiteral("/landing.html")).first();
    QCOMPARE(landing.header("Referer"), origin);
    QCOMPARE(target.getRequests(QStringLiteral("/report")).first().queryValue(QStringLiteral("referrer")),
             QString::fromLatin1(origin));
    checkKeyStaysHome(key);
}

void TestServiceKeyReferrer::checkKeyStaysHome(const QString &key) const
{
    for (const FakeService::Request &request : m_sites.otherSite().getRequests()) {
        QVERIFY2(!request.header("Referer").contains(key.toLatin1()), request.header("Referer").constData());
        QVERIFY2(!request.rawQuery.contains(key.toLatin1()), request.rawQuery.constData());
        QVERIFY(!request.body.contains(key.toLatin1()));
    }
}

void TestServiceKeyReferrer::notEvenThroughAPageSayingOtherwise_data()
{
    QTest::addColumn<bool>("contestView");
    QTest::addColumn<int>("insisting"); // asks again every so many ms once loaded; -1: only as it is parsed
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("sent");      // else refused, and the member told
    QTest::addColumn<bool>("replacing"); // the step takes the place of the frame's document in the history

    const QString away = QStringLiteral("frames[0].location = 'http://%O/landing.html'");
    const QString replace = QStringLiteral("frames[0].location.replace('http://%O/landing.html')");
    const QString post = QStringLiteral("document.forms[0].submit()");
    for (const bool contestView : {false, true}) {
        const QByteArray view = contestView ? "contest: " : "";
        QTest::newRow(view + "sent away") << contestView << -1 << away << true << false;
        QTest::newRow(view + "replaced") << contestView << -1 << replace << true << true;
        QTest::newRow(view + "form posted into it") << contestView << -1 << post << true << false;
        QTest::newRow(view + "insisting: sent away") << contestView << 100 << away << true << false;
        QTest::newRow(view + "insisting: replaced") << contestView << 100 << replace << true << true;
        QTest::newRow(view + "insisting: form posted into it") << contestView << 100 << post << false << false;
        QTest::newRow(view + "insisting at every turn: replaced") << contestView << 0 << replace << true << false;
    }
}

// Another site's page in a frame may ask for whole referrers itself, as it
// is parsed or again and again: what the keyed page sends there still gives
// the service's origin alone, in the history as the page made it; a form
// whose body could only go with the whole address is not sent, and the
// member is told.
void TestServiceKeyReferrer::notEvenThroughAPageSayingOtherwise()
{
    QFETCH(bool, contestView);
    QFETCH(int, insisting);
    QFETCH(QString, step);
    QFETCH(bool, sent);
    QFETCH(bool, replacing);

    FakeService &other = m_sites.otherSite();
    other.setReply(QStringLiteral("/always.html"),
                   FakeService::Reply::text(reportingPage("/first-report", alwaysHead(insisting))));
    m_sites.service().setReply(
        QStringLiteral("/keyed.html"),
        FakeService::Reply::text(expand("<!DOCTYPE html><html><body><iframe name='f' src='http://%O/always.html'>"
                                         "</iframe><form target='f' method='post' action='http://%O/landing.html'>"
                                         "<input name='choice' value='oui'></form></body></html>")
                                     .toUtf8()));
    QString key;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(contestView, true, &key);
    QVERIFY(keyedView);
    act(*keyedView, QStringLiteral("wait:%O"));
    if (insisting >= 0) {
        QWebFrame *frame = keyedView->page()->mainFrame()->childFrames().value(0);
        QVERIFY(frame);
        QTRY_COMPARE_WITH_TIMEOUT(frame->title(), QStringLiteral("insisting"), TestWaits::EventMs);
    }
    const int entries = keyedView->history()->count();
    DialogSeam dialogs;
    LogCapture log;
    act(*keyedView, expand(step));

    if (sent) {
        QTRY_VERIFY_WITH_TIMEOUT(!other.getRequests(QStringLiteral("/report")).isEmpty(), TestWaits::EventMs);
        QCOMPARE(other.getRequests(QStringLiteral("/report")).first().queryValue(QStringLiteral("referrer")),
                 m_sites.service().baseUrl());
        QCOMPARE(other.getRequests(QStringLiteral("/landing.html")).first().header("Referer"),
                 m_sites.service().baseUrl().toLatin1());
        if (replacing)
            QCOMPARE(keyedView->history()->count(), entries);
        QVERIFY(dialogs.boxes().isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes().size(), 1, TestWaits::EventMs);
        QCOMPARE(dialogs.boxes().first().title, kRefusalTitle);
        QCOMPARE(dialogs.boxes().first().text, kRefusalText);
        QVERIFY(!log.getLines(QtWarningMsg)
                     .filter(QStringLiteral("would carry the page's whole address, refused !"))
                     .isEmpty());
        QVERIFY(other.getRequests(QStringLiteral("/landing.html")).isEmpty());
    }
    checkKeyStaysHome(key);
}

void TestServiceKeyReferrer::refusedFormSaysSo_data()
{
    QTest::addColumn<bool>("contestView");
    QTest::addColumn<QString>("target");

    for (const bool contestView : {false, true}) {
        const QByteArray view = contestView ? "contest: " : "";
        QTest::newRow(view + "same frame") << contestView << "_self";
        QTest::newRow(view + "new window") << contestView << "_blank";
    }
}

// A keyed page that itself insists on whole referrers posts a form to
// another site as the member clicks: it is not sent, no window opens for
// it, and the member is told in the program's box.
void TestServiceKeyReferrer::refusedFormSaysSo()
{
    QFETCH(bool, contestView);
    QFETCH(QString, target);

    m_sites.service().setReply(
        QStringLiteral("/keyed.html"),
        FakeService::Reply::text("<!DOCTYPE html><html><head>" + alwaysHead(20) + "</head><body style='margin:0'>"
                                 + expand("<form method='post' target='" + target
                                          + "' action='http://%O/landing.html'><input name='choice' value='oui'>"
                                            "<input id='send' type='submit' style='width:200px;height:40px'>"
                                            "</form></body></html>")
                                       .toUtf8()));
    QString key;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(contestView, true, &key);
    QVERIFY(keyedView);
    QTRY_COMPARE_WITH_TIMEOUT(keyedView->title(), QStringLiteral("insisting"), TestWaits::EventMs);
    DialogSeam dialogs;
    act(*keyedView, QStringLiteral("click:send"));

    QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes().size(), 1, TestWaits::EventMs);
    QCOMPARE(dialogs.boxes().first().icon, QMessageBox::Warning);
    QCOMPARE(dialogs.boxes().first().title, kRefusalTitle);
    QCOMPARE(dialogs.boxes().first().text, kRefusalText);
    QCoreApplication::processEvents();
    QVERIFY(keyedView->findChildren<WebView *>().isEmpty());
    QVERIFY(m_sites.otherSite().getRequests(QStringLiteral("/landing.html")).isEmpty());
    QVERIFY(keyedView->url().path().endsWith(QLatin1String("/keyed.html")));
}

// The box the member sees, over the view; once closed, a new refusal shows
// it again.
void TestServiceKeyReferrer::refusalBoxIsShown()
{
    m_sites.service().setReply(
        QStringLiteral("/keyed.html"),
        FakeService::Reply::text("<!DOCTYPE html><html><head>" + alwaysHead(20)
                                 + "</head><body>"
                                 + expand("<form method='post' action='http://%O/landing.html'></form>").toUtf8()
                                 + "</body></html>"));
    QString key;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(false, true, &key);
    QVERIFY(keyedView);
    QTRY_COMPARE_WITH_TIMEOUT(keyedView->title(), QStringLiteral("insisting"), TestWaits::EventMs);
    for (int attempt = 0; attempt < 2; ++attempt) {
        act(*keyedView, QStringLiteral("document.forms[0].submit()"));
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = keyedView->findChild<QMessageBox *>()) && box->isVisible(),
                                 TestWaits::EventMs);
        QCOMPARE(box->text(), kRefusalText);
        if (attempt == 0)
            QVERIFY(!Screenshots::grab(box, QStringLiteral("ReferrerGuardRefusedForm")).isEmpty());
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!keyedView->findChild<QMessageBox *>(), TestWaits::EventMs);
    }
    QVERIFY(m_sites.otherSite().getRequests(QStringLiteral("/landing.html")).isEmpty());
}

void TestServiceKeyReferrer::withoutScripts_data()
{
    QTest::addColumn<bool>("scriptsOff"); // an internal contest whose scripts are off; else the application's view
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("landing");   // what the other site is asked for
    QTest::addColumn<bool>("reported");     // the landing page's scripts run and report its referrer
    QTest::addColumn<bool>("window");       // it opens in a new window
    QTest::addColumn<int>("entries");       // the keyed view's history then
    QTest::addColumn<bool>("back");         // Back leads to the page before and stays

    const auto html = [](const QString &body) {
        return "<!DOCTYPE html><html><body style='margin:0'>" + body + "</body></html>";
    };
    const QString form = QStringLiteral("<form method='post' target='%1' action='http://%O/landing.html'>"
                                        "<input name='choice' value='oui'>"
                                        "<input id='send' type='submit' style='width:200px;height:40px'></form>");
    const QString link = QStringLiteral("<a id='go' href='http://%O/landing.html' "
                                        "style='display:block;width:300px;height:60px'>go</a>");
    const QString sandboxed = QStringLiteral("<iframe %1 srcdoc=\"%2\" style='width:400px;height:120px'></iframe>");
    QTest::newRow("frames") << true
                            << html("<iframe></iframe><iframe srcdoc='<p>x</p>'></iframe>"
                                    "<iframe src='http://%O/first.html'></iframe>")
                            << QStringList() << "/first.html" << false << false << 1 << false;
    QTest::newRow("refresh") << true
                             << html("<meta http-equiv='refresh' content='0;url=http://%O/landing.html'>")
                             << QStringList() << "/landing.html" << false << false << 2 << true;
    QTest::newRow("form") << true << html(form.arg("_self")) << QStringList{"click:send"} << "/landing.html"
                          << false << false << 2 << false;
    QTest::newRow("form to a new window") << true << html(form.arg("_blank")) << QStringList{"click:send"}
                                          << "/landing.html" << true << true << 1 << false;
    QTest::newRow("link") << true << html(link) << QStringList{"click:go"} << "/landing.html" << false << false << 2
                          << false;
    QTest::newRow("sandboxed frame's form to a new window")
        << false
        << html(sandboxed.arg("sandbox='allow-forms allow-popups'", QString(form.arg("_blank")).replace('\'', "&#39;")))
        << QStringList{"click:frame:send"} << "/landing.html" << false << true << 1 << false;
    QTest::newRow("sandboxed frame's link")
        << false << html(sandboxed.arg("sandbox", QString(link).replace('\'', "&#39;")))
        << QStringList{"click:frame:go"}
        << "/landing.html" << false << false << 2 << false;
    QTest::newRow("frame in a sandboxed frame")
        << false << html(sandboxed.arg("sandbox", "<iframe src=&#39;http://%O/first.html&#39;></iframe>"))
        << QStringList() << "/first.html" << false << false << 1 << false;
}

// Where the page's scripts cannot run (an internal contest with scripts off,
// a sandboxed frame), its documents keep the service's address to the
// service all the same: frames, a refresh, forms, links and windows give
// the other site the origin only, forms are sent, and the history is as
// the page made it.
void TestServiceKeyReferrer::withoutScripts()
{
    QFETCH(bool, scriptsOff);
    QFETCH(QString, page);
    QFETCH(QStringList, steps);
    QFETCH(QString, landing);
    QFETCH(bool, reported);
    QFETCH(bool, window);
    QFETCH(int, entries);
    QFETCH(bool, back);

    m_sites.service().setReply(QStringLiteral("/keyed.html"), FakeService::Reply::text(expand(page).toUtf8()));
    const QUrl first(m_sites.service().baseUrl() + QStringLiteral("first.html"));
    QString key;
    DialogSeam dialogs;
    const std::unique_ptr<WebView> keyedView =
        openKeyedPage(scriptsOff, true, &key, scriptsOff, back ? first : QUrl());
    QVERIFY(keyedView);
    for (const QString &step : steps)
        act(*keyedView, step);

    FakeService &other = m_sites.otherSite();
    QTRY_VERIFY_WITH_TIMEOUT(!other.getRequests(landing).isEmpty(), TestWaits::EventMs);
    const QByteArray origin = m_sites.service().baseUrl().toLatin1();
    QCOMPARE(other.getRequests(landing).first().header("Referer"), origin);
    if (reported) {
        QTRY_VERIFY_WITH_TIMEOUT(!other.getRequests(QStringLiteral("/report")).isEmpty(), TestWaits::EventMs);
        QCOMPARE(other.getRequests(QStringLiteral("/report")).first().queryValue(QStringLiteral("referrer")),
                 QString::fromLatin1(origin));
    }
    QCOMPARE(keyedView->findChildren<WebView *>().size(), window ? 1 : 0);
    // What the history holds once the landing document stands (the engine
    // gives a frame's address as its base only).
    WebView *shown = window ? keyedView->findChild<WebView *>() : keyedView.get();
    const auto landed = [shown, &landing] {
        for (const QWebFrame *frame : FrameWalk::frames(shown->page()))
            if (frame->baseUrl().path() == landing)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(landed(), TestWaits::EventMs);
    QCOMPARE(keyedView->history()->count(), entries);
    QVERIFY(dialogs.boxes().isEmpty());
    if (back) {
        keyedView->back();
        QTRY_COMPARE_WITH_TIMEOUT(keyedView->url(), first, TestWaits::EventMs);
        QCOMPARE(other.getRequests(landing).size(), 1);
    }
    checkKeyStaysHome(key);
}

// An organiser's contest holds no key: its pages give one another their
// whole addresses as ever, in the header and in the document alike, and so
// do those of a window it opens.
void TestServiceKeyReferrer::organisersKeepTheirReferrers()
{
    FakeService &organiser = m_sites.otherSite();
    organiser.setReply(QStringLiteral("/entry.html"),
                       FakeService::Reply::text("<!DOCTYPE html><html><body><iframe></iframe></body></html>"));
    ContestWebView view;
    show(view);
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    DataContest external = contest(8, organiser.baseUrl() + QStringLiteral("entry.html?step=1"));
    external.setJavascriptWindowsDisabled(false);
    view.loadContestPage(external);
    QVERIFY(loaded.wait(TestWaits::EventMs));
    const QString entry = organiser.baseUrl() + QStringLiteral("entry.html?step=1");

    view.page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("document.querySelector('iframe').src = '/first.html';"
                       "window.open('/landing.html', 'w');"));
    QTRY_VERIFY_WITH_TIMEOUT(!organiser.getRequests(QStringLiteral("/report")).isEmpty()
                                 && !organiser.getRequests(QStringLiteral("/first-report")).isEmpty(),
                             TestWaits::EventMs);
    for (const QString &path : {QStringLiteral("/report"), QStringLiteral("/first-report")})
        QCOMPARE(organiser.getRequests(path).first().queryValue(QStringLiteral("referrer")), entry);
    for (const QString &path : {QStringLiteral("/landing.html"), QStringLiteral("/first.html")})
        QCOMPARE(organiser.getRequests(path).first().header("Referer"), entry.toLatin1());
}

// Documents a page writes itself go to no site: in a sandboxed frame, where
// nothing could tell them otherwise, they stand as written, once each in
// the history.
void TestServiceKeyReferrer::writtenFramesStayAsWritten()
{
    m_sites.service().setReply(QStringLiteral("/keyed.html"),
                               FakeService::Reply::text("<!DOCTYPE html><html><body><iframe sandbox srcdoc=\""
                                                        "<iframe srcdoc='<p>inner</p>'></iframe><iframe></iframe>"
                                                        "\"></iframe></body></html>"));
    QString key;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(false, true, &key);
    QVERIFY(keyedView);
    QWebFrame *sandboxed = keyedView->page()->mainFrame()->childFrames().value(0);
    QVERIFY(sandboxed);
    const QList<QWebFrame *> written = sandboxed->childFrames();
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.first()->toPlainText(), QStringLiteral("inner"));
    QCOMPARE(keyedView->history()->count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(written.first()->toPlainText(), QStringLiteral("inner"));
    QCOMPARE(keyedView->history()->count(), 1);
}

// Back from an internal contest to an organiser's page that the engine
// loads again: its frames get its whole address as the first time, the
// policy being the page's, not that of the contest loaded last.
void TestServiceKeyReferrer::organisersFramesAfterBack()
{
    FakeService &organiser = m_sites.otherSite();
    organiser.setReply(QStringLiteral("/entry.html"),
                       FakeService::Reply::text("<!DOCTYPE html><html><body><iframe src='/first.html'></iframe>"
                                                "</body></html>"));
    organiser.setReply(QStringLiteral("/first.html"), FakeService::Reply::text(reportingPage("/first-report"))
                                                          .withHeader("Cache-Control", "no-store"));
    m_sites.service().setReply(QStringLiteral("/keyed.html"),
                               FakeService::Reply::text("<!DOCTYPE html><html><body>keyed</body></html>"));
    ContestWebView view;
    show(view);
    // As when the page has left the engine's page cache.
    const int pagesInCache = QWebSettings::maximumPagesInCache();
    QWebSettings::setMaximumPagesInCache(0);
    const auto restore = qScopeGuard([pagesInCache] { QWebSettings::setMaximumPagesInCache(pagesInCache); });
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.loadContestPage(contest(8, organiser.baseUrl() + QStringLiteral("entry.html?step=1")));
    QVERIFY(loaded.wait(TestWaits::EventMs));
    view.loadContestPage(contest(7, m_sites.service().baseUrl() + QStringLiteral("keyed.html")));
    QTRY_VERIFY_WITH_TIMEOUT(loaded.size() == 2, TestWaits::EventMs);
    QVERIFY(view.url().path().endsWith(QLatin1String("/keyed.html")));

    view.back();
    QTRY_VERIFY_WITH_TIMEOUT(organiser.getRequests(QStringLiteral("/first-report")).size() == 2, TestWaits::EventMs);
    const QString entry = organiser.baseUrl() + QStringLiteral("entry.html?step=1");
    QCOMPARE(organiser.getRequests(QStringLiteral("/entry.html")).size(), 2);
    for (const FakeService::Request &report : organiser.getRequests(QStringLiteral("/first-report")))
        QCOMPARE(report.queryValue(QStringLiteral("referrer")), entry);
    for (const FakeService::Request &request : organiser.getRequests(QStringLiteral("/first.html")))
        QCOMPARE(request.header("Referer"), entry.toLatin1());
}

void TestServiceKeyReferrer::keyedPageKeepsItsMode_data()
{
    QTest::addColumn<QByteArray>("head"); // what comes before the doctype

    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("XML declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    QTest::newRow("empty comment") << QByteArray("<!-->");
    QTest::newRow("long comment") << "<!-- " + QByteArray(100 * 1024, 'x') + " -->\n";
}

// The page renders as the service wrote it: standards mode stays.
void TestServiceKeyReferrer::keyedPageKeepsItsMode()
{
    QFETCH(QByteArray, head);

    m_sites.service().setReply(QStringLiteral("/keyed.html"),
                               FakeService::Reply::text(head + "<!DOCTYPE html><html><body>page</body></html>"));
    QString key;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(false, true, &key);
    QVERIFY(keyedView);
    QCOMPARE(keyedView->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.compatMode")).toString(),
             QStringLiteral("CSS1Compat"));
}

void TestServiceKeyReferrer::pageRequestsGetTheServiceBytes_data()
{
    QTest::addColumn<bool>("synchronous");

    QTest::newRow("asynchronous") << false;
    QTest::newRow("synchronous") << true;
}

// The page's own requests for HTML, asked the way script libraries ask, get
// the bytes the service sent.
void TestServiceKeyReferrer::pageRequestsGetTheServiceBytes()
{
    QFETCH(bool, synchronous);

    const QByteArray fragment = "<!DOCTYPE html><p>fragment</p>";
    m_sites.service().setReply(QStringLiteral("/fragment.html"), FakeService::Reply::text(fragment));
    m_sites.service().setReply(QStringLiteral("/keyed.html"),
                               FakeService::Reply::text("<!DOCTYPE html><html><body>page</body></html>"));
    QString key;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(false, true, &key);
    QVERIFY(keyedView);
    QWebFrame *frame = keyedView->page()->mainFrame();
    frame->evaluateJavaScript(QStringLiteral("var answer = null, request = new XMLHttpRequest();"
                                             "request.open('GET', '/fragment.html?auth_key=%1', %2);"
                                             "request.setRequestHeader('Accept', 'text/html, */*; q=0.01');"
                                             "request.onload = function () { answer = request; };"
                                             "request.send(); answer = request.readyState === 4 ? request : null;")
                                  .arg(key, synchronous ? QStringLiteral("false") : QStringLiteral("true")));
    QTRY_VERIFY_WITH_TIMEOUT(frame->evaluateJavaScript(QStringLiteral("answer !== null")).toBool(), TestWaits::EventMs);
    QCOMPARE(frame->evaluateJavaScript(QStringLiteral("answer.status")).toInt(), 200);
    QCOMPARE(frame->evaluateJavaScript(QStringLiteral("answer.responseText")).toString().toUtf8(), fragment);
}

void TestServiceKeyReferrer::formWhileItsFrameLoads_data()
{
    QTest::addColumn<bool>("contestView"); // an internal contest whose scripts are off; else the application's view
    QTest::addColumn<QString>("frame");    // in the keyed page; %K: the view's key
    QTest::addColumn<QString>("method");

    const QString keyedFrame =
        QStringLiteral("<iframe src='/inner.html?m=%1&auth_key=%K' style='width:400px;height:120px'></iframe>");
    const QString sandboxed = QStringLiteral("<iframe sandbox='allow-forms' srcdoc=\"%1\" "
                                             "style='width:400px;height:120px'></iframe>");
    for (const QString &method : {QStringLiteral("post"), QStringLiteral("get")}) {
        const QByteArray suffix = ": " + method.toLatin1();
        QTest::newRow("contest without scripts, keyed frame" + suffix) << true << keyedFrame.arg(method) << method;
        QTest::newRow("keyed frame without scripts of its own" + suffix) << false << keyedFrame.arg(method) << method;
        QTest::newRow("sandboxed frame" + suffix)
            << false << sandboxed.arg(innerForm(method).replace('\'', "&#39;")) << method;
    }
}

// Sends the form of the view's first frame as the member would, while the
// frame still loads: what the other site then holds (the method, the
// entries the history gained, the Referer). Empty when it never gets there.
QStringList TestServiceKeyReferrer::formWhileItsFrameLoads(QWebView &view)
{
    FakeService &service = m_sites.service();
    FakeService &other = m_sites.otherSite();
    QWebFrame *frame = nullptr;
    const auto ready = [&] {
        frame = view.page()->mainFrame()->childFrames().value(0);
        return frame && !service.getRequests(QStringLiteral("/slow.png")).isEmpty()
            && !frame->findFirstElement(QStringLiteral("#send")).geometry().isEmpty();
    };
    if (!QTest::qWaitFor(ready, TestWaits::EventMs))
        return {};
    const int entries = view.history()->count();
    const QPoint send =
        frame->geometry().topLeft() + frame->findFirstElement(QStringLiteral("#send")).geometry().center();
    QTest::mouseClick(&view, Qt::LeftButton, {}, send);
    const auto arrived = [&] { return !other.getRequests(QStringLiteral("/landing.html")).isEmpty(); };
    const bool sent = QTest::qWaitFor(arrived, TestWaits::EventMs);
    service.releaseHeld();
    if (!sent || !QTest::qWaitFor([&] { return frame->baseUrl().path() == QLatin1String("/landing.html"); },
                                  TestWaits::EventMs))
        return {};
    const FakeService::Request landing = other.getRequests(QStringLiteral("/landing.html")).first();
    const QStringList outcome = {landing.method, QString::number(view.history()->count() - entries),
                                 QString::fromLatin1(landing.header("Referer"))};
    service.clearRequests();
    other.clearRequests();
    return outcome;
}

// A form sent from a frame of a keyed page while the frame still loads (a
// picture in it takes its time), where no script of the frame's document
// runs: it goes as a bare view sends it, adding to the history what it
// adds there, with the service's origin alone as its referrer.
void TestServiceKeyReferrer::formWhileItsFrameLoads()
{
    QFETCH(bool, contestView);
    QFETCH(QString, frame);
    QFETCH(QString, method);

    const QString key = contestView ? kAuthKey : QLatin1String(kAppKey);
    FakeService &service = m_sites.service();
    service.setReply(QStringLiteral("/inner.html"), FakeService::Reply::text(expand(innerForm(method)).toUtf8()));
    service.setReply(QStringLiteral("/slow.png"), FakeService::Reply::text("", 200, "image/png").heldUntilReleased());
    service.setReply(QStringLiteral("/keyed.html"),
                     FakeService::Reply::text(("<!DOCTYPE html><html><body style='margin:0'>"
                                               + expand(frame).replace(QLatin1String("%K"), key) + "</body></html>")
                                                  .toUtf8()));

    QWebView bare;
    show(bare);
    bare.settings()->setAttribute(QWebSettings::JavascriptEnabled, !contestView);
    bare.load(QUrl(service.baseUrl() + QStringLiteral("keyed.html?auth_key=") + key));
    const QStringList expected = formWhileItsFrameLoads(bare);
    QCOMPARE(expected.size(), 3);
    QCOMPARE(expected.first(), method.toUpper());

    DialogSeam dialogs;
    QString shownKey;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(contestView, false, &shownKey, contestView);
    QVERIFY(keyedView);
    QCOMPARE(shownKey, key);
    QCOMPARE(formWhileItsFrameLoads(*keyedView), expected.mid(0, 2) << service.baseUrl());
    QVERIFY(dialogs.boxes().isEmpty());
    checkKeyStaysHome(key);
}

void TestServiceKeyReferrer::pageCodeHearsNothing_data()
{
    QTest::addColumn<int>("policy"); // WebPage::OriginPolicy of the view, as in the program's views
    QTest::addColumn<QStringList>("steps");

    const int everyDocument = int(WebPage::OriginPolicy::EveryDocument);
    const int whileServiceShown = int(WebPage::OriginPolicy::WhileServiceShown);
    QTest::newRow("a keyed page loaded") << everyDocument << QStringList{"load:heard.html"};
    QTest::newRow("another address within, scripts off")
        << everyDocument << QStringList{"load:heard.html", "mark", "scripts:off", "click:within"};
    // Back across contests whose script settings differ.
    QTest::newRow("shown again without scripts")
        << whileServiceShown << QStringList{"load:heard.html", "mark", "scripts:off", "load:plain.html", "back"};
    QTest::newRow("shown again, then another address within")
        << whileServiceShown
        << QStringList{"load:heard.html", "mark", "scripts:off", "load:plain.html", "back", "click:within"};
}

// A keyed page that listens to every change of its document (mutation
// events and an observer), with its scripts on, then off: the program tells
// its documents where no code of the page hears of it, so the page hears as
// much as in a bare view: nothing.
void TestServiceKeyReferrer::pageCodeHearsNothing()
{
    QFETCH(int, policy);
    QFETCH(QStringList, steps);

    FakeService &service = m_sites.service();
    service.setReply(QStringLiteral("/heard.html"),
                     FakeService::Reply::text(
                         "<!DOCTYPE html><html><head><title>page</title></head><body style='margin:0'>"
                         "<a id='within' href='#end' style='display:block;width:300px;height:60px'>fin</a>"
                         "<p id='end'>fin</p>"
                         "<script>window.heard = 0; function hear() { window.heard++; }"
                         "new MutationObserver(hear).observe(document, {childList: true, subtree: true, "
                         "attributes: true, characterData: true});"
                         "['DOMNodeInserted', 'DOMNodeRemoved', 'DOMSubtreeModified', 'DOMAttrModified']"
                         ".forEach(function (type) { document.addEventListener(type, hear, true); });"
                         "</script></body></html>"));
    service.setReply(QStringLiteral("/plain.html"),
                     FakeService::Reply::text("<!DOCTYPE html><html><body>x</body></html>"));

    const auto heard = [&](QWebView &view) {
        // A page shown again comes at once.
        const auto waitFor = [](QSignalSpy &spy) { return !spy.isEmpty() || spy.wait(TestWaits::EventMs); };
        for (const QString &step : steps) {
            QSignalSpy loaded(&view, &QWebView::loadFinished);
            QSignalSpy moved(&view, &QWebView::urlChanged);
            if (step.startsWith(QLatin1String("load:"))) {
                view.load(QUrl(service.baseUrl() + step.mid(5) + QStringLiteral("?auth_key=") + kAppKey));
            } else if (step == QLatin1String("back")) {
                view.back();
            } else if (step == QLatin1String("click:within")) {
                const QWebElement link = view.page()->mainFrame()->findFirstElement(QStringLiteral("#within"));
                QTest::mouseClick(&view, Qt::LeftButton, {}, link.geometry().center());
                if (!waitFor(moved))
                    return -1;
            } else if (step == QLatin1String("scripts:off")) {
                view.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
            } else {
                view.page()->mainFrame()->evaluateJavaScript(QStringLiteral("window.heard = 0;"));
            }
            if ((step.startsWith(QLatin1String("load:")) || step == QLatin1String("back")) && !waitFor(loaded))
                return -1;
        }
        // What the page's code was told arrives with the next turn at the
        // latest, and the count is read where scripts run again.
        QCoreApplication::processEvents();
        view.settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
        QWebFrame *frame = view.page()->mainFrame();
        frame->evaluateJavaScript(QString());
        // The document that listened, not a new one.
        const QVariant count = frame->evaluateJavaScript(QStringLiteral("window.heard"));
        return count.isValid() ? count.toInt() : -1;
    };

    QWebView bare;
    show(bare);
    const int expected = heard(bare);
    QCOMPARE(expected, 0);
    WebView view(nullptr, false, WebPage::OriginPolicy(policy));
    show(view);
    QCOMPARE(heard(view), expected);
    QVERIFY(view.url().path().endsWith(QLatin1String("/heard.html")));
}

void TestServiceKeyReferrer::startedAgainWithTheOrigin_data()
{
    QTest::addColumn<bool>("contestView");

    QTest::newRow("application") << false;
    QTest::newRow("contest") << true;
}

// A keyed page asking for whole referrers as it is parsed embeds another
// site's page that checks where it is embedded: the embed, started again,
// learns the service's origin, in the header and in the document, and the
// history holds the page alone.
void TestServiceKeyReferrer::startedAgainWithTheOrigin()
{
    QFETCH(bool, contestView);

    m_sites.service().setReply(
        QStringLiteral("/keyed.html"),
        FakeService::Reply::text("<!DOCTYPE html><html><head>" + alwaysHead() + "</head><body>"
                                 + expand("<iframe src='http://%O/landing.html'></iframe>").toUtf8()
                                 + "</body></html>"));
    DialogSeam dialogs;
    QString key;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(contestView, true, &key);
    QVERIFY(keyedView);
    FakeService &other = m_sites.otherSite();
    QTRY_VERIFY_WITH_TIMEOUT(!other.getRequests(QStringLiteral("/report")).isEmpty(), TestWaits::EventMs);
    const QString origin = m_sites.service().baseUrl();
    for (const FakeService::Request &landing : other.getRequests(QStringLiteral("/landing.html")))
        QCOMPARE(QString::fromLatin1(landing.header("Referer")), origin);
    QCOMPARE(other.getRequests(QStringLiteral("/report")).first().queryValue(QStringLiteral("referrer")), origin);
    QCOMPARE(keyedView->history()->count(), 1);
    QVERIFY(dialogs.boxes().isEmpty());
    checkKeyStaysHome(key);
}

void TestServiceKeyReferrer::windowFollowsTheDocumentShown_data()
{
    QTest::addColumn<bool>("contestView");
    QTest::addColumn<bool>("toService"); // the window shows the service's page; else an organiser's

    for (const bool contestView : {false, true}) {
        const QByteArray view = contestView ? "contest: " : "application: ";
        QTest::newRow(view + "organiser's pages") << contestView << false;
        QTest::newRow(view + "the service's pages") << contestView << true;
    }
}

// A keyed page opens a window: what the window loads first learns the
// service's origin; then the window's policy is that of the document it
// shows, as in the contest view: an organiser's pages give one another
// their whole addresses, the service's pages their origin.
void TestServiceKeyReferrer::windowFollowsTheDocumentShown()
{
    QFETCH(bool, contestView);
    QFETCH(bool, toService);

    FakeService &site = toService ? m_sites.service() : m_sites.otherSite();
    site.setReply(QStringLiteral("/entry.html"), FakeService::Reply::text("<!DOCTYPE html><html><body>"
                                                                          "<iframe src='/first.html'></iframe>"
                                                                          "</body></html>"));
    m_sites.service().setReply(QStringLiteral("/keyed.html"),
                               FakeService::Reply::text("<!DOCTYPE html><html><body>keyed</body></html>"));
    QString key;
    const std::unique_ptr<WebView> keyedView = openKeyedPage(contestView, true, &key);
    QVERIFY(keyedView);
    act(*keyedView, "window.open('" + site.baseUrl() + "entry.html', 'w')");
    QTRY_VERIFY_WITH_TIMEOUT(!site.getRequests(QStringLiteral("/first-report")).isEmpty(), TestWaits::EventMs);

    const QString origin = m_sites.service().baseUrl();
    QCOMPARE(QString::fromLatin1(site.getRequests(QStringLiteral("/entry.html")).first().header("Referer")), origin);
    const QString entry = toService ? origin : site.baseUrl() + QStringLiteral("entry.html");
    QCOMPARE(QString::fromLatin1(site.getRequests(QStringLiteral("/first.html")).first().header("Referer")), entry);
    QCOMPARE(site.getRequests(QStringLiteral("/first-report")).first().queryValue(QStringLiteral("referrer")), entry);
    checkKeyStaysHome(key);
}

TOLVI_TEST_GUI_MAIN(TestServiceKeyReferrer)
#include "tst_ServiceKeyReferrer.moc"
