#ifndef WEBVIEW_H
#define WEBVIEW_H

#include <QList>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QWebPage>
#include <QWebView>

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
    // With the referrer policy stated from the very first document on, or not.
    WebView(QWidget *parent, bool asWindow, bool referrerPolicyStated);
    ~WebView() override;

    virtual void updateGUI(const Account &account);

    void loadWithReferer(const QUrl &url, QString referer);

    // Whether every new document of the view gets the referrer policy
    // "origin" (on unless told otherwise): needed wherever a page holding
    // the member's key may stand, and left off where only an organiser's
    // pages do, which keep the referrers they give themselves. A window a
    // page opens takes its view's choice.
    void setReferrerPolicyStated(bool stated);

    // Whether the document a frame shows now has the service's origin: what
    // every trust given to a page (the bridge, its commands) rests on.
    static bool isServiceFrame(const QWebFrame *frame);

    void showCacheSettings() const;
    void showWebSettings() const;

    // The browsing data that every view shares; they need no view and make
    // the network object when there is none yet.
    static bool eraseCache();
    static bool eraseCookies();
    static bool eraseLocalStorage();

public slots:
    virtual void slot_toggleJavascriptEngine();

protected:
    QWebView *createWindow(QWebPage::WebWindowType type) override;

protected slots:
    virtual void slot_urlChanged(const QUrl &url);
    virtual void slot_loadStarted();
    virtual void slot_loadProgress(int progress);
    virtual void slot_loadFinished(bool ok);
    virtual void slot_handleUnsupportedContent(QNetworkReply *reply);
    virtual void slot_handleSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    virtual void slot_closeWindow();

private:
    void enableLocalStorage(const QString &path);
    void applySettings();
    void connectSignals();
    void guardReferrers(QWebFrame *frame);
    void statePolicy(QWebFrame *frame);
    void wrapInWindow(QWidget *parent);
    void refuseFailedDownload();
    void popBusyCursor();

    QPointer<QWidget> wrapperWindow;
    // The override cursor is one stack for the whole application: a view
    // pops only the one it pushed.
    bool m_busyCursorPushed = false;
    bool m_referrerPolicyStated = true;
    // The frame whose document the policy is being stated in, while it is.
    QWebFrame *m_statingFrame = nullptr;
};

#endif // WEBVIEW_H
