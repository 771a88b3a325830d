/*
 * Drives the main window's handling of contest statuses against a fake service. It covers setting
 * a status through slot_setContestStatus, the ignore confirmation, the tutorial's immediate
 * report, the timed delivery queue, the packed flush at shutdown, keeping statuses per member
 * across logouts and restarts, and the tray reminder. StatusDesk stands in for the status page: it
 * records every cid/set pair it receives, with the auth key and whether its reply counted as
 * accepted, and tests read that record to check order and ownership. TickCounter counts timer
 * events on the window, so a test can wait a known number of delivery ticks before asserting that
 * nothing was sent. init shortens the delivery interval and starts the fixture before the desk and
 * the counter attach to it, and cleanup takes them down and deletes the kept status files.
 */
#include "TolviGuiTest.h"

#include "ContestFixtures.h"
#include "ContestPage.h"
#include "ContestPageTest.h"
#include "ContestStatusFile.h"
#include "ContestsList.h"
#include "DeliveredReports.h"
#include "DialogSeam.h"
#include "HeldKey.h"
#include "LogCapture.h"
#include "MainWindowFixture.h"
#include "NavigationMenu.h"
#include "Screenshots.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace ContestFixtures;

namespace {

// Path the desk's handler answers on; tests also read raw requests to it from the fixture's
// service.
const QString kStatusPage = QStringLiteral("/app_send_contests_status.php");
// Expected on every report of the fixture's default member; kKeyB is logged in with member 2002 to
// act as a second member.
const QString kKeyA = QStringLiteral("key-1001");
const QString kKeyB = QStringLiteral("key-2002");
// Contest id played as the tutorial in tutorialIsReportedAtOnce, where the account is also marked
// as a new user.
constexpr uint kTutorial = 14628;

// One status as the service saw it: under whose key, which contest, which
// status, and whether it was accepted.
struct Seen {
    QString key;
    uint contestId;
    // The status as its integer value, read from the set or set[] parameter.
    int set;
    // True when the reply was HTTP 200 and its body held no "ERROR":1; see StatusDesk::answer.
    bool accepted;
};

// Stands for the service's status page: answers each report as the test
// scripts it (refusals, an outage), and remembers what it saw, single and
// packed reports alike, in arrival order.
class StatusDesk
{
public:
    explicit StatusDesk(FakeService &service)
    {
        // The handler captures this, so the desk has to exist while the service can still route
        // requests to it; cleanup stops the fixture before it resets the desk.
        service.setHandler(kStatusPage, [this](const FakeService::Request &request) { return answer(request); });
    }

    // The answers to give, one a request, before every request is accepted.
    void script(const QList<FakeService::Reply> &replies)
    {
        // Every member takes the mutex, because the service's handler and the test both touch the
        // same lists.
        QMutexLocker lock(&m_mutex);
        // Replaces whatever was left of an earlier script; answer takes the first entry per
        // request, and once the list is empty each request gets the default success envelope.
        m_script = replies;
    }

    // While down, every request gets a 503 and the script is not consumed, so scripted replies
    // wait until the desk is up again.
    void setDown(bool down)
    {
        QMutexLocker lock(&m_mutex);
        m_down = down;
    }

    // Returns a copy taken under the lock, so callers can iterate while the handler keeps
    // appending.
    QList<Seen> seen() const
    {
        QMutexLocker lock(&m_mutex);
        return m_seen;
    }

    // The accepted statuses of one contest, in arrival order.
    QList<int> accepted(uint contestId) const
    {
        // Duplicates are kept: reports for contest 5 seen as (1, refused), (1, accepted), (2,
        // accepted) give {1, 2}.
        QList<int> sets;
        for (const Seen &entry : seen()) {
            if (entry.accepted && entry.contestId == contestId)
                sets << entry.set;
        }
        return sets;
    }

private:
    FakeService::Reply answer(const FakeService::Request &request)
    {
        QMutexLocker lock(&m_mutex);
        // Default answer when the desk is up and nothing is scripted.
        FakeService::Reply reply = FakeService::Reply::json(FakeService::envelope(0));
        if (m_down)
            reply = FakeService::Reply::text("", 503);
        else if (!m_script.isEmpty())
            reply = m_script.takeFirst();
        // A 500, a 503 or a body holding "ERROR":1 all count as not accepted; the entry is still
        // recorded either way.
        const bool accepted = reply.status == 200 && !reply.body.contains("\"ERROR\":1");
        const QString key = request.queryValue(QStringLiteral("auth_key"));
        // A GET is the single-report form with cid and set in the query; any other method is read
        // as the packed form.
        if (request.method == QLatin1String("GET")) {
            m_seen.append({key, request.queryValue(QStringLiteral("cid")).toUInt(),
                           request.queryValue(QStringLiteral("set")).toInt(), accepted});
            return reply;
        }
        // cid[] and set[] are paired by index; entries past the shorter list are dropped, and
        // every pair shares the request's key and accepted flag.
        const QStringList ids = request.formValues(QStringLiteral("cid[]"));
        const QStringList sets = request.formValues(QStringLiteral("set[]"));
        for (int i = 0; i < ids.size() && i < sets.size(); ++i)
            m_seen.append({key, ids.at(i).toUInt(), sets.at(i).toInt(), accepted});
        return reply;
    }

    // Mutable so the const seen() can lock it.
    mutable QMutex m_mutex;
    QList<FakeService::Reply> m_script;
    bool m_down = false;
    QList<Seen> m_seen;
};

// Counts the timer ticks a window receives, to wait for a few of them.
class TickCounter : public QObject
{
public:
    // Watches one window object; tests that restart the fixture reset the counter and build a new
    // one on the new window.
    explicit TickCounter(QObject *watched) { watched->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    // Counts every timer event the window receives, not only the delivery timer's, so a wait of n
    // ticks is a lower bound. Returning false lets the event reach the window.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

FakeService::Reply refused()
{
    // Scripted as a refusal: a 200 JSON reply built from envelope(1) with a message.
    return FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("refusé")));
}

// Whether what arrived follows the order the statuses were given in.
bool arrivedInOrder(const QList<int> &arrived, const QList<int> &given)
{
    // Each arrived value must be found at or after the position of the previous match, and the
    // same index may match again, so repeats pass. Given {1, 0, 2}, arrived {1, 2} finds 1 at 0
    // and 2 at 2, giving true; arrived {2, 1} finds 2 at 2, then no 1 from there, giving false. An
    // empty list is true.
    int cursor = 0;
    for (int set : arrived) {
        cursor = given.indexOf(set, cursor);
        if (cursor < 0)
            return false;
    }
    return true;
}

QString statusFile()
{
    // File where the window keeps undelivered statuses across sessions; cleanup deletes it and its
    // set-aside copy.
    return Globals::instance()->getLocalDataLocation() + QStringLiteral("contest_statuses.json");
}

// Calls back for every widget shown while it lives.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(std::function<void(QWidget *)> shown)
        : m_shown(std::move(shown))
    {
        // An application-wide filter, so Show events of every widget reach the callback, including
        // a modal box's.
        qApp->installEventFilter(this);
    }
    // Removing the filter here keeps the callback, which captures test locals, from running after
    // the test body ends.
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // isWidgetType makes the static_cast to QWidget valid; the filter never swallows the
        // event.
        if (event->type() == QEvent::Show && watched->isWidgetType())
            m_shown(static_cast<QWidget *>(watched));
        return false;
    }

private:
    std::function<void(QWidget *)> m_shown;
};

} // namespace

// Where the member's decisions on contests end: the sink, its confirmation,
// the tutorial, the delivery to the service, the reminder, and what is kept
// across sessions.
class TestMainWindowStatuses : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sinkFollowsThePageOnScreen_data();
    void sinkFollowsThePageOnScreen();
    void ignoreConfirmation_data();
    void ignoreConfirmation();
    void heldReturnOnIgnorer();
    void refusedWithoutContestOrMember();
    void tutorialIsReportedAtOnce_data();
    void tutorialIsReportedAtOnce();
    void deliveryKeepsEachContestsOrder();
    void deliveryTickTellsTheLog();
    void decisionsOnTheContestPage();
    void finalFlushPacksTheRest();
    void finalFlushWhileUnreachable();
    void nothingTravelsUnderAnotherMembersKey();
    void heldOverAShutdown();
    void unreadableKeptStatusesAreSetAside();
    void reminder_data();
    void reminder();
    void nothingWhileSuspended();

private:
    bool setStatus(uint contestID, DataContestStatus::Type status);
    // Waits until the window's delivery timer has ticked a few more times.
    void waitForTicks(int ticks);
    QLabel *contestsBadge() const;

    // Owns the window under test and the fake service it talks to.
    MainWindowFixture m_fixture;
    std::unique_ptr<StatusDesk> m_desk;
    std::unique_ptr<TickCounter> m_ticks;
};

void TestMainWindowStatuses::init()
{
    // A 20 ms delivery interval, set before start, so queued statuses go out within a few ticks;
    // tests that need no tick before shutdown raise it and restart.
    Clock::setInterval(QStringLiteral("statusDelivery"), 20);
    QVERIFY(m_fixture.start());
    // The desk and the counter attach to the service and the window that start created.
    m_desk = std::make_unique<StatusDesk>(m_fixture.service());
    m_ticks = std::make_unique<TickCounter>(m_fixture.window());
    // Every test begins with contests 5 to 8 in the profile and none of them decided.
    clearProfile();
    for (uint id : {5u, 6u, 7u, 8u})
        add(contest(id));
    // The ignore confirmation is off by default so setStatus(…, Ignored) is not held by a box;
    // ignoreConfirmation and heldReturnOnIgnorer turn it on.
    Globals::instance()->getLocalSettings()->setShowIgnoreNotification(false);
    Globals::instance()->setServerReachable(true);
}

void TestMainWindowStatuses::cleanup()
{
    // The fixture stops before the desk goes, because the window's shutdown can flush statuses to
    // the status page and so reach the desk's handler.
    m_ticks.reset();
    m_fixture.stop();
    m_desk.reset();
    clearProfile();
    // Removes what this test's window kept, so no status carries into the next test.
    QFile::remove(statusFile());
    QFile::remove(ContestStatusFile::setAsidePath(statusFile()));
}

bool TestMainWindowStatuses::setStatus(uint contestID, DataContestStatus::Type status)
{
    bool taken = false;
    // Invokes the slot by name on the window; the slot's bool says whether the status was taken,
    // and taken stays false if the call cannot be made.
    QMetaObject::invokeMethod(m_fixture.window(), "slot_setContestStatus", Q_RETURN_ARG(bool, taken),
                              Q_ARG(uint, contestID), Q_ARG(DataContestStatus::Type, status));
    return taken;
}

void TestMainWindowStatuses::waitForTicks(int ticks)
{
    // The target is counted from now, so the wait covers ticks after this call; QTRY_VERIFY fails
    // the test if they do not come in time.
    const int target = m_ticks->count() + ticks;
    QTRY_VERIFY(m_ticks->count() >= target);
}

QLabel *TestMainWindowStatuses::contestsBadge() const
{
    // Picks the navigation menu's label at x 200, the contests badge position used in
    // tst_NavigationMenu; null when none is there.
    for (QLabel *label : m_fixture.window()->findChild<NavigationMenu *>()->findChildren<QLabel *>()) {
        if (label->x() == 200)
            return label;
    }
    return nullptr;
}

void TestMainWindowStatuses::sinkFollowsThePageOnScreen_data()
{
    // The frame to go to before the change, cast from FrameType.
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("shown");    // the page on screen before; empty: the native list
    QTest::addColumn<QString>("reloaded"); // the page loaded after the change; empty: none
    QTest::addColumn<bool>("removed");     // the page's script took the contest off

    // On the home page, playing a contest loads the prizes page, whose script then takes the
    // contest off.
    QTest::newRow("home page") << int(FrameType::Index) << "/index.php" << "/app_prizes.php" << true;
    QTest::newRow("contests list page")
        << int(FrameType::PlayByContestsList) << "/app_contests_list.php" << "" << true;
    QTest::newRow("prizes page") << int(FrameType::PlayByPrizes) << "/app_prizes.php" << "" << true;
    QTest::newRow("next contest page")
        << int(FrameType::PlayByContest) << "/app_contest.php" << "/app_contest.php" << false;
    // The native list: no web page before or after, and the row leaves the list widget itself.
    QTest::newRow("detailed list") << int(FrameType::PlayByDetailedList) << "" << "" << false;
}

void TestMainWindowStatuses::sinkFollowsThePageOnScreen()
{
    QFETCH(int, frame);
    QFETCH(QString, shown);
    QFETCH(QString, reloaded);
    QFETCH(bool, removed);

    // The list pages take contests off through their own script, which here
    // tells the service what it was asked.
    const QByteArray listPage = "<html><body><script>var ContestsRemover = { remove: function(id) {"
                                "var r = new XMLHttpRequest(); r.open('GET', '/removed?id=' + id, false);"
                                "r.send(); } };</script>list</body></html>";
    // Both list pages carry a ContestsRemover whose remove makes a synchronous GET to /removed, so
    // the removal shows up as a service request.
    m_fixture.service().setReply(QStringLiteral("/app_prizes.php"), FakeService::Reply::text(listPage));
    m_fixture.service().setReply(QStringLiteral("/app_contests_list.php"), FakeService::Reply::text(listPage));
    // Status reports fail while the desk is down, so the checks below rest on the profile, the
    // pages and the list only.
    m_desk->setDown(true);
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType(frame));
    if (!shown.isEmpty())
        QVERIFY(m_fixture.waitForAppPage(shown));
    // Requests are cleared so that later counts only cover what the status change caused.
    m_fixture.service().clearRequests();
    auto *list = window->findChild<ContestsList *>();
    const QAbstractItemModel *newContests = list->findChild<QAbstractItemView *>(QStringLiteral("tableWidgetNew"))->model();
    // Row count of the new-contests table before the change, compared at the end for the native
    // list.
    const int listRows = newContests->rowCount();

    QVERIFY(setStatus(6, DataContestStatus::Played));

    QCOMPARE(profile().getContestsStatus().value(6).getStatus(), DataContestStatus::Played);
    // Contests 5 to 8 were all new; with 6 played, three are left, so the badge reads 3.
    QCOMPARE(contestsBadge()->text(), QStringLiteral("3"));
    if (!reloaded.isEmpty()) {
        // The reloaded page must first be requested and then finish loading.
        QTRY_VERIFY(!m_fixture.service().getRequests(reloaded).isEmpty());
        QVERIFY(m_fixture.waitForAppPage(reloaded));
    } else if (!shown.isEmpty()) {
        // Nothing reloaded: the page stays as it stands.
        QCOMPARE(m_fixture.service().getRequests(shown).size(), 0);
    }
    if (removed) {
        // Exactly one removal request, and it names contest 6.
        QTRY_COMPARE(m_fixture.service().getRequests(QStringLiteral("/removed")).size(), 1);
        QCOMPARE(m_fixture.service().getRequests(QStringLiteral("/removed")).first().queryValue("id"),
                 QStringLiteral("6"));
    }
    if (shown.isEmpty()) {
        // For the native list the window stays on the detailed list with the list widget on top,
        // one row shorter.
        QCOMPARE(window->getCurrentFrame(), FrameType::PlayByDetailedList);
        QCOMPARE(qobject_cast<QStackedWidget *>(window->centralWidget())->currentWidget(), list);
        QCOMPARE(newContests->rowCount(), listRows - 1);
    }
}

void TestMainWindowStatuses::ignoreConfirmation_data()
{
    QTest::addColumn<bool>("confirmationOn");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("confirmationAfter");

    // The answer is a QMessageBox::ButtonRole cast to int; -1 means no box is answered.
    QTest::newRow("asked, no") << true << false << int(QMessageBox::NoRole) << false << true;
    QTest::newRow("asked, yes") << true << false << int(QMessageBox::YesRole) << true << true;
    // Ticking the box turns the confirmation off even though the answer is no, so
    // confirmationAfter is false.
    QTest::newRow("asked, ticked, no") << true << true << int(QMessageBox::NoRole) << false << false;
    QTest::newRow("not asked") << false << false << -1 << true << false;
}

void TestMainWindowStatuses::ignoreConfirmation()
{
    QFETCH(bool, confirmationOn);
    QFETCH(bool, tick);
    QFETCH(int, answer);
    QFETCH(bool, taken);
    QFETCH(bool, confirmationAfter);

    LocalSettings *settings = Globals::instance()->getLocalSettings();
    settings->setShowIgnoreNotification(confirmationOn);
    // The seam records the message boxes the window opens and answers them with the queued roles
    // and checkbox state.
    DialogSeam dialogs;
    if (answer >= 0)
        dialogs.answerBoxes({QMessageBox::ButtonRole(answer)});
    dialogs.setCheckBoxAnswer(tick);

    QCOMPARE(setStatus(7, DataContestStatus::Ignored), taken);
    // One box when the confirmation is on, none otherwise; its texts follow.
    QCOMPARE(dialogs.boxes().size(), confirmationOn ? 1 : 0);
    if (confirmationOn) {
        const Dialogs::Box &box = dialogs.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Attention"));
        QCOMPARE(box.text, QStringLiteral("En ignorant un concours, vous diminuez fortement vos chances de gagner."));
        QCOMPARE(box.informativeText, QStringLiteral("Désirez-vous tout de même ignorer ce concours ?"));
        QCOMPARE(box.checkBoxText, QStringLiteral("Ne plus afficher ce message"));
    }
    QCOMPARE(settings->isShowIgnoreNotification(), confirmationAfter);
    QCOMPARE(profile().getContestsStatus().contains(7), taken);
    // A taken ignore reaches the service as 3; QTRY because delivery runs on the timer.
    QTRY_COMPARE(m_desk->accepted(7), taken ? QList<int>{3} : QList<int>());
    if (!taken) {
        // When refused, three ticks pass with no report at all, not even a refused one.
        waitForTicks(3);
        QCOMPARE(m_desk->seen().size(), 0);
    }
}

// Return held on the service page's "Ignorer": its press opens the
// confirmation, whose window the key's repeats and release then reach. The
// box waits for the member's own answer, a press of its own.
void TestMainWindowStatuses::heldReturnOnIgnorer()
{
    Globals::instance()->getLocalSettings()->setShowIgnoreNotification(true);
    // The page's link uses the tolviin:contest-ignore-7 scheme, which the window turns into an
    // ignore of contest 7.
    m_fixture.service().setReply(QStringLiteral("/app_contests_list.php"),
                                 FakeService::Reply::text("<html><body><a id='ignorer' "
                                                          "href='#tolviin:contest-ignore-7'>Ignorer</a></body></html>"));
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::PlayByContestsList);
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/app_contests_list.php")));
    // The window must be shown and active and the link focused, so that Return reaches the link.
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window, TestWaits::EventMs));
    m_fixture.appView()->setFocus();
    m_fixture.evaluate(QStringLiteral("document.getElementById('ignorer').focus()"));

    HeldKey key(Qt::Key_Return, QStringLiteral("\r"));
    QStringList seen;
    // Records whether the active modal widget is a visible QMessageBox at each step.
    const auto look = [&seen](const QString &when) {
        const auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        seen << when + (box && box->isVisible() ? QStringLiteral(": open") : QStringLiteral(": gone"));
    };
    int boxes = 0;
    // Counts the message boxes shown; the repeats must not open a second one.
    ShowWatcher watcher([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box)
            return;
        ++boxes;
        // From the box's own loop, as the window system's events come.
        QTimer::singleShot(0, box, [&, box] {
            seen << (QTest::qWaitForWindowActive(box, TestWaits::EventMs) ? QStringLiteral("focused")
                                                                          : QStringLiteral("not focused"));
            key.repeat(4);
            look(QStringLiteral("repeats"));
            key.release();
            look(QStringLiteral("release"));
            Screenshots::grab(box, QStringLiteral("ignore-confirmation-held-key"));
            // The member's own answer: Return afresh, on "Non".
            key.press();
            key.release();
            look(QStringLiteral("fresh press"));
        });
    });
    // The press activates the link and opens the box; the queued lambda then runs the rest of the
    // sequence.
    QVERIFY(key.press());

    QTRY_COMPARE(seen.size(), 4);
    // Repeats and the release of the first press leave the box open; only the fresh press answers
    // it, and on "Non" it closes.
    QCOMPARE(seen, QStringList({"focused", "repeats: open", "release: open", "fresh press: gone"}));
    QCOMPARE(boxes, 1);
    // The answer was no, so contest 7 is not ignored and nothing is reported.
    QVERIFY(!profile().getContestsStatus().contains(7));
    waitForTicks(3);
    QCOMPARE(m_desk->seen().size(), 0);
}

void TestMainWindowStatuses::refusedWithoutContestOrMember()
{
    LogCapture log;
    // Contest id 0 is refused with a warning naming the slot.
    QVERIFY(!setStatus(0, DataContestStatus::Played));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("[ bool MainWindow::slot_setContestStatus(uint, "
                                                      "DataContestStatus::Type) ] Contest ID null !")));
    // With the account cleared there is no member, so contest 5 is refused, neither stored nor
    // sent.
    Globals::instance()->getAccount()->clear();
    QVERIFY(!setStatus(5, DataContestStatus::Played));
    QVERIFY(!profile().getContestsStatus().contains(5));
    waitForTicks(3);
    QCOMPARE(m_desk->seen().size(), 0);
}

void TestMainWindowStatuses::tutorialIsReportedAtOnce_data()
{
    QTest::addColumn<bool>("accepted");

    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

// The tutorial's report goes at once, and the contest's next status waits
// behind it; a refused one goes through the queue afterwards.
void TestMainWindowStatuses::tutorialIsReportedAtOnce()
{
    QFETCH(bool, accepted);

    add(contest(kTutorial));
    // Marks the account as new; the call below clears this in both rows.
    Globals::instance()->getAccount()->setNewUser(true);
    if (!accepted)
        m_desk->script({refused()});
    // The call's result is whether the service accepted the report, true in the accepted row and
    // false in the refused one.
    QCOMPARE(setStatus(kTutorial, DataContestStatus::Bookmarked), accepted);
    // Synchronous: the service answered before the call returned.
    QCOMPARE(m_desk->seen().size(), 1);
    QCOMPARE(m_desk->seen().first().contestId, kTutorial);
    QCOMPARE(m_desk->seen().first().set, int(DataContestStatus::Bookmarked));
    // The tutorial's report is a single GET, not a packed form.
    QCOMPARE(m_fixture.service().getRequests(kStatusPage).first().method, QStringLiteral("GET"));
    QVERIFY(!Globals::instance()->getAccount()->isNewUser());
    QCOMPARE(profile().getContestsStatus().value(kTutorial).getStatus(), DataContestStatus::Bookmarked);

    // The refused report is queued, and goes out before the next one.
    QVERIFY(setStatus(kTutorial, DataContestStatus::Played));
    // Waits until Played is the last accepted status of the tutorial contest.
    QTRY_COMPARE(m_desk->accepted(kTutorial).last(), int(DataContestStatus::Played));
    // Accepted row: Bookmarked then Played arrive, 1 then 2; refused row: only Played's 2 is among
    // the accepted.
    const QList<int> expected = accepted ? QList<int>{1, 2} : QList<int>{2};
    QCOMPARE(m_desk->accepted(kTutorial), expected);
}

// Bookmark, unbookmark, play and ignore across contests while the service
// refuses some replies and is down for a while: each contest's statuses
// arrive in the order given, the last one last.
void TestMainWindowStatuses::deliveryKeepsEachContestsOrder()
{
    // The first three requests are refused, answered with a 500, then refused again; later ones
    // are accepted.
    m_desk->script({refused(), FakeService::Reply::text("", 500), refused()});
    QVERIFY(setStatus(5, DataContestStatus::Bookmarked));
    QVERIFY(setStatus(6, DataContestStatus::Bookmarked));
    // Waits for the first two reports before giving contest 5 a new status and ignoring 7.
    QTRY_VERIFY(m_desk->seen().size() >= 2);
    QVERIFY(setStatus(5, DataContestStatus::New));
    QVERIFY(setStatus(7, DataContestStatus::Ignored));

    // Down: two more reports fail, then contests 6 and 5 are played while nothing can get through.
    m_desk->setDown(true);
    const int seenBefore = m_desk->seen().size();
    QTRY_VERIFY(m_desk->seen().size() >= seenBefore + 2);
    QVERIFY(setStatus(6, DataContestStatus::Played));
    QVERIFY(setStatus(5, DataContestStatus::Played));
    waitForTicks(3);
    // Back up, the queue drains and each contest's last status must be the last to arrive.
    m_desk->setDown(false);

    // -1 stands in while nothing has arrived, so QTRY keeps comparing until Played is last.
    QTRY_COMPARE(m_desk->accepted(5).isEmpty() ? -1 : m_desk->accepted(5).last(), int(DataContestStatus::Played));
    QTRY_COMPARE(m_desk->accepted(6).isEmpty() ? -1 : m_desk->accepted(6).last(), int(DataContestStatus::Played));
    QTRY_COMPARE(m_desk->accepted(7), QList<int>{3});
    // Whatever was refused or replaced on the way, what arrived did so in
    // the member's order: a later status is never followed by an earlier one.
    QVERIFY(arrivedInOrder(m_desk->accepted(5), {1, 0, 2}));
    QVERIFY(arrivedInOrder(m_desk->accepted(6), {1, 2}));
    // Every report, accepted or not, went under the default member's key.
    for (const Seen &entry : m_desk->seen())
        QCOMPARE(entry.key, kKeyA);
}

// Each tick tells the debug log what became of every queued status.
void TestMainWindowStatuses::deliveryTickTellsTheLog()
{
    // Prefix the window's delivery tick writes before each debug line.
    const QString tick = QStringLiteral("[ virtual void MainWindow::timerEvent(QTimerEvent*) ] ");
    // The first reply is held until releaseHeld, so contest 5's first report stays in flight.
    m_desk->script({FakeService::Reply::json(FakeService::envelope(0)).heldUntilReleased()});
    LogCapture log;
    QVERIFY(setStatus(5, DataContestStatus::Bookmarked));
    QTRY_VERIFY(log.contains(QtDebugMsg, tick + "Sending participation to contest # 5  ..."));
    QTRY_VERIFY(log.contains(QtDebugMsg, tick + "Participation to contest # 5  is on the road, continuing ..."));
    // A second status for contest 5 while the first is in flight waits behind it.
    QVERIFY(setStatus(5, DataContestStatus::Played));
    QTRY_VERIFY(log.contains(QtDebugMsg,
                             tick + "Participation to contest # 5  waits for the one on the road, continuing ..."));

    m_fixture.service().releaseHeld();
    QTRY_VERIFY(log.contains(QtDebugMsg, tick + "Participation to contest # 5  is sent, removing ..."));
    QTRY_COMPARE(m_desk->accepted(5), (QList<int>{1, 2}));
    // One "is sent" line per report: the held Bookmarked and the later Played.
    QTRY_COMPARE(log.getLines(QtDebugMsg).filter(tick + "Participation to contest # 5  is sent").size(), 2);
}

// The member's own path: a contest bookmarked, unbookmarked and played step
// by step to its end on the contest page, another ignored there, while the
// service refuses the first replies.
void TestMainWindowStatuses::decisionsOnTheContestPage()
{
    // The first report is refused and the second gets a 500.
    m_desk->script({refused(), FakeService::Reply::text("", 500)});
    m_fixture.otherSite().setReply(ContestPageTest::kEntryPath,
                                   FakeService::Reply::text(ContestPageTest::entryPage()));
    // Contest 5 has three steps to its end, contest 6 one.
    add(ContestPageTest::contest(5, m_fixture.otherSite(), {"Cliquez", "Complétez", "Validez"}));
    add(ContestPageTest::contest(6, m_fixture.otherSite(), {"Cliquez"}));
    // The frozen clock is moved by hand, three at a time, before each step's click.
    ContestPageTest::FrozenClock clock;
    // Turned off for the member's path here and turned on again at the end.
    Globals::instance()->setIncompleteProfileWarningEnabled(false);
    MainWindow *window = m_fixture.window();
    window->show();
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    auto *page = window->findChild<ContestPage *>();
    const auto click = [page](const char *name) { ContestPageTest::widget<QPushButton>(*page, name)->click(); };

    window->slot_openContestDisplay(5);
    // First click bookmarks, second unbookmarks.
    click("m_favorisButton");
    click("m_favorisButton");
    for (int step = 0; step < 3; ++step) {
        clock.advance(3);
        click("m_nextActionButton");
    }
    // Finishing the last step closes the contest page, as ignoring does below.
    QVERIFY(!page->isVisible());
    window->slot_openContestDisplay(6);
    click("m_ignoreContestButton");
    QVERIFY(!page->isVisible());

    QTRY_COMPARE(m_desk->accepted(6), QList<int>{3});
    QTRY_COMPARE(m_desk->accepted(5).isEmpty() ? -1 : m_desk->accepted(5).last(), int(DataContestStatus::Played));
    // Contest 5's Bookmarked, New and Played travel as 1, 0 and 2 and must arrive in that order.
    QVERIFY(arrivedInOrder(m_desk->accepted(5), {1, 0, 2}));
    QCOMPARE(profile().getContestsStatus().value(5).getStatus(), DataContestStatus::Played);
    QCOMPARE(profile().getContestsStatus().value(6).getStatus(), DataContestStatus::Ignored);
    Globals::instance()->setIncompleteProfileWarningEnabled(true);
}

void TestMainWindowStatuses::finalFlushPacksTheRest()
{
    // A one-hour interval keeps every status queued until shutdown; the counter is dropped as no
    // ticks are awaited.
    Clock::setInterval(QStringLiteral("statusDelivery"), 3600000);
    m_ticks.reset();
    m_fixture.restart();
    QVERIFY(setStatus(5, DataContestStatus::Bookmarked));
    QVERIFY(setStatus(8, DataContestStatus::Ignored));
    QVERIFY(setStatus(6, DataContestStatus::Played));
    // The shutdown flushes what is left in one POST with packed=1, cid[] and set[] in the order
    // given: Bookmarked, Ignored and Played travel as 1, 3 and 2.
    m_fixture.restart();

    const QList<FakeService::Request> requests = m_fixture.service().getRequests(kStatusPage);
    QCOMPARE(requests.last().method, QStringLiteral("POST"));
    QCOMPARE(requests.last().formValue(QStringLiteral("packed")), QStringLiteral("1"));
    QCOMPARE(requests.last().formValues(QStringLiteral("cid[]")), (QStringList{"5", "8", "6"}));
    QCOMPARE(requests.last().formValues(QStringLiteral("set[]")), (QStringList{"1", "3", "2"}));
    // Everything was flushed, so no status file is kept.
    QVERIFY(!QFile::exists(statusFile()));
}

// Out of the service's reach at the end, nothing is sent and the statuses
// wait for the member's next login; the failure is told all the same.
void TestMainWindowStatuses::finalFlushWhileUnreachable()
{
    Clock::setInterval(QStringLiteral("statusDelivery"), 3600000);
    m_ticks.reset();
    m_fixture.restart();
    // What earlier windows left to report goes first.
    DeliveredReports(m_fixture.service()).take();
    QVERIFY(setStatus(5, DataContestStatus::Bookmarked));
    // Marked unreachable before the restart, so the shutdown flush cannot send.
    Globals::instance()->setServerReachable(false);
    LogCapture log;
    m_fixture.restart();

    // The window's destructor warns that the flush failed.
    QVERIFY(log.contains(QtWarningMsg,
                         QStringLiteral("[ virtual MainWindow::~MainWindow() ] Contests participations couldn't be "
                                        "flushed !")));
    QVERIFY(m_desk->seen().isEmpty());
    // The kept file holds contest 5 as Bookmarked under the default member's id.
    QCOMPARE(ContestStatusFile(statusFile()).take(MainWindowFixture::MemberId),
             (ContestStatusFile::Statuses{{5, int(DataContestStatus::Bookmarked)}}));
    DeliveredReports reports(m_fixture.service());
    QList<DeliveredReports::Report> flushReports;
    // Of the delivered reports, only those with this code are checked: exactly one, from
    // MainWindow, with the flush failure message.
    for (const DeliveredReports::Report &report : reports.take(1)) {
        if (report.code == 3012)
            flushReports << report;
    }
    QCOMPARE(flushReports.size(), 1);
    QCOMPARE(flushReports.first().type, 1);
    QCOMPARE(flushReports.first().file, QStringLiteral("MainWindow"));
    QCOMPARE(flushReports.first().message,
             QStringLiteral("[bool MainWindow::flushContestStatusList()] Failed to flush contests status !"));
}

// A logout keeps what the service did not get; the next member's statuses
// travel under their key only; the first member's go out at their return,
// first and in order.
void TestMainWindowStatuses::nothingTravelsUnderAnotherMembersKey()
{
    // Two statuses are queued while the desk is down, then the session closes and the account is
    // cleared before the desk comes back, so the ticks that follow have no member to send for.
    m_desk->setDown(true);
    QVERIFY(setStatus(5, DataContestStatus::Bookmarked));
    QVERIFY(setStatus(6, DataContestStatus::Played));
    waitForTicks(2);
    m_fixture.window()->closeSession();
    Globals::instance()->getAccount()->clear();
    m_desk->setDown(false);
    waitForTicks(3);

    // A second member with its own key; its ignore of contest 7 goes out under kKeyB.
    MainWindowFixture::logIn(2002, kKeyB);
    m_fixture.window()->slot_updateGUI();
    QVERIFY(setStatus(7, DataContestStatus::Ignored));
    QTRY_COMPARE(m_desk->accepted(7), QList<int>{3});
    waitForTicks(3);
    m_fixture.window()->closeSession();
    Globals::instance()->getAccount()->clear();

    // The first member returns; its new status for 8 and the kept ones for 5 and 6 go out under
    // kKeyA.
    MainWindowFixture::logIn(MainWindowFixture::MemberId, kKeyA);
    m_fixture.window()->slot_updateGUI();
    QVERIFY(setStatus(8, DataContestStatus::Played));
    QTRY_COMPARE(m_desk->accepted(8), QList<int>{2});
    // A report still in flight at the logout is kept as well, so it may
    // arrive twice (a status sent twice changes nothing); never another one.
    QTRY_VERIFY(!m_desk->accepted(6).isEmpty());
    for (int set : m_desk->accepted(6))
        QCOMPARE(set, int(DataContestStatus::Played));
    // Unique key-contest pairs of accepted reports, sorted and deduplicated so a report sent twice
    // counts once.
    QList<QPair<QString, uint>> delivered;
    for (const Seen &entry : m_desk->seen()) {
        if (entry.accepted)
            delivered.append({entry.key, entry.contestId});
    }
    std::sort(delivered.begin(), delivered.end());
    delivered.erase(std::unique(delivered.begin(), delivered.end()), delivered.end());
    QCOMPARE(delivered, (QList<QPair<QString, uint>>{{kKeyA, 5}, {kKeyA, 6}, {kKeyA, 8}, {kKeyB, 7}}));
}

void TestMainWindowStatuses::heldOverAShutdown()
{
    // Contest 5 gets two statuses while the desk is down; the restart then writes the queue to the
    // status file.
    m_desk->setDown(true);
    QVERIFY(setStatus(5, DataContestStatus::Bookmarked));
    QVERIFY(setStatus(6, DataContestStatus::Played));
    QVERIFY(setStatus(5, DataContestStatus::Played));
    m_ticks.reset();
    m_fixture.restart();
    QVERIFY(QFile::exists(statusFile()));

    // Another member first: nothing of the first one's.
    m_desk->setDown(false);
    MainWindowFixture::logIn(2002, kKeyB);
    m_fixture.window()->slot_updateGUI();
    // A new counter on the restarted window, as the earlier one was dropped before the restart.
    m_ticks = std::make_unique<TickCounter>(m_fixture.window());
    waitForTicks(3);
    // With only the second member logged in, none of the first member's statuses is accepted.
    QVERIFY(std::none_of(m_desk->seen().cbegin(), m_desk->seen().cend(),
                         [](const Seen &entry) { return entry.accepted; }));

    m_fixture.window()->closeSession();
    MainWindowFixture::logIn(MainWindowFixture::MemberId, kKeyA);
    m_fixture.window()->slot_updateGUI();
    // Only contest 5's last status, Played as 2, is accepted after the member's return, as for
    // contest 6.
    QTRY_COMPARE(m_desk->accepted(5), QList<int>{2});
    QTRY_COMPARE(m_desk->accepted(6), QList<int>{2});
    for (const Seen &entry : m_desk->seen()) {
        if (entry.accepted)
            QCOMPARE(entry.key, kKeyA);
    }
    // Once delivered, the status file is deleted.
    QTRY_VERIFY(!QFile::exists(statusFile()));
}

void TestMainWindowStatuses::unreadableKeptStatusesAreSetAside()
{
    QFile file(statusFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Statuses for account 1001: a played contest 5 and a second pair the reader is expected to
    // reject.
    file.write(R"({"accounts":{"1001":[[5,2],[6,9]]}})");
    file.close();
    LogCapture log;
    m_fixture.window()->slot_updateGUI();
    waitForTicks(3);
    // Not even the readable pair is sent: the whole file is set aside, with a warning.
    QCOMPARE(m_desk->seen().size(), 0);
    QVERIFY(QFile::exists(ContestStatusFile::setAsidePath(statusFile())));
    QVERIFY(!log.getLines(QtWarningMsg).filter(QStringLiteral("set aside")).isEmpty());
}

void TestMainWindowStatuses::reminder_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("contestsLeft");
    QTest::addColumn<QString>("message"); // empty: no balloon

    // Shown window: the reminder is skipped and logs why.
    QTest::newRow("window shown") << true << true << "";
    QTest::newRow("hidden")
        << false << true
        << "Il vous reste 2 concours à jouer. Lancez Tolvi pour tenter de remporter un des 4 cadeaux mis en jeu !";
    QTest::newRow("hidden, nothing left") << false << false << "";
}

void TestMainWindowStatuses::reminder()
{
    QFETCH(bool, visible);
    QFETCH(bool, contestsLeft);
    QFETCH(QString, message);

    clearProfile();
    DataContest first = contest(31);
    first.addPrize(prize(QStringLiteral("Lot"), 10, 1));
    DataContest second = contest(32);
    second.addPrize(prize(QStringLiteral("Lot"), 10, 3));
    DataContest played = contest(33);
    played.addPrize(prize(QStringLiteral("Lot"), 10, 5));
    add(first);
    add(second);
    add(played);
    ContestFixtures::setStatus(33, DataContestStatus::Played);
    ContestFixtures::setStatus(32, DataContestStatus::Bookmarked);
    // With 31 ignored and 32 played as well, nothing is left to play and no balloon comes.
    if (!contestsLeft) {
        ContestFixtures::setStatus(31, DataContestStatus::Ignored);
        ContestFixtures::setStatus(32, DataContestStatus::Played);
    }
    // A 20 ms reminder interval, set before the restart so the new window uses it.
    Clock::setInterval(QStringLiteral("trayReminder"), 20);
    m_ticks.reset();
    m_fixture.restart();
    m_ticks = std::make_unique<TickCounter>(m_fixture.window());
    if (visible)
        m_fixture.window()->show();
    QSignalSpy notified(m_fixture.window(), &MainWindow::sig_notify);
    LogCapture log;
    waitForTicks(6);

    if (message.isEmpty()) {
        QCOMPARE(notified.size(), 0);
    } else {
        QVERIFY(!notified.isEmpty());
        // Title, message and, as the fourth argument, 20000.
        QCOMPARE(notified.first().at(0).toString(), QStringLiteral("Tolvi"));
        QCOMPARE(notified.first().at(1).toString(), message);
        QCOMPARE(notified.first().at(3).toInt(), 20000);
    }
    // The "main window is opened" line is logged exactly when the window was shown.
    QCOMPARE(log.contains(QtDebugMsg, QStringLiteral("[ virtual void MainWindow::timerEvent(QTimerEvent*) ] Recall "
                                                     "notification aborted, main window is opened.")),
             visible);
}

void TestMainWindowStatuses::nothingWhileSuspended()
{
    Clock::setInterval(QStringLiteral("trayReminder"), 20);
    m_ticks.reset();
    m_fixture.restart();
    m_ticks = std::make_unique<TickCounter>(m_fixture.window());
    QSignalSpy notified(m_fixture.window(), &MainWindow::sig_notify);
    // While suspended the status is taken but not sent, and no reminder is given.
    Globals::instance()->slot_suspendActivity();
    QVERIFY(setStatus(5, DataContestStatus::Played));
    waitForTicks(6);
    QCOMPARE(m_desk->seen().size(), 0);
    QCOMPARE(notified.size(), 0);

    // Resuming lets both the queued report and the reminder through.
    Globals::instance()->slot_resumeActivity();
    QTRY_COMPARE(m_desk->accepted(5), QList<int>{2});
    QTRY_VERIFY(!notified.isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestMainWindowStatuses)
#include "tst_MainWindowStatuses.moc"
