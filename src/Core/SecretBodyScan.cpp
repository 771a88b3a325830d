#include "SecretBodyScan.h"

#include "SecretMask.h"
#include "SecretMatcher.h"

#include <QTextCodec>
#include <QTextDecoder>

namespace {

// The encodings whose characters of ASCII hold a NUL byte, and how many
// bytes each of their units takes.
struct WideEncoding {
    const char *name;
    int width;
};
constexpr WideEncoding WideEncodings[] = {{"UTF-16LE", 2}, {"UTF-16BE", 2}, {"UTF-32LE", 4}, {"UTF-32BE", 4}};
constexpr int WidestUnit = 4;

// Every byte, a NUL's and those after it too.
QString latin1Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

} // namespace

struct SecretBodyScan::Decoding {
    std::unique_ptr<QTextDecoder> decoder;
    // The last characters decoded, that a secret found later may begin in.
    QString carry;
};

SecretBodyScan::SecretBodyScan(const QStringList &secrets)
    : m_bytes(SecretMask::matcherFor(secrets, SecretMatcher::Reading::Bytes))
{
    // The forms of the bytes' reading hold the written ones.
    m_reach = m_bytes->getLongestReading() + 1;
}

SecretBodyScan::~SecretBodyScan() = default;

bool SecretBodyScan::read(const QByteArray &bytes)
{
    if (m_found || bytes.isEmpty() || m_bytes->getSecrets().isEmpty())
        return m_found;
    if (m_decodings.empty() && bytes.contains('\0'))
        startDecodings();
    if (!m_found)
        m_found = readBytes(bytes);
    for (Decoding &decoding : m_decodings) {
        if (m_found)
            break;
        m_found = readDecoded(decoding, bytes);
    }
    keepTail(bytes);
    return m_found;
}

bool SecretBodyScan::isFound() const
{
    return m_found;
}

// A unit of the widest encoding for each unit that a reading may take.
int SecretBodyScan::getReachBytes() const
{
    return WidestUnit * m_reach;
}

bool SecretBodyScan::readBytes(const QByteArray &bytes)
{
    return scan(*m_bytes, m_carry, latin1Text(bytes));
}

// From the bytes kept of the pieces before, each decoding from a place of
// the body that starts one of its units.
void SecretBodyScan::startDecodings()
{
    m_text = SecretMask::matcherFor(m_bytes->getSecrets(), SecretMatcher::Reading::Text);
    const qint64 keptFrom = m_read - m_tail.size();
    for (const WideEncoding &encoding : WideEncodings) {
        QTextCodec *const codec = QTextCodec::codecForName(encoding.name);
        if (!codec)
            continue;
        Decoding decoding;
        decoding.decoder.reset(codec->makeDecoder());
        const QByteArray kept = m_tail.mid(int((encoding.width - keptFrom % encoding.width) % encoding.width));
        if (!m_found && !kept.isEmpty())
            m_found = readDecoded(decoding, kept);
        m_decodings.push_back(std::move(decoding));
    }
    m_tail = QByteArray();
}

bool SecretBodyScan::readDecoded(Decoding &decoding, const QByteArray &bytes) const
{
    return scan(*m_text, decoding.carry, decoding.decoder->toUnicode(bytes));
}

// A secret either lies within the piece, or begins in what was kept of the
// pieces before and ends early in this one.
bool SecretBodyScan::scan(const SecretMatcher &matcher, QString &carry, const QString &text) const
{
    if (matcher.isFoundIn(text))
        return true;
    if (!carry.isEmpty() && matcher.isFoundIn(carry + text.left(m_reach)))
        return true;
    carry = text.size() >= m_reach ? text.right(m_reach) : (carry + text).right(m_reach);
    return false;
}

// Only while no decoding has begun: the decodings keep their own.
void SecretBodyScan::keepTail(const QByteArray &bytes)
{
    m_read += bytes.size();
    if (!m_decodings.empty())
        return;
    const int kept = getReachBytes();
    m_tail = bytes.size() >= kept ? bytes.right(kept) : (m_tail + bytes).right(kept);
}
