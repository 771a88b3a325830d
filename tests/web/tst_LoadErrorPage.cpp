// What every view shows when a page cannot be loaded (the service stopped,
// nothing listening): the program's own page in French, why in words, the
// address as the logs write it, a way to try again that sends the key as it
// came, and for a form, back to it rather than its address asked for again;
// nothing at all for a load stopped on purpose or handed to a download.

#include "TolviGuiTest.h"

#include "Account.h"
#include "AppWebView.h"
#include "ContestWebView.h"
#include "DialogSeam.h"
#include "FormsDetectorWebView.h"
#include "Globals.h"
#include "LoadErrorPage.h"
#include "Screenshots.h"
#include "SecretMask.h"
#include "WebFixture.h"
#include "WebPage.h"
#include "WebView.h"
#include "WebViewDialog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHistory>

#include <functional>
#include <memory>

namespace {

// The member's key, also written where no name says it is one.
const QString kKey = QStringLiteral("c0ffee5ecre7");
const QString kTitle = QStringLiteral("La page n'a pas pu être atteinte");

QString evaluate(QWebFrame *frame, const QString &script)
{
    return frame->evaluateJavaScript(script).toString();
}

// The links of a document, each as its written address.
QStringList linksOf(QWebFrame *frame)
{
    QStringList links;
    for (const QWebElement &link : frame->findAllElements(QStringLiteral("a")))
        links << link.attribute(QStringLiteral("href"), QStringLiteral("(none)"));
    return links;
}

// The frame shows the program's page for the address, written as the logs
// write it, with no script and no address of its own to follow.
void checkErrorPage(QWebFrame *frame, const QString &shownAddress, bool retry)
{
    QTRY_COMPARE(evaluate(frame, QStringLiteral("document.querySelector('h1') && "
                                                 "document.querySelector('h1').textContent")),
                  kTitle);
    const QString html = frame->toHtml();
    QVERIFY2(!html.contains(kKey), qPrintable(html));
    QVERIFY2(frame->toPlainText().contains(shownAddress), qPrintable(frame->toPlainText()));
    QCOMPARE(frame->findAllElements(QStringLiteral("script, iframe, object, embed, form")).count(), 0);
    QCOMPARE(linksOf(frame), retry ? QStringList{QString()} : QStringList());
}

// The page says why in words, and the number only beside them.
void checkCause(QWebFrame *frame, const QString &sentence, const QString &detail)
{
    QVERIFY2(frame->toPlainText().contains(sentence), qPrintable(frame->toPlainText()));
    QCOMPARE(frame->findFirstElement(QStringLiteral(".detail")).toPlainText(), detail);
}

// Keeps the replies it makes, for a test to abort, as the program aborts
// replies of its own.
class KeepingManager : public QNetworkAccessManager
{
public:
    QList<QPointer<QNetworkReply>> replies;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, data);
        replies << reply;
        return reply;
    }
};

} // namespace

class TestLoadErrorPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyView_data();
    void everyView();
    void outsideTextStaysText();
    void frameOfAPage();
    void tryAgain_data();
    void tryAgain();
    void nothingForLoadsStoppedOnPurpose_data();
    void nothingForLoadsStoppedOnPurpose();
    void causeInWords_data();
    void causeInWords();
    void causeInWordsOfFailuresNotMadeHere_data();
    void causeInWordsOfFailuresNotMadeHere();
    void failedFormIsNotAskedForAgain_data();
    void failedFormIsNotAskedForAgain();

private:
    QString closedAddress(quint16 port, const QString &path) const;

    WebFixture m_sites;
};

void TestLoadErrorPage::init()
{
    QVERIFY(m_sites.start());
    Globals::instance()->getAccount()->setIdentity(1, 1, kKey, 1);
    m_sites.service().setDefaultReply(FakeService::Reply::text("<html><body>page</body></html>"));
}

void TestLoadErrorPage::cleanup()
{
    m_sites.stop();
}

QString TestLoadErrorPage::closedAddress(quint16 port, const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port) + path;
}

void TestLoadErrorPage::everyView_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain view") << "plain";
    QTest::newRow("application view") << "app";
    QTest::newRow("contest view") << "contest";
    QTest::newRow("forms detector's view") << "detector";
    QTest::newRow("a view on the program's page alone, as the encoder's") << "page";
    QTest::newRow("popup dialog") << "dialog";
    QTest::newRow("window a page opened") << "window";
}

// A service page's address, its key in the query and in the path; the view
// keeps standing at it and says the load failed, as the engine's own page
// had it.
void TestLoadErrorPage::everyView()
{
    QFETCH(QString, kind);

    const quint16 port = FakeService::closedPort();
    const QString path = kKey + QStringLiteral("/app.php?auth_key=") + kKey + QStringLiteral("&x=1");
    const QUrl address(closedAddress(port, path));
    const QString shown = closedAddress(port, QStringLiteral("********/app.php?auth_key=********&x=1"));

    QWidget owner;
    std::unique_ptr<QWebView> view;
    if (kind == QLatin1String("app"))
        view = std::make_unique<AppWebView>();
    else if (kind == QLatin1String("contest"))
        view = std::make_unique<ContestWebView>(nullptr);
    else if (kind == QLatin1String("detector"))
        view = std::make_unique<FormsDetectorWebView>(nullptr);
    else if (kind == QLatin1String("page")) {
        view = std::make_unique<QWebView>();
        view->setPage(new WebPage(WebPage::OriginPolicy::EveryDocument, view.get()));
    } else if (kind != QLatin1String("dialog"))
        view = std::make_unique<WebView>();

    QWebView *failing = view.get();
    std::unique_ptr<WebViewDialog> dialog;
    if (kind == QLatin1String("dialog")) {
        dialog = std::make_unique<WebViewDialog>(address, &owner);
        failing = dialog->findChild<WebView *>();
    } else if (kind == QLatin1String("window")) {
        m_sites.service().setReply(QStringLiteral("/opener.html"),
                                   FakeService::Reply::text("<script>window.open('" + address.toEncoded()
                                                            + "', 'w');</script>"));
        view->load(QUrl(m_sites.service().baseUrl() + QStringLiteral("opener.html")));
        QTRY_VERIFY(view->findChild<WebView *>());
        failing = view->findChild<WebView *>();
    }
    QSignalSpy finished(failing, &QWebView::loadFinished);
    if (kind != QLatin1String("dialog") && kind != QLatin1String("window"))
        failing->load(address);

    checkErrorPage(failing->page()->mainFrame(), shown, true);
    QVERIFY(!finished.isEmpty());
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(failing->url(), address);
    if (kind == QLatin1String("plain")) {
        failing->resize(640, 400);
        failing->show();
        QVERIFY(QTest::qWaitForWindowExposed(failing, TestWaits::EventMs));
        Screenshots::grab(failing, QStringLiteral("load-error-page"));
    }
}

// Whatever an address holds is written as text.
void TestLoadErrorPage::outsideTextStaysText()
{
    const quint16 port = FakeService::closedPort();
    WebView view;
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.load(QUrl(closedAddress(port, QStringLiteral("<b id=\"b\">x</b>?q=<script>alert(1)</script>&auth_key=")
                                           + kKey + QStringLiteral("#\"><a href='http://127.0.0.2/'>"))));
    QVERIFY(finished.wait(TestWaits::EventMs));
    QWebFrame *frame = view.page()->mainFrame();
    QTRY_COMPARE(evaluate(frame, QStringLiteral("document.title")), QStringLiteral("Page inaccessible"));
    QVERIFY(frame->findFirstElement(QStringLiteral("#b")).isNull());
    QCOMPARE(frame->findAllElements(QStringLiteral("script")).count(), 0);
    QCOMPARE(linksOf(frame), QStringList{QString()});
    QVERIFY(!frame->toHtml().contains(kKey));
}

// A frame that cannot load says so in its place, the page around it stays;
// its link would be taken to the whole view, so it offers none.
void TestLoadErrorPage::frameOfAPage()
{
    const QString gone = closedAddress(FakeService::closedPort(), QStringLiteral("frame.html?auth_key=") + kKey);
    m_sites.service().setReply(QStringLiteral("/page.html"),
                               FakeService::Reply::text("<html><body><p id='own'>own</p><iframe src='"
                                                        + gone.toUtf8() + "'></iframe></body></html>"));
    AppWebView view;
    QSignalSpy finished(&view, &QWebView::loadFinished);
    view.load(QUrl(m_sites.service().baseUrl() + QStringLiteral("page.html")));
    QVERIFY(finished.wait(TestWaits::EventMs));
    QWebFrame *main = view.page()->mainFrame();
    QTRY_COMPARE(main->childFrames().size(), 1);
    checkErrorPage(main->childFrames().first(), QString(gone).replace(kKey, QStringLiteral("********")), false);
    QCOMPARE(evaluate(main, QStringLiteral("document.getElementById('own').textContent")), QStringLiteral("own"));
}

void TestLoadErrorPage::tryAgain_data()
{
    QTest::addColumn<QString>("kind");
    // "link": the member clicks the page's link; "reload": the view reloads.
    QTest::addColumn<QString>("how");
    QTest::newRow("plain view, link") << "plain" << "link";
    QTest::newRow("application view, link") << "app" << "link";
    QTest::newRow("application view, reload") << "app" << "reload";
}

// Once the service is back, trying again loads the address that failed, its
// key as it was, and adds nothing to the history.
void TestLoadErrorPage::tryAgain()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);

    FakeService &service = m_sites.service();
    const quint16 port = service.port();
    service.setReply(QStringLiteral("/app.php"), FakeService::Reply::text("<html><body>back</body></html>"));
    const QString base = service.baseUrl();
    const QUrl address(base + QStringLiteral("app.php?auth_key=") + kKey);
    service.stop();

    std::unique_ptr<WebView> view =
        kind == QLatin1String("app") ? std::make_unique<AppWebView>() : std::make_unique<WebView>();
    view->resize(640, 400);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get(), TestWaits::EventMs));
    view->load(address);
    QWebFrame *frame = view->page()->mainFrame();
    checkErrorPage(frame, base + QStringLiteral("app.php?auth_key=********"), true);
    const int entries = view->history()->count();

    QVERIFY(service.start(QStringLiteral("127.0.0.1"), port));
    if (how == QLatin1String("link")) {
        const QRect link = frame->findFirstElement(QStringLiteral("#reessayer")).geometry();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, link.center());
    } else {
        view->reload();
    }
    QTRY_COMPARE(frame->toPlainText(), QStringLiteral("back"));
    const QList<FakeService::Request> sent = service.getRequests(QStringLiteral("/app.php"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().queryValue(QStringLiteral("auth_key")), kKey);
    QCOMPARE(view->url(), address);
    QCOMPARE(view->history()->count(), entries);
}

void TestLoadErrorPage::nothingForLoadsStoppedOnPurpose_data()
{
    // "stop": the member stops the load; "newer": another load replaces it;
    // "abort": its reply is aborted; "frame": the page takes a frame's load
    // away; "download": a document that goes to a download.
    QTest::addColumn<QString>("how");
    QTest::newRow("stopped") << "stop";
    QTest::newRow("its reply aborted") << "abort";
    QTest::newRow("replaced by a newer load") << "newer";
    QTest::newRow("a frame's load taken away") << "frame";
    QTest::newRow("a download") << "download";
}

// The page that stood stays as it was.
void TestLoadErrorPage::nothingForLoadsStoppedOnPurpose()
{
    QFETCH(QString, how);

    FakeService &service = m_sites.service();
    service.setReply(QStringLiteral("/slow.html"), FakeService::Reply::text("slow").heldUntilReleased());
    service.setReply(QStringLiteral("/files/report.pdf"), FakeService::Reply::text("%PDF-1.4", 200, "application/pdf"));
    const QByteArray frame = how == QLatin1String("frame") ? "<iframe id='f' src='/slow.html'></iframe>" : "";
    service.setReply(QStringLiteral("/page.html"),
                     FakeService::Reply::text("<html><body style='margin:0'><a id='l' href='/files/report.pdf' "
                                              "style='display:block;height:40px'>document</a>"
                                              + frame + "</body></html>"));
    DialogSeam dialogs;
    WebView view;
    KeepingManager manager;
    if (how == QLatin1String("abort"))
        view.page()->setNetworkAccessManager(&manager);
    view.resize(640, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWaits::EventMs));
    QSignalSpy finished(&view, &QWebView::loadFinished);
    const QUrl page(service.baseUrl() + QStringLiteral("page.html"));
    view.load(page);
    if (how != QLatin1String("frame"))
        QVERIFY(finished.wait(TestWaits::EventMs));
    finished.clear();

    QWebFrame *main = view.page()->mainFrame();
    if (how == QLatin1String("stop") || how == QLatin1String("newer") || how == QLatin1String("abort")) {
        view.load(QUrl(service.baseUrl() + QStringLiteral("slow.html")));
        QVERIFY(QTest::qWaitFor([&] { return !service.getRequests(QStringLiteral("/slow.html")).isEmpty(); },
                                TestWaits::EventMs));
        if (how == QLatin1String("stop"))
            view.stop();
        else if (how == QLatin1String("newer"))
            view.load(page);
        else
            manager.replies.last()->abort();
    } else if (how == QLatin1String("frame")) {
        QVERIFY(QTest::qWaitFor([&] { return !service.getRequests(QStringLiteral("/slow.html")).isEmpty(); },
                                TestWaits::EventMs));
        evaluate(main, QStringLiteral("document.getElementById('f').src = 'about:blank'"));
    } else {
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE(dialogs.fileRequests().size(), 1);
    }
    QTRY_VERIFY(!finished.isEmpty());
    service.releaseHeld();
    QCoreApplication::processEvents();

    QCOMPARE(view.url(), page);
    QCOMPARE(evaluate(main, QStringLiteral("document.getElementById('l').textContent")), QStringLiteral("document"));
    for (QWebFrame *child : main->childFrames())
        QVERIFY2(!child->toHtml().contains(kTitle), qPrintable(child->toHtml()));
}

void TestLoadErrorPage::causeInWords_data()
{
    // "closed": nothing listens; "https": a secure address of the plain
    // service; otherwise a path of the service, which answers an error
    // without a page or drops the connection.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("detail");
    QTest::newRow("connection refused")
        << "closed" << "Le site ne répond pas : il a refusé la connexion." << "Connexion refusée (erreur réseau 1)";
    QTest::newRow("page not found, said without a page")
        << "/e404" << "Le site a répondu par une erreur : page introuvable." << "Page introuvable (erreur HTTP 404)";
    QTest::newRow("service unavailable, said without a page")
        << "/e503" << "Le site a répondu par une erreur : service indisponible."
        << "Service indisponible (erreur HTTP 503)";
    QTest::newRow("another error status") << "/e418" << "Le site a répondu par une erreur : demande refusée."
                                          << "Demande refusée (erreur HTTP 418)";
    QTest::newRow("no secure connection")
        << "https" << "La connexion sécurisée a été refusée : le certificat du site n'a pas pu être vérifié."
        << "Certificat refusé (erreur réseau 6)";
    QTest::newRow("connection cut") << "/dropped" << "Le site a coupé la connexion avant d'avoir répondu."
                                    << "Connexion coupée (erreur réseau 2)";
}

// The failures a view meets here, as the engine reports them: the member
// reads which it is, never a bare number.
void TestLoadErrorPage::causeInWords()
{
    QFETCH(QString, address);
    QFETCH(QString, sentence);
    QFETCH(QString, detail);

    FakeService &service = m_sites.service();
    for (const int status : {404, 418, 503})
        service.setReply(QStringLiteral("/e%1").arg(status), FakeService::Reply::text({}, status));
    service.setReply(QStringLiteral("/dropped"), FakeService::Reply::dropped());
    QUrl url(service.baseUrl() + address.mid(1));
    if (address == QLatin1String("closed"))
        url = QUrl(closedAddress(FakeService::closedPort(), QStringLiteral("app.php")));
    else if (address == QLatin1String("https"))
        url.setScheme(QStringLiteral("https"));

    AppWebView view;
    view.load(url);
    QWebFrame *frame = view.page()->mainFrame();
    checkErrorPage(frame, SecretMask::maskUrl(url), true);
    checkCause(frame, sentence, detail);
}

void TestLoadErrorPage::causeInWordsOfFailuresNotMadeHere_data()
{
    QTest::addColumn<int>("domain");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("detail");
    QTest::newRow("unknown host") << int(QWebPage::QtNetwork) << int(QNetworkReply::HostNotFoundError)
                                  << "Ce site est introuvable" << "Site introuvable (erreur réseau 3)";
    QTest::newRow("no answer in time") << int(QWebPage::QtNetwork) << int(QNetworkReply::TimeoutError)
                                       << "il n'a pas répondu à temps" << "Délai dépassé (erreur réseau 4)";
    QTest::newRow("proxy") << int(QWebPage::QtNetwork) << int(QNetworkReply::ProxyNotFoundError)
                           << "vérifiez les réglages du proxy" << "Erreur du proxy (erreur réseau 103)";
    QTest::newRow("the engine's own") << int(QWebPage::WebKit) << 103 << "La page n'a pas pu être chargée."
                                      << "Erreur inattendue (erreur du navigateur 103)";
}

// Those that need a name server, a slow site or a proxy, written as the
// engine hands them over.
void TestLoadErrorPage::causeInWordsOfFailuresNotMadeHere()
{
    QFETCH(int, domain);
    QFETCH(int, error);
    QFETCH(QString, sentence);
    QFETCH(QString, detail);

    QWebView view;
    view.setHtml(QString::fromUtf8(LoadErrorPage::html(QUrl(QStringLiteral("http://127.0.0.1/a")),
                                                       QWebPage::ErrorDomain(domain), error, false, true)));
    QWebFrame *frame = view.page()->mainFrame();
    checkCause(frame, sentence, detail);
}

void TestLoadErrorPage::failedFormIsNotAskedForAgain_data()
{
    QTest::addColumn<QString>("kind");
    // "refused": nothing reached the site; "answer": it answered an error.
    QTest::addColumn<QString>("failure");
    // "link": the page's link; "reload": the view reloads, as the contest
    // page's button does.
    QTest::addColumn<QString>("how");
    QTest::newRow("application view, refused, link") << "app" << "refused" << "link";
    QTest::newRow("application view, error answer, reload") << "app" << "answer" << "reload";
    QTest::newRow("plain view, error answer, link") << "plain" << "answer" << "link";
    QTest::newRow("contest view, refused, reload") << "contest" << "refused" << "reload";
}

// Asked for again without its body, a form's address gives a page that
// answers nothing the member sent, or sends the form empty: the page says
// what became of the form, and leads back to it, once the site is back too.
void TestLoadErrorPage::failedFormIsNotAskedForAgain()
{
    QFETCH(QString, kind);
    QFETCH(QString, failure);
    QFETCH(QString, how);

    FakeService &site = m_sites.service();
    const quint16 port = site.port();
    site.setReply(QStringLiteral("/entry"), FakeService::Reply::text({}, 503));
    const QUrl form(m_sites.otherSite().baseUrl() + QStringLiteral("form.html"));
    m_sites.otherSite().setReply(QStringLiteral("/form.html"),
                                 FakeService::Reply::text("<html><body><form id='f' method='post' action='"
                                                          + site.baseUrl().toUtf8()
                                                          + "entry'><input name='prenom' value='Camille'></form>"
                                                            "</body></html>"));
    const bool refused = failure == QLatin1String("refused");
    if (refused)
        site.stop();

    std::unique_ptr<WebView> view;
    if (kind == QLatin1String("app"))
        view = std::make_unique<AppWebView>();
    else if (kind == QLatin1String("contest"))
        view = std::make_unique<ContestWebView>(nullptr);
    else
        view = std::make_unique<WebView>();
    view->resize(640, 400);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get(), TestWaits::EventMs));
    QSignalSpy finished(view.get(), &QWebView::loadFinished);
    view->load(form);
    QVERIFY(finished.wait(TestWaits::EventMs));
    QWebFrame *frame = view->page()->mainFrame();
    frame->evaluateJavaScript(QStringLiteral("document.getElementById('f').submit()"));

    const QString said = refused ? QStringLiteral("Votre formulaire n'a pas été envoyé")
                                 : QStringLiteral("L'envoi de votre formulaire n'a pas abouti");
    QTRY_COMPARE(evaluate(frame, QStringLiteral("document.querySelector('h1') && "
                                                "document.querySelector('h1').textContent")),
                  said);
    QCOMPARE(frame->findAllElements(QStringLiteral("script, form")).count(), 0);
    QCOMPARE(frame->findFirstElement(QStringLiteral("a")).toPlainText(), QStringLiteral("Revenir au formulaire"));
    const int sent = refused ? 0 : 1;
    QCOMPARE(site.getRequests(QStringLiteral("/entry")).size(), sent);
    if (refused)
        QVERIFY(site.start(QStringLiteral("127.0.0.1"), port));

    if (how == QLatin1String("link")) {
        const QRect link = frame->findFirstElement(QStringLiteral("a")).geometry();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, link.center());
    } else {
        view->reload();
    }
    QTRY_COMPARE(view->url(), form);
    QTRY_COMPARE(evaluate(frame, QStringLiteral("document.forms.length")), QStringLiteral("1"));
    QCOMPARE(site.getRequests(QStringLiteral("/entry")).size(), sent);
}

TOLVI_TEST_GUI_MAIN(TestLoadErrorPage)
#include "tst_LoadErrorPage.moc"
