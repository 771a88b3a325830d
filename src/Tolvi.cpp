#include "Tolvi.h"

#include "ApplicationSetup.h"
#include "AutostartEntry.h"
#include "Clock.h"
#include "Dialogs.h"
#include "DiskCache.h"
#include "Globals.h"
#include "Login.h"
#include "MainWindow.h"
#include "ProxyDialog.h"
#include "RemoteLog.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "SingleApplication.h"
#include "Statistics.h"
#include "ToolBox.h"
#include "UpdateDialogs.h"
#include "Updater.h"
#include "WebView.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QNetworkReply>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const int kCheckNoticeDelayMs = 2500;
const quint32 kMaxIntervalMinutes = 24 * 24 * 60;
const int kReconnectTimeoutSeconds = 30;
// Unforced reloads of the member's data closer together than this are dropped.
const qint64 kUserDataThrottleSecs = 1800;
// Failed hidden logins allowed before the program gives up.
const uint kMaxAutoConnexionFailures = 5;

const char *const kFirewallNote =
    "\n\nNote : Si vous possèdez un logiciel pare-feu (firewall) ou un antivirus, il faut autoriser Tolvi à "
    "accèder à Internet.\nSi les options du proxy sont activées, vérifiez qu'elles sont correctes.";

std::unique_ptr<QDialog> makeWaitingBox()
{
    auto box = std::make_unique<QDialog>();
    box->setWindowTitle(QStringLiteral("Chargement"));
    box->setFixedSize(360, 120);
    auto *text = new QLabel(QString::fromUtf8("<center>Vérification de la connexion Internet ...<br />"
                                              "Veuillez patienter SVP</center>"),
                            box.get());
    text->setGeometry(0, 0, 360, 120);
    return box;
}

// The boxes' texts end with the same advice; translated whole.
QString withFirewallNote(const char *context, const char *text)
{
    return QCoreApplication::translate(context, (QByteArray(text) + kFirewallNote).constData());
}

} // namespace

Tolvi::Tolvi(const Arguments &arguments, QObject *parent)
    : QObject(parent),
      arguments(arguments),
      pendingContestID(arguments.getContestID())
{
    // The program ends through slot_shutdown only: closing a box while no
    // window is shown (a silent login's network error) must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (auto *application = qobject_cast<SingleApplication *>(QCoreApplication::instance()))
        connect(application, &SingleApplication::messageReceived, this,
                &Tolvi::slot_messageFromDupplicatedInstance);
}

Tolvi::~Tolvi()
{
    // Windows go before the singletons they used. The main window, retired
    // first by the shutdown, goes ahead of the login window: its end still
    // sends the member's statuses.
    for (const QPointer<QWidget> &window : qAsConst(closedWindows))
        delete window.data();
    delete mainWindow;
    delete login;
    trayMenu.reset();
    if (systemFontsReader)
        systemFontsReader->wait();
    if (storesKeeper)
        storesKeeper->wait();
    if (connectivity) {
        Connectivity::destroy();
        connectivity = nullptr;
    }
    if (globals) {
        Globals::destroy();
        globals = nullptr;
    }
    QFontDatabase::removeAllApplicationFonts();
}

QString Tolvi::getAutostartLocation()
{
    return AutostartEntry::getLocation();
}

Tolvi::UpdaterPreparation &Tolvi::updaterPreparation()
{
    static UpdaterPreparation preparation;
    return preparation;
}

void Tolvi::setUpdaterPreparation(UpdaterPreparation preparation)
{
    updaterPreparation() = std::move(preparation);
}

bool Tolvi::init()
{
    readSystemFontsAhead();
    // A walk through every site's files, which nothing waits for.
    storesKeeper.reset(QThread::create(&WebView::restrictStoresToOwner));
    storesKeeper->start();
    if (arguments.isClearCacheRequested()) {
        qDebug() << "[" << Q_FUNC_INFO << "] Clear browser cache on startup requested ...";
        WebView::eraseCache();
    }
    if (arguments.isClearUserDataRequested()) {
        qDebug() << "[" << Q_FUNC_INFO << "] Clear browser user data on startup requested ...";
        WebView::eraseCookies();
        WebView::eraseLocalStorage();
    }

    globals = Globals::instance();
    globals->getLocalSettings()->varDump();
    // Before the first request, the reachability probe included.
    ProxyDialog::installProxy();

    connectivity = Connectivity::instance();
    connectivity->setHostname(arguments.getServerName());
    connect(connectivity, &Connectivity::sig_connexionStatus, this, &Tolvi::slot_setConnexionStatus);
    // Start-up goes on whatever the answer: the timers wait for the service.
    checkInternetConnexion(arguments.isStartMinimized());

    globals->getServerSettings()->load();
    globals->getServerSettings()->varDump();

    // The check waits in a nested loop, where the program may have been
    // asked to end.
    if (shuttingDown)
        return true;

    ApplicationSetup::registerFonts(Q_FUNC_INFO);
    createSystemTrayIcon();

    login = new Login(arguments);
    login->installEventFilter(this);
    connect(login, &Login::sig_userConnected, this, &Tolvi::slot_userConnected);
    connect(login, &Login::sig_openProxyDialog, this, &Tolvi::slot_openProxyDialog);
    globals->setMinimized(arguments.isStartMinimized());

    startInChosenMode(Q_FUNC_INFO);
    // Nothing before needed the SSL libraries, or a request already loaded
    // them: they load now, beside the first paint of the window.
    connectivity->checkSslSupport();
    if (!shuttingDown)
        startTimers();

    initialised = true;
    if (!earlyMessages.isEmpty())
        QMetaObject::invokeMethod(this, &Tolvi::handleEarlyMessages, Qt::QueuedConnection);
    return true;
}

// The first font registered or text measured has the toolkit read the
// system's font configuration and font list, once for the whole process and
// several milliseconds long. A worker reads them while the network is set
// up; the font database is safe from any thread and takes its own lock, so
// that the registration below waits for the worker only if it is not done.
void Tolvi::readSystemFontsAhead()
{
    systemFontsReader.reset(QThread::create([] { QFontDatabase().families(); }));
    systemFontsReader->start();
}

void Tolvi::startInChosenMode(const char *function)
{
    const bool remembered = Login::hasRememberedCredentials();
    if (arguments.isStartMinimized() && remembered) {
        qDebug() << "[" << function << "] Hidden auto connexion mode";
        const quint32 delay = globals->getServerSettings()->getDelayBeforeAutoconnexion();
        autoConnexionTimer = startTimer(Clock::interval(QStringLiteral("autoconnect"), intervalFromMinutes(delay)),
                                        Qt::CoarseTimer);
        return;
    }
    if (arguments.getContestID() != 0 && remembered) {
        qDebug() << "[" << function << "] Auto start contest (#" << arguments.getContestID() << ") mode";
        connectRememberedMember();
        return;
    }
    if (arguments.isAutoConnexion() && remembered) {
        qDebug() << "[" << function << "] Auto connexion mode";
        connectRememberedMember();
        return;
    }
    qDebug() << "[" << function << "] Classic mode";
    login->show();
}

// The credential store may first ask the member for a password of its own:
// the login waits for its answer, the program does not. An empty password
// is never sent: without one the member types it.
void Tolvi::connectStoredAccount(bool silent, const std::function<void(bool)> &ended)
{
    // The read under way logs the member in.
    if (readingPassword)
        return;
    readingPassword = true;
    const quint64 serial = connexionSerial;
    const char *const function = Q_FUNC_INFO;
    const auto answered = [this, silent, ended, serial, function](const QString &password) {
        readingPassword = false;
        if (login)
            login->setKeyringWait(false);
        // The member logged in or out meanwhile, or is logging in: theirs
        // stands.
        if (shuttingDown || userConnected || serial != connexionSerial || login->isLoginPending())
            return;
        if (password.isEmpty()) {
            qWarning() << "[" << function << "] The remembered password cannot be read, the login window is shown.";
            stopAutoConnexion();
            showLoginWindow();
            return;
        }
        const bool connected = login->connexion(globals->getLocalSettings()->getUsername(), password, silent);
        if (ended)
            ended(connected);
    };
    // The store's prompt is the desktop's own: the login window says what
    // waits for it, unless the start is to stay hidden.
    const auto prompting = [this] {
        if (shuttingDown || userConnected)
            return;
        showLoginWindow();
        login->setKeyringWait(true);
    };
    globals->getLocalSettings()->requestPassword(this, answered, silent ? std::function<void()>() : prompting);
}

void Tolvi::connectRememberedMember()
{
    connectStoredAccount(false, [this](bool connected) {
        // Without a tray, the window is the member's only way into the program.
        if (!connected && !trayIcon && login)
            login->show();
    });
}

void Tolvi::startTimers()
{
    const ServerSettings *serverSettings = globals->getServerSettings();
    userDataUpdateTimer = startTimer(
        Clock::interval(QStringLiteral("userDataUpdate"),
                        intervalFromMinutes(serverSettings->getUserdataUpdateInterval())),
        Qt::CoarseTimer);
    appUpdateTimer = startTimer(
        Clock::interval(QStringLiteral("appUpdateCheck"),
                        intervalFromMinutes(serverSettings->getAppUpdateCheckInterval())),
        Qt::CoarseTimer);
}

void Tolvi::stopAutoConnexion()
{
    if (!autoConnexionTimer)
        return;
    killTimer(autoConnexionTimer);
    autoConnexionTimer = 0;
}

int Tolvi::intervalFromMinutes(quint32 minutes)
{
    return int(std::clamp<quint32>(minutes, 1, kMaxIntervalMinutes) * 60000);
}

bool Tolvi::checkInternetConnexion(bool silent)
{
    // The probe runs on a worker thread in both cases, so that the event
    // loop (a second start's message, the waiting box) goes on meanwhile.
    if (silent)
        return connectivity->checkConnexionStatus(true) == Connectivity::ServerReachable;

    // The box is built only once the probe is slow enough to show it: the
    // usual quick answer costs the start-up nothing.
    std::unique_ptr<QDialog> waitingBox;
    QTimer notice;
    notice.setSingleShot(true);
    connect(&notice, &QTimer::timeout, this, [&waitingBox] {
        waitingBox = makeWaitingBox();
        waitingBox->show();
    });
    notice.start(Clock::interval(QStringLiteral("connexionCheckNotice"), kCheckNoticeDelayMs));

    const Connectivity::ConnexionStatus status = connectivity->checkConnexionStatus(true);
    notice.stop();
    // Gone before any box below.
    waitingBox.reset();

    switch (status) {
    case Connectivity::ServerReachable:
        return true;
    case Connectivity::NoNetworkConnexion:
    case Connectivity::NoInternetConnexion:
        Dialogs::information(nullptr, tr("Problème de connexion à Internet"),
                             withFirewallNote("Tolvi", "Il semblerait que votre ordinateur ne soit pas connecté à "
                                                       "Internet, merci de bien vouloir vérifier votre connexion."));
        return false;
    case Connectivity::ServerUnreachable:
        Dialogs::information(nullptr, tr("Impossible de contacter le serveur Prizmora"),
                             withFirewallNote("Tolvi", "Le serveur de Prizmora est temporairement indisponible.\n"
                                                       "Merci de bien vouloir patienter pendant sa remise en "
                                                       "ligne."));
        return false;
    }
    return false;
}

void Tolvi::showConnexionErrorDialog(const QString &errorText)
{
    const QMessageBox::StandardButton answer = Dialogs::information(
        nullptr, QString::fromUtf8("Problèmes de connexion à Internet"),
        QString::fromUtf8("Une erreur réseau perturbe temporairement la connexion vers nos serveurs, veuillez "
                          "réessayer plus tard. Si le problème persiste, n'hésitez pas à nous contacter en "
                          "cliquant sur OK.")
            + QString::fromUtf8(kFirewallNote),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer != QMessageBox::Ok)
        return;

    QUrlQuery query;
    ToolBox::addEncodedQueryItem(query, QStringLiteral("type"), QStringLiteral("tolvi"));
    ToolBox::addEncodedQueryItem(query, QStringLiteral("auth_key"), Globals::instance()->getAccount()->getAuthKey());
    ToolBox::addEncodedQueryItem(query, QStringLiteral("os_type"), Globals::osType);
    if (!errorText.isEmpty())
        ToolBox::addEncodedQueryItem(query, QStringLiteral("errorstr"), QString::fromLatin1(errorText.toLatin1().toBase64()));
    QUrl contact(Connectivity::instance()->getURL(Connectivity::PageContact), QUrl::TolerantMode);
    contact.setQuery(query);
    QDesktopServices::openUrl(contact);
}

void Tolvi::slot_setConnexionStatus(Connectivity::ConnexionStatus status)
{
    if (status == Connectivity::ServerReachable || !userConnected)
        return;
    qWarning() << "[" << Q_FUNC_INFO << "] Internet connexion lost ! Disconnecting the user ...";
    slot_disconnectUser();
    showConnexionErrorDialog(QString());
}

void Tolvi::timerEvent(QTimerEvent *event)
{
    // A tick while the service is out of reach or the system sleeps is lost,
    // not postponed; the timers keep running.
    if (shuttingDown || !globals->isServerReachable() || globals->isActivitySuspended())
        return;
    const int timer = event->timerId();
    if (timer == autoConnexionTimer)
        attemptAutoConnexion(Q_FUNC_INFO);
    else if (timer == userDataUpdateTimer)
        refreshUserData(Q_FUNC_INFO);
    else if (timer == appUpdateTimer)
        checkForUpdate(Q_FUNC_INFO);
    else
        qWarning() << "[" << Q_FUNC_INFO << "] Unhandled timer !";
}

void Tolvi::attemptAutoConnexion(const char *function)
{
    if (userConnected) {
        qDebug() << "[" << function << "] Automatic connexion timer killed, user already connected !";
        stopAutoConnexion();
        return;
    }
    // A login that waits already (this cycle's own, a second start's, the
    // member's) is not a failed attempt; nor is a password still awaited.
    if (login->isLoginPending() || readingPassword)
        return;
    qDebug() << "[" << function << "] Automatic connexion attempt #" << autoConnexionAttempts;
    connectStoredAccount(true, [this, function](bool connected) { countAutoConnexion(connected, function); });
}

void Tolvi::countAutoConnexion(bool connected, const char *function)
{
    if (connected) {
        stopAutoConnexion();
        return;
    }
    if (shuttingDown || ++autoConnexionAttempts <= kMaxAutoConnexionFailures)
        return;
    // The member who opened the login window is trying by hand: the program
    // stays for them.
    if (!login->isHidden()) {
        qDebug() << "[" << function << "] No automatic connexion, the login window stays.";
        stopAutoConnexion();
        return;
    }
    qWarning() << "[" << function << "] No connexion app abort ...";
    slot_shutdown();
}

void Tolvi::refreshUserData(const char *function)
{
    if (!userConnected) {
        qWarning() << "[" << function << "] Update user data. Aborted, no user connected.";
        return;
    }
    qDebug() << "[" << function << "] Update user data.";
    slot_updateUserData(DataLoader::All, false);
}

void Tolvi::checkForUpdate(const char *function)
{
    qDebug() << "[" << function << "] Check for app update";
    if (launchApplicationUpdater(false))
        slot_shutdown();
}

void Tolvi::slot_updateUserData(DataLoader::SetType set, bool force)
{
    // The load waits for the service in a nested event loop, from which a
    // timer or a page may ask again.
    if (updatingUserData) {
        qDebug() << "[" << Q_FUNC_INFO << "] Already on update !";
        return;
    }
    if (!force && Clock::currentSecsSinceEpoch() - kUserDataThrottleSecs < qint64(lastUserDataUpdate)) {
        qDebug() << "[" << Q_FUNC_INFO << "] Already called recently ...";
        return;
    }

    // The loader empties the profile itself, once it holds a whole payload:
    // a failed load leaves the member's data as it was.
    const QScopedValueRollback<bool> updating(updatingUserData, true);
    if (!DataLoader::getUserData(set)) {
        qCritical() << "[" << Q_FUNC_INFO << "] Unable to load user data ...";
        return;
    }
    lastUserDataUpdate = uint(Clock::currentSecsSinceEpoch());
    if ((set == DataLoader::All || set == DataLoader::Options)
        && globals->getLocalSettings()->getAppExecutionsCount() == 1)
        setAutoStart(globals->getAccount()->isAppAutostart());
    qDebug() << "[" << Q_FUNC_INFO << "] User data updated !";
    emit sig_userDataUpdated();
}

void Tolvi::slot_fullReload(uint contestID)
{
    slot_updateUserData(DataLoader::All, true);
    emit sig_openContest(contestID);
}

void Tolvi::slot_userConnected()
{
    // Each step below may wait for the service; a logout, another login or
    // the end of the program meanwhile leaves nothing for this one to do.
    const quint64 serial = ++connexionSerial;
    const auto overtaken = [this, serial] { return shuttingDown || serial != connexionSerial; };

    slot_updateUserData(DataLoader::All, true);
    if (overtaken())
        return;
    // The member's secrets are all known now: what an earlier version kept
    // of them on disk goes, read on a worker while the window comes up.
    connectivity->sweepCacheOnce();
    userConnected = true;
    stopAutoConnexion();

    if (launchApplicationUpdater(true)) {
        slot_shutdown();
        return;
    }
    if (overtaken())
        return;

    if (!mainWindow)
        createMainWindow();
    mainWindow->slot_updateGUI();
    sendStatistics();
    showAfterLogin();
    if (pendingContestID != 0) {
        emit sig_openContest(pendingContestID);
        pendingContestID = 0;
    }
}

void Tolvi::sendStatistics()
{
    if (!globals->getServerSettings()->isStatisticsEnabled())
        return;
    Statistics statistics(globals->getAccount()->getID());
    statistics.addSystemInfo();
    statistics.set(Statistics::NetworkType, connectivity->getNetworkType());
    statistics.send();
}

void Tolvi::createMainWindow()
{
    mainWindow = new MainWindow(arguments);
    mainWindow->setTrayAvailable(trayIcon != nullptr);
    connect(mainWindow, &MainWindow::sig_notify, this, &Tolvi::slot_notify);
    connect(mainWindow, &MainWindow::sig_disconnectUser, this, &Tolvi::slot_disconnectUser);
    connect(mainWindow, &MainWindow::sig_quit, this, &Tolvi::slot_shutdown);
    connect(mainWindow, &MainWindow::sig_updateUserData, this, &Tolvi::slot_updateUserData);
    connect(mainWindow, &MainWindow::sig_openProxyDialog, this, &Tolvi::slot_openProxyDialog);
    connect(mainWindow, &MainWindow::sig_fullReload, this, &Tolvi::slot_fullReload);
    connect(this, &Tolvi::sig_userDataUpdated, mainWindow, &MainWindow::slot_updateGUI);
    connect(this, &Tolvi::sig_openContest, mainWindow, qOverload<uint>(&MainWindow::slot_openContestDisplay));
    connect(this, &Tolvi::sig_gotoFrame, mainWindow, &MainWindow::slot_gotoFrame);
}

// What the member sees after a login depends on whether they were looking
// at the login window: the main window on the home page, or (after a hidden
// start) only the tray, unless a contest waits to be opened. Without a tray
// a hidden start would leave the member nothing to open the program by: the
// main window shows.
void Tolvi::showAfterLogin()
{
    const bool fromLoginWindow = login && !login->isHidden();
    if (fromLoginWindow || pendingContestID != 0 || !trayIcon)
        showMainWindow();
    if (fromLoginWindow || pendingContestID == 0)
        emit sig_gotoFrame(FrameType::Index);
    if (login)
        login->hide();
}

void Tolvi::showMainWindow()
{
    if (mainWindow->isMinimized() || mainWindow->isHidden())
        mainWindow->showMaximized();
    mainWindow->raise();
    mainWindow->activateWindow();
}

void Tolvi::slot_messageFromDupplicatedInstance(const QString &argumentsString)
{
    // The start-up check can run before the login window exists: what comes
    // meanwhile is handled once init() has returned.
    if (!initialised) {
        earlyMessages.append(argumentsString);
        return;
    }
    if (shuttingDown)
        return;

    const Arguments message(argumentsString);
    qDebug() << "[" << Q_FUNC_INFO << "] Message " << argumentsString << " received from another instance !";
    const uint contestID = message.getContestID();
    if (userConnected) {
        if (mainWindow)
            showMainWindow();
        if (contestID != 0)
            emit sig_openContest(contestID);
        return;
    }

    showLoginWindow();
    if (contestID != 0)
        pendingContestID = contestID;
    // A success runs the login completion, which opens the pending contest.
    if (message.isAutoConnexion() && Login::hasRememberedCredentials())
        connectStoredAccount(false, {});
}

void Tolvi::handleEarlyMessages()
{
    const QStringList messages = std::exchange(earlyMessages, QStringList());
    for (const QString &message : messages)
        slot_messageFromDupplicatedInstance(message);
}

void Tolvi::showLoginWindow()
{
    if (login->isMinimized())
        login->showNormal();
    else if (login->isHidden())
        login->show();
    login->raise();
    login->activateWindow();
}

void Tolvi::slot_disconnectUser()
{
    if (shuttingDown)
        return;
    if (!login) {
        qCritical() << "[" << Q_FUNC_INFO << "] Login or main window is not allocated !";
        return;
    }
    // Before the account is cleared: the open contest is closed and the
    // queued statuses go under this member's key, or wait for their return.
    // (A logout during the first login's completion has no window yet.)
    if (mainWindow)
        mainWindow->closeSession();
    ++connexionSerial;
    // The sweep judges by this member's secrets: it is not theirs to finish.
    connectivity->getDiskCache()->stopSweep();
    globals->getAccount()->clear();
    userConnected = false;
    login->show();
    login->activateWindow();
    emit sig_gotoFrame(FrameType::Blank);
    if (mainWindow)
        mainWindow->hide();
}

// May run inside a nested wait (a login, a load, an update check, a box):
// windows are only hidden here and deleted with this object, once the event
// loop has returned and none of their code waits on the stack.
void Tolvi::slot_shutdown()
{
    shuttingDown = true;
    if (trayIcon) {
        trayIcon->hide();
        trayIcon->deleteLater();
        trayIcon = nullptr;
    }
    if (mainWindow) {
        mainWindow->hide();
        closedWindows.append(mainWindow.data());
        mainWindow = nullptr;
    }
    if (login) {
        login->hide();
        closedWindows.append(login.data());
        login = nullptr;
    }
    // Ends every loop that runs now. Before the event loop has started, the
    // toolkit drops that request: the queued one ends the loop once it runs.
    QCoreApplication::quit();
    QMetaObject::invokeMethod(this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

bool Tolvi::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the login window by its title bar ends the program in order.
    if (event->type() == QEvent::Close && watched == login.data()) {
        event->ignore();
        slot_shutdown();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// An accepted dialog stores the choice and installs it for every request;
// a cancelled one changes nothing.
void Tolvi::slot_openProxyDialog()
{
    ProxyDialog::editAndInstall();
}

bool Tolvi::launchApplicationUpdater(bool interactive)
{
    // A setup download has no time limit, and the check waits in a nested
    // loop where the next tick or a login can come: never two at once.
    if (checkingForUpdate) {
        qDebug() << "[" << Q_FUNC_INFO << "] An update check is already running, this one is skipped.";
        return false;
    }
    const QScopedValueRollback<bool> checking(checkingForUpdate, true);

    auto updater = std::make_unique<Updater>(this);
    updater->setUserInterface(std::make_unique<UpdateDialogs>());
    if (updaterPreparation())
        updaterPreparation()(*updater);
    const Updater::Return result = updater->checkForApplicationUpdate(interactive ? login.data() : nullptr);
    if (result == Updater::SetupLaunched) {
        qDebug() << "[" << Q_FUNC_INFO << "] New setup executed. Exiting ...";
        slot_shutdown();
        return true;
    }
    // The program ended while the check waited.
    if (shuttingDown)
        return false;
    if (result == Updater::UpdateFailed) {
        qDebug() << "[" << Q_FUNC_INFO << "] Update search failed !";
        if (interactive)
            Dialogs::information(nullptr, tr("Mise à jour"),
                                 tr("La recherche d'une mise à jour a échouée.\nVous pouvez visiter notre site à "
                                    "l'adresse ")
                                     + connectivity->getURL(Connectivity::Telechargement)
                                     + tr(" pour plus d'informations."));
    } else {
        qDebug() << "[" << Q_FUNC_INFO << "] No update.";
    }

    if (globals->getServerSettings()->isServerScriptsUsageDisabled()) {
        qDebug() << "[" << Q_FUNC_INFO << "] Embedded script usage forced. Check cancelled !";
        return false;
    }
    refreshScriptLibraries(std::move(updater), Q_FUNC_INFO);
    return false;
}

void Tolvi::refreshScriptLibraries(std::unique_ptr<Updater> updater, const char *function)
{
    qDebug() << "[" << function << "] Check scripts update ...";
    const Account *account = globals->getAccount();
    const bool force = account->isScriptsUpdateRequest();
    if (force)
        qDebug() << "[" << function << "] Scripts replacement forced.";

    const uint accountID = account->getID();
    connect(updater.get(), &Updater::sig_scriptsDownloaded, this, [accountID, function](bool complete) {
        acknowledgeScriptsUpdate(accountID, complete, function);
    });
    if (!updater->checkForServerScriptsUpdate(force)) {
        qDebug() << "[" << function << "] No script download needed.";
        return;
    }
    qDebug() << "[" << function << "] Downloading scripts ...";
    // It releases itself once the downloads have ended.
    updater.release();
}

// Told once every library arrived: the service would otherwise stop asking
// while the old copies are still in use.
void Tolvi::acknowledgeScriptsUpdate(uint accountID, bool complete, const char *function)
{
    if (!complete) {
        qWarning() << "[" << function << "] Scripts update incomplete, not acknowledged.";
        return;
    }
    // The key that goes with the request is the current member's.
    if (Globals::instance()->getAccount()->getID() != accountID) {
        qDebug() << "[" << function << "] Another member is connected, scripts update not acknowledged.";
        return;
    }
    ServerRequest request(Connectivity::AppSetCommandProcessed, false);
    request.addGETVariable(QStringLiteral("user_id"), QString::number(accountID));
    request.addGETVariable(QStringLiteral("cmd_name"), QStringLiteral("scripts_update"));
    request.addGETVariable(QStringLiteral("cmd_value"), QStringLiteral("true"));
    QNetworkReply *reply = request.generateRequest(false);
    if (!reply) {
        qCritical() << "[" << function << "] Unable to generate the request.";
        return;
    }
    // Nobody reads the answer.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

bool Tolvi::createSystemTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    trayIcon = new QSystemTrayIcon(this);
    trayMenu = std::make_unique<QMenu>();
    QAction *open = trayMenu->addAction(tr("Ouvrir"));
    open->setParent(this);
    connect(open, &QAction::triggered, this, &Tolvi::slot_wakeUp);
    QAction *quit = trayMenu->addAction(tr("Quitter"));
    quit->setParent(this);
    connect(quit, &QAction::triggered, this, &Tolvi::slot_shutdown);
    trayIcon->setContextMenu(trayMenu.get());

    trayIcon->setIcon(QIcon(QStringLiteral(":/icons/resources/Tolvi.ico")));
    trayIcon->show();
    connect(trayIcon, &QSystemTrayIcon::activated, this, &Tolvi::slot_fromSystemTray);
    connect(trayIcon, &QSystemTrayIcon::messageClicked, this, &Tolvi::slot_wakeUp);
    return true;
}

void Tolvi::slot_fromSystemTray(QSystemTrayIcon::ActivationReason reason)
{
    static const char *const texts[] = {"] Unknown", "] Context", "] DoubleClick", "] Trigger", "] MiddleClick"};
    const int index = int(reason);
    if (index < 0 || index > int(QSystemTrayIcon::MiddleClick))
        return;
    qDebug() << "[" << Q_FUNC_INFO << texts[index];
    if (reason == QSystemTrayIcon::Trigger)
        slot_wakeUp();
}

void Tolvi::slot_wakeUp()
{
    qDebug() << "[" << Q_FUNC_INFO << "] Wake up message received.";
    globals->setMinimized(false);
    if (userConnected) {
        if (!mainWindow) {
            qCritical() << "[" << Q_FUNC_INFO << "] Fatal error, MainWindow object is not allocated !";
            return;
        }
        // From the tray, the window comes back maximized whatever its state.
        mainWindow->showMaximized();
        showMainWindow();
        return;
    }
    if (!login) {
        qCritical() << "[" << Q_FUNC_INFO << "] Fatal error, Login object is not allocated !";
        return;
    }
    showLoginWindow();
}

void Tolvi::slot_notify(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon, int delay)
{
    qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + title + " : " + message;
    if (trayIcon)
        trayIcon->showMessage(title, message, icon, delay);
}

void Tolvi::setAutoStart(bool enabled)
{
    AutostartEntry::write(enabled);
}

bool Tolvi::tryToReconnectUser()
{
    const char *const function = Q_FUNC_INFO;
    const auto report = [function](uint code, const QString &text, int line) {
        RemoteLog::instance()->sendError(code, function, text, "Tolvi", line);
    };
    Account *account = Globals::instance()->getAccount();
    // A social network's login leaves no password: the member types it in
    // the login window that the failure leads to, the service never gets an
    // empty one.
    if (account->getPassword().isEmpty()) {
        qWarning() << "[" << function << "] No password held for the account, no silent login.";
        return false;
    }
    ServerRequest request(Connectivity::MemberLoginExpress, false);
    request.addPOSTVariable(QStringLiteral("mode"), QStringLiteral("log"), true);
    request.addPOSTVariable(QStringLiteral("name"), account->getLogin(), true);
    request.addPOSTVariable(QStringLiteral("password"), account->getPassword(), true);
    QNetworkReply *reply = request.generateRequest(false);
    if (!reply) {
        report(1015, QStringLiteral("Unable to generate the request !"), __LINE__);
        return false;
    }

    ServerResponse response(true);
    const ServerResponse::ParseResult result = response.waitForReply(reply, kReconnectTimeoutSeconds);
    // The parser leaves a reply that failed to its sender.
    if (result == ServerResponse::NetworkError)
        reply->deleteLater();
    if (result != ServerResponse::Parsed) {
        // An unreadable answer is not quoted: it may carry the new key in any
        // form, which nothing knows yet.
        report(1016, QStringLiteral("Unable to read the response : ") + response.getLastErrorReason(), __LINE__);
        return false;
    }
    if (response.getError() >= 1) {
        report(2011, QStringLiteral("Response has an error : ") + response.getMessage(), __LINE__);
        return false;
    }

    // A value of another JSON type reads as 0 or as an empty text.
    account->setIdentity(uint(response.getCustomVariable(QStringLiteral("user_id")).toInt()),
                         response.getCustomVariable(QStringLiteral("profile_id")).toInt(),
                         response.getCustomVariable(QStringLiteral("authkey")).toString(),
                         response.getCustomVariable(QStringLiteral("level")).toInt());
    account->setConnected(true);
    account->varDump();
    return true;
}
