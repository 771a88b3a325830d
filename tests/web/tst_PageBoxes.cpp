// What a page's own boxes leave the member: only the page's own view waits
// for the answer, a page that keeps asking can be stopped, and whoever takes
// the page away while its box waits ends its script first, so that none
// comes after.

#include "TolviGuiTest.h"

#include "Clock.h"
#include "ContestViewTest.h"
#include "DialogSeam.h"
#include "LogCapture.h"
#include "ModalWatcher.h"
#include "ScriptPark.h"
#include "WebFixture.h"
#include "WebView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>

#include <functional>
#include <map>

namespace {

const QString kStopText = QStringLiteral("Empêcher cette page d'ouvrir d'autres boîtes de dialogue");
// Long enough for a box that should not come to have come.
const int kQuietMs = 500;

// A page that asks for boxes without end once loaded.
const QByteArray kLoopingPage = "<html><body>boucle<script>"
                                "window.onload = function () { setTimeout(function () {"
                                "var n = 0; while (true) alert('Encore ' + (n++));"
                                "}, 0); };"
                                "</script></body></html>";

// A page that keeps its own alert, one of three ways, and asks for boxes
// without end once started: until the element "m" is marked, which only the
// test does (or, should the program never turn again, for twenty seconds).
const QByteArray kKeepingPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body><div id="m"></div><script>
var kind = location.search.slice(1);
var held = window.alert;
if (kind == 'pinned')
  Object.defineProperty(window, 'alert', {value: held, writable: false, configurable: false});
function ask(n) {
  if (kind == 'held') held('Encore ' + n);
  else if (kind == 'pinned') alert('Encore ' + n);
  else { try { alert('Encore ' + n); } catch (e) {} }
}
function start() {
  var m = document.getElementById('m'), end = Date.now() + 20000, n = 0;
  while (!m.hasAttribute('data-free') && Date.now() < end) ask(n++);
}
</script></body></html>)";

bool waitForLoad(QWebView *view)
{
    QSignalSpy finished(view, &QWebView::loadFinished);
    return finished.wait(TestWaits::EventMs);
}

QString evaluate(QWebView *view, const QString &script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script).toString();
}

// The boxes a test case shows for real, visible now.
int visibleBoxes()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

} // namespace

class TestPageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void offerToStop_data();
    void offerToStop();
    void stopHoldsForTheDocument();
    void loopStoppedByTheMember();
    void boxHoldsOnlyItsView();
    void takenAwayWhileABoxWaits_data();
    void takenAwayWhileABoxWaits();
    void keptBoxesWait_data();
    void keptBoxesWait();
    void stoppedFrameLoopLeavesThePageItsBoxes();

private:
    QUrl page(const QString &path) const { return QUrl(m_sites.service().baseUrl() + path.mid(1)); }

    WebFixture m_sites;
};

void TestPageBoxes::init()
{
    QVERIFY(m_sites.start());
}

void TestPageBoxes::cleanup()
{
    Clock::setNowProvider({});
    m_sites.stop();
}

// Four boxes in a row: from the second, the member is offered to stop them;
// once stopped, the rest are answered at once.
void TestPageBoxes::offerToStop_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("answers"); // as the page heard them
    QTest::addColumn<int>("asked");

    QTest::newRow("alerts, stopped") << "alert(i)" << true << "undefined|undefined|undefined|undefined" << 2;
    QTest::newRow("confirmations, stopped") << "confirm(i)" << true << "true|true|false|false" << 2;
    QTest::newRow("questions, stopped") << "prompt(i, 'Camille')" << true << "Dominique|Dominique|null|null" << 2;
    QTest::newRow("confirmations, not stopped") << "confirm(i)" << false << "true|true|true|true" << 4;
}

void TestPageBoxes::offerToStop()
{
    QFETCH(QString, call);
    QFETCH(bool, stopped);
    QFETCH(QString, answers);
    QFETCH(int, asked);

    DialogSeam dialogs;
    dialogs.setDefaultInput(QStringLiteral("Dominique"));
    dialogs.setCheckBoxAnswer(stopped);
    m_sites.service().setReply(QStringLiteral("/ask.html"),
                               FakeService::Reply::text("<script>var a = []; for (var i = 0; i < 4; i++) a.push(String("
                                                        + call.toUtf8() + ")); document.title = a.join('|');</script>"));
    WebView view;
    view.load(page("/ask.html"));
    QVERIFY(waitForLoad(&view));

    QCOMPARE(view.title(), answers);
    QStringList offers;
    for (const Dialogs::Box &box : dialogs.boxes())
        offers << box.checkBoxText;
    for (const Dialogs::InputRequest &request : dialogs.inputRequests())
        offers << request.checkBoxText;
    QStringList expected{QString()};
    while (expected.size() < asked)
        expected << kStopText;
    QCOMPARE(offers, expected);
}

// Stopped for the document shown: a box long after the last answer offers
// nothing, and the next document has its boxes again.
void TestPageBoxes::stopHoldsForTheDocument()
{
    QDateTime now = QDateTime::currentDateTime();
    Clock::setNowProvider([&now] { return now; });
    DialogSeam dialogs;
    dialogs.setCheckBoxAnswer(true);
    m_sites.service().setDefaultReply(FakeService::Reply::text("<html><body>page</body></html>"));
    WebView view;
    view.load(page("/first.html"));
    QVERIFY(waitForLoad(&view));

    evaluate(&view, QStringLiteral("alert('un'); 1"));
    now = now.addSecs(4);
    evaluate(&view, QStringLiteral("alert('deux'); 1"));
    QCOMPARE(dialogs.boxes().size(), 2);
    QVERIFY(dialogs.boxes().at(1).checkBoxText.isEmpty());

    // Within a second of the last answer: offered, and stopped.
    evaluate(&view, QStringLiteral("alert('trois'); 1"));
    QCOMPARE(evaluate(&view, QStringLiteral("String(confirm('quatre'))")), QStringLiteral("false"));
    QCOMPARE(dialogs.boxes().size(), 3);
    QCOMPARE(dialogs.boxes().at(2).checkBoxText, kStopText);

    view.load(page("/second.html"));
    QVERIFY(waitForLoad(&view));
    QCOMPARE(evaluate(&view, QStringLiteral("String(confirm('cinq'))")), QStringLiteral("true"));
    QCOMPARE(dialogs.boxes().size(), 4);
    QVERIFY(dialogs.boxes().at(3).checkBoxText.isEmpty());
}

// A loop of boxes the member stopped would hold the program for good: its
// script ends, and the program goes on.
void TestPageBoxes::loopStoppedByTheMember()
{
    DialogSeam dialogs;
    dialogs.setCheckBoxAnswer(true);
    LogCapture log;
    m_sites.service().setReply(QStringLiteral("/loop.html"), FakeService::Reply::text(kLoopingPage));
    WebView view;
    view.load(page("/loop.html"));
    QVERIFY(waitForLoad(&view));

    QTRY_VERIFY(!log.getLines(QtWarningMsg).filter(QStringLiteral("keeps asking for boxes")).isEmpty());
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(evaluate(&view, QStringLiteral("document.readyState")), QStringLiteral("complete"));
}

// A box waits for the member's answer in front of its page's view alone:
// no window is blocked, other windows take clicks, the page's view none.
void TestPageBoxes::boxHoldsOnlyItsView()
{
    m_sites.service().setReply(QStringLiteral("/ask.html"),
                               FakeService::Reply::text(
                                   "<html><body style='margin:0'><button id='b' onclick='window.clicked = true'"
                                   " style='position:absolute;left:0;top:0;width:200px;height:100px'>Ici</button>"
                                   "<script>window.clicked = false;"
                                   "window.onload = function () { setTimeout(function () {"
                                   "alert('Attendez'); document.title = 'répondu'; }, 0); };</script></body></html>"));
    QPushButton elsewhere(QStringLiteral("Ailleurs"));
    QSignalSpy elsewhereClicked(&elsewhere, &QPushButton::clicked);
    elsewhere.show();
    WebView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWaits::EventMs));

    QStringList seen;
    ModalWatcher boxes(
        [&](QDialog *box) {
            seen << (QApplication::activeModalWidget() ? QStringLiteral("a window is blocked")
                                                       : QStringLiteral("no window blocked"));
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
            QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
            box->accept();
        },
        ModalWatcher::Boxes::Taken);
    view.load(page("/ask.html"));

    QTRY_COMPARE(view.title(), QStringLiteral("répondu"));
    QCOMPARE(boxes.getShown(), QStringList{"QMessageBox: Tolvi - Message de la page"});
    QCOMPARE(seen, QStringList{"no window blocked"});
    QCOMPARE(elsewhereClicked.size(), 1);
    QCOMPARE(evaluate(&view, QStringLiteral("String(window.clicked)")), QStringLiteral("false"));
    // Answered, the view takes the member's clicks again.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QCOMPARE(evaluate(&view, QStringLiteral("String(window.clicked)")), QStringLiteral("true"));
}

// A window a page opened loops on boxes; the first one is up when its
// window goes or its document is replaced: no box comes after, the window
// is gone and the program goes on.
void TestPageBoxes::takenAwayWhileABoxWaits_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("the member closes the window") << "close";
    QTest::newRow("its opener closes its windows") << "opener";
    QTest::newRow("the window is deleted") << "delete";
    QTest::newRow("its document is replaced") << "replace";
}

void TestPageBoxes::takenAwayWhileABoxWaits()
{
    QFETCH(QString, way);

    m_sites.service().setReply(QStringLiteral("/loop.html"), FakeService::Reply::text(kLoopingPage));
    m_sites.service().setReply(QStringLiteral("/opener.html"),
                               FakeService::Reply::text("<html><body>opener</body></html>"));
    WebView opener;
    opener.load(page("/opener.html"));
    QVERIFY(waitForLoad(&opener));
    evaluate(&opener, QStringLiteral("window.open('/loop.html'); 1"));
    QTRY_VERIFY(opener.findChild<WebView *>());
    QPointer<WebView> popup = opener.findChild<WebView *>();
    QPointer<QWidget> window = popup->window();

    const std::map<QString, std::function<void()>> ways = {
        {QStringLiteral("close"), [&] { window->close(); }},
        {QStringLiteral("opener"), [&] { opener.closeOpenedWindows(); }},
        {QStringLiteral("delete"), [&] { delete window.data(); }},
        {QStringLiteral("replace"), [&] { popup->abandonPage([&] { popup->setHtml(QStringLiteral("<p>autre</p>")); }); }},
    };
    ModalWatcher boxes([&](QDialog *) { ways.at(way)(); }, ModalWatcher::Boxes::Taken);

    QTRY_COMPARE(boxes.getShown().size(), 1);
    QTRY_COMPARE(visibleBoxes(), 0);
    QTest::qWait(kQuietMs);
    QCOMPARE(boxes.getShown().size(), 1);
    if (way == QLatin1String("replace")) {
        QVERIFY(popup);
        QCOMPARE(evaluate(popup, QStringLiteral("document.body.textContent")), QStringLiteral("autre"));
    } else {
        QTRY_VERIFY(!window);
    }
    QVERIFY(!opener.findChild<QMessageBox *>());
}

// A contest's page keeps its alert (held, pinned, or called inside
// try/catch) and loops on it; the member stops its boxes, closes the
// contest or goes to the next one while its first box waits. The script's
// calls are then answered at once, and once it is clear that it never
// returns, it waits in a loop of the program's own: the program answers the
// member's input again (a click elsewhere is taken), and the contest view
// goes on with a page of its own, showing what the member asked for. The
// test lets the script go once it has seen that.
void TestPageBoxes::keptBoxesWait_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("way");

    for (const char *kind : {"held", "pinned", "caught"}) {
        for (const char *way : {"stopped", "closed", "next"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind, way))) << kind << way;
    }
}

void TestPageBoxes::keptBoxesWait()
{
    QFETCH(QString, kind);
    QFETCH(QString, way);
    using namespace ContestViewTest;

    // An organiser's pages: the service's own would get the member's key.
    FakeService &organiser = m_sites.otherSite();
    organiser.setReply(QStringLiteral("/kept.html"), FakeService::Reply::text(kKeepingPage));
    organiser.setReply(QStringLiteral("/next.html"), FakeService::Reply::text("<html><body>Concours suivant</body></html>"));
    logIn();
    ContestWebView view;
    QVERIFY(openContest(view, contest(7, organiser.baseUrl() + "kept.html?" + kind),
                        step(7, 1, DataContestStep::None)));
    const QPointer<QWebPage> keeping = view.page();
    QWebElement marker = keeping->mainFrame()->findFirstElement(QStringLiteral("#m"));
    QVERIFY(!marker.isNull());

    QPushButton elsewhere(QStringLiteral("Ailleurs"));
    elsewhere.show();
    QSignalSpy clicked(&elsewhere, &QPushButton::clicked);
    QElapsedTimer sinceTheMember;
    qint64 answeredAfter = -1;
    // Once the member has acted, the program's next turn: the click, then
    // the script let go.
    const auto memberActs = [&] {
        sinceTheMember.start();
        QTimer::singleShot(0, &elsewhere, [&] {
            answeredAfter = sinceTheMember.elapsed();
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
            marker.setAttribute(QStringLiteral("data-free"), QStringLiteral("1"));
            ScriptPark::of(qApp)->release();
        });
    };
    DialogSeam dialogs;
    dialogs.setCheckBoxAnswer(way == QLatin1String("stopped"));
    dialogs.setBoxObserver([&](const Dialogs::Box &box) {
        if (way == QLatin1String("stopped")) {
            if (box.checkBox)
                memberActs();
            return;
        }
        if (dialogs.boxes().size() > 1)
            return;
        memberActs();
        if (way == QLatin1String("closed"))
            view.showLoadingPage();
        else
            view.loadContestPage(contest(8, organiser.baseUrl() + QStringLiteral("next.html")));
    });
    LogCapture log;
    evaluate(&view, QStringLiteral("start(); 1"));

    QVERIFY2(answeredAfter >= 0 && answeredAfter < TestWaits::EventMs, qPrintable(QString::number(answeredAfter)));
    QCOMPARE(clicked.size(), 1);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ void ScriptPark::wait(bool) ] A page's script the program stopped "
                                                       "goes on asking for boxes: it waits until the program's end.")));
    // The page kept for the script goes once the script has let go of it.
    QTRY_VERIFY(!keeping);
    QVERIFY(view.page());
    if (way == QLatin1String("stopped"))
        QCOMPARE(evaluate(&view, QStringLiteral("document.body ? document.body.textContent : ''")), QString());
    else if (way == QLatin1String("closed"))
        QTRY_COMPARE(evaluate(&view, QStringLiteral("document.body.textContent")), QStringLiteral("Chargement..."));
    else
        QTRY_COMPARE(evaluate(&view, QStringLiteral("document.body ? document.body.textContent : ''")),
                     QStringLiteral("Concours suivant"));
}

// An advertisement's frame loops on boxes beside the contest page's own
// form: the member stops the advertisement's boxes, its script is ended,
// and the page's own confirm() still asks the member.
void TestPageBoxes::stoppedFrameLoopLeavesThePageItsBoxes()
{
    DialogSeam dialogs;
    dialogs.setCheckBoxAnswer(true);
    m_sites.service().setReply(QStringLiteral("/pub.html"),
                               FakeService::Reply::text("<html><body>pub<script>window.onload = function () {"
                                                        " setTimeout(function () { while (true) alert('Gagnez !'); },"
                                                        " 0); };</script></body></html>"));
    m_sites.service().setReply(QStringLiteral("/form.html"),
                               FakeService::Reply::text("<html><body><iframe src='/pub.html'></iframe><script>"
                                                        "window.send = function () {"
                                                        " return confirm('Valider votre participation ?') ?"
                                                        " 'envoyé' : 'gardé'; };</script></body></html>"));
    LogCapture log;
    WebView view;
    view.load(page("/form.html"));
    QVERIFY(waitForLoad(&view));
    QTRY_VERIFY(!log.getLines(QtWarningMsg).filter(QStringLiteral("keeps asking for boxes")).isEmpty());
    QCOMPARE(dialogs.boxes().size(), 2);

    QCOMPARE(evaluate(&view, QStringLiteral("send()")), QStringLiteral("envoyé"));
    QCOMPARE(dialogs.boxes().size(), 3);
    QCOMPARE(dialogs.boxes().at(2).title, QStringLiteral("Tolvi - Confirmation"));
    QCOMPARE(dialogs.boxes().at(2).text, QStringLiteral("Valider votre participation ?"));
}

TOLVI_TEST_GUI_MAIN(TestPageBoxes)
#include "tst_PageBoxes.moc"
