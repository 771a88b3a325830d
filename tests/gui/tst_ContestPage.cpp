#include "TolviGuiTest.h"

#include "ContestPageTest.h"
#include "ContestWebView.h"
#include "DialogSeam.h"
#include "LogCapture.h"
#include "ModalWatcher.h"
#include "Profile.h"
#include "Screenshots.h"
#include "WebFixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>

#include <memory>

using namespace ContestPageTest;

// The main window as the page sees it: a parent with the progress bar's
// slots.
class MainWindowStandIn : public QWidget
{
    Q_OBJECT

public:
    // Count the page's calls to the progress slots: playsThreeStepsToTheEnd expects exactly one
    // finish per opened contest and at least one begin.
    int begins = 0;
    int finishes = 0;

public slots:
    void slot_loadingBarBegin() { ++begins; }
    // Progress values are dropped; only how many loads began and finished is checked.
    void slot_loadingBarProgress(int) {}
    void slot_loadingBarFinish(bool) { ++finishes; }
};

namespace {

// The actions display's resting style: a blink must leave it, and both the end of the box-time
// blink and closing the contest bring it back.
const QString kWhite = QStringLiteral("background-color:rgb(255, 255, 255)");
// A loading notice no load outlasts; no other timer of the page has it.
constexpr int kLongNotice = 3600000;

// Returns the first table frame directly under the actions display's root frame, or null when the
// instructions were not laid out as a table; nested frames are not searched.
QTextTable *instructionsTable(const ContestPage &page)
{
    const QTextEdit *actions = widget<QTextEdit>(page, "m_actionsDisplay");
    for (QTextFrame *frame : actions->document()->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    }
    return nullptr;
}

// Reads column 0 of each row by selecting from the cell's first to its last cursor position;
// selectedText turns paragraph breaks into U+2029, so a cell of several paragraphs does not come
// back with plain newlines.
QStringList cellTexts(QTextTable *table)
{
    QStringList texts;
    for (int row = 0; row < table->rows(); ++row) {
        const QTextTableCell cell = table->cellAt(row, 0);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        texts << cursor.selectedText();
    }
    return texts;
}

// Collects the name in every index_flag_<name>.png of the information label's rich text, in the
// order they appear, so tests compare both which flags show and their order.
QStringList flagsShown(const ContestPage &page)
{
    QStringList flags;
    const QString text = widget<QLabel>(page, "m_contestInfosDisplay")->text();
    QRegularExpressionMatchIterator it = QRegularExpression("index_flag_(\\w+)\\.png").globalMatch(text);
    while (it.hasNext())
        flags << it.next().captured(1);
    return flags;
}

} // namespace

// Each private slot is a test case run in declaration order, with init before it and cleanup after
// it.
class TestContestPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // First: the crash check runs once a process.
    void reportsAnEarlierRunsContest();
    void noCrashReportDuringPlay();
    void playsThreeStepsToTheEnd();
    void bookmarkedContestFinishesSilently();
    void bookmarkToggles();
    void ignoreAndFullReloadClose();
    void stepGapAndReload();
    void problemReportKeepsTheContestOpen();
    void instructionRows();
    // Fills the rows that informationLine then runs once each, fetching the two columns by name.
    void informationLine_data();
    void informationLine();
    void tutorialHidesIgnore();
    void cookiesSetAsideForPrivateContests_data();
    void cookiesSetAsideForPrivateContests();
    void cookiesComeBackWithThePageGone();
    void animationsEndWithTheContest();
    void noTimerOutlivesThePage();
    void autofillShortcutsWaitForTheRun();
    void autofillButton();
    void adminShortcutsFollowTheAccount();

private:
    void open(const DataContest &contest, bool showBookmark = true);
    void click(const char *name);
    void endLoadingNotice();

    // service() receives the requests made to the Connectivity URLs, otherSite() serves the
    // contest's entry page at kEntryPath; started in init and stopped in cleanup.
    WebFixture m_sites;
    // Owns the page's parent: resetting it deletes the page too, which cleanup and
    // cookiesComeBackWithThePageGone rely on.
    std::unique_ptr<MainWindowStandIn> m_window;
    // Not owned; the window deletes it. Set to null wherever the page goes, so no later step uses
    // a deleted page.
    ContestPage *m_page = nullptr;
    // Tests move it with advance to get past the page's reading-time check before Next; replaced
    // in every init so no test inherits another's time.
    std::unique_ptr<FrozenClock> m_clock;
};

void TestContestPage::init()
{
    // Starts the sites, serves the entry page and logs in as a non-administrator, which
    // adminShortcutsFollowTheAccount takes as its starting state.
    QVERIFY(m_sites.start());
    m_sites.otherSite().setReply(kEntryPath, FakeService::Reply::text(entryPage()));
    logIn(false);
    m_clock = std::make_unique<FrozenClock>();
    // A notice of 200 and a fade of 1 let loads and fades end well inside the test waits; single
    // tests raise them again before opening a contest.
    Clock::setInterval(QStringLiteral("contestPageLoadingNotice"), 200);
    Clock::setInterval(QStringLiteral("contestPageFade"), 1);

    m_window = std::make_unique<MainWindowStandIn>();
    m_window->resize(1000, 700);
    m_page = new ContestPage(m_window.get());
    m_page->setGeometry(10, 10, 980, 672);
    m_window->show();
    // Shortcut and visibility checks need the window really on screen; a failed wait fails the
    // test before it runs.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), TestWaits::EventMs));
}

void TestContestPage::cleanup()
{
    // The window goes first and takes the page and its timers with it, before the clock and
    // interval overrides are cleared and the sites stop.
    m_window.reset();
    m_page = nullptr;
    m_clock.reset();
    Clock::clearIntervals();
    m_sites.stop();
}

void TestContestPage::open(const DataContest &contest, bool showBookmark)
{
    // The spy is made before loadContest, so a load that finishes during the call is still
    // counted.
    QSignalSpy loaded(m_page->getContestWebView(), &QWebView::loadFinished);
    m_page->loadContest(contest, showBookmark);
    // A QVERIFY here only returns from the helper: the test records the failure but keeps running.
    QVERIFY(loaded.wait(TestWaits::EventMs));
}

void TestContestPage::click(const char *name)
{
    // Finds the button by object name and clicks it; click emits synchronously, so directly
    // connected handlers have run when it returns.
    widget<QPushButton>(*m_page, name)->click();
}

// The notice's timer runs out at once, as it would after its whole time.
void TestContestPage::endLoadingNotice()
{
    // Only direct children are searched and only an active timer with the hour-long interval is
    // restarted at 0, so other timers keep their timing; it fires on a later event-loop pass,
    // hence QTRY in the caller.
    for (QTimer *timer : m_page->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isActive() && timer->interval() == kLongNotice)
            timer->start(0);
    }
}

void TestContestPage::reportsAnEarlierRunsContest()
{
    // A RunningContest of 77 left in the settings is what the first updateGUI must report.
    Globals::instance()->getLocalSettings()->setValue(QStringLiteral("ContestWatcher/RunningContest"), 77);
    const QString errorPage = QUrl(Connectivity::instance()->getURL(Connectivity::AppContestSetError)).path();

    m_page->updateGUI(account());
    QVERIFY(m_sites.service().waitForRequests(1));
    m_page->updateGUI(account());
    // This wait must time out: the second updateGUI sends no further report within 300, so exactly
    // one report with cid 77 reaches the error page and the setting is back to 0.
    QVERIFY(!m_sites.service().waitForRequests(2, 300));

    const QList<FakeService::Request> reports = m_sites.service().getRequests(errorPage);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().formValue("cid"), QString("77"));
    QCOMPARE(setting("ContestWatcher/RunningContest").toInt(), 0);
}

void TestContestPage::noCrashReportDuringPlay()
{
    // Opening records 101 as the running contest, so the refresh below must not take it for a
    // leftover and report it.
    open(contest(101, m_sites.otherSite(), {"a", "b"}));
    QCOMPARE(setting("ContestWatcher/RunningContest").toInt(), 101);

    // A refresh of the member's data while the contest plays.
    m_page->updateGUI(account());
    QCOMPARE(setting("ContestWatcher/RunningContest").toInt(), 101);
    const QString errorPage = QUrl(Connectivity::instance()->getURL(Connectivity::AppContestSetError)).path();
    QVERIFY(m_sites.service().getRequests(errorPage).isEmpty());
}

void TestContestPage::playsThreeStepsToTheEnd()
{
    DialogSeam dialogs;
    QString blinkDuringBox;
    // The fade of the text and the blink take turns at the style: the blink
    // must show while the box is up.
    dialogs.setBoxObserver([&](const Dialogs::Box &) {
        // Polls every 5 until the display shows a coloured background other than kWhite or EventMs
        // passes, keeping the last style seen for the check after the click.
        QElapsedTimer waited;
        waited.start();
        do {
            QTest::qWait(5);
            blinkDuringBox = widget<QTextEdit>(*m_page, "m_actionsDisplay")->styleSheet();
        } while (!(blinkDuringBox.startsWith("background-color:rgb(") && blinkDuringBox != kWhite)
                 && waited.elapsed() < TestWaits::EventMs);
    });
    QSignalSpy statuses(m_page, &ContestPage::sig_setContestStatus);
    QSignalSpy closed(m_page, &ContestPage::sig_contestClosed);
    auto *next = widget<QPushButton>(*m_page, "m_nextActionButton");
    auto *previous = widget<QPushButton>(*m_page, "m_previousActionButton");

    // However long the load takes, the notice outlasts it here; then its own
    // time comes.
    Clock::setInterval(QStringLiteral("contestPageLoadingNotice"), kLongNotice);
    open(contest(101, m_sites.otherSite(),
                 {"(1) Cliquez sur \"Participer\"", "(1) Complétez le formulaire\nCochez les CGU\nATTENTION : "
                                                    "une seule participation par jour",
                  "Validez"}));
    QVERIFY(m_page->isVisible());
    // open returned after one load finished; begins may be counted more than once.
    QCOMPARE(m_window->finishes, 1);
    QVERIFY(m_window->begins >= 1);
    // The notice stands for its own time, whatever the load did.
    QVERIFY(widget<QLabel>(*m_page, "m_loadingLabel"));
    QVERIFY(widget<QLabel>(*m_page, "m_loadingLabel")->text().contains(m_sites.otherSite().baseUrl()));
    QVERIFY(!m_page->getContestWebView()->isVisible());
    // Ending the notice by hand, then putting 200 back for any later load, lets the label go and
    // the web view show in turn.
    endLoadingNotice();
    Clock::setInterval(QStringLiteral("contestPageLoadingNotice"), 200);
    QTRY_VERIFY(!widget<QLabel>(*m_page, "m_loadingLabel"));
    QVERIFY(m_page->getContestWebView()->isVisible());

    // On step 1 of 3 Previous is disabled and shows the picture for three steps, Next the step 1
    // picture.
    QVERIFY(!previous->isEnabled());
    QVERIFY(previous->styleSheet().contains("3etape.png"));
    QVERIFY(next->styleSheet().contains("btn_step1_next.png"));
    QVERIFY(widget<QGraphicsView>(*m_page, "m_stepDisplay")->styleSheet().contains("contest_step_1.png"));
    QCOMPARE(m_page->getContestWebView()->getCurrentStep().getNumber(), 1u);

    // Too soon: the instructions blink while the box is up, and the step stays.
    next->click();
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes().first().title, QString::fromUtf8("Étape suivante"));
    QCOMPARE(dialogs.boxes().first().text,
             QString::fromUtf8("Merci de lire toutes les \ninformations situées en haut de page"));
    QVERIFY2(blinkDuringBox.startsWith("background-color:rgb(") && blinkDuringBox != kWhite,
             qPrintable(blinkDuringBox));
    QCOMPARE(widget<QTextEdit>(*m_page, "m_actionsDisplay")->styleSheet(), kWhite);
    QCOMPARE(m_page->getCurrentAction(), 1u);

    // Advancing 3 passes the reading time: Next moves to action 2, the web view to step 2 and the
    // CurrentStep setting to 2.
    m_clock->advance(3);
    next->click();
    QCOMPARE(m_page->getCurrentAction(), 2u);
    QCOMPARE(m_page->getContestWebView()->getCurrentStep().getNumber(), 2u);
    QVERIFY(previous->isEnabled());
    QVERIFY(previous->styleSheet().contains("btn_previous_step.png"));
    QVERIFY(next->styleSheet().contains("btn_step2_next.png"));
    QCOMPARE(setting("ContestWatcher/CurrentStep").toInt(), 2);
    // After the fade the display settles on plain black text; with a fade interval of 1 QTRY waits
    // it out quickly.
    QTRY_COMPARE(widget<QTextEdit>(*m_page, "m_actionsDisplay")->styleSheet(), QString("color: rgb(0, 0, 0)"));
    m_page->updateGUI(account());
    QVERIFY(!Screenshots::grab(m_window.get(), "ContestPage_step2").isEmpty());

    // Back and forth: going back does not restart the reading clock.
    previous->click();
    QCOMPARE(m_page->getCurrentAction(), 1u);
    m_clock->advance(3);
    next->click();
    // This second Next follows at once, before step 2's reading time has passed: a second box, and
    // the action stays 2.
    next->click();
    QCOMPARE(dialogs.boxes().size(), 2);
    QCOMPARE(m_page->getCurrentAction(), 2u);
    m_clock->advance(3);
    next->click();
    QCOMPARE(m_page->getCurrentAction(), 3u);
    QVERIFY(next->styleSheet().contains("btn_finish.png"));
    // Reaching the last step emits no status; only the click on Finish does.
    QVERIFY(statuses.isEmpty());

    m_clock->advance(3);
    // Finishing an unbookmarked contest emits Played for 101 once, closes it, hides the page,
    // resets the contest to id 0 and RunningContest to 0, and shows no box.
    next->click();
    QCOMPARE(statuses.size(), 1);
    QCOMPARE(statuses.first().at(0).toUInt(), 101u);
    QCOMPARE(statuses.first().at(1).value<DataContestStatus::Type>(), DataContestStatus::Played);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toUInt(), 101u);
    QVERIFY(!m_page->isVisible());
    QCOMPARE(m_page->getContest().getID(), 0u);
    QCOMPARE(setting("ContestWatcher/RunningContest").toInt(), 0);
    QCOMPARE(dialogs.boxes().size(), 2);
}

void TestContestPage::bookmarkedContestFinishesSilently()
{
    DialogSeam dialogs;
    // With 101 already Bookmarked in the profile, finishing closes the contest without a status or
    // a box.
    Globals::instance()->getAccount()->getProfile()->getContestsStatus().insert(
        101, DataContestStatus(101, DataContestStatus::Bookmarked));
    QSignalSpy statuses(m_page, &ContestPage::sig_setContestStatus);
    QSignalSpy closed(m_page, &ContestPage::sig_contestClosed);

    open(contest(101, m_sites.otherSite(), {"Cliquez"}));
    auto *previous = widget<QPushButton>(*m_page, "m_previousActionButton");
    QVERIFY(!previous->isEnabled());
    // A single step: Previous shows the one-step picture and Next is Finish from the start.
    QVERIFY(previous->styleSheet().contains("1etape.png"));
    QVERIFY(widget<QPushButton>(*m_page, "m_nextActionButton")->styleSheet().contains("btn_finish.png"));

    m_clock->advance(3);
    click("m_nextActionButton");
    QCOMPARE(closed.size(), 1);
    QVERIFY(statuses.isEmpty());
    QVERIFY(dialogs.boxes().isEmpty());
}

void TestContestPage::bookmarkToggles()
{
    QSignalSpy statuses(m_page, &ContestPage::sig_setContestStatus);
    auto *star = widget<QPushButton>(*m_page, "m_favorisButton");
    const auto &map = Globals::instance()->getAccount()->getProfile()->getContestsStatus();

    // With showBookmark false the star is hidden; closing the contest lets the next open start
    // afresh.
    open(contest(101, m_sites.otherSite(), {"a"}), false);
    QVERIFY(!star->isVisible());
    m_page->slot_closeContest();

    open(contest(101, m_sites.otherSite(), {"a"}));
    QVERIFY(star->isVisible());
    QVERIFY(star->styleSheet().contains("star_off_32.png"));
    QVERIFY(!map.contains(101));

    // Each click flips the profile's status between Bookmarked and New and emits it; the on style
    // also carries a minus picture.
    star->click();
    QCOMPARE(map.value(101).getStatus(), DataContestStatus::Bookmarked);
    QVERIFY(star->styleSheet().contains("star_on_32.png"));
    QVERIFY(star->styleSheet().contains("star_minus_32.png"));
    star->click();
    QCOMPARE(map.value(101).getStatus(), DataContestStatus::New);
    QVERIFY(star->styleSheet().contains("star_off_32.png"));

    QCOMPARE(statuses.size(), 2);
    QCOMPARE(statuses.at(0).at(1).value<DataContestStatus::Type>(), DataContestStatus::Bookmarked);
    QCOMPARE(statuses.at(1).at(1).value<DataContestStatus::Type>(), DataContestStatus::New);
    QVERIFY(m_page->isVisible());
}

void TestContestPage::ignoreAndFullReloadClose()
{
    QSignalSpy statuses(m_page, &ContestPage::sig_setContestStatus);
    QSignalSpy reloads(m_page, &ContestPage::sig_fullReload);
    QStringList events;
    // Both signals go into one list so their order across contests can be checked.
    connect(m_page, &ContestPage::sig_contestClosed, m_page, [&](uint id) { events << QString("closed %1").arg(id); });
    connect(m_page, &ContestPage::sig_fullReload, m_page, [&](uint id) { events << QString("reload %1").arg(id); });

    open(contest(101, m_sites.otherSite(), {"a", "b"}));
    // Ignore emits Ignored for the contest and closes the page.
    click("m_ignoreContestButton");
    QCOMPARE(statuses.size(), 1);
    QCOMPARE(statuses.first().at(1).value<DataContestStatus::Type>(), DataContestStatus::Ignored);
    QVERIFY(!m_page->isVisible());

    open(contest(102, m_sites.otherSite(), {"a", "b"}));
    // Full reload closes 102 before asking a reload for it and emits no status; "closed 101" is
    // left from the ignore above.
    click("m_fullReloadSubmitterButton");
    QCOMPARE(events, (QStringList{"closed 101", "closed 102", "reload 102"}));
    QCOMPARE(statuses.size(), 1);
    QVERIFY(!m_page->isVisible());

    // The contest view may close its contest too, with no decision on it.
    open(contest(103, m_sites.otherSite(), {"a", "b"}));
    emit m_page->getContestWebView()->sig_closeContest();
    QCOMPARE(events.last(), QStringLiteral("closed 103"));
    QCOMPARE(statuses.size(), 1);
    QVERIFY(!m_page->isVisible());
}

void TestContestPage::stepGapAndReload()
{
    // Steps 1 and 3 only: after step 1, Next finds no action 2, shows the message and disables
    // both buttons.
    DataContest gapped = contest(101, m_sites.otherSite(), {"un"});
    gapped.addStep(step(101, 3, "trois"));
    open(gapped);
    auto *next = widget<QPushButton>(*m_page, "m_nextActionButton");
    auto *previous = widget<QPushButton>(*m_page, "m_previousActionButton");
    QTRY_VERIFY(!widget<QLabel>(*m_page, "m_loadingLabel"));

    m_clock->advance(3);
    next->click();
    QCOMPARE(widget<QTextEdit>(*m_page, "m_actionsDisplay")->toPlainText(),
             QString("L'action #2 n'est pas disponible !"));
    QVERIFY(!next->isEnabled());
    QVERIFY(!previous->isEnabled());

    // The reload takes the entry page again, plainly, and goes back to step 1.
    m_sites.otherSite().clearRequests();
    QSignalSpy loaded(m_page->getContestWebView(), &QWebView::loadFinished);
    // Two resets in a row still leave a single loading label, so the second does not stack another
    // notice.
    click("m_resetContestButton");
    click("m_resetContestButton");
    QCOMPARE(m_page->findChildren<QLabel *>("m_loadingLabel").size(), 1);
    QVERIFY(loaded.wait(TestWaits::EventMs));
    const QList<FakeService::Request> requests = m_sites.otherSite().getRequests(kEntryPath);
    QVERIFY(!requests.isEmpty());
    QVERIFY(requests.first().header("Referer").isNull());
    // After the reload the page is back on action 1 with Next enabled and still visible.
    QCOMPARE(m_page->getCurrentAction(), 1u);
    QVERIFY(next->isEnabled());
    QVERIFY(m_page->isVisible());
}

void TestContestPage::problemReportKeepsTheContestOpen()
{
    const QString chooser = QStringLiteral("/app_contest_errors_chooser.php");
    // The chooser page answers with plain HTML so the dialog has something to load.
    m_sites.service().setReply(chooser, FakeService::Reply::text("<html><body>Un souci ?</body></html>"));
    open(contest(101, m_sites.otherSite(), {"a"}));

    // The member closes the window once the chooser was asked for.
    QTimer poll;
    int polls = 0;
    // Called once a modal dialog shows: every 20 the poll rejects it once the service saw a
    // chooser request, or after EventMs/20 polls so the test cannot hang.
    ModalWatcher dialogs([&](QDialog *dialog) {
        connect(&poll, &QTimer::timeout, dialog, [&, dialog] {
            if (!m_sites.service().getRequests(chooser).isEmpty() || ++polls > TestWaits::EventMs / 20)
                dialog->reject();
        });
        poll.start(20);
    });
    click("m_issueSubmitterButton");

    QCOMPARE(dialogs.getShown().size(), 1);
    QVERIFY(dialogs.getShown().first().startsWith("ContestErrorDialog"));
    const QList<FakeService::Request> asked = m_sites.service().getRequests(chooser);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().queryValue("cid"), QString("101"));
    QVERIFY(m_page->isVisible());
    QCOMPARE(m_page->getContest().getID(), 101u);
    // The rejected dialog leaves no QDialog child behind, and contest 101 stays open.
    QVERIFY(m_page->findChildren<QDialog *>().isEmpty());
}

void TestContestPage::instructionRows()
{
    // A text ending in a newline, with an empty line and markup that must come out as literal
    // text.
    open(contest(101, m_sites.otherSite(), {"Cochez la case\n\n<script>alert(1)</script> \"OK\"\n"}));
    QTextTable *table = instructionsTable(*m_page);
    QVERIFY(table);
    // Four lines, the last one empty: the formatter's pictogram alone.
    QCOMPARE(table->rows(), 4);
    const QStringList texts = cellTexts(table);
    // Each cell starts with a pictogram letter and a non-breaking space: V on the first row, Y on
    // the others.
    QCOMPARE(texts.at(0), QString::fromUtf8("V\u00a0Cochez la case"));
    QCOMPARE(texts.at(1), QString::fromUtf8("Y\u00a0"));
    QCOMPARE(texts.at(2), QString::fromUtf8("Y\u00a0<script>alert(1)</script> \"OK\""));
    QCOMPARE(texts.at(3), QString::fromUtf8("Y\u00a0"));
    // Row tints alternate: even rows fully transparent, odd rows alpha 30, row 1 in blue.
    for (int row = 0; row < 4; ++row) {
        const QColor tint = table->cellAt(row, 0).format().background().color();
        QCOMPARE(tint.alpha(), row % 2 == 0 ? 0 : 30);
    }
    QCOMPARE(table->cellAt(1, 0).format().background().color(), QColor(0, 0, 255, 30));
}

void TestContestPage::informationLine_data()
{
    QTest::addColumn<QStringList>("countries");
    QTest::addColumn<QStringList>("flags");

    // Country codes in, flags out: no codes gives the earth flag, flags follow the page's own
    // order rather than the list's, and unknown, empty or differently cased codes show nothing.
    QTest::newRow("no country: the earth") << QStringList() << QStringList{"earth"};
    QTest::newRow("flags in their own order") << QStringList{"ch", "fr"} << QStringList{"fr", "ch"};
    QTest::newRow("unknown code: nothing") << QStringList{"de"} << QStringList();
    QTest::newRow("empty code: nothing") << QStringList{""} << QStringList();
    QTest::newRow("codes compared exactly") << QStringList{"FR", "lu"} << QStringList{"lu"};
}

void TestContestPage::informationLine()
{
    QFETCH(QStringList, countries);
    QFETCH(QStringList, flags);

    DataContest played = contest(101, m_sites.otherSite(), {"a"});
    played.setCountries(countries);
    // Markup and an ampersand in the title must reach the label escaped.
    played.setTitle("<b>Gros</b> lot & co");
    open(played);

    QCOMPARE(flagsShown(*m_page), flags);
    const QString text = widget<QLabel>(*m_page, "m_contestInfosDisplay")->text();
    QVERIFY(text.contains("Du 01/02/2027 au 28/02/2027"));
    QVERIFY(text.contains("<br />&lt;b&gt;Gros&lt;/b&gt; lot &amp; co</p>"));
    QCOMPARE(widget<QLabel>(*m_page, "m_contestID")->text(), QString("ID: 101"));
}

void TestContestPage::tutorialHidesIgnore()
{
    auto *ignore = widget<QPushButton>(*m_page, "m_ignoreContestButton");
    // Contest 14628 opens with the ignore button hidden; closing it and opening 101 shows it
    // again, so the hiding does not stick.
    open(contest(14628, m_sites.otherSite(), {"a"}));
    QVERIFY(!ignore->isVisible());
    m_page->slot_closeContest();
    open(contest(101, m_sites.otherSite(), {"a"}));
    QVERIFY(ignore->isVisible());
}

void TestContestPage::cookiesSetAsideForPrivateContests_data()
{
    QTest::addColumn<bool>("deletesCookies");
    QTest::addColumn<QStringList>("whilePlaying");
    QTest::addColumn<QStringList>("afterClose");

    // A private contest sets the member's cookies aside while it plays and brings them back on
    // close, dropping its own; an ordinary one keeps both.
    QTest::newRow("private contest") << true << QStringList{"contest"} << QStringList{"member"};
    QTest::newRow("ordinary contest") << false << QStringList{"contest", "member"}
                                      << QStringList{"contest", "member"};
}

void TestContestPage::cookiesSetAsideForPrivateContests()
{
    QFETCH(bool, deletesCookies);
    QFETCH(QStringList, whilePlaying);
    QFETCH(QStringList, afterClose);

    addCookie("member");
    // The entry page sets a cookie of its own, so the jar holds one cookie from the contest.
    m_sites.otherSite().setReply(kEntryPath, FakeService::Reply::text(entryPage()).withHeader("Set-Cookie",
                                                                                              "contest=1; Path=/"));

    DataContest played = contest(101, m_sites.otherSite(), {"a"});
    played.setAppDeletesCookies(deletesCookies);
    open(played);
    QCOMPARE(cookieNames(), whilePlaying);

    m_page->slot_closeContest();
    QCOMPARE(cookieNames(), afterClose);
}

void TestContestPage::cookiesComeBackWithThePageGone()
{
    addCookie("member");
    DataContest played = contest(101, m_sites.otherSite(), {"a"});
    played.setAppDeletesCookies(true);
    open(played);
    QCOMPARE(cookieNames(), QStringList());
    // Deleting the window, and with it the page, mid-contest must also put the member's cookie
    // back.
    m_window.reset();
    QCOMPARE(cookieNames(), QStringList{"member"});
}

void TestContestPage::animationsEndWithTheContest()
{
    Clock::setInterval(QStringLiteral("contestPageLoadingNotice"), kLongNotice);
    auto *actions = widget<QTextEdit>(*m_page, "m_actionsDisplay");
    open(contest(101, m_sites.otherSite(), {"a"}));
    // The notice is held up by kLongNotice, so the close below must stop it as well as the blink.
    emit m_page->getContestWebView()->sig_startActionsAreaBlinking();
    QTRY_VERIFY(actions->styleSheet().startsWith("background-color:rgb(") && actions->styleSheet() != kWhite);
    QVERIFY(widget<QLabel>(*m_page, "m_loadingLabel"));

    // Close resets the style to kWhite, hides the notice and stops every direct child timer; the
    // wait of 50 checks nothing sets the style again afterwards.
    m_page->slot_closeContest();
    QCOMPARE(actions->styleSheet(), kWhite);
    QVERIFY(!widget<QLabel>(*m_page, "m_loadingLabel")->isVisible());
    for (QTimer *timer : m_page->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY(!timer->isActive());
    QTest::qWait(50);
    QCOMPARE(actions->styleSheet(), kWhite);
}

// A page deleted with its blink, fade and notice running: none of them may
// fire into it afterwards (the sanitized run sees any that does).
void TestContestPage::noTimerOutlivesThePage()
{
    Clock::setInterval(QStringLiteral("contestPageFade"), 10);
    Clock::setInterval(QStringLiteral("contestPageLoadingNotice"), kLongNotice);
    open(contest(101, m_sites.otherSite(), {"a"}));
    emit m_page->getContestWebView()->sig_startActionsAreaBlinking();
    QVERIFY(widget<QLabel>(*m_page, "m_loadingLabel"));
    // The QPointer confirms the delete went through; the wait of 300 gives any stray timer time to
    // fire.
    QPointer<ContestPage> page(m_page);
    delete m_page;
    m_page = nullptr;
    QVERIFY(!page);
    QTest::qWait(300);
}

void TestContestPage::autofillShortcutsWaitForTheRun()
{
    DataContest played = contest(101, m_sites.otherSite(), {});
    // A KeyboardSimulation step with no code: each run F2 asks for logs a warning, which is how
    // runs are counted.
    played.addStep(step(101, 1, "a", DataContestStep::KeyboardSimulation));
    open(played);
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), TestWaits::EventMs));
    const QString noProgram = QStringLiteral("is marked as KeyboardSimulation without code.");
    LogCapture log;
    auto runsAsked = [&] { return log.getLines(QtWarningMsg).filter(noProgram).size(); };

    QTest::keyClick(m_window.get(), Qt::Key_F2);
    QCOMPARE(runsAsked(), 1);

    ContestWebView *view = m_page->getContestWebView();
    // While a process runs, the gears show 16 in from the page's bottom-right corner: bottomRight
    // is (963, 655) on the 980 by 672 page, and F2 asks for nothing.
    emit view->sig_processStarted();
    auto *gears = widget<QLabel>(*m_page, "m_processIcon");
    QVERIFY(gears && gears->isVisible());
    QCOMPARE(gears->geometry().bottomRight(), QPoint(980 - 16 - 1, 672 - 16 - 1));
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    QCOMPARE(runsAsked(), 1);

    // An end without its start attaches nothing twice.
    emit view->sig_processEnded(true);
    emit view->sig_processEnded(false);
    QVERIFY(!gears->isVisible());
    // With the process over, F2 is honoured again and makes the second run.
    QTest::keyClick(m_window.get(), Qt::Key_F2);
    QCOMPARE(runsAsked(), 2);
}

void TestContestPage::autofillButton()
{
    // The server setting turns the button on for an OfflineDetection step.
    QVERIFY(applyServerSettings(m_sites.service(), {{"use_autofill_button", "true"}}));
    DataContest played = contest(101, m_sites.otherSite(), {});
    played.addStep(step(101, 1, "Remplissez", DataContestStep::OfflineDetection));
    open(played);
    auto *button = widget<QPushButton>(*m_page, "m_autofillButton");
    QVERIFY(button && button->isVisible());
    // A 128 square 16 in from the bottom-right: x 980-128-16 = 836, y 672-128-16 = 528.
    QCOMPARE(button->geometry(), QRect(980 - 128 - 16, 672 - 128 - 16, 128, 128));

    ContestWebView *view = m_page->getContestWebView();
    QSignalSpy started(view, &ContestWebView::sig_processStarted);
    QSignalSpy ended(view, &ContestWebView::sig_processEnded);
    // Clicking starts one process and hides the button; once it ends the gears are hidden and no
    // second start followed.
    button->click();
    QTRY_COMPARE(started.size(), 1);
    QVERIFY(!button->isVisible());
    QVERIFY(!ended.isEmpty() || ended.wait(TestWaits::EventMs));
    QVERIFY(!widget<QLabel>(*m_page, "m_processIcon")->isVisible());
    QCOMPARE(started.size(), 1);
}

// F11 shows a box about the step: for administrators only, whoever was
// logged in when the page was built.
void TestContestPage::adminShortcutsFollowTheAccount()
{
    DialogSeam dialogs;
    open(contest(101, m_sites.otherSite(), {"a"}));
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), TestWaits::EventMs));

    // From init's non-administrator login F11 shows no box; after logIn(true) and updateGUI it
    // shows one, and after logIn(false) and updateGUI none again.
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    QCOMPARE(dialogs.boxes().size(), 0);
    logIn(true);
    m_page->updateGUI(account());
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    QCOMPARE(dialogs.boxes().size(), 1);
    logIn(false);
    m_page->updateGUI(account());
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    QCOMPARE(dialogs.boxes().size(), 1);
}

// Builds the test's main; the moc include supplies the meta-object code for both Q_OBJECT classes
// here.
TOLVI_TEST_GUI_MAIN(TestContestPage)
#include "tst_ContestPage.moc"
