#include "BlowfishCipher.h"

#include <QCryptographicHash>
#include <QDebug>

namespace {

constexpr int kBlockSize = BLOWFISH_BLOCK_SIZE;

// The key schedule XORs the 18 words of the P-array with the key bytes taken
// cyclically, so only the first 72 bytes of a key ever count.
constexpr int kScheduledKeyBytes = 72;

// Nettle documents keys of 8 to 56 bytes, while Blowfish and our peers accept
// any length from one byte. Repeating a short key whole gives the same cyclic
// byte stream, and cutting a long one at 72 bytes changes nothing the schedule
// reads. Keys of 57 to 72 bytes go through as they are: nettle reads them
// cyclically like any other, which the long-key test vectors hold it to.
QByteArray scheduleKey(const QByteArray &key)
{
    if (key.size() > kScheduledKeyBytes)
        return key.left(kScheduledKeyBytes);
    if (key.size() >= BLOWFISH_MIN_KEY_SIZE)
        return key;
    return key.repeated((BLOWFISH_MIN_KEY_SIZE + key.size() - 1) / key.size());
}

uint8_t *bytesOf(QByteArray &data)
{
    return reinterpret_cast<uint8_t *>(data.data());
}

// The last byte n says how many bytes of value n were added; anything but 1 to
// 8 such bytes is a wrong key or damaged data, not a padding.
QByteArray stripPadding(const QByteArray &data)
{
    const int count = static_cast<uchar>(data.at(data.size() - 1));
    if (count < 1 || count > kBlockSize || count > data.size())
        return QByteArray();
    const QByteArray padding(count, static_cast<char>(count));
    if (!data.endsWith(padding))
        return QByteArray();
    return data.left(data.size() - count);
}

} // namespace

BlowfishCipher::BlowfishCipher(const QByteArray &key)
    : m_key(key)
{
}

void BlowfishCipher::setPaddingEnabled(bool enabled)
{
    m_padding = enabled;
}

bool BlowfishCipher::isPaddingEnabled() const
{
    return m_padding;
}

QByteArray BlowfishCipher::encrypt(const QByteArray &clearText)
{
    if (clearText.isEmpty())
        return QByteArray();

    QByteArray data = clearText;
    if (m_padding) {
        const int count = kBlockSize - data.size() % kBlockSize;
        data.append(QByteArray(count, static_cast<char>(count)));
    } else if (data.size() % kBlockSize != 0) {
        qWarning() << "[" << Q_FUNC_INFO
                   << "] Cannot encrypt. Clear-text length is not a multiple of 8 and padding is not enabled.";
        return QByteArray();
    }

    if (!init())
        return QByteArray();
    blowfish_encrypt(&m_context, static_cast<size_t>(data.size()), bytesOf(data), bytesOf(data));
    return data;
}

QByteArray BlowfishCipher::decrypt(const QByteArray &cipherText)
{
    if (cipherText.isEmpty() || cipherText.size() % kBlockSize != 0)
        return QByteArray();
    if (!init())
        return QByteArray();

    QByteArray data = cipherText;
    blowfish_decrypt(&m_context, static_cast<size_t>(data.size()), bytesOf(data), bytesOf(data));
    return m_padding ? stripPadding(data) : data;
}

bool BlowfishCipher::init()
{
    if (m_initialised)
        return true;
    if (m_key.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] Cannot init. Key is empty.";
        return false;
    }

    const QByteArray key = scheduleKey(m_key);
    // The result only flags "weak" keys (a repeated S-box entry): they are
    // valid Blowfish keys, and the service enciphers with them all the same.
    blowfish_set_key(&m_context, static_cast<size_t>(key.size()),
                     reinterpret_cast<const uint8_t *>(key.constData()));
    m_initialised = true;
    return true;
}

QByteArray BlowfishCipher::keyFromPassPhrase(const QByteArray &passPhrase)
{
    return QCryptographicHash::hash(passPhrase, QCryptographicHash::Md5).toHex();
}
