#ifndef LOGIN_H
#define LOGIN_H

#include "LocalSettings.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Arguments;
class BusyIconThread;
class QNetworkReply;
class ServerResponse;
class Ui_Login;

// The window in which the member logs in, and the one place that performs
// the login exchange with the service, for the window's own form and for
// the application's automatic logins alike.
class Login : public QWidget
{
    Q_OBJECT

public:
    // The reply codes of the login exchange ("ERROR").
    enum LoginError {
        Success = 0,
        DatabaseDown = 1,
        AccountSuspended = 2,
        BadPassword = 3,
        UnknownAccount = 4,
        BadParameters = 5
    };

    // The arguments must outlive the window. Connectivity must exist first:
    // a first run asks the service for temporary credentials at once.
    explicit Login(const Arguments &arguments);
    ~Login() override;

    // Waits up to 30 s for the service; true only when the member is logged
    // in, and then sig_userConnected has been handled before it returns.
    // silent hides the boxes of the service's refusals, not the network
    // error's. A call while another login waits is refused at once.
    bool connexion(const QString &login, const QString &password, bool silent);
    bool isLoginPending() const;

    // True when the member asked for both to be remembered and a password
    // was kept.
    static bool hasRememberedCredentials();
    // troubled runs as LocalSettings::setPassword's.
    using PasswordTroubled = std::function<void(LocalSettings::PasswordTrouble)>;
    static void clearRememberedCredentials(QObject *context = nullptr, const PasswordTroubled &troubled = {});

    // Puts the credentials into the form with both remember boxes ticked;
    // stores nothing until the member confirms.
    void fillCredentials(const QString &login, const QString &password);
    void setBusy(bool busy);
    // A login that waits for the credential store's prompt says so, the
    // form left to the member meanwhile.
    void setKeyringWait(bool waiting);

signals:
    void sig_userConnected();
    void sig_openProxyDialog();

private slots:
    void slot_processServerResponse();
    void slot_updateInputs();
    void slot_checkInputs();
    void slot_openRegistrationDialog();
    void slot_openLostCredentialsDialog();
    void slot_openFacebookConnectDialog();
    void slot_keepLoginChanged(bool state);
    void slot_keepPasswordChanged(bool state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:

    void applyStyleSheet();
    void applyFonts();
    void prefillForm();
    void takeStoredPassword(const QString &password);
    void focusFirstEmptyInput();
    void fillLabels();
    void fitTexts();
    void connectForm();
    void storeRememberChoices(const QString &login, const QString &password);
    void tellPasswordTrouble(LocalSettings::PasswordTrouble trouble);
    void showStatus();
    void retrieveTemporaryCredentials();

    // Sends one remote report of a login failure: its number, what failed.
    using Reporter = std::function<void(uint number, const QString &what, int line)>;
    bool readLoginAnswer(const ServerResponse &response, const QString &login, const QString &password,
                         bool silent, const Reporter &report);
    void acceptLogin(const ServerResponse &response, const QString &login, const QString &password);
    void askAfterBadPassword();
    void askAfterUnknownAccount();
    // The lost-credentials dialog in one of its modes.
    void openLostCredentialsDialog(int mode);

    Ui_Login *ui;
    const Arguments &arguments;
    BusyIconThread *busyIconThread;
    QPointer<QNetworkReply> credentialsReply;
    bool loginPending = false;
    bool busyShown = false;
    bool keyringWait = false;
    // Each trouble of the credential store is told once.
    QSet<int> troublesTold;
    std::optional<LocalSettings::PasswordTrouble> tellWhenLoginEnds;
    // The remembered password was asked for and nothing changed the form
    // since: the store's answer fills it.
    bool awaitingStoredPassword = false;
};

#endif // LOGIN_H
