#include "CacheEntryFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QUrl>

#include <cstring>

namespace {

constexpr qint32 EntryMarker = 0xe8;
constexpr qint32 EntryVersion = 8;
constexpr qint64 PieceBytes = 256 * 1024;

} // namespace

QString CacheEntryFile::entriesFolder(const QString &cacheDirectory)
{
    QString folder = cacheDirectory;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("data") + QString::number(EntryVersion) + QLatin1Char('/');
}

// The first eight bytes of the SHA-1 of the address without its password
// and fragment, as a number of the machine's byte order, in base 36; the
// folder is its last character's code, modulo 16.
QString CacheEntryFile::fileNameOf(const QUrl &address)
{
    QUrl filed(address);
    filed.setPassword(QString());
    filed.setFragment(QString());
    const QByteArray digest = QCryptographicHash::hash(filed.toEncoded(), QCryptographicHash::Sha1);
    qlonglong number = 0;
    std::memcpy(&number, digest.constData(), sizeof(number));
    const QByteArray name = QByteArray::number(number, 36).left(8);
    const uint folder = uint(uchar(name.at(name.size() - 1))) % 16;
    return QString::number(folder, 16) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".d");
}

CacheEntryFile::CacheEntryFile(const QString &path)
    : m_file(path)
{
    m_readable = m_file.open(QIODevice::ReadOnly) && readHeader();
}

bool CacheEntryFile::readHeader()
{
    QDataStream in(&m_file);
    qint32 marker = 0;
    qint32 version = 0;
    qint32 streamVersion = 0;
    in >> marker >> version >> streamVersion;
    if (in.status() != QDataStream::Ok || marker != EntryMarker || version != EntryVersion
        || streamVersion > in.version() || streamVersion < QDataStream::Qt_1_0)
        return false;
    in.setVersion(streamVersion);
    in >> m_metaData >> m_packed;
    m_streamVersion = streamVersion;
    return in.status() == QDataStream::Ok && m_metaData.isValid()
           && m_file.fileName().endsWith(QLatin1Char('/') + fileNameOf(m_metaData.url()));
}

bool CacheEntryFile::isReadable() const
{
    return m_readable;
}

const QNetworkCacheMetaData &CacheEntryFile::getMetaData() const
{
    return m_metaData;
}

// A packed body (a small text) is whole in one piece; a body as it came is
// read as it lies after the headers.
bool CacheEntryFile::readBody(const std::function<bool(const QByteArray &)> &take)
{
    if (!m_readable)
        return false;
    if (m_packed) {
        QDataStream in(&m_file);
        in.setVersion(m_streamVersion);
        QByteArray packed;
        in >> packed;
        if (in.status() != QDataStream::Ok)
            return false;
        const QByteArray body = qUncompress(packed);
        // An empty body packs into its length alone.
        if (body.isEmpty() && packed.size() > 4)
            return false;
        take(body);
        return true;
    }
    while (!m_file.atEnd()) {
        const QByteArray piece = m_file.read(PieceBytes);
        if (piece.isEmpty())
            return false;
        if (!take(piece))
            return true;
    }
    return true;
}
