// The cipher of the member's data and of the update channel's files, with and
// without padding. Whatever the key: what is enciphered deciphers to itself;
// deciphering never gives a partial result; a padded cleartext that comes out
// enciphers back to the very ciphertext it came from.
#include "FuzzSupport.h"

#include "BlowfishCipher.h"

namespace {

constexpr int BlockSize = 8;

void checkEncipherment(const QByteArray &key, bool padding, const QByteArray &clearText)
{
    BlowfishCipher cipher(key);
    cipher.setPaddingEnabled(padding);
    const QByteArray cipherText = cipher.encrypt(clearText);
    const bool enciphers = !key.isEmpty() && !clearText.isEmpty()
                           && (padding || clearText.size() % BlockSize == 0);
    FUZZ_CHECK(cipherText.isEmpty() != enciphers, QString::fromLatin1(clearText.toHex()));
    if (!enciphers)
        return;
    const int expectedSize = padding ? (clearText.size() / BlockSize + 1) * BlockSize : clearText.size();
    FUZZ_CHECK(cipherText.size() == expectedSize, QString::number(cipherText.size()));

    BlowfishCipher decipher(key);
    decipher.setPaddingEnabled(padding);
    FUZZ_CHECK(decipher.decrypt(cipherText) == clearText, QString::fromLatin1(clearText.toHex()));
}

void checkDecipherment(const QByteArray &key, bool padding, const QByteArray &cipherText)
{
    BlowfishCipher cipher(key);
    cipher.setPaddingEnabled(padding);
    const QByteArray clearText = cipher.decrypt(cipherText);
    const bool wholeBlocks = !cipherText.isEmpty() && cipherText.size() % BlockSize == 0;
    if (key.isEmpty() || !wholeBlocks) {
        FUZZ_CHECK(clearText.isEmpty(), QString::fromLatin1(cipherText.toHex()));
        return;
    }
    if (!padding) {
        FUZZ_CHECK(clearText.size() == cipherText.size(), QString::fromLatin1(cipherText.toHex()));
        FUZZ_CHECK(cipher.encrypt(clearText) == cipherText, QString::fromLatin1(cipherText.toHex()));
        return;
    }
    // A padding that does not check out gives nothing (and so does a block of
    // padding alone); anything else is the whole cleartext.
    if (clearText.isEmpty())
        return;
    FUZZ_CHECK(cipherText.size() - clearText.size() >= 1 && cipherText.size() - clearText.size() <= BlockSize,
               QString::fromLatin1(cipherText.toHex()));
    FUZZ_CHECK(cipher.encrypt(clearText) == cipherText, QString::fromLatin1(cipherText.toHex()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool padding = input.ConsumeBool();
    const bool enciphering = input.ConsumeBool();
    const QByteArray key = Fuzz::bytes(input, 80);
    const QByteArray text = Fuzz::remainingBytes(input);
    if (enciphering)
        checkEncipherment(key, padding, text);
    else
        checkDecipherment(key, padding, text);
    return 0;
}
