#include "CacheSweep.h"

#include "DiskCache.h"
#include "SecretMask.h"

#include <QDirIterator>
#include <QNetworkDiskCache>
#include <QScopedPointer>
#include <QThread>

namespace {

// How the toolkit names the files of its cache entries.
const char *const kEntryPattern = "*.d";

// The toolkit's reader of the entries, kept from changing the folder: an
// entry it cannot read is the owning cache's to drop, on its own thread.
class EntryReader : public QNetworkDiskCache
{
public:
    explicit EntryReader(const QString &directory) { setCacheDirectory(directory); }
    bool remove(const QUrl &) override { return false; }
};

} // namespace

CacheSweep::Findings CacheSweep::find(const QString &directory, const QStringList &secrets,
                                      const std::function<bool()> &isCut)
{
    Findings findings;
    if (directory.isEmpty()) {
        findings.whole = true;
        return findings;
    }
    EntryReader reader(directory);
    QDirIterator entries(directory, {QLatin1String(kEntryPattern)}, QDir::Files | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        if (isCut && isCut())
            return findings;
        const QNetworkCacheMetaData metaData = reader.fileMetaData(entries.next());
        if (DiskCache::holdsSecret(metaData, secrets)) {
            findings.addresses.append(metaData.url());
            continue;
        }
        if (secrets.isEmpty() || !DiskCache::holdsText(metaData))
            continue;
        const QScopedPointer<QIODevice> body(reader.data(metaData.url()));
        if (body && SecretMask::holdsKnownSecret(body->readAll(), secrets))
            findings.addresses.append(metaData.url());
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
    m_cut = true;
    if (m_worker)
        m_worker->wait();
}

const CacheSweep::Findings &CacheSweep::getFindings() const
{
    return m_findings;
}
