#include "DiskCache.h"

#include "CacheEntryFile.h"
#include "CacheJudgement.h"
#include "CacheSweep.h"
#include "Globals.h"
#include "HeldBody.h"
#include "SecretMask.h"

#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace {

const char *const kKeyName = "auth_key";
// The kinds of body that are text a secret may be written in. A body of
// no stated kind may be any.
bool isTextType(const QByteArray &contentType)
{
    const QByteArray type = contentType.trimmed().toLower();
    if (type.isEmpty() || type.startsWith("text/"))
        return true;
    for (const char *const textual : {"json", "javascript", "ecmascript", "xml", "x-www-form-urlencoded"}) {
        if (type.contains(textual))
            return true;
    }
    return false;
}

// A header naming an address with the key: a redirect's target, "Refresh"
// ("0; url=..."), "Content-Location", "Link" ("<...>; rel=...").
bool holdsKeyName(const QByteArray &value)
{
    const QByteArray name = QByteArray(kKeyName) + '=';
    for (int at = value.indexOf(name); at >= 0; at = value.indexOf(name, at + 1)) {
        if (at > 0 && (value.at(at - 1) == '?' || value.at(at - 1) == '&'))
            return true;
    }
    return false;
}

// Says how many of what a sweep found went, and how many are left; true
// when none is.
bool reportRemovals(const char *function, int removed, int left, const QString &what)
{
    if (removed > 0)
        qDebug().noquote() << "[" << function << "] " + QString::number(removed) + QLatin1Char(' ') + what
                                  + QStringLiteral(" removed from the cache.");
    if (left > 0)
        qWarning().noquote() << "[" << function << "] " + QString::number(left) + QLatin1Char(' ') + what
                                    + QStringLiteral(" could not be removed from the cache.");
    return left == 0;
}

} // namespace

DiskCache::DiskCache(QObject *parent)
    : QNetworkDiskCache(parent)
{
}

// The toolkit's cache is whole yet: the entries the bodies were writing
// into are given up through it.
DiskCache::~DiskCache()
{
    const QList<HeldBody *> held = m_held;
    m_held.clear();
    qDeleteAll(held);
}

QString DiskCache::getJudgement()
{
    return QStringLiteral(TOLVI_CACHE_JUDGEMENT);
}

bool DiskCache::holdsKey(const QUrl &url)
{
    return QUrlQuery(url).hasQueryItem(QLatin1String(kKeyName));
}

// The address as the engine wrote it, and the headers as the server did:
// the masking reads every form in which they may carry a secret.
bool DiskCache::holdsSecret(const QNetworkCacheMetaData &metaData, const QStringList &secrets)
{
    for (const QNetworkCacheMetaData::RawHeader &header : metaData.rawHeaders()) {
        if (holdsKeyName(header.second) || SecretMask::holdsKnownSecret(header.second, secrets))
            return true;
    }
    const QUrl address = metaData.url();
    return holdsKey(address) || SecretMask::holdsKnownSecret(address.toString(QUrl::FullyEncoded), secrets);
}

bool DiskCache::holdsText(const QNetworkCacheMetaData &metaData)
{
    return isTextType(contentTypeOf(metaData));
}

QByteArray DiskCache::contentTypeOf(const QNetworkCacheMetaData &metaData)
{
    for (const QNetworkCacheMetaData::RawHeader &header : metaData.rawHeaders()) {
        if (header.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

// The engine may have another copy of the page on disk, kept before its
// address or its content held a secret: it would be shown in its place.
void DiskCache::refuse(const QUrl &url)
{
    QNetworkDiskCache::remove(url);
}

// As the toolkit's cache has it: three quarters of the whole.
qint64 DiskCache::largestBody() const
{
    return maximumCacheSize() * 3 / 4;
}

// The toolkit refuses a body that states a larger length; the held ones are
// given up past it too, whatever they stated.
bool DiskCache::isStorable(const QNetworkCacheMetaData &metaData) const
{
    if (!metaData.isValid() || !metaData.url().isValid() || !metaData.saveToDisk() || cacheDirectory().isEmpty())
        return false;
    for (const QNetworkCacheMetaData::RawHeader &header : metaData.rawHeaders()) {
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            return header.second.trimmed().toLongLong() <= largestBody();
    }
    return true;
}

QIODevice *DiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    const QStringList secrets = Globals::getKnownSecrets();
    if (holdsSecret(metaData, secrets)) {
        refuse(metaData.url());
        return nullptr;
    }
    // The toolkit's cache says why it takes none.
    if (!holdsText(metaData) || !isStorable(metaData))
        return QNetworkDiskCache::prepare(metaData);
    const QUrl address = metaData.url();
    auto *body = new HeldBody(
        metaData, secrets, largestBody(), [this, metaData] { return QNetworkDiskCache::prepare(metaData); },
        [this, address](QIODevice *entry) { dropEntry(entry, address); }, this);
    connect(body, &HeldBody::sig_writerGone, this, &DiskCache::forget);
    m_held.append(body);
    return body;
}

void DiskCache::insert(QIODevice *device)
{
    const auto held =
        std::find_if(m_held.begin(), m_held.end(), [device](const HeldBody *body) { return body == device; });
    if (held == m_held.end()) {
        QNetworkDiskCache::insert(device);
        return;
    }
    const std::unique_ptr<HeldBody> body(*held);
    m_held.erase(held);
    store(body.get());
}

// Judged by the secrets known now: a login may have come while the body
// did.
void DiskCache::store(HeldBody *body)
{
    const QStringList secrets = Globals::getKnownSecrets();
    const QNetworkCacheMetaData &metaData = body->getMetaData();
    const HeldBody::Verdict verdict = holdsSecret(metaData, secrets) ? HeldBody::HoldsSecret : body->finish(secrets);
    // A body its load gave up leaves the page as it was on disk.
    if (verdict == HeldBody::GivenUp)
        return;
    if (verdict != HeldBody::Kept) {
        refuse(metaData.url());
        return;
    }
    if (QIODevice *entry = body->takeEntry())
        QNetworkDiskCache::insert(entry);
}

// The load is gone: nothing writes into the body any more.
void DiskCache::forget(HeldBody *body)
{
    if (m_held.removeOne(body))
        delete body;
}

// The first one of the address, whichever load's it is: asked again until
// this one is gone. Another load's given up on the way is left without its
// entry, as the toolkit's own cache leaves it, and its body without one.
void DiskCache::dropEntry(QIODevice *entry, const QUrl &url)
{
    for (const QPointer<QIODevice> dropped(entry); dropped;) {
        if (!QNetworkDiskCache::remove(url))
            return;
    }
}

bool DiskCache::remove(const QUrl &url)
{
    bool held = false;
    for (HeldBody *body : qAsConst(m_held)) {
        if (body->getMetaData().url() != url)
            continue;
        body->giveUp();
        held = true;
    }
    return held || QNetworkDiskCache::remove(url);
}

void DiskCache::startSweep(const QStringList &secrets)
{
    if (m_sweep)
        return;
    m_sweep = new CacheSweep(cacheDirectory(), secrets, this);
    connect(m_sweep, &CacheSweep::sig_finished, this, [this] { emit sig_swept(endSweep()); });
    m_sweep->start();
}

bool DiskCache::isSweeping() const
{
    return m_sweep != nullptr;
}

void DiskCache::stopSweep()
{
    if (!m_sweep)
        return;
    m_sweep->stop();
    endSweep();
}

// The worker is over: its findings are read here, and the sweep itself goes
// once the signal that may have called this has returned.
bool DiskCache::endSweep()
{
    const CacheSweep::Findings found = m_sweep->getFindings();
    m_sweep->deleteLater();
    m_sweep = nullptr;
    const bool pagesGone = removePages(found.addresses);
    return removeUnreadable(found.unreadable) && pagesGone;
}

// An entry gone meanwhile (the member erased their data, the cache made
// room) is not left either.
bool DiskCache::removePages(const QList<QUrl> &addresses)
{
    int removed = 0;
    int left = 0;
    for (const QUrl &address : addresses) {
        if (QNetworkDiskCache::remove(address))
            ++removed;
        else if (metaData(address).isValid())
            ++left;
    }
    return reportRemovals(Q_FUNC_INFO, removed, left, QStringLiteral("page(s) kept with the member's secrets"));
}

// What the worker could not read as an entry (one of another version, one
// not filed under its own address) cannot be judged, and the toolkit would
// delete it on meeting it: it goes, unless this cache filed a readable
// entry there meanwhile.
bool DiskCache::removeUnreadable(const QStringList &files)
{
    int removed = 0;
    int left = 0;
    for (const QString &file : files) {
        if (!QFile::exists(file) || CacheEntryFile(file).isReadable())
            continue;
        if (QFile::remove(file))
            ++removed;
        else
            ++left;
    }
    return reportRemovals(Q_FUNC_INFO, removed, left, QStringLiteral("unreadable file(s)"));
}
