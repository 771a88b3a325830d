#include "HeldBody.h"

#include "DiskCache.h"

#include <QTemporaryFile>

namespace {

// A body is read once this much of it came: the network hands it over in
// smaller pieces, and each reading costs the scan a start.
constexpr int PieceBytes = 64 * 1024;
// Most pages stay under this, and never touch the disk before they are
// whole.
constexpr int MemoryBytes = 1024 * 1024;

} // namespace

HeldBody::HeldBody(const QNetworkCacheMetaData &metaData, const QStringList &secrets, const QString &folder,
                   qint64 limit, QObject *parent)
    : QIODevice(parent),
      m_metaData(metaData),
      m_contentType(DiskCache::contentTypeOf(metaData)),
      m_folder(folder),
      m_limit(limit),
      m_secrets(secrets),
      m_scan(new SecretBodyScan(secrets, m_contentType))
{
    open(QIODevice::WriteOnly);
}

HeldBody::~HeldBody() = default;

const QNetworkCacheMetaData &HeldBody::getMetaData() const
{
    return m_metaData;
}

bool HeldBody::isSequential() const
{
    return true;
}

qint64 HeldBody::readData(char *, qint64)
{
    return -1;
}

// What comes after the body was given up is taken and dropped: the reply
// goes on for its page all the same.
qint64 HeldBody::writeData(const char *data, qint64 size)
{
    if (m_verdict != Kept)
        return size;
    m_size += size;
    if (m_size > m_limit) {
        giveUp(TooLarge);
        return size;
    }
    m_pending.append(data, int(size));
    if (m_pending.size() >= PieceBytes)
        judgePending();
    return size;
}

void HeldBody::judgePending()
{
    if (m_scan->read(m_pending)) {
        giveUp(HoldsSecret);
        return;
    }
    m_heldBack += m_pending;
    m_pending.clear();
    const int settled = m_heldBack.size() - m_scan->getReachBytes();
    if (settled <= 0)
        return;
    store(m_heldBack.left(settled));
    m_heldBack.remove(0, settled);
}

void HeldBody::store(const QByteArray &bytes)
{
    if (m_verdict != Kept || bytes.isEmpty())
        return;
    if (!m_file && m_memory.size() + bytes.size() <= MemoryBytes) {
        m_memory += bytes;
        return;
    }
    if (!m_file) {
        m_file.reset(new QTemporaryFile(m_folder + QStringLiteral("/XXXXXX.held")));
        if (!m_file->open() || m_file->write(m_memory) != m_memory.size()) {
            giveUp(Unwritable);
            return;
        }
        m_memory = QByteArray();
    }
    if (m_file->write(bytes) != bytes.size())
        giveUp(Unwritable);
}

void HeldBody::giveUp(Verdict verdict)
{
    m_verdict = verdict;
    m_scan.reset();
    m_pending = QByteArray();
    m_heldBack = QByteArray();
    m_memory = QByteArray();
    m_file.reset();
}

HeldBody::Verdict HeldBody::finish(const QStringList &secrets)
{
    if (m_verdict == Kept)
        judgeRest(secrets);
    if (m_verdict == Kept) {
        store(m_heldBack + m_pending);
        m_heldBack = QByteArray();
        m_pending = QByteArray();
    }
    return m_verdict;
}

void HeldBody::judgeRest(const QStringList &secrets)
{
    if (secrets == m_secrets) {
        if (m_scan->read(m_pending))
            giveUp(HoldsSecret);
        return;
    }
    // The whole body read anew, for secrets that the pieces read so far
    // were not read for.
    SecretBodyScan scan(secrets, m_contentType);
    if (!forEachPiece([&scan](const QByteArray &piece) { return !scan.read(piece); }))
        giveUp(Unwritable);
    else if (scan.read(m_heldBack) || scan.read(m_pending))
        giveUp(HoldsSecret);
}

bool HeldBody::copyTo(QIODevice *device)
{
    if (m_verdict != Kept)
        return false;
    bool whole = true;
    const bool read = forEachPiece([device, &whole](const QByteArray &piece) {
        whole = device->write(piece) == piece.size();
        return whole;
    });
    return read && whole;
}

// Stops where `take` says so; false where the file could not be read back.
bool HeldBody::forEachPiece(const std::function<bool(const QByteArray &)> &take)
{
    if (!m_file) {
        if (!m_memory.isEmpty())
            take(m_memory);
        return true;
    }
    if (!m_file->flush() || !m_file->seek(0))
        return false;
    while (!m_file->atEnd()) {
        const QByteArray piece = m_file->read(PieceBytes);
        if (piece.isEmpty())
            return false;
        if (!take(piece))
            return true;
    }
    return true;
}
