#ifndef APPWEBVIEW_H
#define APPWEBVIEW_H

#include "Connectivity.h"
#include "DataContestStatus.h"
#include "DataLoader.h"
#include "FrameType.h"
#include "HTMLAppCommand.h"
#include "SpecialActionType.h"
#include "WebView.h"

#include <QString>

class QUrl;
class QWebFrame;
class TolviJS;

// The view of the service's HTML application. It offers the bridge object to
// the service's pages and relays its requests, routes every link the member
// clicks (commands for the program, the member's browser, the social
// network's popup, or a load in the view), notices an expired login, hands the
// commands hidden in a service page's comments to the main window, and takes
// contests off the list pages once their status changed.
//
// The service's trust goes to service documents only: the bridge, the link
// commands, the login check, the command scan and the removal script act only
// when the main frame (and the focused frame, when it is the one read or
// clicked in) has the service's origin.
class AppWebView : public WebView
{
    Q_OBJECT

public:
    explicit AppWebView(QWidget *parent = nullptr);

    void setContestToRemove(uint contestID);
    void removeContestFromList(uint contestID);

    // The social network whose pages open in a popup, with its subdomains.
    static void setSocialNetworkDomain(const QString &domain);
    static QString getSocialNetworkDomain();

signals:
    void sig_executeHTMLAppCommand(HTMLAppCommand command);
    void sig_reconnectUser();
    void sig_doSpecialAction(uint contestID, SpecialActionType action);
    void sig_gotoFrame(FrameType frame);
    void sig_closeErrorDialog();
    void sig_updateUserData(DataLoader::SetType set, bool force);
    void sig_openContest(uint contestID);
    void sig_setContestStatus(uint contestID, DataContestStatus::Type status);
    void sig_goBack(const QString &referer);
    void sig_openURL(const QString &url, const QString &referer);
    void sig_openURLWithDeviceBrowser(const QString &url);
    void sig_disconnect();
    void sig_quit();

protected slots:
    void slot_loadFinished(bool ok) override;

private slots:
    void slot_linkClicked(const QUrl &url);
    void slot_installTolviJS();

private:
    void relayBridge();
    void processCommandFromURL(const QString &url);
    void openExternalURL(const QUrl &url, bool explicitly);
    void loadRegularURL(const QUrl &url, const QString &currentAddress);
    bool isUserDisconnected() const;
    bool askReconnection();
    void emitPageCommands(QWebFrame *frame);
    QWebFrame *checkedFrame() const;
    bool isShowing(Connectivity::Page page) const;
    uint contestIdOf(const QString &command, const char *refusal) const;

    TolviJS *bridge;
    uint contestToRemove;
    // The address whose expired-login verdict already asked for a re-login:
    // the same verdict there again is a page's text, not a lost login.
    QString m_reconnectAddress;
};

#endif // APPWEBVIEW_H
