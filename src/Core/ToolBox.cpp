#include "ToolBox.h"

#include "TolviException.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <zlib.h>

namespace {

// Room for a stream whose inflated size is unknown and tiny.
constexpr int InflateSlack = 64;
// The largest QByteArray the toolkit can hold.
constexpr int MaxInflatedSize = 0x7fffffff - 64;

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

} // namespace

QByteArray ToolBox::processKey(const QByteArray &key)
{
    const QByteArray digest = md5Hex(key);
    QByteArray evenChars;
    evenChars.reserve(digest.size() / 2);
    for (int i = 0; i < digest.size(); i += 2)
        evenChars.append(digest.at(i));
    return md5Hex(evenChars);
}

int ToolBox::extractNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]{1,}"));
    const QRegularExpressionMatch match = digits.match(text);
    if (!match.hasMatch())
        throw new TolviException(QStringLiteral("Aucun nombre trouvé"));
    // toInt gives 0 when the run overflows an int, which callers read as
    // "no usable number".
    return match.captured(0).toInt(nullptr, 10);
}

QByteArray ToolBox::inflate(QByteArray data, int expectedSize)
{
    // Inflated in one pass into one buffer that grows in place: the member's
    // data reaches a hundred megabytes, and restarting the inflation into a
    // doubled buffer each time it proves too small (as qUncompress does
    // without a size) costs twice the work and leaves the discarded buffers
    // in the heap.
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    stream.next_in = reinterpret_cast<Bytef *>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());

    const qint64 guess = qMax<qint64>(expectedSize, 4 * qint64(data.size())) + InflateSlack;
    QByteArray inflated(static_cast<int>(qMin<qint64>(guess, MaxInflatedSize)), Qt::Uninitialized);
    int result = Z_OK;
    while (result == Z_OK) {
        if (stream.total_out == static_cast<uLong>(inflated.size())) {
            if (inflated.size() > MaxInflatedSize / 2)
                break;
            inflated.resize(inflated.size() * 2);
        }
        stream.next_out = reinterpret_cast<Bytef *>(inflated.data()) + stream.total_out;
        stream.avail_out = static_cast<uInt>(inflated.size() - static_cast<int>(stream.total_out));
        result = ::inflate(&stream, Z_NO_FLUSH);
    }
    const int size = static_cast<int>(stream.total_out);
    inflateEnd(&stream);
    // Bytes after the end of the stream are ignored; anything short of the
    // end (truncated, damaged, bad checksum) gives nothing.
    if (result != Z_STREAM_END)
        return QByteArray();
    inflated.resize(size);
    inflated.squeeze();
    return inflated;
}

void ToolBox::addEncodedQueryItem(QUrlQuery &query, const QString &name, const QString &value)
{
    query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name, "[]")),
                       value.isEmpty() ? QStringLiteral("")
                                       : QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

bool ToolBox::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString ToolBox::withWebScheme(const QString &address)
{
    if (address.contains(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.contains(QLatin1String("https://"), Qt::CaseInsensitive))
        return address;
    return QStringLiteral("http://") + address;
}
