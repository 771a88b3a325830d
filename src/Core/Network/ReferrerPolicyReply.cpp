/*
 * Wraps a network reply and passes its body on unchanged, except for one referrer statement
 * inserted into HTML documents. relaySignals routes the inner reply's signals here, and
 * slot_metaDataChanged copies its metadata and decides whether to rewrite. Body bytes gather in
 * m_incoming until takeIncoming can place the statement, then move to m_buffer, which readData
 * drains. insertionPoint finds the place on the document's head; a UTF-16 head is read through
 * narrowed and the statement is written back through widened.
 */
#include "ReferrerPolicyReply.h"

#include <QNetworkRequest>
#include <QSslConfiguration>

#include <cstring>

namespace {

// Past this much, a document whose beginning still cannot be told (a long
// comment) gets the statement where the scan stands.
const int kLongestHead = 64 * 1024;

const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kCommentStart[] = "<!--";
const char kDoctypeStart[] = "<!doctype";

// How the document writes its characters: the statement must be written the
// same way.
enum class Encoding { Narrow, Utf16LittleEndian, Utf16BigEndian };

bool isBlank(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r'
           || character == '\f';
}

bool startsWithAt(const QByteArray &text, int at, const char *word)
{
    const int size = int(std::strlen(word));
    return text.size() - at >= size && qstrnicmp(text.constData() + at, word, uint(size)) == 0;
}

// True when what is left from at may still grow into a comment or a doctype.
bool mayBecomeMarkup(const QByteArray &text, int at)
{
    const int left = text.size() - at;
    // Only a remainder shorter than the 9-byte doctype marker can still be undecided, and it waits
    // while it matches the start of either marker. Example: "<!d" matches "<!doctype" and waits,
    // while "<h" matches neither. An empty remainder matches both, so a head of only blanks waits.
    return left < int(sizeof kDoctypeStart - 1)
           && (qstrnicmp(text.constData() + at, kCommentStart, uint(qMin(left, int(sizeof kCommentStart - 1)))) == 0
               || qstrnicmp(text.constData() + at, kDoctypeStart, uint(left)) == 0);
}

Encoding encodingOf(const QByteArray &head, const QByteArray &contentType)
{
    if (head.startsWith("\xFF\xFE"))
        return Encoding::Utf16LittleEndian;
    if (head.startsWith("\xFE\xFF"))
        return Encoding::Utf16BigEndian;
    const QByteArray type = contentType.toLower();
    // The big-endian name is tested first because "charset=utf-16" is also found inside
    // "charset=utf-16be". Any other name starting that way is taken as little-endian.
    if (type.contains("charset=utf-16be") || type.contains("charset=\"utf-16be\""))
        return Encoding::Utf16BigEndian;
    if (type.contains("charset=utf-16") || type.contains("charset=\"utf-16"))
        return Encoding::Utf16LittleEndian;
    return Encoding::Narrow;
}

// A UTF-16 head read one character a byte (anything outside ASCII as a byte
// that is no markup), so that one scan serves both encodings.
QByteArray narrowed(const QByteArray &head, Encoding encoding, int markSize)
{
    QByteArray narrow;
    // low is the index, within each two-byte unit, of the byte that carries the character: 0 for
    // little-endian, 1 for big-endian.
    const int low = encoding == Encoding::Utf16LittleEndian ? 0 : 1;
    // The loop starts past the mark and drops a last odd byte. Example: little-endian bytes
    // '<',0,'!',0 give "<!", and a unit with a nonzero other byte gives 0x80, which no marker
    // matches.
    for (int at = markSize; at + 1 < head.size(); at += 2) {
        const char character = head.at(at + low);
        narrow.append(head.at(at + 1 - low) == 0 && uchar(character) < 0x80 ? character : '\x80');
    }
    return narrow;
}

QByteArray widened(const QByteArray &narrow, Encoding encoding)
{
    QByteArray wide;
    for (const char character : narrow) {
        if (encoding == Encoding::Utf16LittleEndian)
            wide.append(character).append('\0');
        else
            wide.append('\0').append(character);
    }
    return wide;
}

} // namespace

const QByteArray ReferrerPolicyReply::PolicyElement("<meta name=\"referrer\" content=\"origin\">");

ReferrerPolicyReply::ReferrerPolicyReply(QNetworkReply *reply, QObject *parent)
    : QNetworkReply(parent)
    , m_reply(reply)
{
    // reply must not be null: its request, operation and address are copied at once, so this reply
    // reports them as its own.
    setRequest(m_reply->request());
    setOperation(m_reply->operation());
    setUrl(m_reply->url());
    // Opened unbuffered because the body lives in m_buffer, so readData is its only source.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    relaySignals();
}

int ReferrerPolicyReply::insertionPoint(const QByteArray &head, bool complete)
{
    int at = head.startsWith(kUtf8Mark) ? int(sizeof kUtf8Mark - 1) : 0;
    for (;;) {
        while (at < head.size() && isBlank(head.at(at)))
            ++at;
        if (startsWithAt(head, at, kCommentStart)) {
            const int end = head.indexOf("-->", at + int(sizeof kCommentStart - 1));
            if (end < 0)
                return complete ? at : -1;
            at = end + 3;
            continue;
        }
        if (startsWithAt(head, at, kDoctypeStart)) {
            // The statement goes right after the doctype's '>'. Example: "<!DOCTYPE html><html>"
            // gives 15, the first byte of "<html>". An unclosed doctype in a complete head puts
            // the statement at the end.
            const int end = head.indexOf('>', at);
            if (end < 0)
                return complete ? head.size() : -1;
            return end + 1;
        }
        // Only a partial remainder such as "<!-" waits. Once the head is complete, or the
        // remainder can no longer become a marker, the statement goes where the scan stands.
        if (!complete && mayBecomeMarkup(head, at))
            return -1;
        return at;
    }
}

ReferrerPolicyReply::~ReferrerPolicyReply()
{
    if (!m_reply)
        return;
    // Not deleted here: the manager deletes every reply left at its own end,
    // this one and the inner one alike, from one list made beforehand.
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->abort();
    m_reply->deleteLater();
}

void ReferrerPolicyReply::relaySignals()
{
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ReferrerPolicyReply::slot_metaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &ReferrerPolicyReply::slot_readyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ReferrerPolicyReply::slot_finished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &QNetworkReply::uploadProgress);
    connect(m_reply, &QNetworkReply::encrypted, this, &QNetworkReply::encrypted);
    connect(m_reply, &QNetworkReply::sslErrors, this, &QNetworkReply::sslErrors);
}

void ReferrerPolicyReply::slot_metaDataChanged()
{
    for (int attribute = QNetworkRequest::HttpStatusCodeAttribute; attribute < QNetworkRequest::User; ++attribute) {
        const auto code = QNetworkRequest::Attribute(attribute);
        const QVariant value = m_reply->attribute(code);
        if (value.isValid())
            setAttribute(code, value);
    }
    for (const RawHeaderPair &header : m_reply->rawHeaderPairs())
        setRawHeader(header.first, header.second);
    setUrl(m_reply->url());

    const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const bool redirected = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
    // Only a non-redirected reply whose type starts with text/html, in any case, is rewritten;
    // every other body passes through byte for byte.
    m_rewrite = !redirected && type.startsWith(QLatin1String("text/html"), Qt::CaseInsensitive);
    // How long the statement is depends on how the document writes its
    // characters, not known yet: the length is left unsaid.
    if (m_rewrite)
        setRawHeader("Content-Length", QByteArray());
    emit metaDataChanged();
}

void ReferrerPolicyReply::slot_readyRead()
{
    // Bytes pile up in m_incoming, and readyRead goes out only once some are readable, never while
    // the head is still undecided.
    m_incoming += m_reply->readAll();
    if (takeIncoming(false))
        emit readyRead();
}

void ReferrerPolicyReply::slot_finished()
{
    // Already ended, as when abort ended this reply, so the end is not announced twice.
    if (isFinished())
        return;
    m_incoming += m_reply->readAll();
    const bool readable = takeIncoming(true);
    if (readable)
        emit readyRead();
    end(m_reply->error());
}

void ReferrerPolicyReply::end(NetworkError code)
{
    if (code != NoError)
        setError(code, m_reply->errorString());
    setFinished(true);
    if (code != NoError) {
        // Both the current and the deprecated error signal are emitted so that connections to
        // either fire; the deprecation warning is silenced around the latter.
        emit errorOccurred(code);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        emit QNetworkReply::error(code);
        QT_WARNING_POP
    }
    emit finished();
}

bool ReferrerPolicyReply::takeIncoming(bool complete)
{
    if (m_incoming.isEmpty())
        return false;
    if (!m_rewrite || m_written) {
        m_buffer += m_incoming;
        m_incoming.clear();
        return true;
    }
    // The body is scanned from its first byte on each call, because m_incoming keeps every byte
    // until the statement is written.
    const Encoding encoding = encodingOf(m_incoming, m_reply->rawHeader("Content-Type"));
    const bool marked = m_incoming.startsWith("\xFF\xFE") || m_incoming.startsWith("\xFE\xFF");
    const int markSize = encoding != Encoding::Narrow && marked ? 2 : 0;
    const QByteArray scanned = encoding == Encoding::Narrow ? m_incoming : narrowed(m_incoming, encoding, markSize);
    int point = insertionPoint(scanned, complete);
    // The reply waits for more until the raw head reaches kLongestHead (64 KiB). Past that, the
    // head is scanned as complete, so an unclosed comment gets the statement before it.
    if (point < 0 && m_incoming.size() < kLongestHead)
        return false;
    if (point < 0)
        point = insertionPoint(scanned, true);
    const int width = encoding == Encoding::Narrow ? 1 : 2;
    // The narrow point maps back to bytes. Example: a marked little-endian head with point 15 gets
    // the UTF-16 statement at byte 2 + 15 × 2 = 32.
    m_incoming.insert(markSize + point * width,
                      encoding == Encoding::Narrow ? PolicyElement : widened(PolicyElement, encoding));
    m_written = true;
    m_buffer += m_incoming;
    m_incoming.clear();
    return true;
}

void ReferrerPolicyReply::abort()
{
    if (isFinished())
        return;
    m_reply->abort();
    // The inner reply says it ended as it aborts; should it not, this one
    // ends here all the same.
    if (!isFinished())
        end(OperationCanceledError);
    close();
}

void ReferrerPolicyReply::close()
{
    m_reply->close();
    QNetworkReply::close();
}

qint64 ReferrerPolicyReply::bytesAvailable() const
{
    return m_buffer.size() + QNetworkReply::bytesAvailable();
}

bool ReferrerPolicyReply::isSequential() const
{
    return true;
}

void ReferrerPolicyReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    m_reply->setReadBufferSize(size);
}

qint64 ReferrerPolicyReply::readData(char *data, qint64 maxSize)
{
    // With the buffer empty, -1 marks the end once finished; 0 only means nothing is readable yet.
    if (m_buffer.isEmpty())
        return isFinished() ? -1 : 0;
    const int size = int(qMin<qint64>(maxSize, m_buffer.size()));
    std::memcpy(data, m_buffer.constData(), size_t(size));
    m_buffer.remove(0, size);
    return size;
}

void ReferrerPolicyReply::sslConfigurationImplementation(QSslConfiguration &configuration) const
{
    configuration = m_reply->sslConfiguration();
}
