#ifndef WEBPAGE_H
#define WEBPAGE_H

#include <QPointer>
#include <QWebPage>

class QNetworkRequest;
class QUrl;
class QWebFrame;

// The page of every view of the program. A page of the service carries the
// member's key in its address; the engine gives a navigation the full
// address of the document that starts it as its referrer, and keeps it
// short only when the document being replaced says so. So every document of
// a page that may hold such an address says so, from its first moment on,
// whether its own scripts may run or not. A navigation that would still
// hand a service address on to another site (a document that says otherwise
// itself, one caught before it could be told) is stopped here and started
// again with the service's origin alone as its referrer, in the history as
// the page made it; a form body cannot be sent again from here, so that
// post is refused and the member is told. Referrers of other sites are the
// engine's business.
class WebPage : public QWebPage
{
    Q_OBJECT

public:
    // Which documents state the referrer policy "origin".
    enum class OriginPolicy {
        EveryDocument,
        // Only while the top document is a page of the service: an
        // organiser's pages hold no key and keep the referrers they give
        // one another.
        WhileServiceShown,
        Nowhere,
    };

    explicit WebPage(OriginPolicy policy, QObject *parent = nullptr);
    ~WebPage() override;

    // Whether the document shown now states the policy: what a window it
    // opens keeps for its whole life.
    bool statesOriginPolicy() const;

    // A page that fails to load shows the program's own page in its place.
    bool extension(Extension extension, const ExtensionOption *option = nullptr,
                   ExtensionReturn *output = nullptr) override;
    bool supportsExtension(Extension extension) const override;

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override;

private:
    void watchFrame(QWebFrame *frame);
    bool wantsPolicy() const;
    void statePolicy(QWebFrame *frame);
    void statePolicyInDocument(QWebFrame *frame) const;
    QVariant evaluateOwnScript(QWebFrame *frame, const QString &script);
    void loadAgain(QWebFrame *frame, const QNetworkRequest &request, bool inPlace);
    bool replaceDocument(QWebFrame *frame, const QUrl &url);
    void refuseForm(const QString &target);

    const OriginPolicy m_policy;
    // The frame whose document the policy is being stated in, while it is.
    QWebFrame *m_statingFrame = nullptr;
    // The frame last started again in place of its document: met again at
    // once, it is loaded directly.
    QPointer<QWebFrame> m_replacedFrame;
    bool m_refusalShown = false;
};

#endif // WEBPAGE_H
