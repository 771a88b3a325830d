#ifndef APPWEBVIEW_H
#define APPWEBVIEW_H

#include "Connectivity.h"
#include "DataContestStatus.h"
#include "DataLoader.h"
#include "FrameType.h"
#include "HTMLAppCommand.h"
#include "SpecialActionType.h"
#include "WebView.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebElement>

class QWebFrame;
class QWebHitTestResult;
class TolviJS;

// The view of the service's HTML application. It offers the bridge object to
// the service's pages and relays its requests, routes every link the member
// clicks (commands for the program, the member's browser, the social
// network's popup, or a load in the view), notices an expired login, hands the
// commands hidden in a service page's comments to the main window, and takes
// contests off the list pages once their status changed.
//
// The service's trust goes to service documents only: the bridge, the login
// check, the command scan and the removal script act only when the main frame
// (and the focused frame, when it is the one read) has the service's origin;
// a link command, only when the member activated the link that carries it (a
// press and a release of the button on it, or Return while it has the focus)
// and that link belongs to a document of the service's origin in frames of
// the service's origin only. The engine does not say which element a link
// came from, and a frame of another site may aim a link at the top frame and
// click it from its script while the member's click or key is handled.
//
// A multi-click or a key held down is one activation: the link that its
// further clicks or the key's auto-repeat activate again goes nowhere. What
// the page asks for meanwhile (on its own double click, from a script) is
// the page's, as at any other time. A multi-click ends where the document or
// the link under the press changes.
//
// The service answers that the login expired to whoever asks without the
// member's key, and any page can send this view to a service address: an end
// of session counts only where it answers the member's current key, or a
// navigation that nothing but the service's documents (or an empty view) could
// have started, the program's own included: neither the view nor a window it
// opened held another site's document then.
class AppWebView : public WebView
{
    Q_OBJECT

public:
    explicit AppWebView(QWidget *parent = nullptr);
    ~AppWebView() override;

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

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The view's bindings, on the new page (WebView::renewPageOnPark).
    void pageReplaced() override;

private slots:
    void slot_linkClicked(const QUrl &url);
    // Direct: the engine asks for a link while it handles the input that led
    // to it, and this notes where that input landed.
    void slot_noteLinkOrigin(const QUrl &url);
    void slot_installTolviJS();
    // Direct: the engine decides a navigation with the documents that may
    // have started it still there.
    void slot_noteNavigation(QWebFrame *frame);

private:
    // Where a link the engine asks for comes from.
    enum class LinkOrigin {
        Page,       // the page's script or the engine, on no activation
        Member,     // the member's activation of that very link
        Repetition, // the link a further click of a multi-click, or a key's
                    // auto-repeat, activates again
    };

    void bindPage();
    void relayBridge();
    void processCommandFromURL(const QString &url);
    void openExternalURL(const QUrl &url, bool explicitly);
    void loadRegularURL(const QUrl &url, const QString &currentAddress);
    bool isUserDisconnected() const;
    // Whether the frame's document answers a request of this member's
    // session (see above).
    bool speaksOfTheSession(const QWebFrame *frame) const;
    bool holdsOnlyServiceDocuments() const;
    bool askReconnection();
    void emitPageCommands(QWebFrame *frame);
    QWebFrame *checkedFrame() const;
    bool isShowing(Connectivity::Page page) const;
    uint contestIdOf(const QString &command, const char *refusal) const;
    // Where the link the engine asked for (the oldest one not handled)
    // came from.
    LinkOrigin takeLinkOrigin(const QUrl &url);
    // Whether the frame and every frame around it show documents of the
    // service's origin.
    static bool isWithinService(const QWebFrame *frame);
    // The address of the link that the key activates, if any.
    QUrl linkActivatedBy(const QKeyEvent *event) const;
    // Hands an input event to the engine with the address of the service's
    // link it activates and that of the link it activates again, as a
    // repetition (each empty: none), known for the time of its handling.
    template<typename Handler>
    void handleInput(const QUrl &activatedLink, const QUrl &repeatedLink, Handler handler);
    // Notes a press of the member's; true when it is a further click of the
    // multi-click that the previous press began: as quick as the toolkit
    // counts them (a double click it made is), on the same link of the same
    // document.
    bool notePress(const QMouseEvent *event, const QWebHitTestResult &hit, bool toolkitDoubleClick);
    // Notes the press and hands it to the engine, the link it lands on
    // remembered for its release: as the one it activates, or as the one it
    // would activate again.
    void notePressAndHandle(QMouseEvent *event, bool toolkitDoubleClick);

    TolviJS *bridge;
    uint contestToRemove;
    // The link under the member's last press, for the release to compare.
    QWebElement m_pressedLink;
    // The address of the link that the member's last press lands on again,
    // when it continued a multi-click.
    QUrl m_repeatedPressLink;
    // The member's last press and what it landed on.
    ulong m_pressTime = 0;
    QPoint m_pressPosition;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    QWebElement m_pressDocument;
    QWebElement m_pressLinkUnder;
    QUrl m_activatedLink;
    QUrl m_repeatedLink;
    QList<QPair<QUrl, LinkOrigin>> m_linkOrigins;
    // The main frame's document whose load was handled: a frame that loads
    // inside it finishes a load of the page too.
    QWebElement m_handledDocument;
    // The address whose expired-login verdict already asked for a re-login:
    // the same verdict there again is a page's text, not a lost login.
    QString m_reconnectAddress;
    // For each frame, whether its navigation under way started where only
    // the service's documents stood.
    QHash<const QWebFrame *, bool> m_startedByService;
};

#endif // APPWEBVIEW_H
