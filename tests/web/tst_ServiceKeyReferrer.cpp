// The member's key in the address of a service page, or of an internal
// contest page, never reaches another site by way of a referrer: whatever
// leads from the page to the other site (a frame, a script, a new window, a
// form, a link), through whatever document stands in the frame or window on
// the way (an empty one, one written from "srcdoc", one of another site),
// the other site's pages report what they were told, and neither the
// Referer header nor "document.referrer" holds the key.

#include "AppWebView.h"
#include "ContestViewTest.h"
#include "LogCapture.h"
#include "TolviGuiTest.h"
#include "WebFixture.h"

#include <QWebElement>
#include <QWebFrame>

using namespace ContestViewTest;

namespace {

// A page that tells its own site, at the address report, the referrer it
// was given.
QByteArray reportingPage(const QByteArray &report, const QByteArray &head = QByteArray())
{
    return "<html><head>" + head + "</head><body>arrivée<script>var r = new XMLHttpRequest();"
           "r.open('GET', '"
        + report
        + "?referrer=' + encodeURIComponent(document.referrer), false);"
          "r.send();</script></body></html>";
}

const char *const kAppKey = "app-k3y-7781";
const QByteArray kHtml = "text/html; charset=utf-8";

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
    void organisersKeepTheirReferrers();
    void keyedPageKeepsItsMode_data();
    void keyedPageKeepsItsMode();
    void pageRequestsGetTheServiceBytes_data();
    void pageRequestsGetTheServiceBytes();

private:
    QString expand(QString text) const;
    void act(WebView &view, const QString &step);
    std::unique_ptr<WebView> openKeyedPage(bool contestView, bool loaded, QString *key);
    static void show(QWidget &view);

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

// "click:ID" clicks the element of that id as the member would; "wait:SITE"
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
    const QWebElement element = frame->findFirstElement(QLatin1Char('#') + step.mid(6));
    QVERIFY(!element.isNull());
    QTest::mouseClick(&view, Qt::LeftButton, {}, element.geometry().center());
}

// With loaded, returns once the page has loaded; else as soon as it is asked
// for (the page may leave at once). Null when that does not happen.
std::unique_ptr<WebView> TestServiceKeyReferrer::openKeyedPage(bool contestView, bool loaded, QString *key)
{
    std::unique_ptr<WebView> view;
    if (contestView)
        view = std::make_unique<ContestWebView>();
    else
        view = std::make_unique<AppWebView>();
    show(*view);
    QSignalSpy finished(view.get(), &QWebView::loadFinished);
    if (contestView) {
        DataContest keyed = contest(7, m_sites.service().baseUrl() + QStringLiteral("keyed.html"));
        keyed.setJavascriptWindowsDisabled(false);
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
    for (const FakeService::Request &request : m_sites.otherSite().getRequests()) {
        QVERIFY2(!request.header("Referer").contains(key.toLatin1()), request.header("Referer").constData());
        QVERIFY2(!request.rawQuery.contains(key.toLatin1()), request.rawQuery.constData());
        QVERIFY(!request.body.contains(key.toLatin1()));
    }
}

void TestServiceKeyReferrer::notEvenThroughAPageSayingOtherwise_data()
{
    QTest::addColumn<bool>("contestView");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("sent"); // else refused

    for (const bool contestView : {false, true}) {
        const QByteArray view = contestView ? "contest: " : "";
        QTest::newRow(view + "sent away") << contestView << "frames[0].location = 'http://%O/landing.html'" << true;
        QTest::newRow(view + "form posted into it") << contestView << "document.forms[0].submit()" << false;
    }
}

// Another site's page in a frame may ask for whole referrers itself: what
// the keyed page sends there still gives the service's origin alone, and a
// form whose body could only go with the whole address is not sent.
void TestServiceKeyReferrer::notEvenThroughAPageSayingOtherwise()
{
    QFETCH(bool, contestView);
    QFETCH(QString, step);
    QFETCH(bool, sent);

    FakeService &other = m_sites.otherSite();
    other.setReply(QStringLiteral("/always.html"),
                   FakeService::Reply::text(reportingPage("/first-report", "<meta name='referrer' content='always'>")));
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
    LogCapture log;
    act(*keyedView, step);

    if (sent) {
        QTRY_VERIFY_WITH_TIMEOUT(!other.getRequests(QStringLiteral("/report")).isEmpty(), TestWaits::EventMs);
        QCOMPARE(other.getRequests(QStringLiteral("/report")).first().queryValue(QStringLiteral("referrer")),
                 m_sites.service().baseUrl());
    } else {
        const auto refused = [&log] {
            return !log.getLines(QtWarningMsg).filter(QStringLiteral("would carry the page's whole address, refused !")).isEmpty();
        };
        QVERIFY(QTest::qWaitFor(refused, TestWaits::EventMs));
        QVERIFY(other.getRequests(QStringLiteral("/landing.html")).isEmpty());
    }
    for (const FakeService::Request &request : other.getRequests()) {
        QVERIFY2(!request.header("Referer").contains(key.toLatin1()), request.header("Referer").constData());
        QVERIFY2(!request.rawQuery.contains(key.toLatin1()), request.rawQuery.constData());
    }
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

TOLVI_TEST_GUI_MAIN(TestServiceKeyReferrer)
#include "tst_ServiceKeyReferrer.moc"
