#ifndef TOLVI_H
#define TOLVI_H

#include "Arguments.h"
#include "Connectivity.h"
#include "DataLoader.h"
#include "FrameType.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class Globals;
class Login;
class MainWindow;
class QMenu;
class QThread;
class Updater;

// The application object: one per process, built by the entry function and
// living as long as the event loop. It starts the program in the mode the
// command line asks for, owns the login window and the tray icon, keeps the
// member connected and up to date with its timers, and ends the program
// (slot_shutdown is its only way out) and the lives of the program-wide
// singletons.
class Tolvi : public QObject
{
    Q_OBJECT

public:
    explicit Tolvi(const Arguments &arguments, QObject *parent = nullptr);
    // Deletes the windows that the shutdown only hid: by now no code of theirs
    // waits on the stack.
    ~Tolvi() override;

    bool init();

    // Probes the service once; unless silent, a probe that takes a while
    // shows a waiting box and a failure is explained in a box.
    bool checkInternetConnexion(bool silent);
    // Offers the member to contact the service about a connection problem;
    // errorText goes along, encoded, when there is one.
    static void showConnexionErrorDialog(const QString &errorText);

    // Looks for a newer program (and starts its setup, which ends this
    // program: true), then refreshes the script libraries when the service
    // lets us use its own. Interactive checks show their failure in a box.
    bool launchApplicationUpdater(bool interactive);
    // Builds the tray icon and its menu when the system has a tray.
    bool createSystemTrayIcon();
    // Whether the system starts the program, quietly, when the member's
    // session opens.
    void setAutoStart(bool enabled);

    // A timer period of the service's settings, in minutes, as milliseconds:
    // from one minute to 24 days, so that the product fits a timer's int.
    static int intervalFromMinutes(quint32 minutes);

    // Where the autostart entry lives: the per-user Run key on Windows,
    // elsewhere the desktop's autostart folder (AutostartEntry).
    static QString getAutostartLocation();

    // Test seam: prepares every updater this object builds, before its check
    // (a setup's verifier and launcher). Empty: the platform's own.
    using UpdaterPreparation = std::function<void(Updater &)>;
    static void setUpdaterPreparation(UpdaterPreparation preparation);

    // Logs the account held in memory in again, silently, waiting up to 30 s
    // for the service; true when the account got its new identity and key.
    // A failure is reported to the service and leaves the account as it was.
    // Without a password held (a social network's login) nothing is sent.
    static bool tryToReconnectUser();

signals:
    void sig_gotoFrame(FrameType frame);
    void sig_openContest(uint contestID);
    void sig_userDataUpdated();

protected:
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void slot_userConnected();
    void slot_updateUserData(DataLoader::SetType set, bool force);
    void slot_disconnectUser();
    void slot_shutdown();
    void slot_wakeUp();
    void slot_messageFromDupplicatedInstance(const QString &argumentsString);
    void slot_fromSystemTray(QSystemTrayIcon::ActivationReason reason);
    void slot_notify(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon, int delay);
    void slot_openProxyDialog();
    void slot_fullReload(uint contestID);
    void slot_setConnexionStatus(Connectivity::ConnexionStatus status);

private:
    void readSystemFontsAhead();
    void startInChosenMode(const char *function);
    // Logs the remembered member in once the credential store gave the
    // password; ended runs after the login, when one was tried.
    void connectStoredAccount(bool silent, const std::function<void(bool connected)> &ended);
    void connectRememberedMember();
    void startTimers();
    void stopAutoConnexion();

    void attemptAutoConnexion(const char *function);
    void countAutoConnexion(bool connected, const char *function);
    void refreshUserData(const char *function);
    void checkForUpdate(const char *function);

    void sendStatistics();
    void createMainWindow();
    void showAfterLogin();
    void showMainWindow();
    void showLoginWindow();
    void handleEarlyMessages();

    void refreshScriptLibraries(std::unique_ptr<Updater> updater, const char *function);
    static void acknowledgeScriptsUpdate(uint accountID, bool complete, const char *function);

    static UpdaterPreparation &updaterPreparation();

    Arguments arguments;
    Globals *globals = nullptr;
    Connectivity *connectivity = nullptr;
    QPointer<Login> login;
    // Created at the first login, kept (hidden) across logouts.
    QPointer<MainWindow> mainWindow;
    // Null where the system offers no tray.
    QSystemTrayIcon *trayIcon = nullptr;
    std::unique_ptr<QMenu> trayMenu;
    // Reads the system's fonts while init() sets the network up.
    std::unique_ptr<QThread> systemFontsReader;
    // Makes the web engine's stores the member's alone.
    std::unique_ptr<QThread> storesKeeper;
    bool userConnected = false;
    bool updatingUserData = false;
    // The remembered password was asked of the credential store, which has
    // not answered yet.
    bool readingPassword = false;
    uint autoConnexionAttempts = 0;
    uint pendingContestID = 0;
    int autoConnexionTimer = 0;
    int userDataUpdateTimer = 0;
    int appUpdateTimer = 0;
    uint lastUserDataUpdate = 0;

    // Moves on at every login and logout: a login completion that finds it
    // moved during one of its waits leaves the rest to the newer one.
    quint64 connexionSerial = 0;
    bool checkingForUpdate = false;
    bool initialised = false;
    bool shuttingDown = false;
    // Second starts' messages received while init() ran.
    QStringList earlyMessages;
    // Hidden by the shutdown, deleted with this object, in this order.
    QList<QPointer<QWidget>> closedWindows;
};

#endif // TOLVI_H
