#include "SecretBodyScan.h"

#include "SecretMask.h"
#include "SecretMatcher.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QTextDecoder>

#include <algorithm>

namespace {

// The toolkit's numbers of the encodings the scan tells apart.
constexpr int MibUsAscii = 3;
constexpr int MibLatin1 = 4;
constexpr int MibUtf8 = 106;
constexpr int MibUtf16BigEndian = 1013;
constexpr int MibUtf16LittleEndian = 1014;
constexpr int MibUtf16 = 1015;
constexpr int MibWindows1252 = 2252;

// A character of any encoding read here takes at most this many bytes,
// with the shifts of the encodings that keep a state.
constexpr int BytesPerCharacter = 8;
// Where a document declares its charset, as a browser looks for it.
constexpr int HeadBytes = 1024;

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return uchar(byte) < 0x80; });
}

// Every byte, a NUL's and those after it too.
QString latin1Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

bool isUtf16(const QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == MibUtf16 || mib == MibUtf16BigEndian || mib == MibUtf16LittleEndian;
}

// UTF-8 and the Western single bytes are read in any case; browsers read a
// page said to be Latin-1 or ASCII as Western.
bool isReadAnyway(const QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == MibUtf8 || mib == MibWindows1252 || mib == MibLatin1 || mib == MibUsAscii;
}

// Whether the encoding reads every ASCII byte as that character, whatever
// came before: not one that shifts into other characters on an escape, a
// "+" or a "~{".
bool readsAsciiAsItself(QTextCodec *codec)
{
    QByteArray probe;
    for (int byte = 0; byte < 0x80; ++byte)
        probe.append(char(byte));
    probe.append("+AGE-~{AB~}\x1b$BAB\x1b(B");
    return codec->toUnicode(probe) == latin1Text(probe);
}

// The charset the start of a document declares, lower-cased: an HTML page
// in a meta element ("<meta charset=koi8-r>", "content=\"text/html;
// charset=koi8-r\""), an XML document in its declaration ("encoding=
// \"iso-8859-7\""). Empty where it declares none, or not whole yet.
QByteArray declaredCharset(const QByteArray &head)
{
    static const QRegularExpression declaration(
        QStringLiteral("(?:charset|encoding)\\s*=\\s*[\"']?\\s*([A-Za-z0-9._:-]+)(?=[\\s\"';/>?])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = declaration.match(latin1Text(head));
    return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

} // namespace

struct SecretBodyScan::Reading {
    // The toolkit's number of its encoding; 0 for single bytes.
    int mib = 0;
    // None: each byte is the character of the same number.
    std::unique_ptr<QTextDecoder> decoder;
    // Reads an ASCII byte as that character and keeps no state between
    // characters: a piece of ASCII reads the same in every such reading.
    bool readsAscii = false;
    // The last characters read, that a secret found later may begin in.
    QString carry;
};

SecretBodyScan::SecretBodyScan(const QStringList &secrets, const QByteArray &contentType)
    : m_matcher(SecretMask::matcherFor(secrets))
{
    if (m_matcher->getSecrets().isEmpty())
        return;
    m_reach = m_matcher->getLongestReading() + 1;
    // Secrets of ASCII read the same in every encoding that reads ASCII as
    // itself.
    if (m_matcher->isAscii()) {
        addReading(nullptr, true);
    } else {
        addReading(QTextCodec::codecForMib(MibUtf8), true);
        addReading(QTextCodec::codecForMib(MibWindows1252), true);
    }
    // The engine takes the charset of the headers before the document's own.
    QTextCodec *const stated = QTextCodec::codecForName(charsetOf(contentType));
    m_headRead = stated != nullptr;
    if (stated)
        addStated(stated);
}

SecretBodyScan::~SecretBodyScan() = default;

QByteArray SecretBodyScan::charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &parameter : contentType.split(';')) {
        const int equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value.toLower();
    }
    return QByteArray();
}

void SecretBodyScan::addReading(QTextCodec *codec, bool readsAscii)
{
    Reading reading;
    if (codec) {
        reading.mib = codec->mibEnum();
        reading.decoder.reset(codec->makeDecoder());
    }
    reading.readsAscii = readsAscii;
    m_readings.push_back(std::move(reading));
}

void SecretBodyScan::addStated(QTextCodec *codec)
{
    const bool read = std::any_of(m_readings.cbegin(), m_readings.cend(),
                                  [codec](const Reading &reading) { return reading.mib == codec->mibEnum(); });
    if (read || isReadAnyway(codec))
        return;
    if (isUtf16(codec)) {
        if (!m_utf16)
            startUtf16();
        return;
    }
    const bool readsAscii = readsAsciiAsItself(codec);
    if (readsAscii && m_matcher->isAscii())
        return;
    addReading(codec, readsAscii);
    readKept(m_readings.back(), 1);
}

// Both byte orders: a mark may say one, a page's script read the other.
void SecretBodyScan::startUtf16()
{
    m_utf16 = true;
    for (const int mib : {MibUtf16LittleEndian, MibUtf16BigEndian}) {
        addReading(QTextCodec::codecForMib(mib), false);
        readKept(m_readings.back(), 2);
    }
}

// A reading that joins late reads first the bytes kept from the pieces
// before, from a place of the body that starts a character of its width.
void SecretBodyScan::readKept(Reading &reading, int width)
{
    const qint64 keptFrom = m_read - m_tail.size();
    const QByteArray kept = m_tail.mid(int((width - keptFrom % width) % width));
    if (!kept.isEmpty() && readThrough(reading, kept))
        m_found = true;
}

// Until the engine would have read the document's declaration: one that
// is whole joins its charset's reading, which reads the start again.
void SecretBodyScan::readHead(const QByteArray &bytes)
{
    m_headRead = m_read + bytes.size() >= HeadBytes;
    QTextCodec *const declared = QTextCodec::codecForName(declaredCharset((m_tail + bytes).left(HeadBytes)));
    // A document in UTF-16 cannot declare so in the ASCII the declaration
    // is read in: browsers take it as UTF-8.
    if (!declared || isUtf16(declared))
        return;
    m_headRead = true;
    addStated(declared);
}

bool SecretBodyScan::opensWithUtf16Mark(const QByteArray &bytes) const
{
    if (m_read >= 2)
        return false;
    const QByteArray opening = (m_tail + bytes).left(2);
    return opening == "\xff\xfe" || opening == "\xfe\xff";
}

bool SecretBodyScan::read(const QByteArray &bytes)
{
    if (m_found || m_readings.empty() || bytes.isEmpty())
        return m_found;
    if (!m_headRead)
        readHead(bytes);
    if (!m_utf16 && (bytes.contains('\0') || opensWithUtf16Mark(bytes)))
        startUtf16();
    const bool ascii = isAscii(bytes);
    std::vector<Reading *> sharing;
    for (Reading &reading : m_readings) {
        if (m_found)
            break;
        if (ascii && reading.readsAscii && !(reading.decoder && reading.decoder->needsMoreData()))
            sharing.push_back(&reading);
        else if (readThrough(reading, bytes))
            m_found = true;
    }
    if (!m_found && !sharing.empty() && readShared(bytes, sharing))
        m_found = true;
    keepTail(bytes);
    return m_found;
}

bool SecretBodyScan::isFound() const
{
    return m_found;
}

int SecretBodyScan::getReachBytes() const
{
    return BytesPerCharacter * m_reach;
}

// A secret either lies within the piece, or begins in what a reading kept
// of the pieces before and ends early in this one.
bool SecretBodyScan::readShared(const QByteArray &bytes, const std::vector<Reading *> &sharing)
{
    const QString text = latin1Text(bytes);
    if (scan(text))
        return true;
    const QString opening = text.left(m_reach);
    for (Reading *reading : sharing) {
        if (!reading->carry.isEmpty() && scan(reading->carry + opening))
            return true;
        reading->carry = lastCharacters(reading->carry, text);
    }
    return false;
}

bool SecretBodyScan::readThrough(Reading &reading, const QByteArray &bytes)
{
    const QString text = reading.decoder ? reading.decoder->toUnicode(bytes) : latin1Text(bytes);
    const QString joined = reading.carry + text;
    if (scan(joined))
        return true;
    reading.carry = joined.right(m_reach);
    return false;
}

bool SecretBodyScan::scan(const QString &text) const
{
    return m_matcher->isFoundIn(text);
}

QString SecretBodyScan::lastCharacters(const QString &before, const QString &text) const
{
    if (text.size() >= m_reach)
        return text.right(m_reach);
    return (before + text).right(m_reach);
}

// The document's start too, while its declaration may come.
void SecretBodyScan::keepTail(const QByteArray &bytes)
{
    m_read += bytes.size();
    const int kept = m_headRead ? getReachBytes() : std::max(getReachBytes(), HeadBytes);
    if (bytes.size() >= kept)
        m_tail = bytes.right(kept);
    else
        m_tail = (m_tail + bytes).right(kept);
}
