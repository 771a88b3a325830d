#ifndef WEBPAGE_H
#define WEBPAGE_H

#include <QWebPage>

class QNetworkRequest;
class QWebFrame;

// The page of every view. The engine gives a navigation the full address of
// the document that starts it as its referrer, and keeps it short only when
// the document being replaced says so; every document of a view that may
// hold a keyed page says so (WebView), but one whose scripts cannot run, or
// that says otherwise
// itself, would hand the member's key in a service address on to another
// site as "document.referrer". Such a navigation is stopped here and, when it
// carries no form body, started again with the service's origin alone as
// its referrer; a form body cannot be sent again from here, so that post is
// refused. Referrers of other sites are the engine's business.
class WebPage : public QWebPage
{
    Q_OBJECT

public:
    explicit WebPage(QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override;
};

#endif // WEBPAGE_H
