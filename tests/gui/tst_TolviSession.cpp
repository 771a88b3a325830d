#include "TolviGuiTest.h"

#include "AppWebView.h"
#include "CachedPages.h"
#include "ContestPage.h"
#include "DiskCache.h"
#include "LogCapture.h"
#include "NetworkCookieJar.h"
#include "ProxyDialog.h"
#include "Screenshots.h"
#include "TolviFixture.h"
#include "VirtualDisplay.h"
#include "WebView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebFrame>

namespace {

const QString MessageFunction = QStringLiteral("[ void Tolvi::slot_messageFromDupplicatedInstance(const QString&) ] ");

// Counts the requests to end the application's event loop that reach it as
// events (the toolkit's own, when the last window closes).
class QuitWatcher : public QObject
{
public:
    QuitWatcher() { qApp->installEventFilter(this); }
    ~QuitWatcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            ++count;
        return false;
    }

    int count = 0;
};

} // namespace

// What follows a login, a second start's message, a logout and the end of
// the program.
class TestTolviSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginCompletion_data();
    void loginCompletion();
    void statisticsCanBeOff();
    void loginSweepsTheCacheOnce();
    void logoutCutsTheSweep();
    void completionStopsAfterALogout();
    void secondStart_data();
    void secondStart();
    void earlyMessageWaitsForInit();
    void logout();
    void logoutClosesTheSessionWindows();
    void reconnectionWithoutPassword();
    void quitEndsTheLoopAndSavesCookies();
    void quitWhileALoginWaits();
    void quitWhileABoxIsOpen();
    void closingTheLoginWindowQuits();
    void closingABoxWithNoWindowShownKeepsRunning();
    void proxyDialogCancelled();

private:
    // Builds the application object and records what it asks the windows
    // for, from its very start.
    Tolvi *create(const QString &options);
    void clickConnect(const QString &login, const QString &password);
    void invoke(const char *slot, QGenericArgument argument = QGenericArgument());
    // Opens, on the main window, a contest that sets the member's cookies aside.
    const ContestPage *playCookieDeletingContest();
    QStringList cookieNames() const;
    // Runs action once, from the event loop (a nested one included), as soon
    // as the service has received a request for path.
    void whenRequested(const QString &path, const std::function<void()> &action);

    TolviFixture m_fixture;
    QTimer m_requestWatcher;
    QList<int> m_frames;
    QList<uint> m_opened;
};

void TestTolviSession::init()
{
    QVERIFY(m_fixture.setUp());
    m_frames.clear();
    m_opened.clear();
}

void TestTolviSession::cleanup()
{
    m_requestWatcher.stop();
    m_requestWatcher.disconnect();
    m_fixture.tearDown();
}

void TestTolviSession::whenRequested(const QString &path, const std::function<void()> &action)
{
    connect(&m_requestWatcher, &QTimer::timeout, this, [this, path, action] {
        if (m_fixture.service->getRequests(path).isEmpty())
            return;
        m_requestWatcher.stop();
        action();
    });
    m_requestWatcher.start(5);
}

Tolvi *TestTolviSession::create(const QString &options)
{
    Tolvi *tolvi = m_fixture.create(options);
    connect(tolvi, &Tolvi::sig_gotoFrame, this, [this](FrameType frame) { m_frames << int(frame); });
    connect(tolvi, &Tolvi::sig_openContest, this, [this](uint contestID) { m_opened << contestID; });
    return tolvi;
}

void TestTolviSession::clickConnect(const QString &login, const QString &password)
{
    Login *window = TolviFixture::loginWindow();
    window->findChild<QLineEdit *>("m_inputUsername")->setText(login);
    window->findChild<QLineEdit *>("m_inputPassword")->setText(password);
    QTest::mouseClick(window->findChild<QPushButton *>("m_inputConnect"), Qt::LeftButton);
}

void TestTolviSession::invoke(const char *slot, QGenericArgument argument)
{
    QVERIFY(QMetaObject::invokeMethod(m_fixture.tolvi.get(), slot, Qt::DirectConnection, argument));
}

const ContestPage *TestTolviSession::playCookieDeletingContest()
{
    QNetworkCookie member("member", "1");
    member.setPath(QStringLiteral("/"));
    Connectivity::instance()->getCookieJar()->setCookiesFromUrl({member}, QUrl(m_fixture.service->baseUrl()));
    DataContest contest;
    contest.setID(77);
    contest.setTitle(QStringLiteral("Concours 77"));
    contest.setPageURL(m_fixture.service->baseUrl() + QStringLiteral("contest.html"));
    contest.setAppDeletesCookies(true);
    TolviFixture::account()->getProfile()->getContests().insert(77, contest);

    MainWindow *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<MainWindow *>(widget))
            window = found;
    }
    if (!window)
        return nullptr;
    window->slot_openContestDisplay(77, false);
    const ContestPage *page = window->findChild<ContestPage *>();
    // The window itself stays hidden after a quiet start.
    if (page && !page->isHidden() && page->getContest().getID() == 77 && cookieNames().isEmpty())
        return page;
    return nullptr;
}

QStringList TestTolviSession::cookieNames() const
{
    QStringList names;
    for (const QNetworkCookie &cookie :
         Connectivity::instance()->getCookieJar()->cookiesForUrl(QUrl(m_fixture.service->baseUrl())))
        names << QString::fromLatin1(cookie.name());
    return names;
}

void TestTolviSession::loginCompletion_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("byHand");
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<QList<uint>>("opened");
    QTest::addColumn<bool>("mainShown");

    // The headless platform has no tray: the hidden starts show the window
    // too (their stay in a tray is the real program's, on a real tray).
    const QList<int> home{int(FrameType::Index)};
    QTest::newRow("hidden") << "-a" << false << home << QList<uint>() << true;
    QTest::newRow("hidden, contest pending") << "-a -c 42" << false << QList<int>() << QList<uint>{42} << true;
    QTest::newRow("automatic") << "-x" << false << home << QList<uint>() << true;
    QTest::newRow("automatic, contest pending") << "-c 42" << false << QList<int>() << QList<uint>{42} << true;
    QTest::newRow("from the login window") << "" << true << home << QList<uint>() << true;
    QTest::newRow("from the login window, contest pending") << "-c 42" << true << home << QList<uint>{42} << true;
}

// The member's data, the update check and the statistics, in that order;
// then the home page unless a contest waits while the login window was
// never seen; the login window hides either way. The main window comes up
// maximised unless the login window was never seen, no contest waits and a
// tray is there to stay in.
void TestTolviSession::loginCompletion()
{
    QFETCH(QString, options);
    QFETCH(bool, byHand);
    QFETCH(QList<int>, frames);
    QFETCH(QList<uint>, opened);
    QFETCH(bool, mainShown);

    // The hidden start logs in at the first tick of its timer.
    Clock::setInterval(QStringLiteral("autoconnect"), 20);
    if (!byHand)
        m_fixture.remember();
    create(options)->init();
    if (byHand) {
        QVERIFY(TolviFixture::loginWindow()->isVisible());
        clickConnect("demo", "demo-pw");
    }

    // Then the main window's page: the home page, or the contest that waits.
    QStringList expected{TolviFixture::ConfigPage, TolviFixture::LoginPage, TolviFixture::UserDataPage,
                         TolviFixture::VersionFile, TolviFixture::StatisticsPage};
    if (!opened.isEmpty())
        expected << TolviFixture::ContestDataPage << TolviFixture::ContestViewNotifierPage;
    if (!frames.isEmpty())
        expected << TolviFixture::HomePage;
    QTRY_COMPARE(m_fixture.servedPathsWithWindowsLast(), expected);
    QCOMPARE(m_fixture.service->getRequests(TolviFixture::UserDataPage).first().queryValue("type"), QString("all"));
    const QString statistics = m_fixture.service->getRequests(TolviFixture::StatisticsPage).first().formValue("statistics");
    QVERIFY2(statistics.contains("\"21\":\"" + Connectivity::instance()->getNetworkType() + "\""),
             qPrintable(statistics));
    QVERIFY(statistics.contains("\"14\":\"" + Globals::appVersion + "\""));

    QVERIFY(TolviFixture::loginWindow()->isHidden());
    MainWindow *window = TolviFixture::mainWindow();
    QVERIFY(window);
    QCOMPARE(window->isVisible(), mainShown);
    QCOMPARE(window->isMaximized(), mainShown);
    QCOMPARE(m_frames, frames);
    QCOMPARE(m_opened, opened);
    QVERIFY(m_fixture.dialogs->boxes().isEmpty());
    // A contest asked for comes from the service, beside the member's own.
    QCOMPARE(TolviFixture::account()->getProfile()->getContests().size(), 1 + opened.size());
}

// What an earlier version kept on disk with the member's key under another
// name, or in a page's links, goes at the member's login, once the key is
// known; the other pages stay, and the settings remember the sweep.
void TestTolviSession::loginSweepsTheCacheOnce()
{
    const QUrl keyed(m_fixture.service->baseUrl() + QStringLiteral("api.php?token=key-1001"));
    const QUrl linking(m_fixture.service->baseUrl() + QStringLiteral("news.html"));
    const QUrl plain(m_fixture.service->baseUrl() + QStringLiteral("style.css"));
    const auto earlier = CachedPages::earlierVersionCache();
    QVERIFY(CachedPages::store(*earlier, keyed));
    QVERIFY(CachedPages::store(*earlier, linking, "<a href=\"app.php?auth_key=key-1001\">"));
    QVERIFY(CachedPages::store(*earlier, plain));
    TolviFixture::settings()->setCacheSweepRule(DiskCache::KeyNameSweep);
    m_fixture.remember();

    create(QStringLiteral("-x"))->init();
    QTRY_VERIFY(!m_fixture.service->getRequests(TolviFixture::HomePage).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(TolviFixture::settings()->getCacheSweepRule(), int(DiskCache::WholeEntrySweep),
                              TestWaits::EventMs);
    DiskCache *cache = Connectivity::instance()->getDiskCache();
    QVERIFY(!cache->metaData(keyed).isValid());
    QVERIFY(!cache->metaData(linking).isValid());
    QVERIFY(cache->metaData(plain).isValid());
}

// A logout while the cache is swept by the member's secrets cuts the sweep:
// its worker is gone with the logout, and the sweep is not remembered as
// done, so that the next login sweeps again.
void TestTolviSession::logoutCutsTheSweep()
{
    const auto earlier = CachedPages::earlierVersionCache();
    for (int page = 0; page < 20; ++page)
        QVERIFY(CachedPages::store(*earlier, QUrl(m_fixture.service->baseUrl() + QStringLiteral("p%1.html").arg(page)),
                                   QByteArray(64 * 1024, 'a')));
    m_fixture.remember();
    create(QStringLiteral("-x"))->init();
    QTRY_VERIFY(!m_fixture.service->getRequests(TolviFixture::HomePage).isEmpty());
    DiskCache *cache = Connectivity::instance()->getDiskCache();
    QTRY_VERIFY_WITH_TIMEOUT(!cache->isSweeping(), TestWaits::EventMs);
    QSignalSpy swept(cache, &DiskCache::sig_swept);
    TolviFixture::settings()->setCacheSweepRule(DiskCache::KeyNameSweep);

    Connectivity::instance()->sweepCacheOnce();
    QVERIFY(cache->isSweeping());
    invoke("slot_disconnectUser");
    QVERIFY(!cache->isSweeping());
    QCoreApplication::processEvents();
    QVERIFY(swept.isEmpty());
    QCOMPARE(TolviFixture::settings()->getCacheSweepRule(), int(DiskCache::KeyNameSweep));
}

void TestTolviSession::statisticsCanBeOff()
{
    const QJsonObject settings{{"enable_statistics", "false"}};
    m_fixture.service->setReply(TolviFixture::ConfigPage,
                                FakeService::Reply::json(FakeService::envelope(0, {}, settings)));
    m_fixture.remember();
    m_fixture.start("-x");
    QTRY_COMPARE(m_fixture.servedPaths().size(), 5);
    QTest::qWait(300);
    QCOMPARE(m_fixture.servedPathsWithWindowsLast(),
             (QStringList{TolviFixture::ConfigPage, TolviFixture::LoginPage, TolviFixture::UserDataPage,
                          TolviFixture::VersionFile, TolviFixture::HomePage}));
}

// A logout while the member's data loads: the rest of that login's
// completion is left undone.
void TestTolviSession::completionStopsAfterALogout()
{
    m_fixture.service->setReply(TolviFixture::UserDataPage, ServicePayloads::userDataReply().heldUntilReleased());
    m_fixture.remember();
    Tolvi *tolvi = create("-x");
    whenRequested(TolviFixture::UserDataPage, [this] {
        invoke("slot_disconnectUser");
        m_fixture.service->releaseHeld();
    });
    tolvi->init();
    QVERIFY(m_fixture.waitForLogins(1));

    QVERIFY(!TolviFixture::account()->isConnected());
    QVERIFY(TolviFixture::loginWindow()->isVisible());
    QCOMPARE(m_frames, QList<int>{int(FrameType::Blank)});
    QTest::qWait(300);
    QCOMPARE(m_fixture.servedPaths(),
             (QStringList{TolviFixture::ConfigPage, TolviFixture::LoginPage, TolviFixture::UserDataPage}));
}

void TestTolviSession::secondStart_data()
{
    QTest::addColumn<QString>("startOptions");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<int>("logins");
    QTest::addColumn<QList<uint>>("opened");

    QTest::newRow("nobody, no argument") << "" << false << "" << true << 0 << QList<uint>();
    QTest::newRow("nobody, a contest") << "" << false << "-c 42" << true << 0 << QList<uint>();
    QTest::newRow("nobody, a contest, remembered") << "" << true << "-c 42" << false << 1 << QList<uint>{42};
    QTest::newRow("nobody, quiet option, remembered") << "" << true << "-a" << false << 1 << QList<uint>();
    QTest::newRow("member, a contest") << "-x" << true << "-c  7" << false << 1 << QList<uint>{7};
    QTest::newRow("member, no argument") << "-x" << true << "" << false << 1 << QList<uint>();
}

// The running instance takes the new start's command line: the window comes
// forward, a contest opens now or after the login that the message may ask
// for.
void TestTolviSession::secondStart()
{
    QFETCH(QString, startOptions);
    QFETCH(bool, remembered);
    QFETCH(QString, message);
    QFETCH(bool, windowShown);
    QFETCH(int, logins);
    QFETCH(QList<uint>, opened);

    if (remembered)
        m_fixture.remember();
    create(startOptions)->init();
    QVERIFY(m_fixture.waitForLogins(startOptions.isEmpty() ? 0 : 1));
    Login *login = TolviFixture::loginWindow();
    login->hide();
    m_opened.clear();
    LogCapture log;
    invoke("slot_messageFromDupplicatedInstance", Q_ARG(QString, message));
    QVERIFY(m_fixture.waitForLogins(logins));

    QVERIFY(log.contains(QtDebugMsg, MessageFunction + "Message  \"" + message + "\"  received from another instance !"));
    QCOMPARE(login->isVisible(), windowShown);
    QCOMPARE(m_fixture.service->getRequests(TolviFixture::LoginPage).size(), logins);
    QCOMPARE(m_opened, opened);
}

void TestTolviSession::earlyMessageWaitsForInit()
{
    m_fixture.remember();
    Tolvi *tolvi = create(QString());
    LogCapture log;
    invoke("slot_messageFromDupplicatedInstance", Q_ARG(QString, QString("-x -c 5")));
    tolvi->init();
    QVERIFY(log.getLines().filter(MessageFunction).isEmpty());
    QVERIFY(m_fixture.service->getRequests(TolviFixture::LoginPage).isEmpty());

    QTRY_COMPARE(m_opened, QList<uint>{5});
    QCOMPARE(log.getLines().filter(MessageFunction).size(), 1);
    QCOMPARE(m_fixture.service->getRequests(TolviFixture::LoginPage).size(), 1);
}

// The account is forgotten, the remembered credentials are not; the next
// login completes again.
void TestTolviSession::logout()
{
    m_fixture.remember();
    create("-x")->init();
    QVERIFY(m_fixture.waitForLogins(1));
    QVERIFY(TolviFixture::account()->isConnected());
    const ContestPage *page = playCookieDeletingContest();
    QVERIFY(page);
    m_frames.clear();
    invoke("slot_disconnectUser");

    // The contest played goes with the member, and the member's cookies come back.
    QVERIFY(page->isHidden());
    QCOMPARE(page->getContest().getID(), 0u);
    QCOMPARE(cookieNames(), QStringList{"member"});
    QCOMPARE(Globals::instance()->getLocalSettings()->value("ContestWatcher/RunningContest").toInt(), 0);

    Login *login = TolviFixture::loginWindow();
    QVERIFY(login->isVisible());
    QVERIFY(!TolviFixture::account()->isConnected());
    QCOMPARE(TolviFixture::account()->getID(), 0u);
    QVERIFY(TolviFixture::account()->getAuthKey().isEmpty());
    QVERIFY(TolviFixture::account()->getProfile()->getContests().isEmpty());
    QVERIFY(Login::hasRememberedCredentials());
    QCOMPARE(m_frames, QList<int>{int(FrameType::Blank)});

    clickConnect("demo", "demo-pw");
    QVERIFY(TolviFixture::account()->isConnected());
    QCOMPARE(m_fixture.service->getRequests(TolviFixture::UserDataPage).size(), 2);
    QCOMPARE(m_frames, (QList<int>{int(FrameType::Blank), int(FrameType::Index)}));
    QVERIFY(login->isHidden());
}

// The home page opened a window of the service under the member's key that
// polls the service; the member logs out from the page: the window goes
// with the session, and nothing more reaches the service from it.
void TestTolviSession::logoutClosesTheSessionWindows()
{
    const QString poll = QStringLiteral("/poll.php");
    m_fixture.service->setReply(TolviFixture::HomePage,
                                FakeService::Reply::text("<html><body>Accueil<script>"
                                                         "window.open('/account.php?auth_key=key-1001');"
                                                         "</script></body></html>"));
    m_fixture.service->setReply(QStringLiteral("/account.php"),
                                FakeService::Reply::text("<html><body>Camille Martin, 3 rue des Lilas<script>"
                                                         "setInterval(function () { var r = new XMLHttpRequest();"
                                                         " r.open('GET', '/poll.php?auth_key=key-1001'); r.send(); },"
                                                         " 100);</script></body></html>"));
    // Under a window manager, the window as the member meets it.
    VirtualDisplay display;
    const bool managed = display.useOwnDisplay() && display.startWindowManager();
    m_fixture.remember();
    create("-x")->init();
    QVERIFY(m_fixture.waitForLogins(1));
    QTRY_VERIFY(m_fixture.service->getRequests(poll).size() >= 2);
    const auto sessionWindows = [] {
        QList<QPointer<QWidget>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!qobject_cast<MainWindow *>(widget) && widget->findChild<WebView *>())
                windows << widget;
        }
        return windows;
    };
    const QList<QPointer<QWidget>> opened = sessionWindows();
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(opened.first(), TestWaits::EventMs));
    QVERIFY(!Screenshots::grab(opened.first(), QStringLiteral("session-polling-window")).isEmpty());
    if (managed) {
        const QImage screen = display.grabFramed(quint32(opened.first()->winId()));
        QVERIFY(!Screenshots::save(screen, QStringLiteral("xcb/session-polling-window-screen")).isEmpty());
    }

    AppWebView *home = TolviFixture::mainWindow()->findChild<AppWebView *>();
    home->page()->mainFrame()->evaluateJavaScript(QStringLiteral("Tolvi.disconnect()"));
    QTRY_VERIFY(TolviFixture::loginWindow()->isVisible());
    QVERIFY(!TolviFixture::account()->isConnected());

    const int polled = m_fixture.service->getRequests(poll).size();
    QTRY_VERIFY(sessionWindows().isEmpty());
    QVERIFY(!opened.first());
    QTest::qWait(500);
    QCOMPARE(m_fixture.service->getRequests(poll).size(), polled);
}

// The service ended the session of a member logged in through the social
// network, whose password the program never had: no login goes out with an
// empty one, the member is asked in the login window.
void TestTolviSession::reconnectionWithoutPassword()
{
    const QString express = QStringLiteral("/member_login_express.php");
    m_fixture.service->setReply(express, TolviFixture::loginReply());
    m_fixture.remember();
    create("-x")->init();
    QVERIFY(m_fixture.waitForLogins(1));
    QVERIFY(TolviFixture::account()->isConnected());
    TolviFixture::account()->setCredentials(QStringLiteral("demo"), QString());

    emit TolviFixture::mainWindow()->findChild<AppWebView *>()->sig_reconnectUser();
    QCOMPARE(m_fixture.service->getRequests(express).size(), 0);
    QCOMPARE(m_fixture.dialogs->boxes().size(), 1);
    QCOMPARE(m_fixture.dialogs->boxes().first().title, QStringLiteral("Erreur de connexion"));
    QTRY_VERIFY(TolviFixture::loginWindow()->isVisible());
    QVERIFY(!TolviFixture::account()->isConnected());
}

void TestTolviSession::quitEndsTheLoopAndSavesCookies()
{
    const QString expires = QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::RFC2822Date);
    m_fixture.service->setReply(TolviFixture::LoginPage,
                                TolviFixture::loginReply().withHeader("Set-Cookie",
                                                                      "session=kept; Path=/; Expires=" + expires.toLatin1()));
    m_fixture.remember();
    create("-x")->init();
    QVERIFY(m_fixture.waitForLogins(1));
    QVERIFY(TolviFixture::account()->isConnected());
    const QString cookieFile = Globals::instance()->getLocalDataLocation() + "Cookies.txt";

    QCOMPARE(m_fixture.runEventLoop([this] { invoke("slot_shutdown"); }), 0);
    QPointer<Login> login = TolviFixture::loginWindow();
    QVERIFY(login && login->isHidden());
    m_fixture.tolvi.reset();
    QVERIFY(!login);
    QFile file(cookieFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("session=kept"));
}

// "Quitter" from the tray while the start-up login waits for a slow reply:
// the wait ends at once, the loop ends as soon as it starts, and the window
// whose code was waiting goes only afterwards.
void TestTolviSession::quitWhileALoginWaits()
{
    m_fixture.service->setReply(TolviFixture::LoginPage, TolviFixture::loginReply().heldUntilReleased());
    m_fixture.remember();
    Tolvi *tolvi = create("-x");
    whenRequested(TolviFixture::LoginPage, [this] { invoke("slot_shutdown"); });
    QElapsedTimer clock;
    clock.start();
    tolvi->init();
    // The answer never came: only the quit, or the login's own 30 s time
    // limit, could end the wait.
    QVERIFY(clock.elapsed() < 30000);

    QPointer<Login> login = TolviFixture::loginWindow();
    QVERIFY(login && login->isHidden());
    QVERIFY(!TolviFixture::account()->isConnected());
    QCOMPARE(m_fixture.runEventLoop(), 0);
    m_fixture.tolvi.reset();
    QVERIFY(!login);
    QCOMPARE(m_fixture.servedPaths(), (QStringList{TolviFixture::ConfigPage, TolviFixture::LoginPage}));
}

// The connection lost while a member is logged in: logged out, then told in
// a real box, from which "Quitter" ends the program.
void TestTolviSession::quitWhileABoxIsOpen()
{
    m_fixture.remember();
    create("-x")->init();
    QVERIFY(m_fixture.waitForLogins(1));
    QVERIFY(TolviFixture::account()->isConnected());
    m_fixture.dialogs.reset();

    QString boxTitle;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        QMessageBox *box = TolviFixture::visibleBox();
        if (!box || !boxTitle.isEmpty())
            return;
        boxTitle = box->windowTitle();
        QVERIFY(QTest::qWaitForWindowExposed(box, TestWaits::EventMs));
        QVERIFY(!Screenshots::grab(box, QStringLiteral("connexion-error")).isEmpty());
        invoke("slot_shutdown");
    });
    watcher.start(10);
    const int result = m_fixture.runEventLoop([] {
        emit Connectivity::instance()->sig_connexionStatus(Connectivity::NoInternetConnexion);
    });

    QCOMPARE(result, 0);
    QCOMPARE(boxTitle, QString("Problèmes de connexion à Internet"));
    QVERIFY(!TolviFixture::account()->isConnected());
    QVERIFY(TolviFixture::loginWindow()->isHidden());
    QVERIFY(m_fixture.browser->getOpened().isEmpty());
}

void TestTolviSession::closingTheLoginWindowQuits()
{
    create(QString())->init();
    Login *login = TolviFixture::loginWindow();
    QVERIFY(QTest::qWaitForWindowExposed(login, TestWaits::EventMs));
    QCOMPARE(m_fixture.runEventLoop([login] { login->close(); }), 0);
    QVERIFY(login->isHidden());
    QCOMPARE(TolviFixture::loginWindow(), login);
}

// A silent login's network failure is told even with no window on screen;
// closing that box is no reason to end the program.
void TestTolviSession::closingABoxWithNoWindowShownKeepsRunning()
{
    m_fixture.remember();
    create("-a")->init();
    QVERIFY(TolviFixture::loginWindow()->isHidden());
    m_fixture.dialogs.reset();
    QuitWatcher quits;

    bool closed = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&closed] {
        QMessageBox *box = TolviFixture::visibleBox();
        if (!box || closed)
            return;
        closed = box->close();
        QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(42); });
    });
    watcher.start(10);
    const int result = m_fixture.runEventLoop([] { Tolvi::showConnexionErrorDialog(QStringLiteral("Login failed")); });

    QVERIFY(closed);
    QCOMPARE(result, 42);
    QCOMPARE(quits.count, 0);
    QVERIFY(m_fixture.browser->getOpened().isEmpty());
}

// Asked for by the login window's link; cancelled, it leaves the proxy in
// use as it was.
void TestTolviSession::proxyDialogCancelled()
{
    create(QString())->init();
    const QNetworkProxy before(QNetworkProxy::HttpProxy, "127.0.0.1", 3128);
    QNetworkProxy::setApplicationProxy(before);
    bool shown = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&shown] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<ProxyDialog *>(widget);
            if (dialog && dialog->isVisible()) {
                shown = true;
                dialog->reject();
            }
        }
    });
    watcher.start(10);
    emit TolviFixture::loginWindow()->findChild<QLabel *>("m_configureProxy")->linkActivated("#proxy");

    QVERIFY(shown);
    QCOMPARE(QNetworkProxy::applicationProxy(), before);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

TOLVI_TEST_GUI_MAIN(TestTolviSession)
#include "tst_TolviSession.moc"
