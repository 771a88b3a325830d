#ifndef SECRETBODYSCAN_H
#define SECRETBODYSCAN_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTextDecoder;
class SecretMatcher;

// The reading of a body (a page, a script, a reply) for the member's known
// secrets, in every encoding the engine may decode it from, whatever the
// body says of its own: which declaration the engine obeys (the headers', a
// meta element's far down or after a false one in a comment, a byte-order
// mark's, the page's for its scripts) is not predicted. Each secret is
// looked for as its bytes in UTF-8, UTF-16 and UTF-32 of either order and
// in every set of one byte a character that the engine reads, all at once
// in one reading of the bytes, as well as in its written forms (escaped,
// percent-encoded, HTML references: SecretMatcher), whose ASCII the
// encodings that extend ASCII write as it is. Written forms in UTF-16 or
// UTF-32 hold the NUL byte of each of their ASCII characters: once a body
// holds one, it is also decoded in those four, from a little before it.
// The body may come in pieces of any size: a secret written across two of
// them is found all the same, and what is held meanwhile does not grow with
// the body.
class SecretBodyScan
{
public:
    explicit SecretBodyScan(const QStringList &secrets);
    ~SecretBodyScan();

    SecretBodyScan(const SecretBodyScan &) = delete;
    SecretBodyScan &operator=(const SecretBodyScan &) = delete;

    // Reads the next bytes of the body. True once one of the secrets was
    // found, whatever comes afterwards.
    bool read(const QByteArray &bytes);
    bool isFound() const;

    // How many of the last bytes read a secret that a later read finds may
    // have begun in: none of the bytes before them is part of it.
    int getReachBytes() const;

private:
    struct Decoding;

    bool readBytes(const QByteArray &bytes);
    void startDecodings();
    bool readDecoded(Decoding &decoding, const QByteArray &bytes) const;
    bool scan(const SecretMatcher &matcher, QString &carry, const QString &text) const;
    void keepTail(const QByteArray &bytes);

    // Every form in every encoding, on the bytes as they came.
    std::shared_ptr<const SecretMatcher> m_bytes;
    // The written forms, on a text decoded.
    std::shared_ptr<const SecretMatcher> m_text;
    // The most units one reading of a secret takes, and one more.
    int m_reach = 0;
    // The last of the bytes as they came, that a secret may begin in.
    QString m_carry;
    std::vector<Decoding> m_decodings;
    // The last bytes read, for the decodings that begin late.
    QByteArray m_tail;
    qint64 m_read = 0;
    bool m_found = false;
};

#endif // SECRETBODYSCAN_H
