// What goes with a contest when the member leaves it or goes on to the
// next: the windows its pages opened, its page whatever its boxes and its
// leave prompt do, so that the contest view shows what the member chose.

#include "TolviGuiTest.h"

#include "ContestPage.h"
#include "ContestPageTest.h"
#include "ContestWebView.h"
#include "DialogSeam.h"
#include "MainWindowFixture.h"
#include "ModalWatcher.h"
#include "Screenshots.h"
#include "VirtualDisplay.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <functional>

using namespace ContestPageTest;

namespace {

const QString kSecondPath = QStringLiteral("/contest/second.html");
const QString kElsewherePath = QStringLiteral("/contest/elsewhere.html");
const QString kLeaveText = QStringLiteral("Votre participation sera perdue.");
// Long enough for a load or a box that should not come to have come.
const int kQuietMs = 500;

QString shownText(QWebView *view)
{
    return evaluate(view, QStringLiteral("document.body ? document.body.textContent : ''"));
}

} // namespace

class TestContestPageLeaving : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowsGoWithTheContest_data();
    void windowsGoWithTheContest();
    void leavePrompt_data();
    void leavePrompt();
    void leavePromptOnScreen();
    void boxLoop_data();
    void boxLoop();

private:
    void addWays();
    void leave(const QString &way);
    void open(uint id);
    void serveFirst(const QByteArray &body);
    ContestPage *page() const { return m_fixture.window()->findChild<ContestPage *>(); }
    ContestWebView *view() const { return page()->getContestWebView(); }
    void lookAt(QWidget *window, const QString &name);

    MainWindowFixture m_fixture;
    // On an X server, the test's windows as a window manager frames them.
    VirtualDisplay m_display;
    bool m_managed = false;
};

void TestContestPageLeaving::initTestCase()
{
    if (m_display.useOwnDisplay())
        m_managed = m_display.startWindowManager();
}

// The window as it shows, and under a window manager the whole screen with
// it, framed.
void TestContestPageLeaving::lookAt(QWidget *window, const QString &name)
{
    QVERIFY(QTest::qWaitForWindowExposed(window, TestWaits::EventMs));
    QVERIFY(!Screenshots::grab(window, name).isEmpty());
    if (!m_managed)
        return;
    const QImage screen = m_display.grabFramed(quint32(window->winId()));
    QVERIFY(!screen.isNull());
    QVERIFY(!Screenshots::save(screen, QStringLiteral("xcb/") + name + QStringLiteral("-screen")).isEmpty());
}

void TestContestPageLeaving::init()
{
    QVERIFY(m_fixture.start());
    Globals::instance()->setIncompleteProfileWarningEnabled(false);
    FakeService &organiser = m_fixture.otherSite();
    organiser.setReply(kSecondPath, FakeService::Reply::text("<html><body>second</body></html>"));
    organiser.setReply(kElsewherePath, FakeService::Reply::text("<html><body>ailleurs</body></html>"));
    DataContest second = contest(102, organiser, {QStringLiteral("Participez")});
    second.setPageURL(organiser.baseUrl() + kSecondPath.mid(1));
    auto &contests = Globals::instance()->getAccount()->getProfile()->getContests();
    contests.insert(101, contest(101, organiser, {QStringLiteral("Participez")}));
    contests.insert(102, second);
    m_fixture.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture.window(), TestWaits::EventMs));
}

void TestContestPageLeaving::cleanup()
{
    m_fixture.stop();
    Globals::instance()->getAccount()->getProfile()->getContests().clear();
    Globals::instance()->setIncompleteProfileWarningEnabled(true);
}

void TestContestPageLeaving::serveFirst(const QByteArray &body)
{
    m_fixture.otherSite().setReply(kEntryPath, FakeService::Reply::text("<html><body style='margin:0'>" + body
                                                                        + "</body></html>"));
}

void TestContestPageLeaving::open(uint id)
{
    QSignalSpy loaded(view(), &QWebView::loadFinished);
    m_fixture.window()->slot_openContestDisplay(id);
    QVERIFY(loaded.wait(TestWaits::EventMs));
}

void TestContestPageLeaving::addWays()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Retour") << "close";
    QTest::newRow("the next contest") << "next";
}

// The member's ways out of contest 101: its "Retour" button, or contest 102
// asked for (a second start, the forms detector's page); the program's own,
// the logout.
void TestContestPageLeaving::leave(const QString &way)
{
    if (way == QLatin1String("close"))
        widget<QPushButton>(*page(), "m_closeContestButton")->click();
    else if (way == QLatin1String("next"))
        m_fixture.window()->slot_openContestDisplay(102);
    else
        m_fixture.window()->closeSession();
}

// A click in the contest's page opens a window that keeps sending its
// opener elsewhere: it goes with the contest, and the contest view shows
// the loading page, or the next contest, and nothing else.
void TestContestPageLeaving::windowsGoWithTheContest_data()
{
    addWays();
}

void TestContestPageLeaving::windowsGoWithTheContest()
{
    QFETCH(QString, way);
    m_fixture.otherSite().setReply(QStringLiteral("/contest/popup.html"),
                                   FakeService::Reply::text("<script>setInterval(function () {"
                                                            " opener.location = '/contest/elsewhere.html'; }, 50);"
                                                            "</script>"));
    serveFirst("<button onclick=\"window.open('/contest/popup.html')\""
               " style='position:absolute;left:0;top:0;width:200px;height:100px'>Jouer</button>");
    open(101);
    QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTRY_VERIFY(view()->findChild<WebView *>());
    QPointer<QWidget> window = view()->findChild<WebView *>()->window();
    QVERIFY(window->isVisible());
    lookAt(window, QStringLiteral("contest-opened-window"));
    QTRY_COMPARE(shownText(view()), QStringLiteral("ailleurs"));

    QSignalSpy loaded(view(), &QWebView::loadFinished);
    leave(way);
    const QString shown = way == QLatin1String("next") ? QStringLiteral("second") : QStringLiteral("Chargement...");
    if (way == QLatin1String("next"))
        QVERIFY(loaded.wait(TestWaits::EventMs));
    QTRY_VERIFY(!window);
    const int sentElsewhere = m_fixture.otherSite().getRequests(kElsewherePath).size();
    QTest::qWait(kQuietMs);
    QCOMPARE(shownText(view()), shown);
    QCOMPARE(m_fixture.otherSite().getRequests(kElsewherePath).size(), sentElsewhere);
    QCOMPARE(page()->getContest().getID(), way == QLatin1String("next") ? 102u : 0u);
}

// The page asks before it goes: "Annuler" keeps the contest open with its
// page; OK lets both go, without asking twice.
void TestContestPageLeaving::leavePrompt_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("letGo");
    QTest::newRow("Retour, Annuler") << "close" << false;
    QTest::newRow("Retour, OK") << "close" << true;
    QTest::newRow("the next contest, Annuler") << "next" << false;
    QTest::newRow("the next contest, OK") << "next" << true;
}

void TestContestPageLeaving::leavePrompt()
{
    QFETCH(QString, way);
    QFETCH(bool, letGo);
    serveFirst("Grand concours<script>window.kept = 'oui';"
               "window.onbeforeunload = function () { return '" + kLeaveText.toUtf8() + "'; };</script>");
    open(101);
    DialogSeam dialogs;
    dialogs.setDefaultRole(letGo ? QMessageBox::AcceptRole : QMessageBox::RejectRole);

    QSignalSpy loaded(view(), &QWebView::loadFinished);
    leave(way);
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes().first().title, QStringLiteral("Tolvi - Confirmation"));
    QCOMPARE(dialogs.boxes().first().text, kLeaveText);
    if (!letGo) {
        QVERIFY(page()->isVisible());
        QCOMPARE(page()->getContest().getID(), 101u);
        QCOMPARE(view()->url().path(), kEntryPath);
        QCOMPARE(evaluate(view(), QStringLiteral("window.kept")), QStringLiteral("oui"));
        return;
    }
    if (way == QLatin1String("next")) {
        QVERIFY(loaded.wait(TestWaits::EventMs));
        QCOMPARE(page()->getContest().getID(), 102u);
        QCOMPARE(shownText(view()), QStringLiteral("second"));
    } else {
        QVERIFY(!page()->isVisible());
        QCOMPARE(page()->getContest().getID(), 0u);
        QCOMPARE(shownText(view()), QStringLiteral("Chargement..."));
    }
    QCOMPARE(dialogs.boxes().size(), 1);
}

// The leave prompt as the member meets it, answered "Annuler" with its
// button: the contest stays open with its page.
void TestContestPageLeaving::leavePromptOnScreen()
{
    serveFirst("Grand concours<script>window.onbeforeunload = function () { return '" + kLeaveText.toUtf8()
               + "'; };</script>");
    open(101);
    QStringList asked;
    ModalWatcher boxes(
        [&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            asked << box->windowTitle() + QStringLiteral(": ") + box->text();
            lookAt(box, QStringLiteral("contest-leave-prompt"));
            box->button(QMessageBox::Cancel)->click();
        },
        ModalWatcher::Boxes::Taken);
    widget<QPushButton>(*page(), "m_closeContestButton")->click();

    QCOMPARE(asked, QStringList{QStringLiteral("Tolvi - Confirmation: ") + kLeaveText});
    QVERIFY(page()->isVisible());
    QCOMPARE(page()->getContest().getID(), 101u);
    QCOMPARE(view()->url().path(), kEntryPath);
}

// The contest's page, or a frame of it, loops on boxes; while the first is
// up, the member leaves the contest, goes on to the next, or logs out: the
// box closes, none comes after, and the contest view shows what the member
// chose.
void TestContestPageLeaving::boxLoop_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("inFrame");
    QTest::newRow("Retour") << "close" << false;
    QTest::newRow("Retour, the loop in a frame") << "close" << true;
    QTest::newRow("the next contest") << "next" << false;
    QTest::newRow("the logout") << "logout" << false;
}

void TestContestPageLeaving::boxLoop()
{
    QFETCH(QString, way);
    QFETCH(bool, inFrame);
    const QByteArray loop = "<script>window.onload = function () { setTimeout(function () {"
                            " var n = 0; while (true) alert('Encore ' + (n++)); }, 0); };</script>";
    m_fixture.otherSite().setReply(QStringLiteral("/contest/frame.html"), FakeService::Reply::text("cadre" + loop));
    serveFirst(inFrame ? QByteArray("boucle<iframe src='/contest/frame.html'></iframe>") : "boucle" + loop);
    QSignalSpy loaded(view(), &QWebView::loadFinished);
    ModalWatcher boxes(
        [&](QDialog *box) {
            lookAt(box, QStringLiteral("contest-page-box"));
            leave(way);
        },
        ModalWatcher::Boxes::Taken);
    m_fixture.window()->slot_openContestDisplay(101);

    QTRY_COMPARE(boxes.getShown().size(), 1);
    QTRY_VERIFY(!view()->findChild<QMessageBox *>());
    const bool next = way == QLatin1String("next");
    QTRY_COMPARE(shownText(view()), next ? QStringLiteral("second") : QStringLiteral("Chargement..."));
    QTest::qWait(kQuietMs);
    QCOMPARE(boxes.getShown().size(), 1);
    QCOMPARE(page()->getContest().getID(), next ? 102u : 0u);
    QCOMPARE(page()->isVisible(), next);
}

TOLVI_TEST_GUI_MAIN(TestContestPageLeaving)
#include "tst_ContestPageLeaving.moc"
