#ifndef SECRETBODYSCAN_H
#define SECRETBODYSCAN_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTextCodec;
class SecretMatcher;

// The reading of a body (a page, a script, a reply) for the member's known
// secrets, in every way the engine may decode it: as UTF-8 and as a Western
// page's single bytes, in the charset its type states or, failing that, the
// one its start declares (an HTML meta element, an XML declaration), and as
// UTF-16 of either byte order where its type or its byte-order mark says so
// or where it holds a NUL byte (no text of an encoding that extends ASCII
// does, while the engine reads an XML reply in UTF-16 without a mark, and a
// page's script may have any reply read as UTF-16). The body may come in
// pieces of any size: a secret written across two of them is found all the
// same, and what is held meanwhile does not grow with the body.
class SecretBodyScan
{
public:
    // The type as the body's headers state it ("text/html; charset=utf-16").
    SecretBodyScan(const QStringList &secrets, const QByteArray &contentType);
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

    // The charset a type states, lower-cased ("text/html; charset=\"UTF-16\""
    // gives "utf-16"); empty where it states none.
    static QByteArray charsetOf(const QByteArray &contentType);

private:
    struct Reading;

    void addReading(QTextCodec *codec, bool readsAscii);
    void addStated(QTextCodec *codec);
    void startUtf16();
    void readKept(Reading &reading, int width);
    void readHead(const QByteArray &bytes);
    bool opensWithUtf16Mark(const QByteArray &bytes) const;
    // The bytes read as ASCII once, for every reading that reads them so.
    bool readShared(const QByteArray &bytes, const std::vector<Reading *> &sharing);
    bool readThrough(Reading &reading, const QByteArray &bytes);
    bool scan(const QString &text) const;
    QString lastCharacters(const QString &before, const QString &text) const;
    void keepTail(const QByteArray &bytes);

    std::shared_ptr<const SecretMatcher> m_matcher;
    std::vector<Reading> m_readings;
    // The most characters one reading of a secret takes, and a little more.
    int m_reach = 0;
    bool m_utf16 = false;
    // Whether the charset the document may declare was looked for.
    bool m_headRead = false;
    // The last bytes read (the first, while the declaration may come), for
    // the readings that join late.
    QByteArray m_tail;
    qint64 m_read = 0;
    bool m_found = false;
};

#endif // SECRETBODYSCAN_H
