/*
 * Tests that drive MainWindow through a fixture which starts it against a fake service. Each
 * command test loads a page whose HTML comments carry commands into the window's view. It then
 * checks what came back: acknowledgement requests to the service, the window's signals, message
 * boxes recorded by DialogSeam, log lines held by LogCapture, badge visibility, and the cookies,
 * cache and local storage the fixture can plant. Other tests emit the view's signals directly
 * (open an address, go back, reconnect, open a contest) and check the frame, the requests and the
 * boxes that follow. init starts the fixture and sets the acknowledgement reply before each test,
 * and cleanup stops it, so every test begins on a fresh window. Data-driven tests read the columns
 * of their _data table with QFETCH.
 */
#include "TolviGuiTest.h"

#include "BrowserSeam.h"
#include "DialogSeam.h"
#include "LogCapture.h"
#include "MainWindowFixture.h"
#include "NavigationMenu.h"
#include "ServiceFixture.h"

#include <QJsonDocument>
#include <QLabel>
#include <QTimer>

namespace {

// Path on the fake service that acknowledgements are sent to; tests count its requests and read
// their query values.
const QString kAckPage = QStringLiteral("/app_set_command_processed.php");
// Prefix the window's debug lines carry in the log, so expected lines are matched whole, prefix
// included.
const QString kCommandsFunction = QStringLiteral("[ void MainWindow::slot_executeHTMLAppCommand(const HTMLAppCommand&) ] ");

// A page whose commands are in its comments, closed by a marker command
// whose acknowledgement says that every earlier one was dealt with.
QByteArray commandPage(const QString &comments)
{
    // The end marker carries '+' so it is acknowledged; acknowledged() waits for at least one
    // acknowledgement, and a page with no acknowledged command would otherwise leave it waiting
    // until the timeout.
    return "<html><body><p>page</p>" + comments.toUtf8() + "<!--[+tolvi:end:now]--></body></html>";
}

} // namespace

// What the service's pages ask of the window: the commands in their
// comments, addresses for the view or the member's browser, the way back,
// a new login, a contest the profile lacks.
class TestMainWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commands_data();
    void commands();
    void eraseGuard();
    void commandsOnlyFromTheService_data();
    void commandsOnlyFromTheService();
    void memberBrowser_data();
    void memberBrowser();
    void addressesInTheView_data();
    void addressesInTheView();
    void goBack_data();
    void goBack();
    void reconnection_data();
    void reconnection();
    void reconnectionAskedTwiceLogsInOnce();
    void sessionEndedWhateverItsMessage_data();
    void sessionEndedWhateverItsMessage();
    void contestUnknownToBoth();

private:
    // Loads the page at the site's path in the window's view and waits for
    // every acknowledgement it causes.
    void showCommands(FakeService &site, const QString &comments);
    // Finds a label of the navigation menu by its x position; the commands test expects 120 to be
    // the profile badge and 280 the wheel badge.
    QLabel *badge(int x) const;
    QStringList acknowledged() const;

    // Owns the window, the view, the fake service and the other site; restarted for every test by
    // init and cleanup.
    MainWindowFixture m_fixture;
};

void TestMainWindowCommands::init()
{
    QVERIFY(m_fixture.start());
    // Every acknowledgement is answered with a success envelope, so the window's acknowledgement
    // requests complete.
    m_fixture.service().setReply(kAckPage, FakeService::Reply::json(FakeService::envelope(0)));
}

void TestMainWindowCommands::cleanup()
{
    m_fixture.stop();
}

void TestMainWindowCommands::showCommands(FakeService &site, const QString &comments)
{
    // Each call replaces the reply at the same path, so one page address serves every command
    // under test.
    site.setReply(QStringLiteral("/commands.php"), FakeService::Reply::text(commandPage(comments)));
    m_fixture.appView()->load(QUrl(site.baseUrl() + QStringLiteral("commands.php")));
    // Fails the calling test if the page never finishes loading; the caller then runs on, because
    // QVERIFY returns only from this helper.
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/commands.php")));
}

QLabel *TestMainWindowCommands::badge(int x) const
{
    // Only the navigation menu's labels are searched, so a label elsewhere at the same x cannot
    // match.
    for (QLabel *label : m_fixture.window()->findChild<NavigationMenu *>()->findChildren<QLabel *>()) {
        if (label->x() == x)
            return label;
    }
    // Null when no label sits at that x; the callers dereference the result without a check.
    return nullptr;
}

// "name=value user ID" of each acknowledgement, the marker's left out, once
// the marker's has come and every one sent has been answered.
QStringList TestMainWindowCommands::acknowledged() const
{
    // Waits first for an acknowledgement to arrive, then for no reply to it to be pending, so the
    // list read below is complete.
    const bool answered =
        QTest::qWaitFor([this] { return !m_fixture.service().getRequests(kAckPage).isEmpty(); }, TestWaits::EventMs)
        && QTest::qWaitFor([] { return !hasPendingReplyTo(kAckPage); }, TestWaits::EventMs);
    if (!answered)
        return {QStringLiteral("(the acknowledgements never ended)")};
    QStringList commands;
    for (const FakeService::Request &request : m_fixture.service().getRequests(kAckPage)) {
        const QString command = request.queryValue("cmd_name") + '=' + request.queryValue("cmd_value");
        // The end marker's own acknowledgement is left out, so an empty list means no command of
        // the page was acknowledged.
        if (command != QLatin1String("end=now"))
            commands << command + " user " + request.queryValue("user_id");
    }
    return commands;
}

// One row per command: the comment in the page, the visible effect expected, and the
// acknowledgement expected.
void TestMainWindowCommands::commands_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("acknowledgement"); // empty: none

    // In these rows, xml commands are never acknowledged, '+' or not; the number after "reload" is
    // the SetType of the forced reload, read by mid(7), so "reload 2" gives SetType(2).
    QTest::newRow("xml all") << "<!--[+tolvi:xml:all]-->" << "reload 0" << "";
    QTest::newRow("xml essential") << "<!--[tolvi:xml:essential]-->" << "reload 2" << "";
    QTest::newRow("xml options") << "<!--[+tolvi:xml:options]-->" << "reload 1" << "";
    QTest::newRow("xml failed") << "<!--[+tolvi:xml:failed]-->" << "box" << "";
    // An unknown xml value has no effect and, like the other xml rows, no acknowledgement.
    QTest::newRow("xml other") << "<!--[+tolvi:xml:nope]-->" << "" << "";
    QTest::newRow("profile validated") << "<!--[+tolvi:profil:valided]-->" << "profile badge"
                                       << "profil=valided user 1001";
    // Unknown values under known names are still acknowledged with the current user id.
    QTest::newRow("profile other") << "<!--[+tolvi:profil:nope]-->" << "" << "profil=nope user 1001";
    QTest::newRow("erase cache") << "<!--[+tolvi:erase:cache]-->" << "cache" << "erase=cache user 1001";
    QTest::newRow("delete cookies") << "<!--[+tolvi:delete:cookies]-->" << "cookies" << "delete=cookies user 1001";
    QTest::newRow("erase local storage") << "<!--[+tolvi:erase:localstorage]-->" << "local storage"
                                         << "erase=localstorage user 1001";
    QTest::newRow("erase other") << "<!--[+tolvi:erase:nope]-->" << "" << "erase=nope user 1001";
    // Acknowledged with the id the account holds after the logout.
    QTest::newRow("disconnect") << "<!--[+tolvi:app:disconnect]-->" << "disconnect" << "app=disconnect user 0";
    QTest::newRow("app other") << "<!--[+tolvi:app:nope]-->" << "" << "app=nope user 1001";
    QTest::newRow("free game") << "<!--[+tolvi:wheel:free_game_taken]-->" << "wheel badge"
                               << "wheel=free_game_taken user 1001";
    // Without '+' the wheel command still takes effect but is not acknowledged.
    QTest::newRow("free game, no acknowledgement") << "<!--[tolvi:wheel:free_game_taken]-->" << "wheel badge"
                                                   << "";
    // A name the window does not know is acknowledged all the same.
    QTest::newRow("unknown name") << "<!--[+tolvi:chat:open]-->" << "" << "chat=open user 1001";
}

void TestMainWindowCommands::commands()
{
    QFETCH(QString, comment);
    QFETCH(QString, effect);
    QFETCH(QString, acknowledgement);

    MainWindow *window = m_fixture.window();
    // The free game must be set so that the wheel badge shows before the page can hide it.
    Globals::instance()->getAccount()->setFreeWheelGame(true);
    window->show();
    // Lays out the badges from the account state, so both are visible before the page loads.
    window->slot_updateGUI();
    QVERIFY(badge(120)->isVisibleTo(window) && badge(280)->isVisibleTo(window));
    // Plants cookies, a cached page and local storage, so an erase command has something whose
    // absence can be seen.
    QVERIFY(m_fixture.plantWebData());

    QSignalSpy reloads(window, &MainWindow::sig_updateUserData);
    QSignalSpy disconnects(window, &MainWindow::sig_disconnectUser);
    // Clears the account on disconnect, so the acknowledgement that follows carries user id 0, as
    // the disconnect row expects.
    connect(window, &MainWindow::sig_disconnectUser, this, [] { Globals::instance()->getAccount()->clear(); });
    DialogSeam dialogs;
    LogCapture log;
    showCommands(m_fixture.service(), comment);

    // An empty acknowledgement column means no acknowledgement besides the end marker's.
    QCOMPARE(acknowledged(), acknowledgement.isEmpty() ? QStringList() : QStringList(acknowledgement));
    // The window's activation asks for unforced reloads: only forced ones
    // come from the page.
    QList<QList<QVariant>> forced;
    // Argument 1 of sig_updateUserData is the forced flag; argument 0 is the SetType compared
    // below.
    std::copy_if(reloads.cbegin(), reloads.cend(), std::back_inserter(forced),
                 [](const QList<QVariant> &reload) { return reload.at(1).toBool(); });
    QCOMPARE(forced.size(), effect.startsWith("reload") ? 1 : 0);
    if (!forced.isEmpty())
        QCOMPARE(forced.first().first().value<DataLoader::SetType>(), DataLoader::SetType(effect.mid(7).toInt()));
    // Only the failed xml row may raise a box; any other row must raise none.
    QCOMPARE(dialogs.boxes().size(), effect == "box" ? 1 : 0);
    if (effect == "box") {
        QCOMPARE(dialogs.boxes().first().title, QStringLiteral("Une erreur s'est produite !"));
        QCOMPARE(dialogs.boxes().first().text, QStringLiteral("Vos informations n'ont pas pu être enregistrées."));
        QVERIFY(!log.getLines(QtWarningMsg).filter("Account informations update failed").isEmpty());
    }
    // The profile badge is hidden only by the validated profile command, the wheel badge only by
    // the free game command.
    QCOMPARE(badge(120)->isVisibleTo(window), effect != "profile badge");
    QCOMPARE(badge(280)->isVisibleTo(window), effect != "wheel badge");
    // Each erase check holds both ways: the named data is gone after its own command and still
    // there after every other.
    QCOMPARE(!m_fixture.hasServiceCookies(), effect == "cookies");
    QCOMPARE(m_fixture.hasCachedPage(), effect != "cache");
    // Local storage is checked through the view's log line, since it is not read back directly.
    QCOMPARE(log.getLines(QtDebugMsg).filter("WebView::eraseLocalStorage()").isEmpty(), effect != "local storage");
    QCOMPARE(disconnects.size(), effect == "disconnect" ? 1 : 0);
}

// One erase of each kind per five minutes: the next is refused, and still
// acknowledged.
void TestMainWindowCommands::eraseGuard()
{
    // Starting instant in milliseconds; the clock is replaced so the test moves time by hand.
    qint64 now = 1700000000000;
    Clock::setNowProvider([&now] { return QDateTime::fromMSecsSinceEpoch(now); });
    const QString command = QStringLiteral("<!--[+tolvi:erase:cookies]-->");

    // Steps in milliseconds: 0, then 100000 (100 s, inside the five minutes, refused), then
    // 200001, which puts it 300001 ms after the first erase and so allowed; the refused one did
    // not restart the window.
    for (const qint64 step : {qint64(0), qint64(100000), qint64(200001)}) {
        now += step;
        // A cookie is planted again on each pass, so a deletion on that pass shows.
        MainWindowFixture::addServiceCookie();
        // Old requests are dropped, so acknowledged() sees only this pass's acknowledgements.
        m_fixture.service().clearRequests();
        LogCapture log;
        showCommands(m_fixture.service(), command);
        QCOMPARE(acknowledged(), QStringList("erase=cookies user 1001"));
        const bool refused = step == 100000;
        // The cookie survives only on the refused pass.
        QCOMPARE(!m_fixture.hasServiceCookies(), !refused);
        QCOMPARE(log.contains(QtDebugMsg, kCommandsFunction + QStringLiteral("Cookies must be deleted, but already "
                                                                             "done 5 minutes ago ! Cancelling...")),
                 refused);
        // Another kind has its own window.
        if (refused) {
            // Cleared so that the check below sees only the local storage command's lines.
            log.clear();
            // Not acknowledged; showCommands waits for the end marker's acknowledgement.
            showCommands(m_fixture.service(), QStringLiteral("<!--[tolvi:erase:localstorage]-->"));
            QVERIFY(log.contains(QtDebugMsg, kCommandsFunction + QStringLiteral("Local Storage must be deleted.")));
        }
    }
}

// Commands must come from the service's own pages, whether loaded directly or framed.
void TestMainWindowCommands::commandsOnlyFromTheService_data()
{
    QTest::addColumn<bool>("foreignFrame");

    // The other site's page is loaded as the view's top page.
    QTest::newRow("another site's page") << false;
    // A service page frames the other site's page, and its onload focuses that frame.
    QTest::newRow("another site's frame in a service page") << true;
}

void TestMainWindowCommands::commandsOnlyFromTheService()
{
    QFETCH(bool, foreignFrame);

    // Three commands that would each leave a mark: a disconnect, a forced reload, erased cookies.
    const QString comments = QStringLiteral("<!--[+tolvi:app:disconnect]--><!--[+tolvi:xml:all]-->"
                                            "<!--[+tolvi:erase:cookies]-->");
    FakeService &other = m_fixture.otherSite();
    other.setReply(QStringLiteral("/commands.php"), FakeService::Reply::text(commandPage(comments)));
    const QString framed = other.baseUrl() + QStringLiteral("commands.php");
    m_fixture.service().setReply(QStringLiteral("/framed.php"),
                                 FakeService::Reply::text("<html><body onload=\"document.getElementById('f')"
                                                          ".contentWindow.focus()\"><iframe id='f' src='"
                                                          + framed.toUtf8() + "'></iframe></body></html>"));
    // Planted so that an obeyed cookie erase would show as missing cookies.
    MainWindowFixture::addServiceCookie();
    MainWindow *window = m_fixture.window();
    window->show();
    QSignalSpy reloads(window, &MainWindow::sig_updateUserData);
    QSignalSpy disconnects(window, &MainWindow::sig_disconnectUser);

    m_fixture.appView()->load(foreignFrame ? m_fixture.serviceUrl(QStringLiteral("framed.php")) : QUrl(framed));
    QVERIFY(m_fixture.waitForAppPage(foreignFrame ? QStringLiteral("/framed.php") : QStringLiteral("/commands.php")));
    // Waits until the other site's page was really fetched, so the absence of effects below
    // follows its load.
    QTRY_VERIFY(!other.getRequests(QStringLiteral("/commands.php")).isEmpty());
    // A service page afterwards: its acknowledgement comes, no other.
    showCommands(m_fixture.service(), QString());
    // Only this service page's end marker is acknowledged: the count is 1 before and after waiting
    // for pending replies.
    QTRY_COMPARE(m_fixture.service().getRequests(kAckPage).size(), 1);
    QTRY_VERIFY(!hasPendingReplyTo(kAckPage));
    QCOMPARE(m_fixture.service().getRequests(kAckPage).size(), 1);
    // The other site is never sent an acknowledgement.
    QCOMPARE(other.getRequests(kAckPage).size(), 0);
    // The window's activation asks for unforced reloads; a page's never.
    for (const QList<QVariant> &reload : qAsConst(reloads))
        QCOMPARE(reload.at(1).toBool(), false);
    QCOMPARE(disconnects.size(), 0);
    QVERIFY(m_fixture.hasServiceCookies());
}

// Rows of addresses handed to the member's browser: what is opened, and the warning logged when
// refused.
void TestMainWindowCommands::memberBrowser_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened"); // empty: nothing
    QTest::addColumn<QString>("warning");

    // An address without a scheme is opened with http added.
    QTest::newRow("no scheme") << "127.0.0.1:9/aide?page=1" << "http://127.0.0.1:9/aide?page=1" << "";
    QTest::newRow("https") << "https://127.0.0.1:9/aide" << "https://127.0.0.1:9/aide" << "";
    // An address of another scheme is refused even when it holds a web address inside.
    QTest::newRow("script holding an address")
        << "javascript:alert('http://127.0.0.1:9/')" << "" << "with an external browser: not a web address !";
    QTest::newRow("file holding an address")
        << "file:///etc/passwd?http://127.0.0.1:9/" << "" << "with an external browser: not a web address !";
    // An empty address opens nothing and logs its own warning.
    QTest::newRow("empty") << "" << "" << "Empty URL !";
    // Secrets of a refused address stay out of the log.
    QTest::newRow("file with a key")
        << "file:///tmp/x?auth_key=secret&u=http://127.0.0.1/" << "" << "auth_key=********";
}

void TestMainWindowCommands::memberBrowser()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    QFETCH(QString, warning);

    BrowserSeam browser;
    LogCapture log;
    // The view's signal is what drives the window's slot; the seam records the addresses it would
    // open.
    emit m_fixture.appView()->sig_openURLWithDeviceBrowser(address);
    QCOMPARE(browser.getOpened(), opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    const QStringList warnings =
        log.getLines(QtWarningMsg).filter(QStringLiteral("MainWindow::slot_openURLWithDeviceBrowser"));
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        // The warning line is printed on failure, to show what was logged instead.
        QVERIFY2(warnings.first().contains(warning), qPrintable(warnings.first()));
        // The key's value in the address must not reach the log; it is shown masked.
        QVERIFY(!warnings.first().contains("secret"));
    }
}

// Rows of addresses the page asks the view to load; SITE is replaced by the other site's host.
void TestMainWindowCommands::addressesInTheView_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("referer");
    QTest::addColumn<QString>("loaded"); // empty: nothing loaded
    QTest::addColumn<QString>("box");

    // A scheme-less address is loaded with http added.
    QTest::newRow("no scheme") << "SITE/page.html" << "" << "http://SITE/page.html" << "";
    QTest::newRow("with a referer") << "http://SITE/page.html" << "http://referer.invalid/" << "http://SITE/page.html"
                                    << "";
    // The referer is sent exactly as given, path and query included.
    QTest::newRow("with a whole referer") << "http://SITE/page.html" << "http://referer.invalid/from/page.html?x=1"
                                          << "http://SITE/page.html" << "";
    // The scheme of the address is lowered; the referer keeps its capitals.
    QTest::newRow("scheme in capitals") << "HTTP://SITE/page.html" << "HTTP://referer.invalid/"
                                        << "http://SITE/page.html" << "";
    // An address of another scheme is logged as opened but not fetched from the site.
    QTest::newRow("another scheme holding an address") << "ftp://SITE/x?u=http://SITE/" << ""
                                                       << "ftp://SITE/x?u=http://SITE/" << "";
    // An empty address loads nothing and raises no box.
    QTest::newRow("empty") << "" << "" << "" << "";
    // An unparsable address raises a box and loads nothing.
    QTest::newRow("invalid") << "http://[::1" << "" << "" << "L'URL entrée est invalide !";
}

void TestMainWindowCommands::addressesInTheView()
{
    QFETCH(QString, address);
    QFETCH(QString, referer);
    QFETCH(QString, loaded);
    QFETCH(QString, box);

    const QString site = m_fixture.otherSite().host();
    address.replace(QLatin1String("SITE"), site);
    loaded.replace(QLatin1String("SITE"), site);
    DialogSeam dialogs;
    LogCapture log;
    MainWindow *window = m_fixture.window();
    // A frame other than the view's is chosen first, to show that loading an address keeps it.
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    emit m_fixture.appView()->sig_openURL(address, referer);

    QCOMPARE(dialogs.boxes().size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QCOMPARE(dialogs.boxes().first().text, box);
    QCOMPARE(window->getCurrentFrame(), FrameType::PlayByDetailedList);
    if (loaded.isEmpty()) {
        // Nothing was loaded, so the other site was never asked.
        QCOMPARE(m_fixture.otherSite().requestCount(), 0);
        return;
    }
    // The log line is matched whole, quotes included, to check the address after its scheme was
    // added or lowered.
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("[ void MainWindow::slot_openURL(const QString&, const QString&) ] "
                                                    "Opening  \"") + loaded + QLatin1Char('"')));
    // Only http and https addresses are fetched, so only they have a request to read.
    if (!loaded.startsWith(QLatin1String("http")))
        return;
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/page.html")));
    const FakeService::Request request = m_fixture.otherSite().getRequests(QStringLiteral("/page.html")).first();
    // The other site saw the referer as the page gave it.
    QCOMPARE(QString::fromLatin1(request.header("Referer")), referer);
}

// A referer is a service page only when scheme, host and port all match the service's base
// address.
void TestMainWindowCommands::goBack_data()
{
    QTest::addColumn<QString>("referer");
    QTest::addColumn<bool>("home");

    // A service page with a query: the window returns home.
    QTest::newRow("the service") << "SERVICE/app_prizes.php?x=1" << true;
    // The service's host under https is not the service, so the frame stays.
    QTest::newRow("the service's host, another scheme") << "https://SERVICEHOST/app_prizes.php" << false;
    QTest::newRow("another host") << "OTHER/app_prizes.php" << false;
}

void TestMainWindowCommands::goBack()
{
    QFETCH(QString, referer);
    QFETCH(bool, home);

    referer.replace(QLatin1String("SERVICEHOST"), m_fixture.service().host());
    referer.replace(QLatin1String("SERVICE/"), m_fixture.service().baseUrl());
    referer.replace(QLatin1String("OTHER/"), m_fixture.otherSite().baseUrl());
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    emit m_fixture.appView()->sig_goBack(referer);
    // Home is the Index frame, and its page is loaded from the service.
    QCOMPARE(window->getCurrentFrame(), home ? FrameType::Index : FrameType::PlayByDetailedList);
    if (home)
        QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/index.php")));
}

// Code 0 is a successful express login; any other code is a refusal.
void TestMainWindowCommands::reconnection_data()
{
    QTest::addColumn<int>("loginError");

    QTest::newRow("logged in again") << 0;
    QTest::newRow("refused") << 3;
}

void TestMainWindowCommands::reconnection()
{
    QFETCH(int, loginError);

    // The identity the login hands back; "key-new" is what the page must be reloaded with.
    const QJsonObject identity{{"user_id", 1001}, {"profile_id", 1001}, {"authkey", "key-new"}, {"level", 1}};
    m_fixture.service().setReply(QStringLiteral("/member_login_express.php"),
                                 FakeService::Reply::json(FakeService::envelope(loginError, {}, identity)));
    // Credentials are set so that the window can send an express login.
    Globals::instance()->getAccount()->setCredentials(QStringLiteral("demo"), QStringLiteral("demo-pw"));
    MainWindow *window = m_fixture.window();
    window->slot_gotoFrame(FrameType::Keyring);
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/page_keyring.php")));
    QSignalSpy disconnects(window, &MainWindow::sig_disconnectUser);
    DialogSeam dialogs;

    emit m_fixture.appView()->sig_reconnectUser();
    // Checked without waiting: the login request is recorded by the time the emit returns.
    QCOMPARE(m_fixture.service().getRequests(QStringLiteral("/member_login_express.php")).size(), 1);
    if (loginError == 0) {
        // The current page again, under the new key.
        QTRY_COMPARE(m_fixture.service().getRequests(QStringLiteral("/page_keyring.php")).size(), 2);
        QCOMPARE(m_fixture.service().getRequests(QStringLiteral("/page_keyring.php")).last().queryValue("auth_key"),
                 QStringLiteral("key-new"));
        QCOMPARE(disconnects.size(), 0);
        QVERIFY(dialogs.boxes().isEmpty());
        return;
    }
    // A refused login shows one connection-error box and disconnects the member.
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes().first().title, QStringLiteral("Erreur de connexion"));
    QCOMPARE(dialogs.boxes().first().text,
             QStringLiteral("Vous avez été déconnecté du serveur. Vous pouvez tenter de vous reconnecter. Si le "
                            "problème persite, veuillez patienter un moment. Merci."));
    QCOMPARE(disconnects.size(), 1);
}

// A page that says again that the login expired, or asks for a contest,
// while the first re-login waits: one login only.
void TestMainWindowCommands::reconnectionAskedTwiceLogsInOnce()
{
    const QJsonObject identity{{"user_id", 1001}, {"profile_id", 1001}, {"authkey", "key-new"}, {"level", 1}};
    m_fixture.service().setReply(QStringLiteral("/member_login_express.php"),
                                 FakeService::Reply::json(FakeService::envelope(0, {}, identity)).heldUntilReleased());
    Globals::instance()->getAccount()->setCredentials(QStringLiteral("demo"), QStringLiteral("demo-pw"));
    AppWebView *view = m_fixture.appView();
    // Fires while the re-login emitted below waits for the held reply.
    QTimer::singleShot(100, view, [this, view] {
        emit view->sig_reconnectUser();
        emit view->sig_openContest(77);
        // Released once received: a release before would let nothing go.
        QVERIFY(QTest::qWaitFor(
            [this] { return !m_fixture.service().getRequests(QStringLiteral("/member_login_express.php")).isEmpty(); },
            TestWaits::EventMs));
        m_fixture.service().releaseHeld();
    });
    LogCapture log;
    // The re-login started here is the one the timer's requests find waiting.
    emit view->sig_reconnectUser();

    // One login only, and the contest is never fetched while a login waits.
    QCOMPARE(m_fixture.service().getRequests(QStringLiteral("/member_login_express.php")).size(), 1);
    QCOMPARE(m_fixture.service().getRequests(QStringLiteral("/app_contest_data.php")).size(), 0);
    // One ignored line per request made while the login waited: the second re-login and the
    // contest.
    QCOMPARE(log.getLines(QtDebugMsg).filter("ignored: another request waits for the service.").size(), 2);
}

// Rows of the session-ended reply: the message it carries and the content type it is sent with.
void TestMainWindowCommands::sessionEndedWhateverItsMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("contentType");

    const QByteArray json = "application/json; charset=utf-8";
    QTest::newRow("no message") << "" << json;
    QTest::newRow("accented message") << "Session expirée." << json;
    // JSON sent as HTML in UTF-8 must still be read as the session's end.
    QTest::newRow("accented message, page said in UTF-8") << "Session expirée." << QByteArray("text/html; charset=utf-8");
    // Without a stated character set the accented message must not stop the re-login.
    QTest::newRow("accented message, no character set said") << "Session expirée." << QByteArray("application/json");
}

// The service ends the session on a page of the window: the member is
// logged in again without a word, and the page comes back under the new key.
void TestMainWindowCommands::sessionEndedWhateverItsMessage()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, contentType);

    const QJsonObject identity{{"user_id", 1001}, {"profile_id", 1001}, {"authkey", "key-new"}, {"level", 1}};
    m_fixture.service().setReply(QStringLiteral("/member_login_express.php"),
                                 FakeService::Reply::json(FakeService::envelope(0, {}, identity)));
    // An error envelope of the "auth" kind, with code 1 and the row's message, as the first
    // keyring reply.
    const QByteArray ended = QJsonDocument(FakeService::envelope(1, message, {}, QStringLiteral("auth")))
                                 .toJson(QJsonDocument::Compact);
    // Replies given in order: the ended session first, then the page itself.
    m_fixture.service().setReplies(QStringLiteral("/page_keyring.php"),
                                   {FakeService::Reply::text(ended, 200, contentType),
                                    FakeService::Reply::text("<html><body>trousseau</body></html>")});
    Globals::instance()->getAccount()->setCredentials(QStringLiteral("demo"), QStringLiteral("demo-pw"));
    DialogSeam dialogs;

    m_fixture.window()->slot_gotoFrame(FrameType::Keyring);
    // Two keyring requests: the one that ended the session, and the one under the new key.
    QTRY_COMPARE(m_fixture.service().getRequests(QStringLiteral("/page_keyring.php")).size(), 2);
    QCOMPARE(m_fixture.service().getRequests(QStringLiteral("/member_login_express.php")).size(), 1);
    QCOMPARE(m_fixture.service().getRequests(QStringLiteral("/page_keyring.php")).last().queryValue("auth_key"),
             QStringLiteral("key-new"));
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/page_keyring.php")));
    // The page shown is the second reply's, not the error envelope.
    QTRY_COMPARE(m_fixture.evaluate(QStringLiteral("document.body.textContent")), QStringLiteral("trousseau"));
    QVERIFY(dialogs.boxes().isEmpty());
}

// A contest the profile lacks and the service does not know either ends in one error box.
void TestMainWindowCommands::contestUnknownToBoth()
{
    m_fixture.service().setReply(QStringLiteral("/app_contest_data.php"),
                                 FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("inconnu"))));
    DialogSeam dialogs;
    LogCapture log;
    // Called by name, since the slot is reached through the meta-object; with false it sends
    // nothing and shows nothing.
    QMetaObject::invokeMethod(m_fixture.window(), "slot_openContestDisplay", Q_ARG(uint, 99), Q_ARG(bool, false));
    QCOMPARE(m_fixture.service().requestCount(), 0);
    QVERIFY(dialogs.boxes().isEmpty());

    // Asked by the page, the contest is fetched from the service with its id.
    emit m_fixture.appView()->sig_openContest(99);
    QCOMPARE(m_fixture.service().getRequests(QStringLiteral("/app_contest_data.php")).size(), 1);
    QCOMPARE(m_fixture.service().getRequests(QStringLiteral("/app_contest_data.php")).first().queryValue("id"),
             QStringLiteral("99"));
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes().first().title, QStringLiteral("Erreur"));
    QCOMPARE(dialogs.boxes().first().text, QStringLiteral("Le concours demandé n'existe pas !"));
    // The unknown contest is logged as a warning along with the box.
    QVERIFY(!log.getLines(QtWarningMsg).filter("Contest #99 don't exists !").isEmpty());
}

// Builds the test's main function for this GUI test class.
TOLVI_TEST_GUI_MAIN(TestMainWindowCommands)
#include "tst_MainWindowCommands.moc"
