#ifndef DISKCACHE_H
#define DISKCACHE_H

#include <QList>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QStringList>

class CacheSweep;
class HeldBody;
class QUrl;

// The web cache on disk. It files every page under its address, with the
// headers and the body as they came; the service's pages carry the member's
// key in theirs (also under another name, or in an address quoted in
// another), its replies may echo it, and a page may hold a password typed
// into it: such an entry is never written here, and whatever an earlier
// version left is swept away.
class DiskCache : public QNetworkDiskCache
{
    Q_OBJECT

public:
    // What a sweep judged the entries by, as the settings remember the last
    // sweep that left none to remove: the key's name in the address (all
    // that is known before a login), the member's secrets in the address
    // (an earlier version's rule), or the member's secrets in every header
    // and in the body as well.
    enum SweepRule { NoSweep = 0, KeyNameSweep = 1, MemberSecretsSweep = 2, WholeEntrySweep = 3 };

    explicit DiskCache(QObject *parent = nullptr);
    // The bodies still held go first, their entries with them.
    ~DiskCache() override;

    // What this version refuses to keep and how its sweep reads what is
    // kept, as a digest of the code that decides it: a sweep by another
    // judgement may have left what this one refuses.
    static QString getJudgement();

    // True when the address carries a key by the name the service gives it.
    static bool holdsKey(const QUrl &url);

    // True when the entry's address or one of its headers (a redirect's
    // target, "Refresh", "Content-Location", "Link"...) carries a key by
    // name or holds one of the secrets in any written form.
    static bool holdsSecret(const QNetworkCacheMetaData &metaData, const QStringList &secrets);

    // True when the body may hold text (a page, a script, a reply), which is
    // judged too; the others (pictures, fonts) are kept as they came.
    static bool holdsText(const QNetworkCacheMetaData &metaData);
    // The body's type as its headers state it; empty where they do not.
    static QByteArray contentTypeOf(const QNetworkCacheMetaData &metaData);

    // Every write passes here: an entry whose address or headers hold one of
    // the member's secrets gets none, nor one larger than the cache takes
    // (as the toolkit's cache refuses it), and one whose body may hold text
    // is read as it comes and held until it is whole (HeldBody), which
    // belongs to the load that writes into it.
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    // The commit of what prepare() gave: a body that holds one of the
    // member's secrets, or that was given up, is dropped, with any older
    // copy of the page.
    void insert(QIODevice *device) override;
    // A load that fails gives up what it was writing by its address alone:
    // every body held for the address is given up, and none is freed, as
    // another load of the address may still write into its own.
    bool remove(const QUrl &url) override;

    // Reads every entry for the secrets, in its address, its headers and
    // its body, on a worker while this thread goes on; those found, and the
    // files of the entries' folder that cannot be read as entries, are
    // removed here. Does nothing while a sweep runs.
    void startSweep(const QStringList &secrets);
    bool isSweeping() const;
    // Cuts the running sweep short: what it found so far still goes, and
    // sig_swept does not come.
    void stopSweep();

signals:
    // The sweep read every entry; clean when none it found is left.
    void sig_swept(bool clean);

private:
    void refuse(const QUrl &url);
    // The most bytes a body may take to be kept.
    qint64 largestBody() const;
    // Whether the toolkit's cache would take the entry at all.
    bool isStorable(const QNetworkCacheMetaData &metaData) const;
    void store(HeldBody *body);
    void forget(HeldBody *body);
    // The toolkit's cache gives up an entry that it prepared by its address
    // only.
    void dropEntry(QIODevice *entry, const QUrl &url);
    // True when none of what the sweep found is left.
    bool endSweep();
    bool removePages(const QList<QUrl> &addresses);
    bool removeUnreadable(const QStringList &files);

    CacheSweep *m_sweep = nullptr;

    // The bodies written into, until their load commits them or is gone.
    QList<HeldBody *> m_held;
};

#endif // DISKCACHE_H
