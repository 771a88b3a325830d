#ifndef WEBVIEW_H
#define WEBVIEW_H

#include "WebPage.h"

#include <QList>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QWebView>

#include <functional>

class Account;
class QNetworkReply;
class QUrl;
class QWebFrame;

// The program's embedded browser, from which every view derives. All views
// share one access manager (one cookie jar, one disk cache, one proxy), the
// same engine settings and the same handling of windows, downloads and
// certificate errors; they log the life of every load and show a busy cursor
// meanwhile.
class WebView : public QWebView
{
    Q_OBJECT

public:
    // With asWindow the view is built inside a top-level window of its own,
    // shown at once (the windows that pages open).
    explicit WebView(QWidget *parent = nullptr, bool asWindow = false);
    // With the documents that state the referrer policy "origin": every one
    // unless told otherwise, as wherever a page holding the member's key may
    // stand.
    WebView(QWidget *parent, bool asWindow, WebPage::OriginPolicy originPolicy);
    ~WebView() override;

    virtual void updateGUI(const Account &account);

    // Loads url with the referer a caller chose (an administrator's test, a
    // page of the service asking for one, the page a followed link is on):
    // it goes whole, even to another site, unless it is an address of the
    // service that would give away a path, a query or the key; never with a
    // user name, a password or a fragment, and not at all from a secure
    // address to a plain one. The new document's referrer is the same.
    void loadWithReferer(const QUrl &url, QString referer);

    // Whether the document a frame shows now has the service's origin: what
    // every trust given to a page (the bridge, its commands) rests on.
    static bool isServiceFrame(const QWebFrame *frame);

    // Closes every window that this view's pages opened and every window
    // view it opened (their own windows go with them): see discardWindow.
    void closeOpenedWindows();
    // Hides the window at once; nothing of the pages in it runs again, and
    // it goes with everything in it. A page whose box waits then goes once
    // that box's call has returned (WebPage::outliveView).
    static void discardWindow(QWidget *window);
    // Puts another document in place of the page's as next does it; the
    // shown document holds it no longer (WebPage::abandonDocument). Next
    // must hold nothing by reference: a page set aside meanwhile hands it
    // over to the next page (renewPageOnPark).
    void abandonPage(const std::function<void()> &next);

    void showCacheSettings() const;
    void showWebSettings() const;

    // Every view keeps the engine's stores (what pages keep) in folders of
    // the data location that are the owner's alone. This makes what the
    // engine made in them the owner's too: what earlier runs left there.
    // Safe from any thread.
    static void restrictStoresToOwner();

    // The browsing data that every view shares; they need no view and make
    // the network object when there is none yet.
    static bool eraseCache();
    static bool eraseCookies();
    static bool eraseLocalStorage();

public slots:
    virtual void slot_toggleJavascriptEngine();

protected:
    // A page opens a few windows at most for each gesture of the member.
    QWebView *createWindow(QWebPage::WebWindowType type) override;
    bool event(QEvent *event) override;

    // While a page's script waits in the program's park, the engine holds
    // the loads of every page that was there before it (it does so beneath
    // any page's box): from then on, whenever a script starts waiting there,
    // the view goes on with a new page of its own.
    void renewPageOnPark();
    // The view's page is a new one: what the view binds to its page, it
    // binds again.
    virtual void pageReplaced();

protected slots:
    virtual void slot_urlChanged(const QUrl &url);
    void slot_renewPage();
    virtual void slot_loadStarted();
    virtual void slot_loadProgress(int progress);
    virtual void slot_loadFinished(bool ok);
    virtual void slot_handleUnsupportedContent(QNetworkReply *reply);
    virtual void slot_handleSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    virtual void slot_closeWindow();

private:
    void installPage();
    void enableLocalStorage(const QString &path);
    void applySettings();
    void connectSignals();
    void connectPage();
    void wrapInWindow(QWidget *parent);
    void refuseFailedDownload();
    void popBusyCursor();

    const WebPage::OriginPolicy m_originPolicy;
    QPointer<QWidget> wrapperWindow;
    std::function<void()> m_lastDocument;
    // The override cursor is one stack for the whole application: a view
    // pops only the one it pushed.
    bool m_busyCursorPushed = false;
    // The windows the page opened since the member's last gesture in the
    // view (or since the view was made, where it is no window of a page),
    // and whether the ones refused meanwhile were told in the log.
    int m_windowsOfGesture = 0;
    bool m_refusalLogged = false;
};

#endif // WEBVIEW_H
