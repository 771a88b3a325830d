#include "NetworkAccessManager.h"

#include "Connectivity.h"
#include "DiskCache.h"
#include "Globals.h"
#include "SecretMask.h"
#include "ToolBox.h"

#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrl>

namespace {

const char *const kRefererHeader = "Referer";
// Taken out of every request before it leaves.
const char *const kChosenRefererHeader = "X-Tolvi-Chosen-Referer";

QByteArray randomMark()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
}

// A browser's referrer names a document, never the member who reached it nor
// a place within it (a social login's "#access_token=…"). The text stays as
// written when there is nothing to take out.
QByteArray withoutPrivateParts(const QString &referer, const QUrl &source)
{
    const QUrl stripped = source.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    return stripped == source ? referer.toLatin1() : stripped.toEncoded();
}

// A secure page's address does not travel in clear.
bool isDowngrade(const QString &referer, const QUrl &target)
{
    return QUrl(referer).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

// The member's key and passwords go to no other site, however an address
// writes them (an address of the service quoted, encoded, in another's).
// Other names are the chooser's business: the referer was asked for whole.
bool carriesSecret(const QString &referer)
{
    return SecretMask::holdsKnownSecret(referer, Globals::getKnownSecrets());
}

} // namespace

NetworkAccessManager::NetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
    , m_chosenMark(randomMark())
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
        return withoutPrivateParts(referer, source);
    return source.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                           | QUrl::RemoveFragment)
               .toEncoded()
        + '/';
}

QByteArray NetworkAccessManager::sentReferer(const QString &referer, const QUrl &target)
{
    return isDowngrade(referer, target) ? QByteArray() : allowedReferer(referer, target);
}

QByteArray NetworkAccessManager::chosenReferer(const QString &referer, const QUrl &target)
{
    const QByteArray sent = sentReferer(referer, target);
    if (sent.isEmpty())
        return sent;
    const QUrl source(referer);
    const bool servicePath = Connectivity::instance()->isServiceOrigin(source)
                             && (source.path().length() > 1 || source.hasQuery());
    return servicePath || carriesSecret(referer) ? sent : withoutPrivateParts(referer, source);
}

QByteArray NetworkAccessManager::chooseReferer(QNetworkRequest &request, const QString &referer) const
{
    const QByteArray chosen = chosenReferer(referer, request.url());
    if (chosen.isEmpty())
        return chosen;
    request.setRawHeader(kRefererHeader, chosen);
    request.setRawHeader(kChosenRefererHeader, m_chosenMark);
    return chosen;
}

QNetworkReply *NetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    QNetworkRequest checked(request);
    // A null value takes a header out.
    checked.setRawHeader(kChosenRefererHeader, QByteArray());
    if (request.hasRawHeader(kRefererHeader)) {
        const QString referer = QString::fromLatin1(request.rawHeader(kRefererHeader));
        // Judged again here: a redirect may lead elsewhere than the first
        // address.
        const bool chosen = request.rawHeader(kChosenRefererHeader) == m_chosenMark;
        checked.setRawHeader(kRefererHeader, chosen ? chosenReferer(referer, request.url())
                                                    : sentReferer(referer, request.url()));
    }
    if (DiskCache::holdsKey(request.url()))
        checked.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, checked, outgoingData);
    emit sig_requestStarted(reply);
    return reply;
}
