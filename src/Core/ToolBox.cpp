#include "ToolBox.h"

#include "TolviException.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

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
    // qUncompress expects a big-endian size hint in front of the zlib stream.
    const quint32 hint = static_cast<quint32>(expectedSize);
    const char prefix[4] = {
        static_cast<char>((hint >> 24) & 0xff),
        static_cast<char>((hint >> 16) & 0xff),
        static_cast<char>((hint >> 8) & 0xff),
        static_cast<char>(hint & 0xff),
    };
    data.prepend(prefix, 4);
    return qUncompress(data);
}
