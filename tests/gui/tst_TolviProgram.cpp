#include "TolviGuiTest.h"

#include "Globals.h"
#include "Screenshots.h"
#include "ServicePayloads.h"
#include "StoredSecrets.h"
#include "TestFiles.h"
#include "VirtualDisplay.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <climits>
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
const QString kTerminated = QStringLiteral("[qMain] Application terminated.");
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
    void keptBoxesLeaveTheProgramAlive_data();
    void keptBoxesLeaveTheProgramAlive();
    void typingWaitsForTheBox();
    void trayOpensAndQuits();
    void autoConnexionWithoutATray();

private:
    // Contests whose entry page is the service's page of the same number
    // (/contest-N.html), with a keyboard step where a program is given.
    void serveContests(const QMap<int, QString> &programs = {});
    bool secondStart(const QStringList &options);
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
    // The box, and the main window shown with it (brought back from the
    // tray, or shown at the login where no tray exists): the box stands over
    // the main window. 0 when it is not on screen.
    const auto boxOnScreen = [&display](const QString &name) -> quint32 {
        QList<quint32> windows;
        if (!QTest::qWaitFor([&] { return (windows = display.findWindows(QStringLiteral("Tolvi"))).size() == 2; },
                             TestWaits::EventMs))
            return 0;
        const auto area = [&display](quint32 window) {
            const QRect place = display.getGeometry(window);
            return place.width() * place.height();
        };
        const quint32 box = area(windows.first()) < area(windows.last()) ? windows.first() : windows.last();
        const quint32 main = box == windows.first() ? windows.last() : windows.first();
        if (!display.getGeometry(main).contains(display.getGeometry(box).center()))
            return 0;
        const QImage screen = display.grabFramed(box);
        return !screen.isNull() && !Screenshots::save(screen, QStringLiteral("xcb/") + name).isEmpty() ? box : 0;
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

void TestTolviProgram::serveContests(const QMap<int, QString> &programs)
{
    // Complete: the program asks a member whose profile lacks something to
    // fill it in before each contest.
    m_service.setReply(UserDataPage, ServicePayloads::userDataReply(ServicePayloads::userData(
                                         {}, {{"firstname", "Camille"}, {"lastname", "Demo"}, {"email", "demo@127.0.0.1"},
                                              {"country", "fr"}, {"number", "12"}, {"address", "rue de la République"},
                                              {"city", "Lyon"}, {"postal_code", "69001"}, {"phone_number", "0612345678"},
                                              {"birthdate", "1990-05-17"}, {"sexe", "0"}})));
    const QString base = m_service.baseUrl();
    m_service.setHandler(ContestDataPage, [base, programs](const FakeService::Request &request) {
        const int id = request.queryValue(QStringLiteral("id")).toInt();
        QJsonArray steps;
        if (programs.contains(id))
            steps << QJsonObject{{"contest_id", id}, {"action_number", 1}, {"autofill_mode", "KeyboardSimulation"},
                                 {"list", programs.value(id)}};
        return ServicePayloads::contestDataReply({{"id", id}, {"title", QStringLiteral("Concours %1").arg(id)},
                                                  {"type_id", 1}, {"manager_id", 1},
                                                  {"page_url", base + QStringLiteral("contest-%1.html").arg(id)},
                                                  {"prizes", QJsonArray()}, {"actions", steps}});
    });
}

// A second start hands its command line to the running program, which
// takes it from its event loop.
bool TestTolviProgram::secondStart(const QStringList &options)
{
    QProcess second;
    second.setProcessEnvironment(m_tolvi->processEnvironment());
    second.start(QStringLiteral(TOLVI_EXECUTABLE), options);
    return second.waitForFinished(TestWaits::EventMs) && second.exitStatus() == QProcess::NormalExit
           && second.exitCode() == 0;
}

// A contest's page keeps its own alert (held in a variable, pinned, or
// called inside try/catch) and asks for box after box. The member answers
// the first, then stops them with the second box's offer, or goes to the
// next contest (a second start asks for it) while the second box waits. The
// page's script goes on calling the alert it kept, and waits then in a loop
// of the program's own: the program takes the member's next contest (its
// page loads) and a second start's command line, and the session's end
// ends it cleanly.
void TestTolviProgram::keptBoxesLeaveTheProgramAlive_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("held, stopped") << "held" << true;
    QTest::newRow("pinned, stopped") << "pinned" << true;
    QTest::newRow("caught, stopped") << "caught" << true;
    QTest::newRow("held, next contest") << "held" << false;
    QTest::newRow("pinned, next contest") << "pinned" << false;
    QTest::newRow("caught, next contest") << "caught" << false;
}

void TestTolviProgram::keptBoxesLeaveTheProgramAlive()
{
    QFETCH(QString, kind);
    QFETCH(bool, stopped);

    const QString shown = QStringLiteral("/shown");
    VirtualDisplay display;
    QVERIFY(display.start());
    QVERIFY(display.startWindowManager());
    rememberMemberWithCookie();
    serveContests();
    m_service.setReply(QStringLiteral("/contest-42.html"),
                       FakeService::Reply::text("<html><body>Boucle<script>var kind = '" + kind.toUtf8()
                                                + "'; var held = window.alert;"
                                                  "if (kind == 'pinned') Object.defineProperty(window, 'alert',"
                                                  " {value: held, writable: false, configurable: false});"
                                                  "function ask(n) { if (kind == 'held') held('Encore ' + n);"
                                                  " else if (kind == 'pinned') alert('Encore ' + n);"
                                                  " else { try { alert('Encore ' + n); } catch (e) {} } }"
                                                  "window.onload = function () { setTimeout(function () {"
                                                  "for (var n = 0; true; n++) { if (n < 2) { var r = new XMLHttpRequest();"
                                                  " r.open('GET', '/shown?box=' + n, false); r.send(); } ask(n); }"
                                                  "}, 0); };</script></body></html>"));
    for (int next : {43, 44})
        m_service.setReply(QStringLiteral("/contest-%1.html").arg(next),
                           FakeService::Reply::text("<html><body>Concours suivant</body></html>"));
    runTolvi({"-c", "42"}, display.environment(QProcessEnvironment::systemEnvironment()));
    const auto asked = [this, &shown](int boxes) {
        return QTest::qWaitFor([&] { return m_service.getRequests(shown).size() >= boxes; }, TestWaits::EventMs);
    };
    // The member's keys go to the box: a click on its title bar first, as
    // the program's windows come and take the focus in their own time.
    const auto press = [&display](const QString &key) {
        const QList<quint32> windows = display.findWindows(QStringLiteral("Tolvi"));
        quint32 box = 0;
        int smallest = INT_MAX;
        for (quint32 window : windows) {
            const QRect place = display.getGeometry(window);
            if (place.width() * place.height() < smallest) {
                smallest = place.width() * place.height();
                box = window;
            }
        }
        return box && display.clickAt(display.getTitleBar(box).center(), 1) && display.keyDown(key)
               && display.keyUp(key);
    };
    const auto loaded = [this](int contest) {
        const QString page = QStringLiteral("/contest-%1.html").arg(contest);
        return QTest::qWaitFor([&] { return !m_service.getRequests(page).isEmpty(); }, TestWaits::EventMs);
    };
    const auto boxShown = [&display] {
        return QTest::qWaitFor([&] { return display.findWindows(QStringLiteral("Tolvi")).size() == 2; },
                               TestWaits::EventMs);
    };
    QVERIFY2(asked(1) && boxShown(), qPrintable(m_output));
    // The box has the focus on its button: the answer, the offer under it.
    QVERIFY(press(QStringLiteral("Return")));
    QVERIFY2(asked(2) && boxShown(), qPrintable(m_output));
    if (stopped) {
        QVERIFY(press(QStringLiteral("Tab")) && press(QStringLiteral("space")) && press(QStringLiteral("Return")));
    } else {
        QVERIFY2(secondStart({"-c", "43"}), qPrintable(m_output));
        QVERIFY2(loaded(43), qPrintable(m_output));
    }
    QVERIFY2(secondStart({"-c", "44"}), qPrintable(m_output));
    QVERIFY2(loaded(44), qPrintable(m_output));
    QTest::qWait(QuietMs);
    QVERIFY(!Screenshots::save(display.grab(), QStringLiteral("xcb/program-kept-boxes-") + kind).isEmpty());
    m_tolvi->terminate();
    QVERIFY2(m_tolvi->waitForFinished(TestWaits::EventMs), "the program still runs");
    QCOMPARE(m_tolvi->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_tolvi->exitCode(), 0);
    QVERIFY(waitForOutput(kTerminated));
    QVERIFY(m_output.contains(QStringLiteral("A page's script the program stopped goes on asking for boxes: it waits "
                                             "until the program's end.")));
}

// The real program types a contest step's program into a form that refuses
// the third key with a box (old forms do so on keydown). The member reads it
// a while and answers: the form holds exactly what the program typed, and
// the run ends only then, as the page's own hook tells the service.
void TestTolviProgram::typingWaitsForTheBox()
{
    VirtualDisplay display;
    QVERIFY(display.start());
    QVERIFY(display.startWindowManager());
    rememberMemberWithCookie();
    serveContests({{45, QStringLiteral("\"Camille\"|{TAB}|\"demo@127.0.0.1\"")}});
    m_service.setReply(QStringLiteral("/contest-45.html"),
                       FakeService::Reply::text(
                           "<html><body style='margin:0'>"
                           "<input id='prenom' autocomplete='off' style='position:absolute;left:0;top:0;width:100%;"
                           "height:200px;background:#ff00ff;border:0'>"
                           "<input id='email' autocomplete='off' style='position:absolute;left:0;top:220px'>"
                           "<script>var seen = [], keys = 0;"
                           "document.addEventListener('keydown', function () { if (++keys != 3) return;"
                           " seen.push('box'); alert('Caractère refusé'); seen.push('answered'); }, true);"
                           "function tell(what) { var r = new XMLHttpRequest(); r.open('GET', '/seen?' + what, false);"
                           " r.send(); }"
                           "function TolviEventsSimulatorEnded(success) { seen.push('ended:' + success);"
                           " tell('prenom=' + encodeURIComponent(document.getElementById('prenom').value)"
                           " + '&email=' + encodeURIComponent(document.getElementById('email').value)"
                           " + '&seen=' + seen.join(',')); }"
                           "</script></body></html>"));
    runTolvi({"-c", "45"}, display.environment(QProcessEnvironment::systemEnvironment()));

    // The first field, as the member sees it: a click in it, three times.
    QPoint field;
    const auto fieldShown = [&] {
        const QImage screen = display.grab();
        for (int y = 0; y < screen.height(); y += 8) {
            for (int x = 0; x < screen.width(); x += 8) {
                if (screen.pixel(x, y) == qRgb(255, 0, 255)) {
                    field = QPoint(x + 40, y + 40);
                    return true;
                }
            }
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(fieldShown, TestWaits::EventMs), qPrintable(m_output));
    QVERIFY(display.clickAt(field, 1, 3));
    QVERIFY2(QTest::qWaitFor([&] { return display.findWindows(QStringLiteral("Tolvi")).size() == 2; },
                             TestWaits::EventMs),
             qPrintable(m_output));
    // The member reads the box a while.
    QTest::qWait(2 * QuietMs);
    QVERIFY(m_service.getRequests(QStringLiteral("/seen")).isEmpty());
    QVERIFY(!Screenshots::save(display.grab(), QStringLiteral("xcb/program-typing-box")).isEmpty());
    QVERIFY(display.keyDown(QStringLiteral("Return")) && display.keyUp(QStringLiteral("Return")));

    QVERIFY2(QTest::qWaitFor([&] { return !m_service.getRequests(QStringLiteral("/seen")).isEmpty(); },
                             TestWaits::EventMs),
             qPrintable(m_output));
    const FakeService::Request seen = m_service.getRequests(QStringLiteral("/seen")).first();
    QCOMPARE(seen.queryValue("prenom"), QStringLiteral("Camille"));
    QCOMPARE(seen.queryValue("email"), QStringLiteral("demo@127.0.0.1"));
    QCOMPARE(seen.queryValue("seen"), QStringLiteral("box,answered,ended:true"));
    m_tolvi->terminate();
    QVERIFY(m_tolvi->waitForFinished(TestWaits::EventMs));
    QCOMPARE(m_tolvi->exitCode(), 0);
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
