/*
 * Fills a QNetworkDiskCache directly with pages for tests. earlierVersionCache points a new cache
 * at the first standard cache location. store writes one entry through prepare, write and insert,
 * then reports whether the cache now holds metadata for that address.
 */
#include "CachedPages.h"

#include <QIODevice>
#include <QNetworkCacheMetaData>
#include <QStandardPaths>
#include <QUrl>

std::unique_ptr<QNetworkDiskCache> CachedPages::earlierVersionCache()
{
    auto cache = std::make_unique<QNetworkDiskCache>();
    cache->setCacheDirectory(QStandardPaths::standardLocations(QStandardPaths::CacheLocation).value(0));
    return cache;
}

bool CachedPages::store(QNetworkDiskCache &cache, const QUrl &address, const QByteArray &body,
                        const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkCacheMetaData metaData;
    metaData.setUrl(address);
    metaData.setSaveToDisk(true);
    metaData.setRawHeaders(headers);
    QIODevice *entry = cache.prepare(metaData);
    // prepare gives null when the cache declines the entry; then nothing is written and false is
    // returned.
    if (!entry)
        return false;
    entry->write(body);
    cache.insert(entry);
    return cache.metaData(address).isValid();
}
