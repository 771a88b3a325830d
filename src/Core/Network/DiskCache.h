#ifndef DISKCACHE_H
#define DISKCACHE_H

#include <QNetworkDiskCache>
#include <QStringList>

class QUrl;

// The web cache on disk. It files every page under its address, and the
// service's pages carry the member's key in theirs (also under another name,
// or in an address quoted in another): such a page is never written here,
// and whatever an earlier version left is swept away.
class DiskCache : public QNetworkDiskCache
{
    Q_OBJECT

public:
    // What a sweep judged the pages by, as the settings remember the last
    // sweep that left none to remove: the key's name in the address (all
    // that is known before a login), or also every secret of the member.
    enum SweepRule { NoSweep = 0, KeyNameSweep = 1, MemberSecretsSweep = 2 };

    explicit DiskCache(QObject *parent = nullptr);

    // True when the address carries a key by the name the service gives it.
    static bool holdsKey(const QUrl &url);

    // True when the entry would keep a secret on disk: its address, or the
    // one its redirect leads to, carries a key by name or holds one of the
    // secrets in any written form.
    static bool holdsSecret(const QNetworkCacheMetaData &metaData, const QStringList &secrets);

    // Every write passes here: a page that holds one of the member's
    // secrets gets no entry.
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;

    // Removes every page that holds one of the secrets; true when none is
    // left.
    bool removePagesHoldingSecrets(const QStringList &secrets);
};

#endif // DISKCACHE_H
