#ifndef DISKCACHE_H
#define DISKCACHE_H

#include <QNetworkDiskCache>

class QUrl;

// The web cache on disk. It files every page under its address, and the
// service's pages carry the member's key in theirs: such a page is never
// written here (NetworkAccessManager asks so), and whatever an earlier
// version left goes at the first start of this one.
class DiskCache : public QNetworkDiskCache
{
    Q_OBJECT

public:
    explicit DiskCache(QObject *parent = nullptr);

    // True when the address carries the member's key.
    static bool holdsKey(const QUrl &url);

    // Removes every page filed under an address holding a key; true when
    // none is left.
    bool removeKeyedPages();
};

#endif // DISKCACHE_H
