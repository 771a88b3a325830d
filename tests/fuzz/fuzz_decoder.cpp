// The payload decoder undoes, step by step as the reply's flags say, what the
// service did to a large payload: Base64, Blowfish (with the key as it is or
// processed), zlib. Any payload under any flags and key decodes without harm;
// a payload made the service's way decodes back to its cleartext.
#include "FuzzSupport.h"

#include "BlowfishCipher.h"
#include "DataDecoder.h"
#include "ServerResponse.h"
#include "ToolBox.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

namespace {

const QString Field = QStringLiteral("user_data");

struct Flags {
    bool encoded;
    bool encrypted;
    bool keyProcessed;
    bool compressed;
};

ServerResponse replyWith(const QString &payload, const Flags &flags)
{
    const QJsonObject variables{{QStringLiteral("encoded"), flags.encoded},
                                {QStringLiteral("encrypted"), flags.encrypted},
                                {QStringLiteral("key_processed"), flags.keyProcessed},
                                {QStringLiteral("compressed"), flags.compressed},
                                {Field, payload}};
    const QJsonObject envelope{{QStringLiteral("TYPE"), QStringLiteral("response")},
                               {QStringLiteral("ERROR"), 0},
                               {QStringLiteral("CUSTOM_VARIABLES"), variables}};
    ServerResponse response;
    response.parse(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    return response;
}

// The service's way: zlib, zero bytes up to a whole block, Blowfish without
// padding, Base64.
QString servicePayload(const QByteArray &clearText, const QByteArray &key, const Flags &flags)
{
    QByteArray data = clearText;
    if (flags.compressed) {
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        QByteArray stream(static_cast<int>(size), Qt::Uninitialized);
        compress(reinterpret_cast<Bytef *>(stream.data()), &size,
                 reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()));
        stream.resize(static_cast<int>(size));
        data = stream;
    }
    if (flags.encrypted) {
        data.append(QByteArray((8 - data.size() % 8) % 8, '\0'));
        data = BlowfishCipher(flags.keyProcessed ? ToolBox::processKey(key) : key).encrypt(data);
    }
    if (flags.encoded)
        data = data.toBase64();
    return QString::fromLatin1(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const Flags flags{input.ConsumeBool(), input.ConsumeBool(), input.ConsumeBool(), input.ConsumeBool()};
    const bool madeByService = input.ConsumeBool();
    const QByteArray key = Fuzz::bytes(input, 64);
    const QByteArray bytes = Fuzz::remainingBytes(input);
    const DataDecoder decoder(key);

    if (!madeByService) {
        const QByteArray decoded = decoder.decode(replyWith(QString::fromLatin1(bytes), flags), Field);
        if (!flags.encoded && !flags.encrypted && !flags.compressed)
            FUZZ_CHECK(decoded == QString::fromLatin1(bytes).toLocal8Bit(), QString::fromLatin1(bytes.toHex()));
        return 0;
    }

    // The service's payloads are Base64 text whenever they are enciphered or
    // compressed: raw bytes do not travel in a JSON text.
    if ((flags.encrypted || flags.compressed) && !flags.encoded)
        return 0;
    // The cleartext is JSON text: ASCII survives the local encoding.
    QByteArray clearText = bytes;
    for (char &byte : clearText)
        byte = char(0x20 + uchar(byte) % 0x5f);
    if (clearText.isEmpty() || (flags.encrypted && key.isEmpty()))
        return 0;
    // Zero bytes after a zlib stream are ignored; after a bare text they would
    // stay. Blanks are what JSON ignores.
    if (flags.encrypted && !flags.compressed)
        clearText.append(QByteArray((8 - clearText.size() % 8) % 8, ' '));
    const QByteArray decoded = decoder.decode(replyWith(servicePayload(clearText, key, flags), flags), Field);
    FUZZ_CHECK(decoded == clearText, QString::fromLatin1(clearText));
    return 0;
}
