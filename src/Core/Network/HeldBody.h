#ifndef HELDBODY_H
#define HELDBODY_H

#include "SecretBodyScan.h"

#include <QIODevice>
#include <QNetworkCacheMetaData>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A body that may hold text, as the access manager writes it for the disk
// cache: read for the member's secrets as it comes, and held until it is
// whole. Most bodies stay in memory until then. Past 1 MiB, what the reading
// has settled (no secret it knows begins there) goes on as it comes into the
// entry that the toolkit's cache prepares for the page, the one file the
// body ever has, of the kind the cache's expiry removes; only the last bytes
// read, where a secret read later may begin, stay here. Those bytes are
// settled only for the secrets known when they came: a login during the
// load may make secrets of some, so the body is read again from its start
// when it is whole, and given up with its entry if it holds one.
//
// A body with a secret, or larger than the cache takes, is given up as soon
// as that is known: its entry goes, and what comes afterwards is dropped.
//
// It belongs to the load that writes into it, which may end three ways: the
// load commits it (DiskCache::insert), gives it up by its address
// (DiskCache::remove, which cannot tell two loads of one address apart: it
// gives up both, and frees neither), or goes without a word: a reply
// aborted with its length stated tells the cache nothing, and once deleted
// (by the engine, with its view) it no longer watches the body's end; the
// body says so then (sig_writerGone). A body still held when the cache goes
// (the program quitting) goes first, its entry with it.
class HeldBody : public QIODevice
{
    Q_OBJECT

public:
    enum Verdict { Kept, HoldsSecret, TooLarge, Unwritable, GivenUp };

    // The toolkit's cache prepares the body's entry when it is asked to,
    // once at most, and gives it up by the other function; `limit` is the
    // most bytes the cache takes.
    using EntryOpener = std::function<QIODevice *()>;
    using EntryDropper = std::function<void(QIODevice *entry)>;

    HeldBody(const QNetworkCacheMetaData &metaData, const QStringList &secrets, qint64 limit,
             const EntryOpener &openEntry, const EntryDropper &dropEntry, QObject *parent = nullptr);
    // A writer still watching the body hears of its end; an entry not taken
    // goes with it.
    ~HeldBody() override;

    const QNetworkCacheMetaData &getMetaData() const;

    // The body is whole: what is left of it is read, and read again from
    // its start when the secrets changed meanwhile (a login), the headers
    // too.
    Verdict finish(const QStringList &secrets);
    // The entry, the whole body written into it, for the cache to file;
    // null where it could not be written. After a finish that kept it.
    QIODevice *takeEntry();
    // From now on nothing of the body is kept: its entry goes.
    void giveUp();

    bool isSequential() const override;

signals:
    // The load that wrote into the body is gone without committing it.
    void sig_writerGone(HeldBody *body);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void judgePending();
    void settle(const QByteArray &bytes);
    bool openEntry();
    bool writeToEntry(const QByteArray &bytes);
    void stop(Verdict verdict);
    void judgeRest(const QStringList &secrets);
    bool forEachPiece(const std::function<bool(const QByteArray &)> &take);
    bool isWatched() const;

    const QNetworkCacheMetaData m_metaData;
    const qint64 m_limit;
    const QStringList m_secrets;
    const EntryOpener m_openEntry;
    const EntryDropper m_dropEntry;
    std::unique_ptr<SecretBodyScan> m_scan;
    Verdict m_verdict = Kept;
    qint64 m_size = 0;
    // Bytes not read yet, then bytes read that a secret may still begin in.
    QByteArray m_pending;
    QByteArray m_heldBack;
    // What was read and holds no part of a secret: in memory, then in the
    // entry, from its place in it on (the toolkit writes the headers first).
    QByteArray m_memory;
    QPointer<QIODevice> m_entry;
    bool m_entryOpened = false;
    qint64 m_entryBodyStart = 0;
    // A reply watches the end of the device it writes into.
    bool m_watched = false;
};

#endif // HELDBODY_H
