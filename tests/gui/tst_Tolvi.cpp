/*
 * GUI tests that start the program through TolviFixture under different command-line options, fake
 * service replies, host probes and dialog answers, then check what the member sees and what
 * crossed the wire. QtTest calls init before and cleanup after each test function, and again for
 * each data row, so every case gets a fresh fixture. Most cases read their results from the
 * fixture's fake service requests, its recorded dialog boxes and opened browser URLs, and from log
 * lines captured by LogCapture. Several checks prove an order of events by comparing the positions
 * that lineOf finds in the captured log.
 */
#include "TolviGuiTest.h"

#include "DevServiceProcess.h"
#include "LogCapture.h"
#include "NetworkCookieJar.h"
#include "Screenshots.h"
#include "TolviFixture.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QStandardPaths>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// Fixture page paths and the exact French box titles the program shows; a title comparison fails
// on any difference, accents included.
const QString LoginPage = TolviFixture::LoginPage;
const QString ConfigPage = TolviFixture::ConfigPage;
const QString CredentialPage = QStringLiteral("/app_credential.php");
const QString InitFunction = QStringLiteral("[ bool Tolvi::init() ] ");
const QString NoNetworkTitle = QStringLiteral("Problème de connexion à Internet");
const QString ServiceDownTitle = QStringLiteral("Impossible de contacter le serveur Prizmora");
const QString ConnexionErrorTitle = QStringLiteral("Problèmes de connexion à Internet");

// Identity payload used as the data part of a successful login reply.
const QJsonObject Identity = TolviFixture::identity();

Login *loginWindow()
{
    return TolviFixture::loginWindow();
}

// The index of the first line that holds the text, -1 when none does.
int lineOf(const QStringList &lines, const QString &text)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

// Returns the first visible top-level dialog titled "Chargement", or null. The slow-check test
// polls it to catch the waiting box while the probe is held, and afterwards to prove it has
// closed.
QDialog *visibleWaitingBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == QLatin1String("Chargement"))
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestTolvi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startModes_data();
    void startModes();
    void firstRunAsksForCredentialsOnce();
    void newcomerAgainstTheDevelopmentService();
    void fontsAreRegistered();
    void sslSupportToldOnceTheWindowIsUp();
    void clearingOptions();
    void startUpCheck_data();
    void startUpCheck();
    void slowCheckShowsTheWaitingBox_data();
    void slowCheckShowsTheWaitingBox();
    void connexionErrorDialog_data();
    void connexionErrorDialog();
    void lostConnexionLogsOut();
    void intervalsFitATimer_data();
    void intervalsFitATimer();

private:
    // Thin forwards to the fixture, which owns the running Tolvi, the fake service, the recorded
    // dialogs and the opened URLs.
    Tolvi *start(const QString &options) { return m_fixture.start(options); }
    void remember(const QString &login, const QString &password) { m_fixture.remember(login, password); }
    static LocalSettings *settings() { return TolviFixture::settings(); }

    // Rebuilt for each test through setUp in init, and torn down in cleanup.
    TolviFixture m_fixture;
};

void TestTolvi::init()
{
    // A failing setUp ends the case before the test body runs.
    QVERIFY(m_fixture.setUp());
}

void TestTolvi::cleanup()
{
    m_fixture.tearDown();
}

void TestTolvi::startModes_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<int>("loginError");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("logins");
    QTest::addColumn<bool>("windowShown");

    const QString hidden = QStringLiteral("Hidden auto connexion mode");
    const QString contest = QStringLiteral("Auto start contest (# 42 ) mode");
    const QString automatic = QStringLiteral("Auto connexion mode");
    const QString classic = QStringLiteral("Classic mode");
    // Rows: options, whether credentials are remembered, the login reply's error code, the
    // expected mode line in the log, the number of login requests and whether the login window
    // stays shown. "-a" always gives the hidden mode when credentials exist and never logs in;
    // "-c" and "-x" log in once only when credentials are remembered, and otherwise fall back to
    // the classic mode.
    QTest::newRow("quiet, remembered") << "-a" << true << 0 << hidden << 0 << false;
    QTest::newRow("quiet, nothing remembered") << "-a" << false << 0 << classic << 0 << true;
    QTest::newRow("quiet with a contest, remembered") << "-a -c 42" << true << 0 << hidden << 0 << false;
    QTest::newRow("contest, remembered") << "-c 42" << true << 0 << contest << 1 << false;
    QTest::newRow("contest, nothing remembered") << "-c 42" << false << 0 << classic << 0 << true;
    QTest::newRow("auto, remembered") << "-x" << true << 0 << automatic << 1 << false;
    QTest::newRow("auto, remembered, refused") << "-x" << true << 3 << automatic << 1 << true;
    QTest::newRow("auto, nothing remembered") << "-x" << false << 0 << classic << 0 << true;
    QTest::newRow("plain, remembered") << "" << true << 0 << classic << 0 << true;
    QTest::newRow("plain") << "" << false << 0 << classic << 0 << true;
}

// Which window the member sees and what crosses the wire, by start mode.
void TestTolvi::startModes()
{
    QFETCH(QString, options);
    QFETCH(bool, remembered);
    QFETCH(int, loginError);
    QFETCH(QString, mode);
    QFETCH(int, logins);
    QFETCH(bool, windowShown);

    // Set before start so the program finds the credentials when it picks its mode.
    if (remembered)
        remember("demo", "demo-pw");
    m_fixture.service->setReply(LoginPage, FakeService::Reply::json(FakeService::envelope(loginError, {}, Identity)));
    LogCapture log;
    start(options);
    // Waits until the expected count of login requests, zero included, has reached the fake
    // service.
    QVERIFY(m_fixture.waitForLogins(logins));

    QVERIFY(log.contains(QtDebugMsg, InitFunction + mode));
    Login *login = loginWindow();
    QVERIFY(login);
    QCOMPARE(login->isVisible(), windowShown);
    // The program starts minimized exactly when the options contain "-a".
    QCOMPARE(Globals::instance()->isMinimized(), options.contains("-a"));
    QCOMPARE(Globals::instance()->getAccount()->isConnected(), logins == 1 && loginError == 0);
    // A refusal at start-up is explained like any other.
    QCOMPARE(m_fixture.dialogs->boxes().size(), loginError ? 1 : 0);

    // A login is followed by the member's data, the update check, the
    // statistics and the main window's page (the home page, or the contest
    // asked for).
    // A contest asked for also tells the service that its page was opened.
    const int contestOpened = options.contains(QLatin1String("-c")) ? 1 : 0;
    // Worked count: for "contest, remembered" there is one login with no error, so completions are
    // 4 + 1 = 5, and the service must see 1 configuration request + 1 login + 5 = 7 paths. For
    // "auto, remembered, refused" the error gives 0 completions, so 2 paths.
    const int completions = logins == 1 && loginError == 0 ? 4 + contestOpened : 0;
    QTRY_COMPARE(m_fixture.servedPaths().size(), 1 + logins + completions);
    QCOMPARE(m_fixture.service->getRequests(ConfigPage).size(), 1);
    const QList<FakeService::Request> requests = m_fixture.service->getRequests(LoginPage);
    QCOMPARE(requests.size(), logins);
    // The login request must carry the remembered name and password as form fields.
    if (logins) {
        QCOMPARE(requests.first().formValue("name"), QString("demo"));
        QCOMPARE(requests.first().formValue("password"), QString("demo-pw"));
    }
    // The screenshot is taken only for the plain first start with nothing remembered.
    if (windowShown && options.isEmpty() && !remembered) {
        QVERIFY(QTest::qWaitForWindowExposed(login, TestWaits::EventMs));
        QVERIFY(!Screenshots::grab(login, QStringLiteral("login-at-start")).isEmpty());
    }
}

void TestTolvi::firstRunAsksForCredentialsOnce()
{
    // An execution count of 0 makes the start a first run, which fetches credentials from
    // CredentialPage.
    settings()->setValue(LocalSettings::KeyAppExecutionsCount, 0);
    m_fixture.service->setReply(CredentialPage, FakeService::Reply::json(
                                            FakeService::envelope(0, {}, {{"login", "invite42"}, {"password", "pw"}})));
    start(QString());
    auto *username = loginWindow()->findChild<QLineEdit *>("m_inputUsername");
    // The credentials from the fake reply fill the name field once their request completes.
    QTRY_COMPARE(username->text(), QString("invite42"));
    QCOMPARE(m_fixture.service->getRequests(CredentialPage).size(), 1);
    // The first run's configuration request too, however late it comes.
    QTRY_COMPARE(m_fixture.service->getRequests(ConfigPage).size(), 1);

    // Destroys the first instance and forgets its requests, so the counts below cover the second
    // start alone.
    m_fixture.tolvi.reset();
    m_fixture.service->clearRequests();
    start(QString());
    QTRY_COMPARE(m_fixture.service->getRequests(ConfigPage).size(), 1);
    // Time for a request that should not come.
    QTest::qWait(300);
    // On failure, the message lists every path the service was asked for.
    QVERIFY2(m_fixture.service->getRequests(CredentialPage).isEmpty(), qPrintable(m_fixture.servedPaths().join(' ')));
    QVERIFY(loginWindow()->findChild<QLineEdit *>("m_inputUsername")->text().isEmpty());
}

// The development program, as scripts/run starts it: a first run is handed
// its demo member, logs in with it and loads the member's data.
void TestTolvi::newcomerAgainstTheDevelopmentService()
{
    // Runs the real development service as a separate process, not the fake one, and "-s" points
    // the program at its host.
    DevServiceProcess service;
    QVERIFY(service.start());
    settings()->setValue(LocalSettings::KeyAppExecutionsCount, 0);
    m_fixture.tolvi = std::make_unique<Tolvi>(Arguments(QStringLiteral("-s ") + service.host()));
    m_fixture.tolvi->init();

    Login *login = loginWindow();
    QVERIFY(login->isVisible());
    auto *username = login->findChild<QLineEdit *>("m_inputUsername");
    // The demo credentials arrive asynchronously, so the test waits for them before clicking
    // connect.
    QTRY_COMPARE(username->text(), QString("demo"));
    QCOMPARE(login->findChild<QLineEdit *>("m_inputPassword")->text(), QString("demo"));
    QTest::mouseClick(login->findChild<QPushButton *>("m_inputConnect"), Qt::LeftButton);

    // Checked right after the click, so the login must complete within the click's handling.
    QVERIFY(Globals::instance()->getAccount()->isConnected());
    QVERIFY(!Globals::instance()->getAccount()->getAuthKey().isEmpty());
    // The member's data arrived, and the program waits in the tray.
    const Profile *profile = Globals::instance()->getAccount()->getProfile();
    // The first name and the four contests are those the development service holds for its demo
    // member.
    QCOMPARE(profile->getFirstname(), QString("Camille"));
    QCOMPARE(profile->getContests().size(), 4);
    QVERIFY(login->isHidden());
    QVERIFY(m_fixture.dialogs->boxes().isEmpty());
    QVERIFY(Login::hasRememberedCredentials());
}

void TestTolvi::fontsAreRegistered()
{
    LogCapture log;
    start(QString());
    // No warning may report a font that failed to load, and each listed family must then be known
    // to the font database.
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("] Unable to load ")), QStringList());
    const QStringList families = QFontDatabase().families();
    for (const char *family : {"Liberation Sans", "DSEG7 Classic", "Icons", "DejaVu Sans"})
        QVERIFY2(families.contains(QLatin1String(family)), family);
    QVERIFY(log.contains(QtDebugMsg, InitFunction + " \"Icons.ttf\"  font loaded."));
}

// Nothing before the window needs the SSL libraries: whether they load is
// told once the window is up.
void TestTolvi::sslSupportToldOnceTheWindowIsUp()
{
    LogCapture log;
    start(QString());
    QVERIFY(loginWindow()->isVisible());
    const QString ssl = QStringLiteral("] SSL ");
    // The SSL line may come after start returns, so the test waits for it before comparing
    // positions.
    QTRY_VERIFY_WITH_TIMEOUT(lineOf(log.getLines(), ssl) >= 0, TestWaits::EventMs);
    const QStringList lines = log.getLines();
    const int windowShown = lineOf(lines, "Classic mode");
    QVERIFY(windowShown >= 0);
    // The mode line is written when the window comes up, so the SSL report must follow it and
    // appear only once.
    QVERIFY(windowShown < lineOf(lines, ssl));
    QCOMPARE(lines.filter(ssl).size(), 1);
}

// Both options erase before the service's host is set; the member's
// remembered name is not browsing data.
void TestTolvi::clearingOptions()
{
    // A remembered name with an empty password, to check that clearing keeps the name.
    remember("demo", QString());
    QNetworkCookie cookie("session", "1");
    cookie.setDomain("127.0.0.1");
    cookie.setExpirationDate(QDateTime::currentDateTime().addDays(1));
    // A cookie for the fake service's address, valid for a day, that clearing must remove.
    QVERIFY(Connectivity::instance()->getCookieJar()->insertCookie(cookie));
    // An empty local storage file in the application's data folder; clearing user data must delete
    // it.
    const QString storage = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/LocalStorage/http_127.0.0.1_0.localstorage");
    QVERIFY(QDir().mkpath(QFileInfo(storage).path()));
    QFile file(storage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    LogCapture log;
    start("--clear-cache --clear-user-data");

    QVERIFY(Connectivity::instance()->getCookieJar()->cookiesForUrl(QUrl(m_fixture.service->baseUrl())).isEmpty());
    QVERIFY(!QFile::exists(storage));
    QCOMPARE(settings()->getUsername(), QString("demo"));
    const QStringList lines = log.getLines(QtDebugMsg);
    const int cache = lineOf(lines, "Clear browser cache on startup requested ...");
    const int userData = lineOf(lines, "Clear browser user data on startup requested ...");
    QVERIFY(cache >= 0);
    // Since lineOf returns -1 when a line is missing, each "earlier < later" check also fails when
    // the later line is absent. The chain therefore proves that all four lines are present and
    // that both clears run before the server is set.
    QVERIFY(cache < userData);
    QVERIFY(userData < lineOf(lines, "cookie deleted !"));
    QVERIFY(lineOf(lines, "cookie deleted !") < lineOf(lines, "Server in use"));
}

void TestTolvi::startUpCheck_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<bool>("referenceUp");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("box");

    // Rows: online state, whether the service's port answers, whether any other probed host
    // answers, options, and the expected box title (empty for none). The service down with the
    // reference up blames the service, and both down means no Internet. Offline blames the network
    // whatever the probes say, and "-a" shows no box.
    QTest::newRow("reachable") << true << true << false << "" << "";
    QTest::newRow("service down") << true << false << true << "" << ServiceDownTitle;
    QTest::newRow("no Internet") << true << false << false << "" << NoNetworkTitle;
    QTest::newRow("offline") << false << true << true << "" << NoNetworkTitle;
    QTest::newRow("quiet, service down") << true << false << true << "-a" << "";
    QTest::newRow("quiet, offline") << false << true << true << "-a" << "";
}

// The check probes the service at the port the command line names; its
// answer is shown unless started quietly, and start-up goes on either way.
void TestTolvi::startUpCheck()
{
    QFETCH(bool, online);
    QFETCH(bool, serviceUp);
    QFETCH(bool, referenceUp);
    QFETCH(QString, options);
    QFETCH(QString, box);

    const quint16 servicePort = m_fixture.service->port();
    QStringList probed;
    // Records each probe as "host:port" and answers by port: the fake service's port gets
    // serviceUp and any other port gets referenceUp.
    Connectivity::setHostProbe([&probed, servicePort, serviceUp, referenceUp](const QString &host, quint16 port) {
        probed << host + QLatin1Char(':') + QString::number(port);
        return port == servicePort ? serviceUp : referenceUp;
    });
    // Forces the online state, so the check does not depend on the machine's real network.
    Connectivity::instance()->setOnlineStateOverride(online);
    start(options);

    QStringList titles;
    for (const Dialogs::Box &shown : m_fixture.dialogs->boxes())
        titles << shown.title;
    QCOMPARE(titles, box.isEmpty() ? QStringList() : QStringList(box));
    if (!box.isEmpty())
        QCOMPARE(m_fixture.dialogs->boxes().first().buttonRoles, QList<QMessageBox::ButtonRole>{QMessageBox::AcceptRole});
    QCOMPARE(Globals::instance()->isServerReachable(), online && serviceUp);
    // When online, the first host probed is the fake service's own address, taken from the command
    // line.
    if (online)
        QCOMPARE(probed.first(), m_fixture.service->host());
    // Start-up goes on after the check: the configuration is still requested once and a login
    // window exists.
    QVERIFY(m_fixture.service->waitForRequests(1));
    QCOMPARE(m_fixture.service->getRequests(ConfigPage).size(), 1);
    QVERIFY(loginWindow());
}

void TestTolvi::slowCheckShowsTheWaitingBox_data()
{
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<QString>("box");

    QTest::newRow("service answers late") << true << "";
    QTest::newRow("service silent") << false << ServiceDownTitle;
}

// The probe ends only once the test has seen the waiting box painted, so it
// is slow by construction, without a fixed sleep.
void TestTolvi::slowCheckShowsTheWaitingBox()
{
    QFETCH(bool, serviceUp);
    QFETCH(QString, box);

    // Shortens the delay before the waiting box appears, so it shows while the probe is held.
    Clock::setInterval(QStringLiteral("connexionCheckNotice"), 20);
    QSemaphore released;
    const quint16 servicePort = m_fixture.service->port();
    // Probes of other ports answer at once. The service's probe waits on the semaphore until the
    // watcher releases it, or until EventMs passes, in which case waitingBoxSeen stays false and
    // the test fails.
    Connectivity::setHostProbe([&released, servicePort, serviceUp](const QString &, quint16 port) {
        if (port != servicePort)
            return true;
        released.tryAcquire(1, TestWaits::EventMs);
        return serviceUp;
    });
    bool waitingBoxSeen = false;
    QTimer watcher;
    // Polls every 5 ms. On the first sight of the box it waits for the box to be exposed, grabs
    // it, and only then lets the probe return, so the screenshot always shows the box painted.
    connect(&watcher, &QTimer::timeout, this, [&] {
        QDialog *waitingBox = visibleWaitingBox();
        if (!waitingBox || waitingBoxSeen)
            return;
        waitingBoxSeen = true;
        QVERIFY(QTest::qWaitForWindowExposed(waitingBox, TestWaits::EventMs));
        QVERIFY(!Screenshots::grab(waitingBox, QStringLiteral("connexion-check")).isEmpty());
        released.release();
    });
    watcher.start(5);
    QStringList boxesWithWaitingBox;
    // Records each box title, marked when the waiting box is still visible behind it, so the
    // expected list also proves the waiting box closed before the box appeared.
    Dialogs::setBoxHandler([&boxesWithWaitingBox](const Dialogs::Box &shown) {
        boxesWithWaitingBox << shown.title + (visibleWaitingBox() ? " (waiting box still up)" : "");
        return QMessageBox::AcceptRole;
    });
    start(QString());
    // Restores the default handler so the box handler set here does not reach later cases.
    Dialogs::setBoxHandler({});

    QVERIFY(waitingBoxSeen);
    QVERIFY(!visibleWaitingBox());
    QCOMPARE(boxesWithWaitingBox, box.isEmpty() ? QStringList() : QStringList(box));
}

void TestTolvi::connexionErrorDialog_data()
{
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("opened");

    // Accept opens the contact page with the fixed query; "key%2B1" is the auth key "key+1" with
    // its plus percent-encoded. When there is an error text, its encoded form is appended as
    // errorstr, and the third row checks that a '+' within that encoding also reaches the URL as
    // %2B. Cancel and a closed box open nothing.
    QTest::newRow("OK") << "" << int(QMessageBox::AcceptRole) << "type=tolvi&auth_key=key%2B1&os_type=windows";
    QTest::newRow("OK, with an error") << "Login failed" << int(QMessageBox::AcceptRole)
                                       << "type=tolvi&auth_key=key%2B1&os_type=windows&errorstr=TG9naW4gZmFpbGVk";
    QTest::newRow("OK, error whose code holds a plus")
        << QString::fromUtf8("û") << int(QMessageBox::AcceptRole)
        << "type=tolvi&auth_key=key%2B1&os_type=windows&errorstr=%2Bw%3D%3D";
    QTest::newRow("Cancel") << "Login failed" << int(QMessageBox::RejectRole) << "";
    QTest::newRow("closed") << "Login failed" << int(QMessageBox::InvalidRole) << "";
}

void TestTolvi::connexionErrorDialog()
{
    QFETCH(QString, errorText);
    QFETCH(int, role);
    QFETCH(QString, opened);

    // Points the contact URL at the fake service so the base URL can be compared below.
    Connectivity::instance()->setHostname(m_fixture.service->host());
    Globals::instance()->getAccount()->setIdentity(1, 1, QStringLiteral("key+1"), 1);
    // Queues the button role that the recorded dialog answers with.
    m_fixture.dialogs->answerBoxes({QMessageBox::ButtonRole(role)});
    Tolvi::showConnexionErrorDialog(errorText);

    QCOMPARE(m_fixture.dialogs->boxes().size(), 1);
    const Dialogs::Box &shown = m_fixture.dialogs->boxes().first();
    QCOMPARE(shown.title, ConnexionErrorTitle);
    QVERIFY(shown.text.startsWith("Une erreur réseau perturbe temporairement la connexion"));
    // Whatever the answer, the box offers exactly accept then reject.
    QCOMPARE(shown.buttonRoles, (QList<QMessageBox::ButtonRole>{QMessageBox::AcceptRole, QMessageBox::RejectRole}));
    if (opened.isEmpty()) {
        QVERIFY(m_fixture.browser->getOpened().isEmpty());
        return;
    }
    QCOMPARE(m_fixture.browser->getOpened().size(), 1);
    const QUrl url = m_fixture.browser->getOpened().first();
    // Only the path is compared here; the query is compared fully encoded, so plus signs must not
    // be left raw.
    QCOMPARE(url.toString(QUrl::RemoveQuery), m_fixture.service->baseUrl() + "page_contact.php");
    QCOMPARE(url.query(QUrl::FullyEncoded), opened);
}

// Logged out first, then told; the box's contact page no longer carries a
// key.
void TestTolvi::lostConnexionLogsOut()
{
    remember("demo", "demo-pw");
    m_fixture.service->setReply(LoginPage, FakeService::Reply::json(FakeService::envelope(0, {}, Identity)));
    // Starts in auto mode with remembered credentials and waits until logged in, so the login
    // window is hidden.
    QVERIFY(m_fixture.startLoggedIn("-x"));
    Login *login = loginWindow();
    QVERIFY(!login->isVisible());
    QVERIFY(Globals::instance()->getAccount()->isConnected());

    bool loggedOutFirst = false;
    // Captures the state at the moment the box is shown: the window must already be back and the
    // account already disconnected.
    Dialogs::setBoxHandler([&loggedOutFirst, login](const Dialogs::Box &) {
        loggedOutFirst = login->isVisible() && !Globals::instance()->getAccount()->isConnected();
        return QMessageBox::AcceptRole;
    });
    LogCapture log;
    // A reachable status changes nothing: no box is shown and the window stays hidden.
    emit Connectivity::instance()->sig_connexionStatus(Connectivity::ServerReachable);
    QVERIFY(!loggedOutFirst && !login->isVisible());
    emit Connectivity::instance()->sig_connexionStatus(Connectivity::NoInternetConnexion);
    Dialogs::setBoxHandler({});

    QVERIFY(loggedOutFirst);
    QVERIFY(log.contains(QtWarningMsg, "[ void Tolvi::slot_setConnexionStatus(Connectivity::ConnexionStatus) ] "
                                       "Internet connexion lost ! Disconnecting the user ..."));
    QCOMPARE(m_fixture.browser->getOpened().size(), 1);
    // The key is empty because the logout happened before the contact page was opened.
    QCOMPARE(m_fixture.browser->getOpened().first().query(), QString("type=tolvi&auth_key=&os_type=windows"));

    // Nobody logged in: nothing more to say.
    emit Connectivity::instance()->sig_connexionStatus(Connectivity::NoInternetConnexion);
    QCOMPARE(m_fixture.browser->getOpened().size(), 1);
}

void TestTolvi::intervalsFitATimer_data()
{
    QTest::addColumn<quint32>("minutes");
    QTest::addColumn<int>("milliseconds");

    // 0 minutes is read as one minute. 34560 minutes × 60000 = 2073600000 ms, which is 24 days and
    // fits an int; every larger value, up to the largest quint32, is capped to that same figure.
    QTest::newRow("zero: one minute") << 0u << 60000;
    QTest::newRow("ten minutes") << 10u << 600000;
    QTest::newRow("24 days") << 34560u << 2073600000;
    QTest::newRow("beyond 24 days") << 34561u << 2073600000;
    QTest::newRow("largest") << 4294967295u << 2073600000;
}

void TestTolvi::intervalsFitATimer()
{
    QFETCH(quint32, minutes);
    QFETCH(int, milliseconds);
    // The conversion itself is checked, not the timer that uses it.
    QCOMPARE(Tolvi::intervalFromMinutes(minutes), milliseconds);
}

TOLVI_TEST_GUI_MAIN(TestTolvi)
#include "tst_Tolvi.moc"
