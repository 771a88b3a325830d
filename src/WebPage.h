#ifndef WEBPAGE_H
#define WEBPAGE_H

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWebElement>
#include <QWebPage>

#include <functional>

class PageBoxes;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QWebFrame;

// The page of every view of the program. A page of the service carries the
// member's key in its address; the engine gives a navigation the full
// address of the document that starts it as its referrer, and keeps it
// short only when the document being replaced says so. So every document of
// a page that may hold such an address says so, from its first moment on,
// in every frame, whether its own scripts may run or not, and without any of
// the page's own code hearing of it. A navigation that would still hand a
// service address on to another site (a document that says otherwise
// itself, one caught before it could be told) is stopped here and started
// again with the service's origin alone as its referrer, in the history as
// the page made it; a form body cannot be sent again from here, so that
// post is refused and the member is told. Referrers of other sites are the
// engine's business. For the same reason a form whose load failed is never
// asked for again without its body: a new try of its address leads back to
// the form.
class WebPage : public QWebPage
{
    Q_OBJECT

public:
    // Which documents state the referrer policy "origin".
    enum class OriginPolicy {
        EveryDocument,
        // Only while the top document is a page of the service, or has no
        // address of its own (the empty one a view or a window starts with):
        // an organiser's pages hold no key and keep the referrers they give
        // one another.
        WhileServiceShown,
        Nowhere,
    };

    explicit WebPage(OriginPolicy policy, QObject *parent = nullptr);
    ~WebPage() override;

    // Whether the document shown now states the policy: then a window it
    // opens states it too, as long as that window shows the service or
    // nothing yet.
    bool statesOriginPolicy() const;

    // A page that fails to load shows the program's own page in its place.
    bool extension(Extension extension, const ExtensionOption *option = nullptr,
                   ExtensionReturn *output = nullptr) override;
    bool supportsExtension(Extension extension) const override;
    // Whether the frame shows that page now.
    bool showsErrorPage(const QWebFrame *frame) const;

    // Whether a box of the page waits for the member, the page's script
    // beneath it (or in the program's park), and whether the boxes of the
    // document shown are answered at once (PageBoxes).
    bool isWaitingForBox() const;
    bool areBoxesStopped() const;
    // Whether the program put another document in place of one whose script
    // waited beneath a box: what it put there waits for that script.
    bool isAbandonedBeneathScript() const;
    // Puts another document in place of the one shown as next does it (a
    // load): the shown document's script holds the page no longer (a box of
    // it that waits closes, and the script beneath ends), nor does its leave
    // prompt.
    void abandonDocument(const std::function<void()> &next);
    // Nothing of the page runs again: its script ends as above, scripts are
    // off and its loads stop.
    void shutDown();
    // The view goes while a box of the page waits: the script beneath would
    // come back into a page that is gone. The page shuts down, stays, and
    // goes itself once that box's call has returned.
    void outliveView();

    // The program's own script runs even where the page's are off.
    QVariant evaluateOwnScript(QWebFrame *frame, const QString &script);

signals:
    // A navigation the engine goes on with, as it decides it: the frame's
    // next document comes from it (null: a new window's). Direct: what the
    // page holds then is what may have started it.
    void sig_navigationAccepted(QWebFrame *frame);
    // A box of the page no longer waits: answered by the member, or closed
    // by the program (PageBoxes::sig_waitEnded).
    void sig_boxClosed(bool answered);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override;

    // A page's own boxes (PageBoxes).
    void javaScriptAlert(QWebFrame *frame, const QString &message) override;
    bool javaScriptConfirm(QWebFrame *frame, const QString &message) override;
    bool javaScriptPrompt(QWebFrame *frame, const QString &message, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(const QString &message, int lineNumber, const QString &sourceID) override;

private:
    // What is known of the document a frame shows.
    struct FrameDocument {
        // The root of the document told last, or brought back; null while a
        // document told at its very start has none yet.
        QWebElement root;
        // Told by the program's script before anything was in it.
        bool toldAtStart = false;
        // Shown again as it was left (the engine's page cache): told then.
        bool broughtBack = false;
        // A load has started whose document is not told yet.
        bool awaited = false;
    };

    // The program's page of a load that failed, and whether that load sent
    // a form's body.
    struct ErrorPage {
        QUrl url;
        bool formSent = false;
    };

    bool retriesFailedForm(QWebFrame *frame, const QNetworkRequest &request);
    bool decideNavigation(QWebFrame *frame, const QNetworkRequest &request, NavigationType type);
    void watchFrame(QWebFrame *frame);
    void watchRequests();
    void watchReply(QNetworkReply *reply);
    bool wantsPolicy() const;
    void tellAtStart(QWebFrame *frame);
    void tellDocument(QWebFrame *frame);
    void tellLater(QWebFrame *frame);
    void documentShown(QWebFrame *frame);
    void documentLoaded(QWebFrame *frame);
    static bool asksForMoreThanOrigin(const QWebFrame *frame);
    static void statePolicyInDocument(QWebFrame *frame);
    void loadAgain(QWebFrame *frame, const QNetworkRequest &request, bool inPlace);
    bool replaceDocument(QWebFrame *frame, const QNetworkRequest &request);
    void refuseForm(const QString &target);
    void boxReturned();

    const OriginPolicy m_policy;
    PageBoxes *m_boxes;
    // Left by its view while a box waited.
    bool m_orphan = false;
    bool m_abandonedBeneathScript = false;
    QHash<QWebFrame *, FrameDocument> m_documents;
    // The access manager whose requests are watched for new documents.
    QPointer<QNetworkAccessManager> m_watchedManager;
    // The frame whose document the policy is being stated in, while it is.
    QWebFrame *m_statingFrame = nullptr;
    // The frame last started again in place of its document: met again at
    // once, it is loaded directly.
    QPointer<QWebFrame> m_replacedFrame;
    bool m_refusalShown = false;
    // Where the navigation a frame goes on with sends a form's body.
    QHash<const QWebFrame *, QUrl> m_sentForms;
    QHash<const QWebFrame *, ErrorPage> m_errorPages;
};

#endif // WEBPAGE_H
