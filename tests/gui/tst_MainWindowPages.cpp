#include "TolviGuiTest.h"

#include "ContestFixtures.h"
#include "ContestsList.h"
#include "DialogSeam.h"
#include "FormsDetectorUI.h"
#include "MainWindowFixture.h"
#include "ModalWatcher.h"
#include "Screenshots.h"

#include <QMessageBox>
#include <QStackedWidget>

using namespace ContestFixtures;

namespace {

using Items = QList<QPair<QString, QString>>;

const QString kKey = QStringLiteral("key-1001");

QWidget *pageOnTop(const MainWindow *window)
{
    return qobject_cast<QStackedWidget *>(window->centralWidget())->currentWidget();
}

Items standardItems()
{
    return {{"is_app", "1"}, {"app_version", "0.9.20"}, {"auth_key", kKey}};
}

DataContest contestOf(uint id, uint manager)
{
    DataContest made = contest(id);
    made.setManagerID(manager);
    return made;
}

} // namespace

Q_DECLARE_METATYPE(Items)

// The pages behind each frame, the next-contest rule and the
// administrators' dialogs.
class TestMainWindowPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void servicePages_data();
    void servicePages();
    void homePageAfterARecentRegistration_data();
    void homePageAfterARecentRegistration();
    void nextContestRule();
    void nextContestNeedsAKeyringEntry();
    void nextContestIgnoresOnlyAnUndecidedProposal();
    void detailedListAndBlank();
    void reloadFrameStaysCurrent();
    void showContestDialog_data();
    void showContestDialog();
    void openURLDialogs_data();
    void openURLDialogs();
    void formsDetectorPageIsMadeOnce();
    void unknownFrameDoesNothing();
    void pageBoxBringsTheWindowBack_data();
    void pageBoxBringsTheWindowBack();
    void screenshotOnTheContestList();

private:
    // The query items of the last request for the page, in order.
    Items lastQuery(const QString &path) const;

    MainWindowFixture m_fixture;
};

void TestMainWindowPages::init()
{
    QVERIFY(m_fixture.start());
    clearProfile();
    Globals::instance()->getLocalSettings()->setShowIgnoreNotification(false);
}

void TestMainWindowPages::cleanup()
{
    clearProfile();
    m_fixture.stop();
}

Items TestMainWindowPages::lastQuery(const QString &path) const
{
    const QList<FakeService::Request> requests = m_fixture.service().getRequests(path);
    return requests.isEmpty() ? Items() : requests.last().queryItems;
}

void TestMainWindowPages::servicePages_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("path");

    QTest::newRow("account") << int(FrameType::AccountSettings) << "/member_account.php";
    QTest::newRow("keyring") << int(FrameType::Keyring) << "/page_keyring.php";
    QTest::newRow("contests list") << int(FrameType::PlayByContestsList) << "/app_contests_list.php";
    QTest::newRow("prizes") << int(FrameType::PlayByPrizes) << "/app_prizes.php";
    QTest::newRow("wheel") << int(FrameType::WheelGame) << "/laroue/index.php";
    QTest::newRow("chat") << int(FrameType::Chat) << "/chat/index.php";
    QTest::newRow("contact") << int(FrameType::Contact) << "/page_contact.php";
}

void TestMainWindowPages::servicePages()
{
    QFETCH(int, frame);
    QFETCH(QString, path);

    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    window->slot_gotoFrame(FrameType(frame));
    QVERIFY(m_fixture.waitForAppPage(path));
    QCOMPARE(lastQuery(path), standardItems());
    QCOMPARE(window->getCurrentFrame(), FrameType(frame));
    QCOMPARE(pageOnTop(window), m_fixture.appView());
}

void TestMainWindowPages::homePageAfterARecentRegistration_data()
{
    QTest::addColumn<QDateTime>("registration");
    QTest::addColumn<bool>("reload");

    const QDateTime now(QDate(2024, 5, 10), QTime(12, 0));
    QTest::newRow("two days ago") << now.addDays(-2) << true;
    QTest::newRow("four days ago") << now.addDays(-4) << false;
    QTest::newRow("unknown") << QDateTime() << true;
}

void TestMainWindowPages::homePageAfterARecentRegistration()
{
    QFETCH(QDateTime, registration);
    QFETCH(bool, reload);

    Clock::setNowProvider([] { return QDateTime(QDate(2024, 5, 10), QTime(12, 0)); });
    profile().setRegistrationDate(registration);
    m_fixture.window()->slot_gotoFrame(FrameType::Index);
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/index.php")));
    Items expected = standardItems();
    expected.append(qMakePair(QStringLiteral("plateform"), QString("Windows")));
    if (reload)
        expected.append(qMakePair(QStringLiteral("force_user_stats_reload"), QString("1")));
    QCOMPARE(lastQuery(QStringLiteral("/index.php")), expected);
}

// Contests 10 (bookmarked), 12 (manager 3, no login there), 15 (new,
// manager 1) and 20 (no status, manager 0): 15 first, then 20, then none.
void TestMainWindowPages::nextContestRule()
{
    const QString page = QStringLiteral("/app_contest.php");
    add(contestOf(10, 1));
    setStatus(10, DataContestStatus::Bookmarked);
    add(contestOf(12, 3));
    add(contestOf(15, 1));
    setStatus(15, DataContestStatus::New);
    add(contestOf(20, 0));
    MainWindow *window = m_fixture.window();
    AppWebView *view = m_fixture.appView();

    const QStringList proposals{"15", "20", "-1"};
    for (int visit = 0; visit < proposals.size(); ++visit) {
        if (visit == 0)
            window->slot_gotoFrame(FrameType::PlayByContest);
        else
            emit view->sig_doSpecialAction(0, SpecialActionType::NextContest);
        QTRY_COMPARE(m_fixture.service().getRequests(page).size(), visit + 1);
        Items expected = standardItems();
        expected.append(qMakePair(QStringLiteral("id"), QString(proposals.at(visit))));
        QCOMPARE(lastQuery(page), expected);
    }
    QCOMPARE(profile().getContestsStatus().value(15).getStatus(), DataContestStatus::Ignored);
    QCOMPARE(profile().getContestsStatus().value(20).getStatus(), DataContestStatus::Ignored);
    QCOMPARE(profile().getContestsStatus().value(10).getStatus(), DataContestStatus::Bookmarked);

    // With none proposed, the command changes nothing.
    emit view->sig_doSpecialAction(0, SpecialActionType::NextContest);
    QCOMPARE(profile().getContestsStatus().size(), 3);
}

void TestMainWindowPages::nextContestNeedsAKeyringEntry()
{
    const QString page = QStringLiteral("/app_contest.php");
    add(contestOf(7, 2));
    m_fixture.window()->slot_gotoFrame(FrameType::PlayByContest);
    QTRY_COMPARE(m_fixture.service().getRequests(page).size(), 1);
    QCOMPARE(lastQuery(page).last().second, QStringLiteral("-1"));

    addKeyring(2);
    m_fixture.window()->slot_gotoFrame(FrameType::PlayByContest);
    QTRY_COMPARE(m_fixture.service().getRequests(page).size(), 2);
    QCOMPARE(lastQuery(page).last().second, QStringLiteral("7"));
}

// The proposal may be old: a contest bookmarked since, from another page,
// is not ignored behind the member's back.
void TestMainWindowPages::nextContestIgnoresOnlyAnUndecidedProposal()
{
    add(contestOf(15, 1));
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::PlayByContest);
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    emit m_fixture.appView()->sig_setContestStatus(15, DataContestStatus::Bookmarked);
    QCOMPARE(profile().getContestsStatus().value(15).getStatus(), DataContestStatus::Bookmarked);

    emit m_fixture.appView()->sig_doSpecialAction(0, SpecialActionType::NextContest);
    QCOMPARE(profile().getContestsStatus().value(15).getStatus(), DataContestStatus::Bookmarked);
}

void TestMainWindowPages::detailedListAndBlank()
{
    add(contestOf(15, 1));
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::Index);
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/index.php")));

    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    auto *list = window->findChild<ContestsList *>();
    QCOMPARE(pageOnTop(window), list);
    QCOMPARE(window->getCurrentFrame(), FrameType::PlayByDetailedList);

    // Blank empties the hidden view and leaves the list on top.
    window->slot_gotoFrame(FrameType::Blank);
    QCOMPARE(pageOnTop(window), list);
    QTRY_COMPARE(m_fixture.appView()->page()->mainFrame()->toHtml(), QStringLiteral("<html><head></head><body></body></html>"));
    QCOMPARE(window->getCurrentFrame(), FrameType::Blank);
}

// The last frame asked for stays current, actions included: the refresh
// after the reload asks for another one (which the application object
// refuses while its update runs).
void TestMainWindowPages::reloadFrameStaysCurrent()
{
    MainWindow *window = m_fixture.window();
    QSignalSpy reloads(window, &MainWindow::sig_updateUserData);
    window->slot_gotoFrame(FrameType::ReloadUserData);
    QCOMPARE(window->getCurrentFrame(), FrameType::ReloadUserData);
    window->slot_updateGUI();
    QCOMPARE(reloads.size(), 2);
    QCOMPARE(reloads.last(), (QList<QVariant>{QVariant::fromValue(DataLoader::All), true}));
}

void TestMainWindowPages::showContestDialog_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<int>("fetches");

    QTest::newRow("cancelled") << QVariant() << 0;
    QTest::newRow("zero") << QVariant(0) << 0;
    QTest::newRow("a contest") << QVariant(42) << 1;
}

void TestMainWindowPages::showContestDialog()
{
    QFETCH(QVariant, answer);
    QFETCH(int, fetches);

    m_fixture.service().setReply(QStringLiteral("/app_contest_data.php"),
                                 FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("inconnu"))));
    DialogSeam dialogs;
    dialogs.answerInputs({answer});
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::ShowContest);

    QCOMPARE(dialogs.inputRequests().size(), 1);
    const Dialogs::InputRequest &request = dialogs.inputRequests().first();
    QCOMPARE(request.title, QStringLiteral("Concours"));
    QCOMPARE(request.label, QStringLiteral("ID du concours"));
    QCOMPARE(request.value, QVariant(0));
    const QList<FakeService::Request> asked = m_fixture.service().getRequests(QStringLiteral("/app_contest_data.php"));
    QCOMPARE(asked.size(), fetches);
    if (fetches)
        QCOMPARE(asked.first().queryValue(QStringLiteral("id")), answer.toString());
    QCOMPARE(window->getCurrentFrame(), FrameType::ShowContest);

    // Still the current frame: the next refresh asks again.
    window->slot_updateGUI();
    QCOMPARE(dialogs.inputRequests().size(), 2);
}

void TestMainWindowPages::openURLDialogs_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<QList<QVariant>>("answers");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QByteArray>("referer");

    const int plain = int(FrameType::OpenURL);
    const int withReferer = int(FrameType::OpenURLWithReferer);
    QTest::newRow("address") << plain << QList<QVariant>{QStringLiteral("PAGE")} << true << QByteArray();
    QTest::newRow("address cancelled") << plain << QList<QVariant>{QVariant()} << false << QByteArray();
    QTest::newRow("address and referer")
        << withReferer << QList<QVariant>{QStringLiteral("PAGE"), QStringLiteral("http://referer.invalid/")}
        << true << QByteArray("http://referer.invalid/");
    QTest::newRow("referer cancelled")
        << withReferer << QList<QVariant>{QStringLiteral("PAGE"), QVariant()} << false << QByteArray();
    QTest::newRow("a whole address as referer")
        << withReferer << QList<QVariant>{QStringLiteral("PAGE"), QStringLiteral("http://fake.example/from.html?x=1")}
        << true << QByteArray("http://fake.example/from.html?x=1");
    QTest::newRow("a keyed service page as referer")
        << withReferer << QList<QVariant>{QStringLiteral("PAGE"), QStringLiteral("SERVICE/app.php?auth_key=k3y")}
        << true << QByteArray("SERVICE/");
    QTest::newRow("schemes in capitals")
        << withReferer << QList<QVariant>{QStringLiteral("HTTP://PAGE"), QStringLiteral("HTTP://referer.invalid/a")}
        << true << QByteArray("HTTP://referer.invalid/a");
    QTest::newRow("a referer with a user and a fragment")
        << withReferer
        << QList<QVariant>{QStringLiteral("PAGE"),
                           QStringLiteral("http://visitor:s3cret@referer.invalid/a#access_token=t")}
        << true << QByteArray("http://referer.invalid/a");
    QTest::newRow("a secure referer")
        << withReferer << QList<QVariant>{QStringLiteral("PAGE"), QStringLiteral("https://referer.invalid/a")}
        << true << QByteArray();
}

void TestMainWindowPages::openURLDialogs()
{
    QFETCH(int, frame);
    QFETCH(QList<QVariant>, answers);
    QFETCH(bool, loads);
    QFETCH(QByteArray, referer);

    // Given without its scheme, as a member would type it.
    const QString page = m_fixture.otherSite().host() + QStringLiteral("/shown.html");
    const QString service = m_fixture.service().baseUrl();
    for (QVariant &answer : answers) {
        if (answer.toString().endsWith(QLatin1String("PAGE")))
            answer = answer.toString().replace(QLatin1String("PAGE"), page);
        else if (answer.toString().startsWith(QLatin1String("SERVICE/")))
            answer = answer.toString().replace(QLatin1String("SERVICE/"), service);
    }
    referer.replace("SERVICE/", service.toLatin1());
    DialogSeam dialogs;
    dialogs.answerInputs(answers);
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    window->slot_gotoFrame(FrameType(frame));

    const QList<Dialogs::InputRequest> &asked = dialogs.inputRequests();
    QCOMPARE(asked.size(), answers.size());
    QCOMPARE(asked.first().title, QStringLiteral("Ouvrir une URL"));
    QCOMPARE(asked.first().label, QStringLiteral("URL"));
    const QString testPage = m_fixture.service().baseUrl() + QStringLiteral("referer/referer.index.php");
    QCOMPARE(asked.first().value.toString(), FrameType(frame) == FrameType::OpenURL ? QStringLiteral("http://")
                                                                                    : testPage);
    if (asked.size() == 2) {
        QCOMPARE(asked.at(1).title, QStringLiteral("Choisir le referer à fausser"));
        QCOMPARE(asked.at(1).label, QStringLiteral("Referer"));
        QCOMPARE(asked.at(1).value.toString(), QStringLiteral("http://referer.invalid/"));
    }
    QCOMPARE(window->getCurrentFrame(), FrameType(frame));
    if (!loads) {
        QCOMPARE(pageOnTop(window), window->findChild<ContestsList *>());
        return;
    }
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/shown.html")));
    QCOMPARE(m_fixture.appView()->url(), QUrl(QStringLiteral("http://") + page));
    const FakeService::Request request = m_fixture.otherSite().getRequests(QStringLiteral("/shown.html")).first();
    QCOMPARE(request.header("Referer"), referer);
}

void TestMainWindowPages::formsDetectorPageIsMadeOnce()
{
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::FormsDetector);
    auto *page = window->findChild<FormsDetectorUI *>();
    QVERIFY(page);
    QCOMPARE(pageOnTop(window), page);
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    window->slot_gotoFrame(FrameType::FormsDetector);
    QCOMPARE(window->findChildren<FormsDetectorUI *>().size(), 1);
    QCOMPARE(pageOnTop(window), page);
}

void TestMainWindowPages::unknownFrameDoesNothing()
{
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    emit m_fixture.appView()->sig_gotoFrame(FrameType(16));
    QCOMPARE(window->getCurrentFrame(), FrameType::PlayByDetailedList);
    QCOMPARE(m_fixture.service().requestCount(), 0);
}

// A page's box that comes while the window is put away (in the tray, or
// down in the task bar where there is no tray) brings the window back, the
// box in front of it: the member sees whose box it is.
void TestMainWindowPages::pageBoxBringsTheWindowBack_data()
{
    QTest::addColumn<bool>("inTray");

    QTest::newRow("in the tray") << true;
    QTest::newRow("minimized") << false;
}

void TestMainWindowPages::pageBoxBringsTheWindowBack()
{
    QFETCH(bool, inTray);

    MainWindow *window = m_fixture.window();
    window->resize(900, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, TestWaits::EventMs));
    m_fixture.service().setReply(QStringLiteral("/index.php"),
                                 FakeService::Reply::text("<html><body>Accueil<script>window.ask = function () {"
                                                          " setTimeout(function () { alert('Bonjour'); }, 0); };"
                                                          "</script></body></html>"));
    window->slot_gotoFrame(FrameType::Index);
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/index.php")));
    if (inTray) {
        // As the window's close button does where there is a tray.
        Globals::instance()->setMinimized(true);
        window->hide();
    } else {
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
    }

    QStringList seen;
    ModalWatcher boxes(
        [&](QDialog *box) {
            const QRect frame = window->frameGeometry();
            seen << QString::number(window->isVisible() && !window->isMinimized())
                 << QString::number(frame.contains(box->frameGeometry().center()))
                 << QString::number(Globals::instance()->isMinimized());
            Screenshots::grab(window, QStringLiteral("MainWindow-page-box-brought-back"));
            box->accept();
        },
        ModalWatcher::Boxes::Taken);
    m_fixture.appView()->page()->mainFrame()->evaluateJavaScript(QStringLiteral("ask()"));

    QTRY_COMPARE(boxes.getShown(), QStringList{"QMessageBox: Tolvi - Message de la page"});
    QCOMPARE(seen, (QStringList{"1", "1", "0"}));
}

void TestMainWindowPages::screenshotOnTheContestList()
{
    addType(1, QStringLiteral("Tirage au sort"));
    addCategory(1, QStringLiteral("Voyages"));
    const QStringList titles{"Un week-end à Lyon", "Une croisière en Méditerranée", "Un vélo électrique",
                             "Des places de cinéma"};
    for (int i = 0; i < titles.size(); ++i) {
        DataContest made = contest(uint(101 + i), titles.at(i), uint(10 * (i + 1)));
        made.setPrizeCategoryIDs(QStringLiteral("1"));
        made.addPrize(prize(QStringLiteral("Lot"), 100 * uint(i + 1), 1));
        made.setBeginingDate(QDateTime::currentDateTime().addDays(-3));
        made.setEndingDate(QDateTime::currentDateTime().addDays(20));
        add(made);
    }
    MainWindow *window = m_fixture.window();
    window->show();
    window->slot_updateGUI();
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    QVERIFY(!Screenshots::grab(window, QStringLiteral("mainwindow-contestlist")).isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestMainWindowPages)
#include "tst_MainWindowPages.moc"
