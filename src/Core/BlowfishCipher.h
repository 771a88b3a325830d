#ifndef BLOWFISHCIPHER_H
#define BLOWFISHCIPHER_H

#include <QByteArray>

#include <nettle/blowfish.h>

// Blowfish in electronic-codebook mode: every 8-byte block is handled alone,
// without an initialisation vector or chaining, as the service enciphers its
// payloads. The key schedule runs once, on the first operation that needs it.
// Every failure gives an empty array, never a partial result.
class BlowfishCipher
{
public:
    explicit BlowfishCipher(const QByteArray &key);

    // The key the program's script libraries are enciphered with: the MD5
    // digest of a pass phrase, as 32 lower-case hexadecimal characters. The
    // program and the build step that enciphers the libraries share it.
    static QByteArray keyFromPassPhrase(const QByteArray &passPhrase);

    // Padding adds n bytes of value n (1 to 8) before enciphering and checks
    // and strips them after deciphering.
    void setPaddingEnabled(bool enabled);
    bool isPaddingEnabled() const;

    QByteArray encrypt(const QByteArray &clearText);
    QByteArray decrypt(const QByteArray &cipherText);

private:
    bool init();

    QByteArray m_key;
    bool m_initialised = false;
    bool m_padding = false;
    blowfish_ctx m_context = {};
};

#endif // BLOWFISHCIPHER_H
