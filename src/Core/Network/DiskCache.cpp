#include "DiskCache.h"

#include "CacheSweep.h"
#include "Globals.h"
#include "SecretMask.h"

#include <QBuffer>
#include <QDebug>
#include <QScopedPointer>
#include <QUrl>
#include <QUrlQuery>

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

} // namespace

DiskCache::DiskCache(QObject *parent)
    : QNetworkDiskCache(parent)
{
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
    for (const QNetworkCacheMetaData::RawHeader &header : metaData.rawHeaders()) {
        if (header.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
            return isTextType(header.second);
    }
    return true;
}

// The engine may have another copy of the page on disk, kept before its
// address or its content held a secret: it would be shown in its place.
void DiskCache::refuse(const QUrl &url)
{
    QNetworkDiskCache::remove(url);
}

QIODevice *DiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    if (holdsSecret(metaData, Globals::getKnownSecrets())) {
        refuse(metaData.url());
        return nullptr;
    }
    if (!holdsText(metaData))
        return QNetworkDiskCache::prepare(metaData);
    auto *body = new QBuffer(this);
    body->open(QIODevice::ReadWrite);
    m_held.insert(body, metaData);
    return body;
}

void DiskCache::insert(QIODevice *device)
{
    const auto held = m_held.find(device);
    if (held == m_held.end()) {
        QNetworkDiskCache::insert(device);
        return;
    }
    const QNetworkCacheMetaData metaData = held.value();
    m_held.erase(held);
    const QScopedPointer<QIODevice> owned(device);
    const QByteArray &body = static_cast<QBuffer *>(device)->data();
    if (SecretMask::holdsKnownSecret(body, Globals::getKnownSecrets())) {
        refuse(metaData.url());
        return;
    }
    QIODevice *entry = QNetworkDiskCache::prepare(metaData);
    if (!entry)
        return;
    entry->write(body);
    QNetworkDiskCache::insert(entry);
}

// The access manager gives up an entry it was writing by its address, as
// the toolkit's own cache understands it.
bool DiskCache::remove(const QUrl &url)
{
    for (auto held = m_held.begin(); held != m_held.end(); ++held) {
        if (held.value().url() != url)
            continue;
        delete held.key();
        m_held.erase(held);
        return true;
    }
    return QNetworkDiskCache::remove(url);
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
    const QList<QUrl> found = m_sweep->getFindings().addresses;
    m_sweep->deleteLater();
    m_sweep = nullptr;
    return removePages(found);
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
    if (removed > 0)
        qDebug().noquote() << "[" << Q_FUNC_INFO << "] " + QString::number(removed)
                                  + " page(s) kept with the member's secrets removed from the cache.";
    if (left > 0)
        qWarning().noquote() << "[" << Q_FUNC_INFO << "] " + QString::number(left)
                                    + " page(s) kept with the member's secrets could not be removed from the cache.";
    return left == 0;
}
