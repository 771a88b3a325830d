#ifndef FACEBOOKDIALOG_H
#define FACEBOOKDIALOG_H

#include <QByteArray>
#include <QString>
#include <QWidget>

class QCloseEvent;
class TolviJS;
class WebView;

// The service's social-network login page in a window of its own, modal to
// the login window. The page hands the service's login reply over through
// the bridge object; a successful one fills the account as a typed login
// does and announces the connected member. The window takes one result: it
// closes after it, and whatever the page delivers later is dropped.
class FacebookDialog : public QWidget
{
    Q_OBJECT

public:
    explicit FacebookDialog(QWidget *parent);

    // Loads the service's login page and shows the window.
    void open();

signals:
    void sig_userConnected();
    // Every close, after a login too.
    void sig_cancelled();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void slot_installTolviJS();
    void slot_processServerResponse(const QByteArray &json);

private:
    void storeCredentials(const QString &login, const QString &password, const QString &authKey, uint userId,
                          int profileId, int level);

    TolviJS *tolviJS;
    WebView *webView;
    bool m_resultTaken = false;
};

#endif // FACEBOOKDIALOG_H
