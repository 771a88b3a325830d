#ifndef TOLVI_H
#define TOLVI_H

#include "Arguments.h"
#include "Connectivity.h"
#include "FrameType.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Globals;
class Login;
class QSystemTrayIcon;

// The application object: one per process, built by the entry function and
// living as long as the event loop. It starts the program in the mode the
// command line asks for, owns the login window, and ends the lives of the
// program-wide singletons.
class Tolvi : public QObject
{
    Q_OBJECT

public:
    explicit Tolvi(const Arguments &arguments, QObject *parent = nullptr);
    ~Tolvi() override;

    bool init();

    // Probes the service once; unless silent, a probe that takes a while
    // shows a waiting box and a failure is explained in a box.
    bool checkInternetConnexion(bool silent);
    // Offers the member to contact the service about a connection problem;
    // errorText goes along, encoded, when there is one.
    static void showConnexionErrorDialog(const QString &errorText);

    // A timer period of the service's settings, in minutes, as milliseconds:
    // from one minute to 24 days, so that the product fits a timer's int.
    static int intervalFromMinutes(quint32 minutes);

    // Logs the account held in memory in again, silently, waiting up to 30 s
    // for the service; true when the account got its new identity and key.
    // A failure is reported to the service and leaves the account as it was.
    static bool tryToReconnectUser();

signals:
    void sig_gotoFrame(FrameType frame);
    void sig_openContest(uint contestID);
    void sig_userDataUpdated();

private slots:
    void slot_userConnected();
    void slot_disconnectUser();
    void slot_setConnexionStatus(Connectivity::ConnexionStatus status);

private:
    void registerFonts(const char *function);
    void startInChosenMode(const char *function);
    void connectRememberedMember();
    void startTimers();

    Arguments arguments;
    Globals *globals = nullptr;
    Connectivity *connectivity = nullptr;
    QPointer<Login> login;
    // Null where the system offers no tray.
    QSystemTrayIcon *trayIcon = nullptr;
    bool userConnected = false;
    uint pendingContestID = 0;
    int autoConnexionTimer = 0;
    int userDataUpdateTimer = 0;
    int appUpdateTimer = 0;
};

#endif // TOLVI_H
