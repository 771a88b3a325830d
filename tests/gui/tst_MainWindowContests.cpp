#include "TolviGuiTest.h"

#include "ContestPage.h"
#include "ContestPageTest.h"
#include "ContestWebView.h"
#include "ContestsList.h"
#include "DialogSeam.h"
#include "EventsSimulator.h"
#include "IncompleteProfileDialog.h"
#include "MainWindowFixture.h"
#include "NavigationMenu.h"
#include "Screenshots.h"
#include "ServicePayloads.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

using namespace ContestPageTest;

namespace {

const QString kContestDataPage = QStringLiteral("/app_contest_data.php");
const QString kRunningContestKey = QStringLiteral("ContestWatcher/RunningContest");

// Answers the incomplete-profile question as soon as it shows.
void answerIncompleteProfile(bool yes, bool dontShowAgain)
{
    QTimer::singleShot(0, [yes, dontShowAgain] {
        auto *dialog = qobject_cast<IncompleteProfileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->findChild<QCheckBox *>()->setChecked(dontShowAgain);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == (yes ? QStringLiteral("Oui") : QStringLiteral("Non")))
                button->click();
        }
    });
}

} // namespace

// How the main window hands contests to its contest page and takes them
// back: from which page, from the service, past the incomplete-profile
// question, and at the member's logout.
class TestMainWindowContests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingShowsTheBookmarkOnlyFromTheList_data();
    void openingShowsTheBookmarkOnlyFromTheList();
    void contestFetchedFromTheService();
    void incompleteProfile_data();
    void incompleteProfile();
    void openingAnotherClosesTheFirst();
    void logoutClosesThePlayingContest();
    void resizeFitsTheContestPage();

private:
    void addContest(uint id, const QStringList &steps = {QStringLiteral("Participez")});
    void open(uint id);
    ContestPage *page() const { return m_fixture.window()->findChild<ContestPage *>(); }
    QStackedWidget *pages() const { return qobject_cast<QStackedWidget *>(m_fixture.window()->centralWidget()); }

    MainWindowFixture m_fixture;
};

void TestMainWindowContests::init()
{
    QVERIFY(m_fixture.start());
    m_fixture.otherSite().setReply(kEntryPath, FakeService::Reply::text(entryPage()));
    Globals::instance()->setIncompleteProfileWarningEnabled(false);
    m_fixture.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture.window(), TestWaits::EventMs));
}

void TestMainWindowContests::cleanup()
{
    m_fixture.stop();
    Globals::instance()->getAccount()->getProfile()->getContests().clear();
    Globals::instance()->setIncompleteProfileWarningEnabled(true);
}

void TestMainWindowContests::addContest(uint id, const QStringList &steps)
{
    const DataContest played = contest(id, m_fixture.otherSite(), steps);
    Globals::instance()->getAccount()->getProfile()->getContests().insert(id, played);
}

void TestMainWindowContests::open(uint id)
{
    QSignalSpy loaded(page()->getContestWebView(), &QWebView::loadFinished);
    m_fixture.window()->slot_openContestDisplay(id);
    QVERIFY(loaded.wait(TestWaits::EventMs));
}

void TestMainWindowContests::openingShowsTheBookmarkOnlyFromTheList_data()
{
    QTest::addColumn<FrameType>("frame");
    QTest::addColumn<bool>("bookmarkShown");
    QTest::newRow("detailed list") << FrameType::PlayByDetailedList << true;
    QTest::newRow("service page") << FrameType::PlayByPrizes << false;
}

void TestMainWindowContests::openingShowsTheBookmarkOnlyFromTheList()
{
    QFETCH(FrameType, frame);
    QFETCH(bool, bookmarkShown);
    addContest(101);
    m_fixture.window()->slot_gotoFrame(frame);

    open(101);
    QVERIFY(page()->isVisible());
    QCOMPARE(page()->getContest().getID(), 101u);
    QCOMPARE(widget<QPushButton>(*page(), "m_favorisButton")->isVisible(), bookmarkShown);
    QVERIFY(!m_fixture.window()->findChild<NavigationMenu *>()->isEnabled());
    QVERIFY(!pages()->isEnabled());
    QVERIFY(!m_fixture.appView()->isEnabled());
    QCOMPARE(m_fixture.otherSite().getRequests(kEntryPath).size(), 1);

    widget<QPushButton>(*page(), "m_closeContestButton")->click();
    QVERIFY(!page()->isVisible());
    QVERIFY(m_fixture.window()->findChild<NavigationMenu *>()->isEnabled());
    QVERIFY(pages()->isEnabled());
    QVERIFY(m_fixture.appView()->isEnabled());
}

void TestMainWindowContests::contestFetchedFromTheService()
{
    m_fixture.service().setHandler(kContestDataPage, ServicePayloads::anyContestHandler());
    QSignalSpy loaded(page()->getContestWebView(), &QWebView::loadFinished);
    emit m_fixture.appView()->sig_openContest(321);
    QCOMPARE(m_fixture.service().getRequests(kContestDataPage).size(), 1);
    QCOMPARE(page()->getContest().getID(), 321u);
    QVERIFY(page()->isVisible());
    QVERIFY(Globals::instance()->getAccount()->getProfile()->getContests().contains(321));
}

void TestMainWindowContests::incompleteProfile_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("dontShowAgain");
    QTest::addColumn<bool>("opened");
    QTest::newRow("yes: the profile page") << true << false << false;
    QTest::newRow("no: the contest") << false << false << true;
    QTest::newRow("no, and never again") << false << true << true;
}

void TestMainWindowContests::incompleteProfile()
{
    QFETCH(bool, yes);
    QFETCH(bool, dontShowAgain);
    QFETCH(bool, opened);
    QVERIFY(!Globals::instance()->getAccount()->getProfile()->isComplete());
    Globals::instance()->setIncompleteProfileWarningEnabled(true);
    addContest(101);

    answerIncompleteProfile(yes, dontShowAgain);
    m_fixture.window()->slot_openContestDisplay(101);
    QCOMPARE(page()->getContest().getID(), opened ? 101u : 0u);
    QCOMPARE(page()->isVisible(), opened);
    QCOMPARE(Globals::instance()->isIncompleteProfileWarningEnabled(), !dontShowAgain);
    if (yes) {
        QCOMPARE(m_fixture.window()->getCurrentFrame(), FrameType::AccountSettings);
        QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/member_account.php")));
    }
}

// One contest at a time: the first one's cookies come back and its running
// record is replaced, never stacked.
void TestMainWindowContests::openingAnotherClosesTheFirst()
{
    addCookie("member");
    addContest(101);
    addContest(102);
    DataContest &first = Globals::instance()->getAccount()->getProfile()->getContests()[101];
    first.setAppDeletesCookies(true);
    QSignalSpy closed(page(), &ContestPage::sig_contestClosed);

    open(101);
    QCOMPARE(cookieNames(), QStringList());
    QCOMPARE(setting(kRunningContestKey).toInt(), 101);

    // Asked from outside the disabled pages: the application object or the
    // detector page.
    open(102);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toUInt(), 101u);
    QCOMPARE(cookieNames(), QStringList{"member"});
    QCOMPARE(page()->getContest().getID(), 102u);
    QCOMPARE(setting(kRunningContestKey).toInt(), 102);
    QVERIFY(!pages()->isEnabled());
}

// Every logout passes through the window's session end: a member who leaves
// mid-contest, while the keyboard is being simulated, gets everything back.
void TestMainWindowContests::logoutClosesThePlayingContest()
{
    addCookie("member");
    addContest(101, {});
    DataContest &played = Globals::instance()->getAccount()->getProfile()->getContests()[101];
    played.setAppDeletesCookies(true);
    DataContestStep typed = step(101, 1, QStringLiteral("Tapez"), DataContestStep::KeyboardSimulation);
    typed.setKSInstructions(QStringLiteral("\"ab\"|#delay(60000)#|\"cd\""));
    played.addStep(typed);

    open(101);
    ContestWebView *view = page()->getContestWebView();
    QSignalSpy started(view, &ContestWebView::sig_processStarted);
    view->slot_autofill();
    QVERIFY(started.count() > 0 || started.wait(TestWaits::EventMs));
    QVERIFY(view->getEventsSimulator()->isRunning());
    QCOMPARE(cookieNames(), QStringList());

    m_fixture.window()->closeSession();
    QVERIFY(!page()->isVisible());
    QCOMPARE(page()->getContest().getID(), 0u);
    QCOMPARE(cookieNames(), QStringList{"member"});
    QCOMPARE(setting(kRunningContestKey).toInt(), 0);
    QTRY_VERIFY(!view->getEventsSimulator()->isRunning());
    QVERIFY(pages()->isEnabled());
}

void TestMainWindowContests::resizeFitsTheContestPage()
{
    addContest(101);
    open(101);
    m_fixture.window()->resize(1200, 800);
    QTRY_COMPARE(page()->geometry(), QRect(10, 10, 1180, 772));
    QVERIFY(!Screenshots::grab(m_fixture.window(), "MainWindow_contest").isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestMainWindowContests)
#include "tst_MainWindowContests.moc"
