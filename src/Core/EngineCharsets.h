#ifndef ENGINECHARSETS_H
#define ENGINECHARSETS_H

#include <QByteArray>
#include <QStringList>

// The character sets of one byte a character in which the web engine reads
// a body when its headers or its document say so, whatever else the body
// says: those of its conversion library that have a MIME or an IANA name
// (a page loaded in each of them shows what was written), Western, Cyrillic,
// Greek, Thai... and the mainframes' EBCDIC sets, whose letters and digits
// are not ASCII's bytes. ISO-8859-16 is not among them: the engine shows a
// page said to be in it as Western.
class EngineCharsets
{
public:
    EngineCharsets() = delete;

    static const QStringList &singleByteNames();

    // Every byte that stands for the character (a code point) in one of
    // those sets; none for a character none of them writes.
    static QByteArray bytesOf(uint codePoint);
};

#endif // ENGINECHARSETS_H
