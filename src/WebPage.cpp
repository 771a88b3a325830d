#include "WebPage.h"

#include "Connectivity.h"
#include "NetworkAccessManager.h"
#include "SecretMask.h"

#include <QDebug>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QWebFrame>

namespace {

const char *const kRefererHeader = "Referer";

} // namespace

WebPage::WebPage(QObject *parent)
    : QWebPage(parent)
{
}

bool WebPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    if (!QWebPage::acceptNavigationRequest(frame, request, type))
        return false;
    const QByteArray referrer = request.rawHeader(kRefererHeader);
    if (!frame || referrer.isEmpty())
        return true;
    const QString referrerText = QString::fromLatin1(referrer);
    const QByteArray allowed = NetworkAccessManager::allowedReferer(referrerText, request.url());
    if (allowed == referrer || !Connectivity::instance()->isServiceOrigin(QUrl(referrerText)))
        return true;
    const QString target = SecretMask::maskUrl(request.url());
    // The engine says a body goes with the request by its type; a plain
    // navigation has none.
    if (request.hasRawHeader("Content-Type")) {
        qWarning().noquote() << "[" << Q_FUNC_INFO << "] A form sent to " + target
                                    + " would carry the page's whole address, refused !";
        return false;
    }
    qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + target + " loaded again with the referrer cut.";
    QNetworkRequest again(request);
    again.setRawHeader(kRefererHeader, allowed);
    // Not inside the engine's own decision: the frame loads once it is over.
    const QPointer<QWebFrame> guarded(frame);
    QMetaObject::invokeMethod(
        this,
        [guarded, again] {
            if (guarded)
                guarded->load(again);
        },
        Qt::QueuedConnection);
    return false;
}
