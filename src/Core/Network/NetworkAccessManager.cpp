#include "NetworkAccessManager.h"

#include "Connectivity.h"
#include "DiskCache.h"
#include "ToolBox.h"

#include <QNetworkRequest>
#include <QUrl>

namespace {

const char *const kRefererHeader = "Referer";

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

QNetworkReply *NetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    QNetworkRequest checked(request);
    if (request.hasRawHeader(kRefererHeader)) {
        const QString referer = QString::fromLatin1(request.rawHeader(kRefererHeader));
        // A null value takes the header out.
        checked.setRawHeader(kRefererHeader, allowedReferer(referer, request.url()));
    }
    if (DiskCache::holdsKey(request.url()))
        checked.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return QNetworkAccessManager::createRequest(operation, checked, outgoingData);
}
