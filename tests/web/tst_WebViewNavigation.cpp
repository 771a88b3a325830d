#include "TolviGuiTest.h"

#include "Account.h"
#include "DialogSeam.h"
#include "Globals.h"
#include "LogCapture.h"
#include "Screenshots.h"
#include "WebFixture.h"
#include "WebView.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QWebElement>
#include <QWebFrame>

#include <memory>

namespace {

// What the view makes of a document that the engine cannot show.
enum class Outcome { Download, FailureBox, NotAllowed, Unidentified, Nothing };

const char *const kFailureText =
    "Le lien pointe vers un document inconnu, pour votre sécurité, nous l'avons bloqué.";

bool waitForLoad(QWebView *view)
{
    QSignalSpy finished(view, &QWebView::loadFinished);
    return finished.wait(TestWaits::EventMs) && finished.first().first().toBool();
}

QString evaluate(QWebView *view, const QString &script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script).toString();
}

// The view that a page opened from view, once the engine made it.
WebView *openedView(WebView &view)
{
    const QList<WebView *> views = view.findChildren<WebView *>();
    return views.size() == 1 ? views.first() : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestWebViewNavigation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadWithReferer_data();
    void loadWithReferer();
    void chosenRefererRedirected_data();
    void chosenRefererRedirected();
    void serviceKeyNeverReachesAnotherSite();
    void pageOpensAndClosesWindows();
    void windowClosedByHandIsDeleted();
    void unsupportedContent_data();
    void unsupportedContent();

private:
    QString expand(QString text) const;

    WebFixture m_sites;
};

void TestWebViewNavigation::init()
{
    QVERIFY(m_sites.start());
    const auto page = FakeService::Reply::text("<html><body>page</body></html>");
    m_sites.service().setDefaultReply(page);
    m_sites.otherSite().setDefaultReply(page);
}

void TestWebViewNavigation::cleanup()
{
    m_sites.stop();
}

// "%S" stands for the service's host and port, "%O" for the other site's.
QString TestWebViewNavigation::expand(QString text) const
{
    return text.replace(QLatin1String("%S"), m_sites.service().host())
        .replace(QLatin1String("%O"), m_sites.otherSite().host());
}

void TestWebViewNavigation::loadWithReferer_data()
{
    QTest::addColumn<QString>("referer");
    QTest::addColumn<bool>("toOtherSite");
    QTest::addColumn<QString>("expected"); // empty: no Referer at all
    QTest::addColumn<QString>("logged");   // the line that says so

    QTest::newRow("empty") << "" << false << "" << "No referer !";
    QTest::newRow("scheme-less") << "%S/from.php?x=1" << false << "http://%S/from.php?x=1"
                                 << "Inject http://%S/from.php?x=1";
    QTest::newRow("same host: whole") << "http://%S/from.php?auth_key=k3y" << false
                                      << "http://%S/from.php?auth_key=k3y"
                                      << "Inject http://%S/from.php?auth_key=********";
    QTest::newRow("other host: origin only") << "http://%S/from.php?auth_key=k3y" << true << "http://%S/"
                                             << "Inject http://%S/";
    QTest::newRow("other host, a chosen address: whole") << "http://fake.example/from.html?x=1" << true
                                                         << "http://fake.example/from.html?x=1"
                                                         << "Inject http://fake.example/from.html?x=1";
    QTest::newRow("other host, the service's origin") << "http://%S/" << true << "http://%S/" << "Inject http://%S/";
    QTest::newRow("other host, a service query: origin only") << "http://%S/?page=2" << true << "http://%S/"
                                                              << "Inject http://%S/";
    QTest::newRow("other host, the member's key elsewhere: origin only")
        << "http://fake.example/a?t=k3yk3y" << true << "http://fake.example/" << "Inject http://fake.example/";
    QTest::newRow("other host, a key of the chooser's: whole") << "http://fake.example/a?key=abc" << true
                                                              << "http://fake.example/a?key=abc"
                                                              << "Inject http://fake.example/a?key=********";
    QTest::newRow("same host, a fragment: without it") << "http://%S/from.php?auth_key=k3y#access_token=t0k3n"
                                                       << false << "http://%S/from.php?auth_key=k3y"
                                                       << "Inject http://%S/from.php?auth_key=********";
    QTest::newRow("other host, a chosen address with a user and a fragment: without them")
        << "http://visitor:s3cret@fake.example/from.html?x=1#access_token=t0k3n" << true
        << "http://fake.example/from.html?x=1" << "Inject http://fake.example/from.html?x=1";
    QTest::newRow("a secure address to a plain one: none") << "https://fake.example/from.html?x=1" << true << ""
                                                           << "No referer !";
    QTest::newRow("scheme in capitals") << "HTTP://fake.example/from.html" << true << "HTTP://fake.example/from.html"
                                        << "Inject HTTP://fake.example/from.html";
    QTest::newRow("line break") << "http://%S/from.php\r\nX-Injected: 1" << false << "" << "No referer !";
    QTest::newRow("no address once prefixed") << "not a referer" << false << "" << "No referer !";
}

void TestWebViewNavigation::loadWithReferer()
{
    QFETCH(QString, referer);
    QFETCH(bool, toOtherSite);
    QFETCH(QString, expected);
    QFETCH(QString, logged);

    Globals::instance()->getAccount()->setIdentity(1, 2, QStringLiteral("k3yk3y"), 1);
    FakeService &target = toOtherSite ? m_sites.otherSite() : m_sites.service();
    WebView view;
    LogCapture log;
    view.loadWithReferer(QUrl(target.baseUrl() + QStringLiteral("landing.html")), expand(referer));
    QVERIFY(waitForLoad(&view));

    const FakeService::Request sent = target.getRequests(QStringLiteral("/landing.html")).first();
    QCOMPARE(QString::fromLatin1(sent.header("Referer")), expand(expected));
    QVERIFY(sent.header("X-Injected").isNull());
    QCOMPARE(evaluate(&view, QStringLiteral("document.referrer")), expand(expected));
    const QStringList lines = log.getLines().filter(QStringLiteral("WebView::loadWithReferer"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(QStringLiteral("] ") + expand(logged)), qPrintable(lines.first()));
    QVERIFY(!lines.first().contains(QLatin1String("k3y")));
}

void TestWebViewNavigation::chosenRefererRedirected_data()
{
    QTest::addColumn<QString>("referer");
    QTest::addColumn<bool>("fromService"); // the first address, which sends on to the other site, is the service's
    QTest::addColumn<QString>("expected");

    QTest::newRow("a keyed service page, redirected away") << "http://%S/from.php?auth_key=k3y" << true << "http://%S/";
    QTest::newRow("a chosen address, redirected within") << "http://fake.example/from.html" << false
                                                         << "http://fake.example/from.html";
    QTest::newRow("a chosen address with a user and a fragment, redirected within")
        << "http://visitor:s3cret@fake.example/from.html#access_token=t0k3n" << false
        << "http://fake.example/from.html";
    QTest::newRow("a keyed service page with a fragment, redirected away")
        << "http://%S/from.php?auth_key=k3y#access_token=t0k3n" << true << "http://%S/";
}

// The first address sends the load on to another of the other site's
// pages: the referer there follows the rule for where it lands, in the
// header and in the document alike.
void TestWebViewNavigation::chosenRefererRedirected()
{
    QFETCH(QString, referer);
    QFETCH(bool, fromService);
    QFETCH(QString, expected);

    const QByteArray landing = (m_sites.otherSite().baseUrl() + QStringLiteral("landing.html")).toLatin1();
    FakeService &first = fromService ? m_sites.service() : m_sites.otherSite();
    first.setReply(QStringLiteral("/go.php"),
                   FakeService::Reply::text(QByteArray(), 302).withHeader("Location", landing));
    WebView view;
    view.loadWithReferer(QUrl(first.baseUrl() + QStringLiteral("go.php")), expand(referer));
    QTRY_VERIFY_WITH_TIMEOUT(view.url() == QUrl(QString::fromLatin1(landing)), TestWaits::EventMs);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(&view, QStringLiteral("document.body ? document.body.textContent : ''")),
                              QStringLiteral("page"), TestWaits::EventMs);

    const QList<FakeService::Request> sent = m_sites.otherSite().getRequests(QStringLiteral("/landing.html"));
    QVERIFY(!sent.isEmpty());
    for (const FakeService::Request &request : sent)
        QCOMPARE(QString::fromLatin1(request.header("Referer")), expand(expected));
    QCOMPARE(evaluate(&view, QStringLiteral("document.referrer")), expand(expected));
    // Nor does the first step name the member or a place in the page.
    const QByteArray firstReferer = first.getRequests(QStringLiteral("/go.php")).value(0).header("Referer");
    QVERIFY2(!firstReferer.contains('#') && !firstReferer.contains('@'), firstReferer.constData());
}

void TestWebViewNavigation::serviceKeyNeverReachesAnotherSite()
{
    m_sites.service().setReply(QStringLiteral("/app.php"),
                               FakeService::Reply::text(expand("<html><body><img src='http://%O/pixel.png'>"
                                                               "<a id='out' href='http://%O/linked.html'>out</a>"
                                                               "</body></html>")
                                                            .toUtf8()));
    WebView view;
    view.resize(400, 300);
    view.show();
    view.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("app.php?auth_key=k3y")));
    QVERIFY(waitForLoad(&view));
    const QByteArray origin = expand(QStringLiteral("http://%S/")).toLatin1();

    // A sub-resource the engine asks for.
    QCOMPARE(m_sites.otherSite().getRequests(QStringLiteral("/pixel.png")).first().header("Referer"), origin);

    // A load the program asks for, with the service page as its referer.
    view.loadWithReferer(QUrl(m_sites.otherSite().baseUrl() + QStringLiteral("landing.html")), view.url().toString());
    QVERIFY(waitForLoad(&view));
    QCOMPARE(m_sites.otherSite().getRequests(QStringLiteral("/landing.html")).first().header("Referer"), origin);
    QCOMPARE(evaluate(&view, QStringLiteral("document.referrer")).toLatin1(), origin);

    // A link the member follows.
    view.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("app.php?auth_key=k3y")));
    QVERIFY(waitForLoad(&view));
    const QRect link = view.page()->mainFrame()->findFirstElement(QStringLiteral("#out")).geometry();
    QTest::mouseClick(&view, Qt::LeftButton, {}, link.center());
    QVERIFY(waitForLoad(&view));
    QCOMPARE(m_sites.otherSite().getRequests(QStringLiteral("/linked.html")).first().header("Referer"), origin);
}

void TestWebViewNavigation::pageOpensAndClosesWindows()
{
    m_sites.service().setReply(QStringLiteral("/opener.html"),
                               FakeService::Reply::text("<html><body>opener</body></html>")
                                   .withHeader("Set-Cookie", "session=s1; Path=/"));
    m_sites.service().setReply(QStringLiteral("/popup.html"),
                               FakeService::Reply::text("<html><body>popup</body></html>"));
    WebView view;
    view.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("opener.html")));
    QVERIFY(waitForLoad(&view));
    // A view changed after its construction opens a window of the usual kind.
    view.settings()->setAttribute(QWebSettings::JavascriptCanCloseWindows, false);

    LogCapture log;
    evaluate(&view, QStringLiteral("window.open('/popup.html', 'popup'); 1"));
    QTRY_VERIFY(openedView(view));
    QPointer<WebView> popup = openedView(view);
    QVERIFY(popup->window() != &view);
    QVERIFY(popup->window()->isVisible());
    QVERIFY(popup->window()->windowTitle().isEmpty());
    QVERIFY(popup->settings()->testAttribute(QWebSettings::JavascriptCanCloseWindows));
    QCOMPARE(log.getLines(QtDebugMsg).filter(QStringLiteral("] Creating a web browser window.")).size(), 1);
    QTRY_VERIFY(!m_sites.service().getRequests(QStringLiteral("/popup.html")).isEmpty());
    QCOMPARE(m_sites.service().getRequests(QStringLiteral("/popup.html")).first().header("Cookie"),
             QByteArray("session=s1"));
    QTRY_VERIFY(evaluate(popup, QStringLiteral("document.body ? document.body.textContent : ''")) == "popup");
    Screenshots::grab(popup->window(), QStringLiteral("webview-opened-window"));

    evaluate(popup, QStringLiteral("window.close(); 1"));
    QTRY_VERIFY(!popup);
    QVERIFY(!openedView(view));

    // A view that is no window of its own stays.
    QPointer<WebView> opener = &view;
    QVERIFY(QMetaObject::invokeMethod(&view, "slot_closeWindow"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(opener);
}

void TestWebViewNavigation::windowClosedByHandIsDeleted()
{
    WebView view;
    view.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("opener.html")));
    QVERIFY(waitForLoad(&view));
    evaluate(&view, QStringLiteral("window.open('/popup.html'); 1"));
    QTRY_VERIFY(openedView(view));
    QPointer<QWidget> window = openedView(view)->window();

    window->close();
    QTRY_VERIFY(!window);
    QVERIFY(!openedView(view));
}

void TestWebViewNavigation::unsupportedContent_data()
{
    QTest::addColumn<QString>("address"); // %S: the service
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<Outcome>("outcome");

    const QByteArray pdf = "application/pdf";
    QTest::newRow("report.pdf") << "http://%S/docs/report.pdf" << 200 << pdf << Outcome::Download;
    QTest::newRow("REPORT.PDF") << "http://%S/docs/REPORT.PDF" << 200 << pdf << Outcome::NotAllowed;
    QTest::newRow("report.final.pdf") << "http://%S/docs/report.final.pdf" << 200 << pdf << Outcome::Download;
    QTest::newRow("notes.pdf.bak") << "http://%S/docs/notes.pdf.bak" << 200 << pdf << Outcome::NotAllowed;
    QTest::newRow("x.pdf.exe") << "http://%S/docs/x.pdf.exe" << 200 << pdf << Outcome::NotAllowed;
    QTest::newRow("no dot") << "http://%S/docs/report" << 200 << pdf << Outcome::Unidentified;
    QTest::newRow("trailing slash") << "http://%S/docs/" << 200 << pdf << Outcome::Unidentified;
    QTest::newRow("abp") << "abp:subscribe?location=x.pdf" << 200 << pdf << Outcome::Nothing;
    QTest::newRow("failed reply") << "http://%S/docs/report.pdf" << 404 << pdf << Outcome::FailureBox;
    QTest::newRow("no Content-Type") << "http://%S/docs/report.pdf" << 200 << QByteArray() << Outcome::Nothing;
}

void TestWebViewNavigation::unsupportedContent()
{
    QFETCH(QString, address);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(Outcome, outcome);

    m_sites.service().setDefaultReply(FakeService::Reply::text("%PDF-1.4", status, contentType));
    const QUrl url(expand(address));
    WebView view;
    DialogSeam dialogs;
    QNetworkReply *reply = Connectivity::instance()->getNetworkAccessManager()->get(QNetworkRequest(url));
    QTRY_VERIFY(reply->isFinished());
    QPointer<QNetworkReply> handedOver = reply;

    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(&view, "slot_handleUnsupportedContent", Q_ARG(QNetworkReply *, reply)));
    QTRY_VERIFY(!handedOver);

    const QString shown = url.toString();
    const QStringList lines = log.getLines().filter(QStringLiteral("slot_handleUnsupportedContent"));
    switch (outcome) {
    case Outcome::Download:
        QTRY_COMPARE(dialogs.fileRequests().size(), 1);
        QCOMPARE(dialogs.fileRequests().first().path, url.fileName());
        break;
    case Outcome::FailureBox:
        QTRY_COMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().title, QStringLiteral("Lien inconnu"));
        QCOMPARE(dialogs.boxes().first().text, QString::fromUtf8(kFailureText));
        break;
    case Outcome::NotAllowed:
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith("] This file (" + shown + ") is not allowed to be downloaded !"));
        QVERIFY(log.contains(QtCriticalMsg, lines.first()));
        break;
    case Outcome::Unidentified:
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith("] This file (" + shown + ") can't be identified !"));
        QVERIFY(log.contains(QtWarningMsg, lines.first()));
        break;
    case Outcome::Nothing:
        QVERIFY(lines.isEmpty());
        break;
    }
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.fileRequests().size(), outcome == Outcome::Download ? 1 : 0);
    QCOMPARE(dialogs.boxes().size(), outcome == Outcome::FailureBox ? 1 : 0);
}

TOLVI_TEST_GUI_MAIN(TestWebViewNavigation)
#include "tst_WebViewNavigation.moc"
