#ifndef HELDBODY_H
#define HELDBODY_H

#include "SecretBodyScan.h"

#include <QIODevice>
#include <QNetworkCacheMetaData>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryFile;

// A body that may hold text, as the access manager writes it for the disk
// cache: read for the member's secrets as it comes, and held until it is
// whole, in memory while it is small, else in a file of the cache's own
// folder. Nothing of a secret is ever held in that file: the bytes that a
// secret found later may have begun in stay in memory until the next piece
// is read. A body with a secret, or larger than the cache takes, is given
// up as soon as that is known, and what comes afterwards is dropped.
class HeldBody : public QIODevice
{
    Q_OBJECT

public:
    enum Verdict { Kept, HoldsSecret, TooLarge, Unwritable };

    // The file, if one is needed, goes in the folder given; beyond `limit`
    // bytes the body is given up.
    HeldBody(const QNetworkCacheMetaData &metaData, const QStringList &secrets, const QString &folder, qint64 limit,
             QObject *parent = nullptr);
    ~HeldBody() override;

    const QNetworkCacheMetaData &getMetaData() const;

    // The body is whole: what is left of it is read, and read again from
    // its start when the secrets changed meanwhile (a login), the headers
    // too.
    Verdict finish(const QStringList &secrets);
    // Writes the body as it came into another device; false if it could not
    // be read back whole.
    bool copyTo(QIODevice *device);

    bool isSequential() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void judgePending();
    void store(const QByteArray &bytes);
    void giveUp(Verdict verdict);
    void judgeRest(const QStringList &secrets);
    bool forEachPiece(const std::function<bool(const QByteArray &)> &take);

    const QNetworkCacheMetaData m_metaData;
    const QByteArray m_contentType;
    const QString m_folder;
    const qint64 m_limit;
    const QStringList m_secrets;
    std::unique_ptr<SecretBodyScan> m_scan;
    Verdict m_verdict = Kept;
    qint64 m_size = 0;
    // Bytes not read yet, then bytes read that a secret may still begin in.
    QByteArray m_pending;
    QByteArray m_heldBack;
    // What was read and holds no part of a secret: in memory, then in a file.
    QByteArray m_memory;
    std::unique_ptr<QTemporaryFile> m_file;
};

#endif // HELDBODY_H
