#include "DiskCache.h"

#include "Globals.h"
#include "SecretMask.h"

#include <QDebug>
#include <QDirIterator>
#include <QNetworkCacheMetaData>
#include <QUrl>
#include <QUrlQuery>

namespace {

const char *const kKeyName = "auth_key";
// How the toolkit names the files of its cache entries.
const char *const kEntryPattern = "*.d";

} // namespace

DiskCache::DiskCache(QObject *parent)
    : QNetworkDiskCache(parent)
{
}

bool DiskCache::holdsKey(const QUrl &url)
{
    return QUrlQuery(url).hasQueryItem(QLatin1String(kKeyName));
}

// The address as the engine wrote it, and a redirect's target as the server
// did: the masking reads every form in which they may carry a secret.
bool DiskCache::holdsSecret(const QNetworkCacheMetaData &metaData, const QStringList &secrets)
{
    for (const QNetworkCacheMetaData::RawHeader &header : metaData.rawHeaders()) {
        if (header.first.compare("Location", Qt::CaseInsensitive) != 0)
            continue;
        const QString target = QString::fromLatin1(header.second);
        if (holdsKey(QUrl(target)) || SecretMask::holdsKnownSecret(target, secrets))
            return true;
    }
    const QUrl address = metaData.url();
    return holdsKey(address) || SecretMask::holdsKnownSecret(address.toString(QUrl::FullyEncoded), secrets);
}

QIODevice *DiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    if (holdsSecret(metaData, Globals::getKnownSecrets()))
        return nullptr;
    return QNetworkDiskCache::prepare(metaData);
}

bool DiskCache::removePagesHoldingSecrets(const QStringList &secrets)
{
    if (cacheDirectory().isEmpty())
        return true;
    QList<QUrl> kept;
    QDirIterator entries(cacheDirectory(), {QLatin1String(kEntryPattern)}, QDir::Files | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QNetworkCacheMetaData metaData = fileMetaData(entries.next());
        if (holdsSecret(metaData, secrets))
            kept.append(metaData.url());
    }
    int removed = 0;
    for (const QUrl &address : qAsConst(kept))
        removed += remove(address) ? 1 : 0;
    if (removed > 0)
        qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + QString::number(removed)
                                  + " page(s) kept with the member's secrets removed from the cache.";
    if (removed < kept.size())
        qWarning().noquote() << "[" << Q_FUNC_INFO << "] " + QString::number(kept.size() - removed)
                                    + " page(s) kept with the member's secrets could not be removed from the cache.";
    return removed == kept.size();
}
