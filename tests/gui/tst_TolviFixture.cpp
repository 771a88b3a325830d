// What one case of the application's tests leaves to the next: the program's
// loop ended, or a case's end, must not change the web engine, whose pages'
// timers run as they do at a program's start.

#include "TolviGuiTest.h"

#include "TolviFixture.h"

#include <QWebFrame>
#include <QWebView>

namespace {

const QString kTimedPage = QStringLiteral("/minuterie.html");
const QString kNextPage = QStringLiteral("/suite.html");

} // namespace

class TestTolviFixture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pageTimersOutliveTheLoop_data();
    void pageTimersOutliveTheLoop();

private:
    void serveTimedPages();
    // A fresh view of the page whose timer sends it on by script: true once
    // the service was asked for the next page.
    bool timerLeadsOn();

    TolviFixture m_fixture;
};

void TestTolviFixture::init()
{
    QVERIFY(m_fixture.setUp());
    serveTimedPages();
}

void TestTolviFixture::cleanup()
{
    m_fixture.tearDown();
}

void TestTolviFixture::serveTimedPages()
{
    m_fixture.service->setReply(
        kTimedPage, FakeService::Reply::text("<html><body><script>setTimeout(function () {"
                                             " location.href = '/suite.html'; }, 0);</script></body></html>"));
    m_fixture.service->setReply(kNextPage, FakeService::Reply::text("<html><body>suite</body></html>"));
}

bool TestTolviFixture::timerLeadsOn()
{
    const int asked = m_fixture.service->getRequests(kNextPage).size();
    QWebView view;
    view.load(QUrl(m_fixture.service->baseUrl() + kTimedPage.mid(1)));
    return QTest::qWaitFor([&] { return m_fixture.service->getRequests(kNextPage).size() > asked; },
                           TestWaits::EventMs);
}

void TestTolviFixture::pageTimersOutliveTheLoop_data()
{
    QTest::addColumn<bool>("programQuits");
    QTest::newRow("the program's loop quits") << true;
    QTest::newRow("a case ends") << false;
}

// A page open through the loop keeps counting, and a page opened after it
// runs its timer and the navigation it asks for.
void TestTolviFixture::pageTimersOutliveTheLoop()
{
    QFETCH(bool, programQuits);
    QVERIFY(timerLeadsOn());
    QWebView open;
    open.setHtml(QStringLiteral("<script>var ticks = 0; setInterval(function () { ++ticks; }, 1);</script>"));
    const auto ticks = [&open] {
        return open.page()->mainFrame()->evaluateJavaScript(QStringLiteral("ticks")).toInt();
    };
    QTRY_VERIFY(ticks() > 0);

    if (programQuits) {
        QCOMPARE(m_fixture.runEventLoop([] { QCoreApplication::quit(); }), 0);
    } else {
        m_fixture.tearDown();
        QVERIFY(m_fixture.setUp());
        serveTimedPages();
    }
    const int before = ticks();
    QTRY_VERIFY(ticks() > before);
    QVERIFY(timerLeadsOn());
}

TOLVI_TEST_GUI_MAIN(TestTolviFixture)
#include "tst_TolviFixture.moc"
