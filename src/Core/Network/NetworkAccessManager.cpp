#include "NetworkAccessManager.h"

#include "Connectivity.h"
#include "ReferrerPolicyReply.h"
#include "ToolBox.h"

#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

namespace {

const char *const kRefererHeader = "Referer";
const char *const kKeyName = "auth_key";

} // namespace

NetworkAccessManager::NetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

QByteArray NetworkAccessManager::allowedReferer(const QString &referer, const QUrl &target)
{
    // A line break would let the text write headers of its own.
    if (referer.contains(QLatin1Char('\r')) || referer.contains(QLatin1Char('\n')))
        return {};
    const QUrl source(referer);
    if (!ToolBox::isWebAddress(source) || source.host().isEmpty())
        return {};
    if (Connectivity::isSameOrigin(source, target))
        return referer.toLatin1();
    return source.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                           | QUrl::RemoveFragment)
               .toEncoded()
        + '/';
}

bool NetworkAccessManager::isKeyedDocument(const QNetworkRequest &request)
{
    // The engine names the frame a request is for, and asks for a frame's
    // document (never for an image, a script or a page's own request)
    // with an Accept header that puts HTML first.
    return request.originatingObject() && request.rawHeader("Accept").startsWith("text/html")
           && QUrlQuery(request.url()).hasQueryItem(QLatin1String(kKeyName));
}

QNetworkReply *NetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    QNetworkRequest checked(request);
    if (request.hasRawHeader(kRefererHeader)) {
        const QString referer = QString::fromLatin1(request.rawHeader(kRefererHeader));
        // A null value takes the header out.
        checked.setRawHeader(kRefererHeader, allowedReferer(referer, request.url()));
    }
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, checked, outgoingData);
    if (!isKeyedDocument(request))
        return reply;
    return new ReferrerPolicyReply(reply, this);
}
