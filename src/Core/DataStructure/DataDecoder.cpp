#include "DataDecoder.h"

#include "BlowfishCipher.h"
#include "ServerResponse.h"
#include "ToolBox.h"

#include <QDebug>
#include <QJsonValue>

namespace {

// A flag is set only by a JSON boolean true: the service's "1" or 1 is not
// a promise that the step was applied.
bool readFlag(const ServerResponse &response, const QString &name)
{
    return response.getCustomVariable(name).toBool(false);
}

} // namespace

DataDecoder::DataDecoder(const QByteArray &key)
    : m_key(key)
{
}

void DataDecoder::setKey(const QByteArray &key)
{
    m_key = key;
}

QByteArray DataDecoder::decode(const ServerResponse &response, const QString &field) const
{
    const bool encrypted = readFlag(response, QStringLiteral("encrypted"));
    const bool keyProcessed = readFlag(response, QStringLiteral("key_processed"));
    const bool compressed = readFlag(response, QStringLiteral("compressed"));
    const bool encoded = readFlag(response, QStringLiteral("encoded"));

    QByteArray data = response.getCustomVariable(field).toString().toLocal8Bit();
    if (data.isEmpty()) {
        qWarning() << "[DataDecoder:decode] Data is empty !";
        return QByteArray();
    }
    return decodeData(std::move(data), encrypted, keyProcessed, compressed, encoded);
}

QByteArray DataDecoder::decodeData(QByteArray data, bool encrypted, bool keyProcessed,
                                   bool compressed, bool encoded) const
{
    // Each step drops its input as soon as it has its output, so that a large
    // payload is held at most twice at any moment.
    if (encoded)
        data = QByteArray::fromBase64(data);
    if (encrypted) {
        const QByteArray key = keyProcessed ? ToolBox::processKey(m_key) : m_key;
        data = BlowfishCipher(key).decrypt(data);
    }
    if (compressed)
        data = ToolBox::inflate(std::move(data), 0);
    return data;
}

void DataDecoder::showBytes(const QByteArray &data)
{
    qDebug() << "[" << Q_FUNC_INFO << "] Size : " << data.size();
    for (const char byte : data)
        qDebug() << static_cast<int>(static_cast<signed char>(byte));
}
