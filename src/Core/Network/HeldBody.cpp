#include "HeldBody.h"

#include <QMetaMethod>

namespace {

// A body is read once this much of it came: the network hands it over in
// smaller pieces, and each reading costs the scan a start.
constexpr int PieceBytes = 64 * 1024;
// Most pages stay under this, and never touch the disk before they are
// whole.
constexpr int MemoryBytes = 1024 * 1024;

QMetaMethod endSignal()
{
    return QMetaMethod::fromSignal(&QIODevice::aboutToClose);
}

} // namespace

HeldBody::HeldBody(const QNetworkCacheMetaData &metaData, const QStringList &secrets, qint64 limit,
                   const EntryOpener &openEntry, const EntryDropper &dropEntry, QObject *parent)
    : QIODevice(parent),
      m_metaData(metaData),
      m_limit(limit),
      m_secrets(secrets),
      m_openEntry(openEntry),
      m_dropEntry(dropEntry),
      m_scan(new SecretBodyScan(secrets))
{
    open(QIODevice::WriteOnly);
}

HeldBody::~HeldBody()
{
    close();
    if (m_entry)
        m_dropEntry(m_entry);
}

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
        stop(TooLarge);
        return size;
    }
    m_pending.append(data, int(size));
    if (m_pending.size() >= PieceBytes)
        judgePending();
    return size;
}

// The toolkit's replies watch the end of the device they write into, and
// forget it there (the toolkit's own cache deletes a device it gives up).
void HeldBody::connectNotify(const QMetaMethod &signal)
{
    if (signal == endSignal())
        m_watched = true;
}

// Also when the watching reply goes: it is still counted then, so the
// body looks once this call is over.
void HeldBody::disconnectNotify(const QMetaMethod &signal)
{
    if (signal != endSignal())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_watched && !isWatched())
                emit sig_writerGone(this);
        },
        Qt::QueuedConnection);
}

bool HeldBody::isWatched() const
{
    return isSignalConnected(endSignal());
}

void HeldBody::judgePending()
{
    if (m_scan->read(m_pending)) {
        stop(HoldsSecret);
        return;
    }
    m_heldBack += m_pending;
    m_pending.clear();
    const int settled = m_heldBack.size() - m_scan->getReachBytes();
    if (settled <= 0)
        return;
    settle(m_heldBack.left(settled));
    m_heldBack.remove(0, settled);
}

void HeldBody::settle(const QByteArray &bytes)
{
    if (m_verdict != Kept || bytes.isEmpty())
        return;
    if (!m_entryOpened && m_memory.size() + bytes.size() <= MemoryBytes) {
        m_memory += bytes;
        return;
    }
    if (!openEntry() || !writeToEntry(bytes))
        stop(Unwritable);
}

// The bytes held in memory go first.
bool HeldBody::openEntry()
{
    if (m_entryOpened)
        return true;
    m_entryOpened = true;
    m_entry = m_openEntry();
    if (!m_entry)
        return false;
    m_entryBodyStart = m_entry->pos();
    const QByteArray held = m_memory;
    m_memory = QByteArray();
    return writeToEntry(held);
}

// The toolkit's cache may have given the entry up meanwhile (another load
// of the same address gave up its own).
bool HeldBody::writeToEntry(const QByteArray &bytes)
{
    return m_entry && m_entry->write(bytes) == bytes.size();
}

void HeldBody::giveUp()
{
    if (m_verdict == Kept)
        stop(GivenUp);
}

void HeldBody::stop(Verdict verdict)
{
    m_verdict = verdict;
    m_scan.reset();
    m_pending = QByteArray();
    m_heldBack = QByteArray();
    m_memory = QByteArray();
    if (m_entry)
        m_dropEntry(m_entry);
    m_entry = nullptr;
}

HeldBody::Verdict HeldBody::finish(const QStringList &secrets)
{
    if (m_verdict == Kept)
        judgeRest(secrets);
    if (m_verdict == Kept) {
        const QByteArray rest = m_heldBack + m_pending;
        m_heldBack = QByteArray();
        m_pending = QByteArray();
        settle(rest);
    }
    return m_verdict;
}

void HeldBody::judgeRest(const QStringList &secrets)
{
    if (secrets == m_secrets) {
        if (m_scan->read(m_pending))
            stop(HoldsSecret);
        return;
    }
    // The whole body read anew, for secrets that the pieces read so far
    // were not read for.
    SecretBodyScan scan(secrets);
    if (!forEachPiece([&scan](const QByteArray &piece) { return !scan.read(piece); }))
        stop(Unwritable);
    else if (scan.read(m_heldBack) || scan.read(m_pending))
        stop(HoldsSecret);
}

QIODevice *HeldBody::takeEntry()
{
    if (m_verdict != Kept || !openEntry() || !m_entry) {
        stop(Unwritable);
        return nullptr;
    }
    QIODevice *entry = m_entry;
    m_entry = nullptr;
    return entry;
}

// Stops where `take` says so; false where the entry could not be read back.
bool HeldBody::forEachPiece(const std::function<bool(const QByteArray &)> &take)
{
    if (!m_entryOpened) {
        if (!m_memory.isEmpty())
            take(m_memory);
        return true;
    }
    if (!m_entry || !m_entry->isReadable() || !m_entry->seek(m_entryBodyStart))
        return false;
    bool whole = true;
    while (!m_entry->atEnd()) {
        const QByteArray piece = m_entry->read(PieceBytes);
        if (piece.isEmpty()) {
            whole = false;
            break;
        }
        if (!take(piece))
            break;
    }
    return m_entry->seek(m_entry->size()) && whole;
}
