#ifndef DATADECODER_H
#define DATADECODER_H

#include <QByteArray>
#include <QString>

class ServerResponse;

// Undoes what the service did to a large payload before sending it: Base64
// text of a Blowfish ciphertext of a zlib stream, each step applied only when
// the reply's own flags say so. One decoder per load, keyed with the member's
// authentication key.
class DataDecoder
{
public:
    explicit DataDecoder(const QByteArray &key);

    void setKey(const QByteArray &key);

    // The payload held in the reply's custom variable `field`, decoded; empty
    // when there is nothing to decode or a step fails.
    QByteArray decode(const ServerResponse &response, const QString &field) const;

    static void showBytes(const QByteArray &data);

private:
    QByteArray decodeData(QByteArray data, bool encrypted, bool keyProcessed,
                          bool compressed, bool encoded) const;

    QByteArray m_key;
};

#endif // DATADECODER_H
