/*
 * Judges each filed entry of a disk cache against the given secrets, collecting the addresses that
 * hold one and the files that cannot be read. find does the walk synchronously. CacheSweep runs it
 * once on a thread of its own, stores the result when find returns, and reports completion on its
 * own thread unless stopped. Besides m_findings, written once at the end, the atomic cut flag is
 * the only state the worker and the owner share.
 */
#include "CacheSweep.h"

#include "CacheEntryFile.h"
#include "DiskCache.h"
#include "SecretBodyScan.h"

#include <QDirIterator>
#include <QThread>

namespace {

// How the toolkit names the files of its cache entries.
const char *const kEntryPattern = "*.d";

enum class Judgement { Clean, HoldsSecret, Unreadable };

// As DiskCache judges what it writes.
Judgement judge(CacheEntryFile &entry, const QStringList &secrets)
{
    if (!entry.isReadable())
        return Judgement::Unreadable;
    const QNetworkCacheMetaData &metaData = entry.getMetaData();
    if (DiskCache::holdsSecret(metaData, secrets))
        return Judgement::HoldsSecret;
    // Without secrets, or for a non-text entry, the body is never opened.
    if (secrets.isEmpty() || !DiskCache::holdsText(metaData))
        return Judgement::Clean;
    SecretBodyScan scan(secrets);
    // readBody stops once take returns false, so the read ends at the first piece scan.read
    // answers true for. A body that fails to read counts as unreadable.
    if (!entry.readBody([&scan](const QByteArray &piece) { return !scan.read(piece); }))
        return Judgement::Unreadable;
    return scan.isFound() ? Judgement::HoldsSecret : Judgement::Clean;
}

} // namespace

CacheSweep::Findings CacheSweep::find(const QString &directory, const QStringList &secrets,
                                      const std::function<bool()> &isCut)
{
    Findings findings;
    // No folder means nothing to read, so the result is empty and whole.
    if (directory.isEmpty()) {
        findings.whole = true;
        return findings;
    }
    QDirIterator entries(CacheEntryFile::entriesFolder(directory), {QLatin1String(kEntryPattern)},
                         QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        // A cut returns what was found so far, with whole still false.
        if (isCut && isCut())
            return findings;
        const QString path = entries.next();
        CacheEntryFile entry(path);
        switch (judge(entry, secrets)) {
        case Judgement::HoldsSecret:
            findings.addresses.append(entry.getMetaData().url());
            break;
        case Judgement::Unreadable:
            findings.unreadable.append(path);
            break;
        case Judgement::Clean:
            break;
        }
    }
    findings.whole = true;
    return findings;
}

CacheSweep::CacheSweep(const QString &directory, const QStringList &secrets, QObject *parent)
    : QObject(parent),
      m_directory(directory),
      m_secrets(secrets)
{
}

CacheSweep::~CacheSweep()
{
    stop();
}

void CacheSweep::start()
{
    // The worker is kept after it ends, so a sweep runs at most once per object.
    if (m_worker)
        return;
    m_worker.reset(QThread::create([this] {
        m_findings = find(m_directory, m_secrets, [this] { return m_cut.load(); });
    }));
    // Queued to this object's thread: the findings are whole by then.
    connect(m_worker.get(), &QThread::finished, this, [this] {
        if (!m_cut)
            emit sig_finished();
    });
    m_worker->start();
}

void CacheSweep::stop()
{
    // Set before waiting, so that the worker's next check ends the walk.
    m_cut = true;
    if (m_worker)
        m_worker->wait();
}

const CacheSweep::Findings &CacheSweep::getFindings() const
{
    return m_findings;
}
