#ifndef SECRETMATCHER_H
#define SECRETMATCHER_H

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// Finds known secrets in a text, each written in any of the forms a line, a
// page or a reply gives it, the forms mixed from one character to the next:
// as itself (a secret of hexadecimal digits, as the key is, in either case),
// percent-encoded (from UTF-8, or from the single byte of a Western page, as
// JavaScript's escape() also writes it, with %u beyond; once more in an
// address quoted in another), form-encoded (a blank as "+"), escaped in a
// quoted text (as JSON, the toolkit's debug stream and PHP write them, \x of
// a byte or of a code point, also quoted again) or as an HTML character
// reference (named, or numbered as a browser reads it); in bytes, also as
// its bytes in every encoding the engine decodes (Reading::Bytes).
//
// Every form of every character of every secret is compiled once, into one
// automaton that reads the text in a single pass: the cost of a search
// hardly grows with the number of secrets. Built for one list of secrets and
// never changed afterwards, so threads may share it.
class SecretMatcher
{
public:
    // Places of a text, as [start, end), sorted.
    using Spans = QVector<QPair<int, int>>;

    enum class Reading {
        // The text as written (a line, a decoded page).
        Text,
        // Bytes as they came, each read as the character of its number
        // (Latin-1): each character of a secret is also found as its bytes
        // in every encoding the web engine decodes (UTF-8, UTF-16 and UTF-32
        // of either byte order, the sets of one byte a character:
        // EngineCharsets), besides its written forms, whose ASCII reads the
        // same in every encoding that extends ASCII.
        Bytes,
    };

    explicit SecretMatcher(const QStringList &secrets, Reading reading = Reading::Text);
    ~SecretMatcher();

    SecretMatcher(const SecretMatcher &) = delete;
    SecretMatcher &operator=(const SecretMatcher &) = delete;

    const QStringList &getSecrets() const;

    // Every place where one of the secrets is written (the longest reading
    // from each start), overlapping places merged, so that a secret
    // overlapping another or itself is hidden whole. Between two of its
    // characters a secret may run across one of the cuts (places the
    // writer did not write, sorted), which are left out of the places.
    Spans find(const QString &text, const Spans &cuts = {}) const;

    // Whether the text holds one of the secrets; stops at the first.
    bool isFoundIn(const QString &text) const;

    // The most characters a reading of one secret may take: no secret read
    // in a text runs further than this from where it starts.
    int getLongestReading() const;

    // Whether every secret is written in ASCII: bytes of any encoding that
    // extends ASCII then read the same.
    bool isAscii() const;

private:
    struct Automaton;
    class Scan;

    QStringList m_secrets;
    std::unique_ptr<const Automaton> m_automaton;
};

#endif // SECRETMATCHER_H
