#ifndef CACHEDPAGES_H
#define CACHEDPAGES_H

#include <QByteArray>
#include <QList>
#include <QNetworkDiskCache>
#include <QPair>

#include <memory>

class QUrl;

// Pages put straight into a disk cache, as an earlier version of the program
// left them there.
class CachedPages
{
public:
    // A plain cache of the toolkit's, in the program's own place.
    static std::unique_ptr<QNetworkDiskCache> earlierVersionCache();
    // True when the page is then filed under its address, with the headers
    // and the body given.
    static bool store(QNetworkDiskCache &cache, const QUrl &address, const QByteArray &body = "kept",
                      const QList<QPair<QByteArray, QByteArray>> &headers = {});
};

#endif // CACHEDPAGES_H
