#include "DiskCache.h"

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

bool DiskCache::removeKeyedPages()
{
    if (cacheDirectory().isEmpty())
        return true;
    QList<QUrl> keyed;
    QDirIterator entries(cacheDirectory(), {QLatin1String(kEntryPattern)}, QDir::Files | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QUrl address = fileMetaData(entries.next()).url();
        if (holdsKey(address))
            keyed.append(address);
    }
    int removed = 0;
    for (const QUrl &address : qAsConst(keyed))
        removed += remove(address) ? 1 : 0;
    if (removed > 0)
        qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + QString::number(removed)
                                  + " page(s) kept with the member's key removed from the cache.";
    if (removed < keyed.size())
        qWarning().noquote() << "[" << Q_FUNC_INFO << "] " + QString::number(keyed.size() - removed)
                                    + " page(s) kept with the member's key could not be removed from the cache.";
    return removed == keyed.size();
}
