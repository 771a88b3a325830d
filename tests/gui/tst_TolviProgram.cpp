#include "TolviGuiTest.h"

#include "Globals.h"
#include "Screenshots.h"
#include "ServicePayloads.h"
#include "StoredSecrets.h"
#include "TestFiles.h"
#include "VirtualDisplay.h"

#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString LoginPage = QStringLiteral("/member_login.php");
const QString ConfigPage = QStringLiteral("/app_config.php");
const QString CredentialPage = QStringLiteral("/app_credential.php");
const QString UserDataPage = QStringLiteral("/app_user_data.php");
const QString VersionFile = QStringLiteral("/tolvi/v2/versionTolvi_win.txt");
const QString StatisticsPage = QStringLiteral("/app_statistics.php");
const QString LoggerPage = QStringLiteral("/app_logger.php");
const QString ContestDataPage = QStringLiteral("/app_contest_data.php");
const QString HomePage = QStringLiteral("/index.php");
const QString WindowShown = QStringLiteral("[ virtual void Login::showEvent(QShowEvent*) ] Login window shown.");
// Long enough for a request that should not come to have come.
const int QuietMs = 500;

} // namespace

// The real program, started as the member starts it, against the fake
// service; settings and the credential store are the test's own.
class TestTolviProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startModes_data();
    void startModes();
    void firstRunIsGivenCredentials();
    void connectedLife();
    void messageLogHidesTheKey();
    void runLeavesTheCurrentDirectoryAlone();
    void quitWhileAPageLoopsOnBoxes();
    void trayOpensAndQuits();
    void autoConnexionWithoutATray();

private:
    void runTolvi(const QStringList &options,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    QString rememberMemberWithCookie();
    bool waitForOutput(const QString &text, int timeoutMs = TestWaits::EventMs);
    QStringList servedPaths() const;
    QStringList servedInOrder() const;
    LocalSettings *settings() const;

    FakeService m_service;
    std::unique_ptr<QProcess> m_tolvi;
    QString m_output;
    // Where the program starts; the test's own unless set.
    QString m_workingDirectory;
};

void TestTolviProgram::init()
{
    TestSandbox::current()->reset();
    QVERIFY(m_service.start());
    m_service.clearRequests();
    m_service.setReply(ConfigPage, FakeService::Reply::json(FakeService::envelope(0)));
    m_service.setReply(LoginPage, FakeService::Reply::json(FakeService::envelope(
                                      0, {}, {{"user_id", 7}, {"profile_id", 8}, {"authkey", "k"}, {"level", 1}})));
    m_service.setReply(CredentialPage, FakeService::Reply::json(
                                           FakeService::envelope(0, "ok", {{"login", "demo"}, {"password", "pw"}})));
    m_service.setReply(UserDataPage, ServicePayloads::userDataReply());
    m_service.setReply(VersionFile, ServicePayloads::versionFileReply(Globals::appVersion));
    m_service.setReply(StatisticsPage, FakeService::Reply::json(FakeService::envelope(0)));
    m_service.setHandler(ContestDataPage, ServicePayloads::anyContestHandler());
    m_service.setReply(HomePage, FakeService::Reply::text("<html><body>Accueil</body></html>"));
    settings()->setValue(LocalSettings::KeyAppExecutionsCount, 5);
}

void TestTolviProgram::cleanup()
{
    if (m_tolvi) {
        m_tolvi->kill();
        m_tolvi->waitForFinished();
        m_tolvi.reset();
    }
    m_output.clear();
    m_workingDirectory.clear();
    m_service.stop();
    Globals::destroy();
}

LocalSettings *TestTolviProgram::settings() const
{
    return Globals::instance()->getLocalSettings();
}

void TestTolviProgram::runTolvi(const QStringList &options, const QProcessEnvironment &environment)
{
    // The program reads the settings store itself.
    settings()->sync();
    m_tolvi = std::make_unique<QProcess>();
    // The program asks the platform whether it is online before probing the
    // service (which is on loopback): the platform's answer, not the test's.
    QProcessEnvironment programEnvironment = environment;
    programEnvironment.remove(QStringLiteral("QT_EXCLUDE_GENERIC_BEARER"));
    m_tolvi->setProcessEnvironment(programEnvironment);
    m_tolvi->setWorkingDirectory(m_workingDirectory);
    m_tolvi->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_tolvi.get(), &QProcess::readyRead, this, [this] {
        m_output += QString::fromUtf8(m_tolvi->readAll());
    });
    m_tolvi->start(QStringLiteral(TOLVI_EXECUTABLE), QStringList{"-s", m_service.host()} + options);
    QVERIFY(m_tolvi->waitForStarted());
}

bool TestTolviProgram::waitForOutput(const QString &text, int timeoutMs)
{
    return QTest::qWaitFor([this, &text] { return m_output.contains(text); }, timeoutMs);
}

QStringList TestTolviProgram::servedPaths() const
{
    QStringList paths;
    for (const FakeService::Request &request : m_service.getRequests())
        paths << request.path;
    paths.sort();
    return paths;
}

QStringList TestTolviProgram::servedInOrder() const
{
    QStringList paths;
    for (const FakeService::Request &request : m_service.getRequests()) {
        if (request.path != LoggerPage)
            paths << request.path;
    }
    return paths;
}

void TestTolviProgram::startModes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("windowShown");

    const QStringList configOnly{ConfigPage};
    // Sorted: a login brings the member's data, the update check, the
    // statistics and the main window's page along: the contest asked for,
    // else the home page.
    const QStringList withContest{ConfigPage, ContestDataPage, StatisticsPage, UserDataPage, LoginPage, VersionFile};
    const QStringList withHome{ConfigPage, StatisticsPage, UserDataPage, HomePage, LoginPage, VersionFile};
    QTest::newRow("quiet, remembered") << QStringList{"-a"} << true << "Hidden auto connexion mode" << configOnly
                                       << false;
    QTest::newRow("quiet, nothing remembered") << QStringList{"-a"} << false << "Classic mode" << configOnly << true;
    QTest::newRow("contest, remembered") << QStringList{"-c", "42"} << true << "Auto start contest (# 42 ) mode"
                                         << withContest << false;
    QTest::newRow("auto, remembered") << QStringList{"-x"} << true << "Auto connexion mode" << withHome << false;
    QTest::newRow("plain, remembered") << QStringList() << true << "Classic mode" << configOnly << true;
}

void TestTolviProgram::startModes()
{
    QFETCH(QStringList, options);
    QFETCH(bool, remembered);
    QFETCH(QString, mode);
    QFETCH(QStringList, requests);
    QFETCH(bool, windowShown);

    if (remembered) {
        settings()->setRememberUsername(true);
        settings()->setUsername("demo");
        settings()->setRememberPassword(true);
        settings()->setPassword("demo-pw");
        // The program runs apart: the keyring holds the password first.
        QCOMPARE(StoredSecrets::password(*settings()), QStringLiteral("demo-pw"));
    }
    runTolvi(options);
    QVERIFY2(waitForOutput("[ bool Tolvi::init() ] " + mode), qPrintable(m_output));
    QVERIFY(m_service.waitForRequests(requests.size()));
    QTest::qWait(QuietMs);

    QVERIFY2(servedPaths() == requests, qPrintable(servedPaths().join(' ')));
    QCOMPARE(m_output.contains(WindowShown), windowShown);
    if (requests.contains(LoginPage)) {
        const FakeService::Request login = m_service.getRequests(LoginPage).first();
        QCOMPARE(login.formValue("name"), QString("demo"));
        QCOMPARE(login.formValue("password"), QString("demo-pw"));
    }
    QVERIFY2(!m_output.contains("demo-pw"), "a password in the log");
    QCOMPARE(m_tolvi->state(), QProcess::Running);
}

void TestTolviProgram::firstRunIsGivenCredentials()
{
    settings()->remove(LocalSettings::KeyAppExecutionsCount);
    runTolvi({});
    QVERIFY(waitForOutput("Server response :  \"ok\""));
    QVERIFY(waitForOutput(WindowShown));
    QVERIFY(m_service.waitForRequests(2));
    QCOMPARE(servedPaths(), (QStringList{ConfigPage, CredentialPage}));

    m_tolvi->kill();
    m_tolvi->waitForFinished();
    m_service.clearRequests();
    m_output.clear();
    runTolvi({});
    QVERIFY(waitForOutput(WindowShown));
    QVERIFY(m_service.waitForRequests(1));
    QTest::qWait(QuietMs);
    QCOMPARE(servedPaths(), QStringList(ConfigPage));
}

// A remembered member whose login leaves a cookie that outlives the run;
// the path of the cookies' file.
QString TestTolviProgram::rememberMemberWithCookie()
{
    const QString expires = QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::RFC2822Date);
    m_service.setReply(LoginPage,
                       FakeService::Reply::json(FakeService::envelope(
                                                    0, {}, {{"user_id", 7}, {"profile_id", 8}, {"authkey", "k"}, {"level", 1}}))
                           .withHeader("Set-Cookie", "session=kept; Path=/; Expires=" + expires.toLatin1()));
    settings()->setRememberUsername(true);
    settings()->setUsername("demo");
    settings()->setRememberPassword(true);
    settings()->setPassword("demo-pw");
    // The program runs apart: the keyring holds the password first.
    StoredSecrets::password(*settings());
    return Globals::instance()->getLocalDataLocation() + "Cookies.txt";
}

// A remembered member logs in at start; the program then waits in the tray,
// takes a second start's command line, and ends cleanly with the session.
void TestTolviProgram::connectedLife()
{
    const QString cookieFile = rememberMemberWithCookie();

    runTolvi({"-x", "-d"});
    // The statistics and the hidden main window's home page go together.
    const QStringList completion{ConfigPage, LoginPage, UserDataPage, VersionFile};
    const auto completed = [this, &completion] {
        const QStringList served = servedInOrder();
        QStringList last = served.mid(completion.size());
        last.sort();
        return served.mid(0, completion.size()) == completion && last == QStringList{StatisticsPage, HomePage};
    };
    QVERIFY2(QTest::qWaitFor(completed, TestWaits::EventMs), qPrintable(servedInOrder().join(' ')));
    // With the debug option the message log goes to the debug log.
    const QString debugLog = Globals::instance()->getLocalDataLocation() + "debug.log";
    const auto logged = [&debugLog](const QByteArray &text) {
        return QTest::qWaitFor([&] { return TestFiles::read(debugLog).contains(text); }, TestWaits::EventMs);
    };
    QVERIFY(logged("[ void Tolvi::slot_updateUserData(DataLoader::SetType, bool) ] User data updated !"));

    QProcess second;
    second.setProcessEnvironment(m_tolvi->processEnvironment());
    second.start(QStringLiteral(TOLVI_EXECUTABLE), {"-c", "42"});
    QVERIFY(second.waitForFinished(TestWaits::EventMs));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(logged("[ void Tolvi::slot_messageFromDupplicatedInstance(const QString&) ] Message  \"-c 42\"  "
                   "received from another instance !"));

    m_tolvi->terminate();
    QVERIFY(m_tolvi->waitForFinished(TestWaits::EventMs));
    QCOMPARE(m_tolvi->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_tolvi->exitCode(), 0);
    QVERIFY(waitForOutput("[qMain] Application terminated."));
    QVERIFY(logged("] App quits without segfault."));
    QVERIFY2(!TestFiles::read(debugLog).contains(WindowShown.toUtf8()), "the login window was shown");
    QVERIFY(TestFiles::read(cookieFile).contains("session=kept"));
    QSettings marks;
    marks.sync();
    QCOMPARE(marks.value("AppWatcher/AppRunning"), QVariant(false));
}

// Without the debug option the message log goes to standard error, which a
// desktop session keeps in a file: the home page's bridge lines and the
// address it moves to reach it with the key masked, in either case; what
// the program prints of its own stays as it is.
void TestTolviProgram::messageLogHidesTheKey()
{
    const QString key = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    rememberMemberWithCookie();
    m_service.setReply(LoginPage, FakeService::Reply::json(FakeService::envelope(
                                      0, {}, {{"user_id", 7}, {"profile_id", 8}, {"authkey", key}, {"level", 1}})));
    m_service.setReply(HomePage, FakeService::Reply::text(
                                     "<html><body>Accueil<script>var key = Tolvi.getUserAuthkey();"
                                     "Tolvi.log('page', 'key ' + key + ' ' + key.toUpperCase());"
                                     "location.hash = 'auth_key=' + key;</script></body></html>"));

    runTolvi({"-x"});
    QVERIFY2(waitForOutput("[page] key ******** ********"), qPrintable(m_output));
    QVERIFY2(waitForOutput("#auth_key=********"), qPrintable(m_output));
    m_tolvi->terminate();
    QVERIFY(m_tolvi->waitForFinished(TestWaits::EventMs));
    QVERIFY(waitForOutput("\n[qMain] Application terminated.\n"));
    QVERIFY2(!m_output.contains(key, Qt::CaseInsensitive), qPrintable(m_output));
}

// Started from a folder of the member's (an autostart runs it from their
// home), the program writes nothing there: what the service's pages keep in
// the engine goes to the data location.
void TestTolviProgram::runLeavesTheCurrentDirectoryAlone()
{
    const QString stored = QStringLiteral("/stored.gif");
    rememberMemberWithCookie();
    m_service.setReply(HomePage, FakeService::Reply::text(
                                     "<html><body>Accueil<script>"
                                     "function done() { new Image().src = '/stored.gif'; }"
                                     "localStorage.setItem('member', 'kept');"
                                     "try { openDatabase('member', '1', 'member', 16).transaction(function (t) {"
                                     "t.executeSql('CREATE TABLE IF NOT EXISTS kept (value)'); }, done, done); }"
                                     "catch (error) { done(); }</script></body></html>"));
    m_service.setReply(stored, FakeService::Reply::text(QByteArray(), 200, "image/gif"));
    const QTemporaryDir started;
    m_workingDirectory = started.path();

    runTolvi({"-x"});
    QVERIFY2(QTest::qWaitFor([&] { return !m_service.getRequests(stored).isEmpty(); }, TestWaits::EventMs),
             qPrintable(m_output));
    m_tolvi->terminate();
    QVERIFY(m_tolvi->waitForFinished(TestWaits::EventMs));
    QDirIterator left(started.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QVERIFY2(!left.hasNext(), qPrintable(left.next()));
    QVERIFY(QFileInfo::exists(Globals::instance()->getLocalDataLocation() + "OfflineStorage/Databases.db"));
}

// The home page asks for box after box (a message, a confirmation, a
// question, and again), on a French desktop with a window manager: the
// member answers the first ones, the later ones offer to stop them; the
// system asks the program to end while one is up: the box closes, none comes
// after, and the program ends cleanly.
void TestTolviProgram::quitWhileAPageLoopsOnBoxes()
{
    const QString shown = QStringLiteral("/shown");
    VirtualDisplay display;
    QVERIFY(display.start());
    QVERIFY(display.startWindowManager());
    rememberMemberWithCookie();
    m_service.setReply(HomePage, FakeService::Reply::text(
                                     "<html><body>Accueil<script>window.onload = function () { setTimeout(function () {"
                                     "for (var n = 0; true; n++) { var r = new XMLHttpRequest();"
                                     " r.open('GET', '/shown?box=' + n, false); r.send();"
                                     " if (n % 3 == 0) alert('Encore ' + n);"
                                     " else if (n % 3 == 1) confirm('Continuer ?');"
                                     " else prompt('Votre prénom ?', 'Camille'); }"
                                     "}, 0); };</script></body></html>"));
    QProcessEnvironment environment = display.environment(QProcessEnvironment::systemEnvironment());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("fr_FR.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
    runTolvi({"-x"}, environment);
    const auto asked = [this, &shown](int boxes) {
        return QTest::qWaitFor([&] { return m_service.getRequests(shown).size() >= boxes; }, TestWaits::EventMs);
    };
    // Without a tray the main window shows too: the box is the one window
    // smaller than it, on the screen; 0 when none is.
    const auto boxOnScreen = [&display](const QString &name) -> quint32 {
        QList<quint32> boxes;
        const auto oneBox = [&] {
            boxes.clear();
            for (quint32 window : display.findWindows(QStringLiteral("Tolvi"))) {
                if (display.getGeometry(window).height() < 600)
                    boxes << window;
            }
            return boxes.size() == 1;
        };
        if (!QTest::qWaitFor(oneBox, TestWaits::EventMs))
            return 0;
        const QImage screen = display.grabFramed(boxes.first());
        return !screen.isNull() && !Screenshots::save(screen, QStringLiteral("xcb/") + name).isEmpty() ? boxes.first() : 0;
    };
    const QStringList looks{QStringLiteral("program-page-alert"), QStringLiteral("program-page-confirm-offer"),
                            QStringLiteral("program-page-prompt-offer"), QStringLiteral("program-page-alert-offer")};
    quint32 box = 0;
    for (int step = 0; step < looks.size(); ++step) {
        // The member answers the box where it is: a click on its title bar
        // first (the main window, shown at the login, may have kept the
        // keyboard), then the Return key.
        if (step > 0) {
            QVERIFY(display.clickAt(display.getTitleBar(box).center(), 1));
            QVERIFY(display.keyDown(QStringLiteral("Return")) && display.keyUp(QStringLiteral("Return")));
        }
        QVERIFY2(asked(step + 1), qPrintable(m_output));
        box = boxOnScreen(looks.at(step));
        QVERIFY(box);
    }

    m_tolvi->terminate();
    QVERIFY2(m_tolvi->waitForFinished(TestWaits::EventMs), "the program still runs");
    QCOMPARE(m_tolvi->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_tolvi->exitCode(), 0);
    QVERIFY(waitForOutput("[qMain] Application terminated."));
}

// In a real system tray (an X server and its tray, both the test's own),
// the logged-in program shows its icon; its menu's first entry, "Ouvrir",
// brings the main window, its second, "Quitter", ends the program cleanly.
void TestTolviProgram::trayOpensAndQuits()
{
    VirtualDisplay display;
    QVERIFY(display.start());
    QVERIFY(display.startTray());
    const QString cookieFile = rememberMemberWithCookie();
    runTolvi({"-x"}, display.environment(QProcessEnvironment::systemEnvironment()));

    // The icon, inside the tray: the program's only window on the screen
    // while the member is logged in from a quiet start.
    const QString program = QStringLiteral("Tolvi");
    quint32 icon = 0;
    const auto iconShown = [&] {
        const QList<quint32> windows = display.findWindows(program);
        QRect tray;
        for (quint32 window : display.findWindows(QStringLiteral("trayer")))
            tray |= display.getGeometry(window);
        icon = windows.size() == 1 ? windows.first() : 0;
        return icon && tray.contains(display.getGeometry(icon));
    };
    QVERIFY2(QTest::qWaitFor(iconShown, TestWaits::EventMs), qPrintable(m_output));
    QVERIFY(QTest::qWaitFor([this] { return servedPaths().contains(HomePage); }, TestWaits::EventMs));

    // A right click on the icon opens its menu, a small window of its own;
    // its two entries share its height, "Ouvrir" above "Quitter".
    const auto openMenu = [&] {
        QRect menu;
        const QRect place = display.getGeometry(icon);
        const auto menuShown = [&] {
            for (quint32 window : display.findWindows(program)) {
                const QRect place = display.getGeometry(window);
                if (window != icon && place.height() < 200)
                    menu = place;
            }
            return !menu.isEmpty();
        };
        if (!display.click(icon, QPoint(place.width() / 2, place.height() / 2), 3) || !QTest::qWaitFor(menuShown, TestWaits::EventMs))
            menu = QRect();
        return menu;
    };
    const auto entry = [](const QRect &menu, int index) {
        return QPoint(menu.center().x(), menu.top() + menu.height() * (2 * index + 1) / 4);
    };

    QRect menu = openMenu();
    QVERIFY(!menu.isEmpty());
    QVERIFY(!Screenshots::save(display.grab(), QStringLiteral("xcb/tray-menu")).isEmpty());
    QVERIFY(display.clickAt(entry(menu, 0), 1));
    const auto mainWindowShown = [&] {
        for (quint32 window : display.findWindows(program)) {
            if (window != icon && display.getGeometry(window).height() >= 400)
                return true;
        }
        return false;
    };
    QVERIFY(QTest::qWaitFor(mainWindowShown, TestWaits::EventMs));
    QVERIFY(!Screenshots::save(display.grab(), QStringLiteral("xcb/tray-opened")).isEmpty());

    menu = openMenu();
    QVERIFY(!menu.isEmpty());
    QVERIFY(display.clickAt(entry(menu, 1), 1));
    QVERIFY(m_tolvi->waitForFinished(TestWaits::EventMs));
    QCOMPARE(m_tolvi->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_tolvi->exitCode(), 0);
    QVERIFY(m_output.contains("[qMain] Application terminated."));
    QVERIFY(TestFiles::read(cookieFile).contains("session=kept"));
}

// On an X server with no tray (the test's own), the remembered member's
// automatic login leaves no icon to open the program by: the main window
// shows (the login window is smaller).
void TestTolviProgram::autoConnexionWithoutATray()
{
    VirtualDisplay display;
    QVERIFY(display.start());
    rememberMemberWithCookie();
    runTolvi({"-x"}, display.environment(QProcessEnvironment::systemEnvironment()));

    const auto mainWindowShown = [&] {
        for (quint32 window : display.findWindows(QStringLiteral("Tolvi"))) {
            if (display.getGeometry(window).height() >= 600)
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(mainWindowShown, TestWaits::EventMs), qPrintable(m_output));
    QVERIFY(servedPaths().contains(LoginPage));
    QVERIFY(!Screenshots::save(display.grab(), QStringLiteral("xcb/logged-in-without-tray")).isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestTolviProgram)
#include "tst_TolviProgram.moc"
