// The member's key in the address of a service page, or of an internal
// contest page, never reaches another site by way of a referrer: whatever
// leads from the page to the other site (a frame, a script, a new window, a
// form, a link), the other site's pages report what they were told, and
// neither the Referer header nor "document.referrer" holds the key.

#include "AppWebView.h"
#include "ContestViewTest.h"
#include "TolviGuiTest.h"
#include "WebFixture.h"

#include <QWebElement>
#include <QWebFrame>

using namespace ContestViewTest;

namespace {

// A page that tells its own site the referrer it was given.
const QByteArray kLandingPage = "<html><body>arrivée<script>var r = new XMLHttpRequest();"
                                "r.open('GET', '/report?referrer=' + encodeURIComponent(document.referrer), false);"
                                "r.send();</script></body></html>";

const char *const kAppKey = "app-k3y-7781";

} // namespace

class TestServiceKeyReferrer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void neverInAnotherSitesReferrer_data();
    void neverInAnotherSitesReferrer();

private:
    QString expand(QString text) const;
    void act(WebView &view, const QString &action);
    static void show(QWidget &view);

    WebFixture m_sites;
};

void TestServiceKeyReferrer::init()
{
    QVERIFY(m_sites.start());
    logIn();
    for (FakeService *site : {&m_sites.service(), &m_sites.otherSite()})
        site->setReply(QStringLiteral("/landing.html"), FakeService::Reply::text(kLandingPage));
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

// "click:ID" clicks the element of that id as the member would; anything
// else is a script the page runs.
void TestServiceKeyReferrer::act(WebView &view, const QString &action)
{
    QWebFrame *frame = view.page()->mainFrame();
    if (!action.startsWith(QLatin1String("click:"))) {
        frame->evaluateJavaScript(expand(action));
        return;
    }
    const QWebElement element = frame->findFirstElement(QLatin1Char('#') + action.mid(6));
    QVERIFY(!element.isNull());
    QTest::mouseClick(&view, Qt::LeftButton, {}, element.geometry().center());
}

void TestServiceKeyReferrer::neverInAnotherSitesReferrer_data()
{
    QTest::addColumn<bool>("contestView"); // else the application's view
    QTest::addColumn<QString>("page");     // the service page's body
    QTest::addColumn<QString>("action");   // empty: the page alone leads away
    QTest::addColumn<bool>("toService");   // the landing page is the service's own

    const QString link = QStringLiteral("<a id='go' href='http://%1/landing.html' "
                                        "style='display:block;width:300px;height:60px'>go</a>");
    const QString form = QStringLiteral("<form method='post' action='http://%1/landing.html'>"
                                        "<input name='choice' value='oui'>"
                                        "<input id='send' type='submit' style='width:200px;height:40px'></form>");
    for (const bool toService : {false, true}) {
        const QString site = toService ? QStringLiteral("%S") : QStringLiteral("%O");
        const QByteArray suffix = toService ? " (service)" : "";
        QTest::newRow("frame" + suffix) << false
                                        << "<iframe src='http://" + site + "/landing.html'></iframe>" << ""
                                        << toService;
        QTest::newRow("script navigation" + suffix)
            << false << "page" << "location.href = 'http://" + site + "/landing.html'" << toService;
        QTest::newRow("new window" + suffix)
            << false << "page" << "window.open('http://" + site + "/landing.html', 'w')" << toService;
        QTest::newRow("form" + suffix) << false << form.arg(site) << "document.forms[0].submit()" << toService;
        QTest::newRow("contest: link" + suffix) << true << link.arg(site) << "click:go" << toService;
        QTest::newRow("contest: form" + suffix) << true << form.arg(site) << "click:send" << toService;
    }
}

void TestServiceKeyReferrer::neverInAnotherSitesReferrer()
{
    QFETCH(bool, contestView);
    QFETCH(QString, page);
    QFETCH(QString, action);
    QFETCH(bool, toService);

    m_sites.service().setReply(QStringLiteral("/keyed.html"),
                               FakeService::Reply::text("<!DOCTYPE html><html><body style='margin:0'>"
                                                        + expand(page).toUtf8() + "</body></html>"));
    std::unique_ptr<WebView> view;
    QString key;
    if (contestView) {
        auto contestWebView = std::make_unique<ContestWebView>();
        show(*contestWebView);
        QSignalSpy loaded(contestWebView.get(), &QWebView::loadFinished);
        contestWebView->loadContestPage(contest(7, m_sites.service().baseUrl() + QStringLiteral("keyed.html")));
        QVERIFY(loaded.wait(TestWaits::EventMs));
        view = std::move(contestWebView);
        key = kAuthKey;
    } else {
        view = std::make_unique<AppWebView>();
        show(*view);
        QSignalSpy loaded(view.get(), &QWebView::loadFinished);
        view->load(QUrl(m_sites.service().baseUrl() + QStringLiteral("keyed.html?auth_key=") + kAppKey));
        QVERIFY(loaded.wait(TestWaits::EventMs));
        key = QLatin1String(kAppKey);
    }
    QVERIFY(view->url().toString().contains(key));
    if (!action.isEmpty())
        act(*view, action);

    FakeService &target = toService ? m_sites.service() : m_sites.otherSite();
    QTRY_VERIFY(!target.getRequests(QStringLiteral("/report")).isEmpty());
    const QByteArray origin = m_sites.service().baseUrl().toLatin1();
    const FakeService::Request landing = target.getRequests(QStringLiteral("/landing.html")).first();
    QCOMPARE(landing.header("Referer"), origin);
    QCOMPARE(target.getRequests(QStringLiteral("/report")).first().queryValue(QStringLiteral("referrer")),
             QString::fromLatin1(origin));
    for (const FakeService::Request &request : m_sites.otherSite().getRequests()) {
        QVERIFY2(!request.header("Referer").contains(key.toLatin1()), request.header("Referer").constData());
        QVERIFY(!request.rawQuery.contains(key.toLatin1()));
        QVERIFY(!request.body.contains(key.toLatin1()));
    }
}

TOLVI_TEST_GUI_MAIN(TestServiceKeyReferrer)
#include "tst_ServiceKeyReferrer.moc"
