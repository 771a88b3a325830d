// The windows pages open: a few at most for each gesture of the member in
// every view that opens them, and every one of them closed with what opened
// it, whatever it was doing.

#include "TolviGuiTest.h"

#include "ContestViewTest.h"
#include "LogCapture.h"
#include "ViewOfKind.h"
#include "WebFixture.h"
#include "WebView.h"
#include "WebViewDialog.h"

#include <QPointer>
#include <QSignalSpy>
#include <QWebFrame>

namespace {

const QString kRefused = QStringLiteral("that one gesture of the member allows are refused !");
// Long enough for a request that should not come to have come.
const int kQuietMs = 500;

// The windows a view opened, as they stand below it.
int openedWindows(const QWidget *view)
{
    int count = 0;
    for (const QWidget *child : view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->findChild<WebView *>())
            ++count;
    }
    return count;
}

// A page whose one button, over its top left corner (where the tests click),
// runs onclick.
FakeService::Reply buttonPage(const QByteArray &onclick, const QByteArray &script = QByteArray())
{
    return FakeService::Reply::text("<html><body style='margin:0'><button onclick=\"" + onclick
                                    + "\" style='position:absolute;left:0;top:0;width:200px;height:100px'>Ici"
                                      "</button><script>"
                                    + script + "</script></body></html>");
}

bool waitForLoad(QWebView *view)
{
    QSignalSpy finished(view, &QWebView::loadFinished);
    return finished.wait(TestWaits::EventMs);
}

QString evaluate(QWebView *view, const QString &script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script).toString();
}

} // namespace

class TestPageWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fewWindowsForEachGesture_data();
    void fewWindowsForEachGesture();
    void typingIsNoGesture();
    void openedWindowsClosed();

private:
    QUrl page(const QString &path) const { return QUrl(m_sites.service().baseUrl() + path.mid(1)); }

    WebFixture m_sites;
};

void TestPageWindows::init()
{
    QVERIFY(m_sites.start());
    m_sites.service().setDefaultReply(FakeService::Reply::text("<html><body>page</body></html>"));
}

void TestPageWindows::cleanup()
{
    m_sites.stop();
}

// A page whose load, then each click on its button, loops over window.open:
// two windows each time (a pop-up and a pop-under), the rest refused, once
// in the log. The windows' own pages open nothing until the member's gesture
// in them.
void TestPageWindows::fewWindowsForEachGesture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain view") << "plain";
    QTest::newRow("application view") << "app";
    QTest::newRow("contest view") << "contest";
    QTest::newRow("forms detector's view") << "detector";
}

void TestPageWindows::fewWindowsForEachGesture()
{
    QFETCH(QString, kind);

    m_sites.service().setReply(
        QStringLiteral("/loop.html"),
        buttonPage("openMany()",
                   "function openMany() { for (var i = 0; i < 50; i++) window.open('/w.html?' + i); } openMany();"));
    m_sites.service().setReply(QStringLiteral("/w.html"),
                               FakeService::Reply::text("<script>window.open('/w.html'); window.open('/w.html');"
                                                        "document.title = 'ouverte';</script>"));
    LogCapture log;
    ViewOfKind view;
    QVERIFY(view.load(kind, page("/loop.html"), m_sites.service()));
    QWebView *shown = view.get();
    shown->resize(400, 300);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown, TestWaits::EventMs));
    QTRY_VERIFY(evaluate(shown, QStringLiteral("typeof openMany")) == QLatin1String("function"));
    QCOMPARE(openedWindows(shown), 2);

    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(shown, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
        QCOMPARE(openedWindows(shown), 2 + 2 * click);
    }
    const QList<WebView *> windows = shown->findChildren<WebView *>();
    QCOMPARE(windows.size(), 6);
    for (WebView *window : windows)
        QTRY_COMPARE(window->title(), QStringLiteral("ouverte"));
    // Once for each gesture of the view's own, once for each window's page.
    QCOMPARE(log.getLines(QtWarningMsg).filter(kRefused).size(), 3 + 6);
}

// The member's triple click starts a keyboard run on a page that opens two
// windows on every key: the click's gesture allows its two, the keys the
// program types allow none.
void TestPageWindows::typingIsNoGesture()
{
    using namespace ContestViewTest;
    m_sites.service().setReply(
        QStringLiteral("/keys.html"),
        FakeService::Reply::text("<html><body style='margin:0'><input id='prenom' autocomplete='off'"
                                 " style='position:absolute;left:0;top:0;width:200px;height:100px'><script>"
                                 "document.addEventListener('keydown', function () {"
                                 " window.open('/w.html'); window.open('/w.html'); });</script></body></html>"));
    logIn();
    ContestWebView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWaits::EventMs));
    QVERIFY(openContest(view, contest(7, page("/keys.html").toString()),
                        step(7, 1, DataContestStep::KeyboardSimulation, QStringLiteral("\"abcdefgh\""))));
    QSignalSpy ended(&view, &ContestWebView::sig_processEnded);
    for (int click = 0; click < 3; ++click)
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QVERIFY(ended.wait(TestWaits::EventMs));

    QCOMPARE(evaluate(&view, QStringLiteral("document.getElementById('prenom').value")), QStringLiteral("abcdefgh"));
    QCOMPARE(openedWindows(&view), 2);
}

// A window the page opened, a window that window's page opened in turn,
// polling the service, and a window view: all go with their opener's
// windows, at once out of sight and silent.
void TestPageWindows::openedWindowsClosed()
{
    const QString poll = QStringLiteral("/poll");
    m_sites.service().setReply(QStringLiteral("/first.html"), buttonPage("window.open('/second.html')"));
    m_sites.service().setReply(QStringLiteral("/second.html"),
                               FakeService::Reply::text("<script>setInterval(function () { var r = new XMLHttpRequest();"
                                                        " r.open('GET', '/poll'); r.send(); }, 50);</script>"));
    WebView opener;
    opener.load(page("/opener.html"));
    QVERIFY(waitForLoad(&opener));
    evaluate(&opener, QStringLiteral("window.open('/first.html'); 1"));
    QTRY_VERIFY(opener.findChild<WebView *>());
    WebView *first = opener.findChild<WebView *>();
    QVERIFY(QTest::qWaitForWindowExposed(first->window(), TestWaits::EventMs));
    QTRY_VERIFY(evaluate(first, QStringLiteral("document.body ? document.body.textContent : ''")) == "Ici");
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    auto *windowView = new WebViewDialog(page("/dialog.html"), &opener);
    windowView->show();
    QTRY_VERIFY(m_sites.service().getRequests(poll).size() >= 2);
    QCOMPARE(openedWindows(&opener), 2);
    QList<QPointer<QWidget>> windows;
    for (WebView *view : opener.findChildren<WebView *>())
        windows << view->window();
    QCOMPARE(windows.size(), 3);

    opener.closeOpenedWindows();
    for (const QPointer<QWidget> &window : qAsConst(windows))
        QVERIFY(!window->isVisible());
    const int polled = m_sites.service().getRequests(poll).size();
    QTest::qWait(kQuietMs);
    QCOMPARE(m_sites.service().getRequests(poll).size(), polled);
    for (const QPointer<QWidget> &window : qAsConst(windows))
        QVERIFY(!window);
    // The opener's own page goes on.
    QCOMPARE(evaluate(&opener, QStringLiteral("document.body.textContent")), QStringLiteral("page"));
}

TOLVI_TEST_GUI_MAIN(TestPageWindows)
#include "tst_PageWindows.moc"
