/*
 * Maps each character to every byte that writes it in a list of single-byte character sets.
 * singleByteNames holds the set names; on its first call bytesOf builds a table by decoding all
 * 256 byte values through each set's QTextCodec and filing each byte under the character it
 * yields, then answers by lookup. Sets that Qt cannot find, or that do not decode one character
 * per byte, are left out, so the table covers only the sets available at run time.
 */
#include "EngineCharsets.h"

#include <QHash>
#include <QTextCodec>

namespace {

// Each set's table of 256 characters, turned round: for each character, the
// bytes that stand for it. Made once, on first use, on whichever thread.
QHash<uint, QByteArray> makeBytesByCharacter()
{
    // All 256 byte values in order, so that position n of the decoded string is the character byte
    // n stands for.
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));
    QHash<uint, QByteArray> bytes;
    for (const QString &name : EngineCharsets::singleByteNames()) {
        QTextCodec *const codec = QTextCodec::codecForName(name.toLatin1());
        // A name the Qt build has no codec for is skipped rather than stopping the whole table.
        if (!codec)
            continue;
        const QString table = codec->toUnicode(everyByte);
        // A set the toolkit does not read one byte a character.
        if (table.size() != everyByte.size())
            continue;
        for (int byte = 0; byte < table.size(); ++byte) {
            const QChar character = table.at(byte);
            // Bytes a set leaves undefined decode to the replacement character and are not filed,
            // and a lone surrogate half is not a character of its own.
            if (character == QChar::ReplacementCharacter || character.isSurrogate())
                continue;
            // Keyed by one UTF-16 unit, so only characters of the Basic Multilingual Plane are
            // found; a character written by byte 0x41 in one set and 0xC1 in another gets both
            // bytes, in the order the sets are listed, and a byte met again is kept once.
            QByteArray &standing = bytes[character.unicode()];
            if (!standing.contains(char(byte)))
                standing.append(char(byte));
        }
    }
    return bytes;
}

} // namespace

const QStringList &EngineCharsets::singleByteNames()
{
    // The order of this list is the order in which bytesOf's result lists the bytes of a
    // character.
    static const QStringList names{
        // Western Europe (Latin-1 read as Windows-1252, Latin-9) and the rest of Europe.
        QStringLiteral("windows-1252"), QStringLiteral("ISO-8859-1"), QStringLiteral("ISO-8859-15"),
        QStringLiteral("windows-1250"), QStringLiteral("windows-1251"), QStringLiteral("windows-1253"),
        QStringLiteral("windows-1254"), QStringLiteral("windows-1255"), QStringLiteral("windows-1256"),
        QStringLiteral("windows-1257"), QStringLiteral("windows-1258"), QStringLiteral("ISO-8859-2"),
        QStringLiteral("ISO-8859-3"), QStringLiteral("ISO-8859-4"), QStringLiteral("ISO-8859-5"),
        QStringLiteral("ISO-8859-6"), QStringLiteral("ISO-8859-7"), QStringLiteral("ISO-8859-8"),
        QStringLiteral("ISO-8859-9"), QStringLiteral("ISO-8859-10"), QStringLiteral("ISO-8859-13"),
        QStringLiteral("ISO-8859-14"), QStringLiteral("KOI8-R"), QStringLiteral("KOI8-U"),
        QStringLiteral("TIS-620"),
        // Apple's, HP's and Adobe's.
        QStringLiteral("macintosh"), QStringLiteral("x-mac-centraleurroman"), QStringLiteral("x-mac-cyrillic"),
        QStringLiteral("x-mac-greek"), QStringLiteral("x-mac-turkish"), QStringLiteral("hp-roman8"),
        QStringLiteral("Adobe-Standard-Encoding"),
        // The PC's code pages.
        QStringLiteral("IBM437"), QStringLiteral("IBM775"), QStringLiteral("IBM850"), QStringLiteral("cp851"),
        QStringLiteral("IBM852"), QStringLiteral("IBM855"), QStringLiteral("IBM857"), QStringLiteral("IBM00858"),
        QStringLiteral("IBM860"), QStringLiteral("IBM861"), QStringLiteral("IBM862"), QStringLiteral("IBM863"),
        QStringLiteral("IBM864"), QStringLiteral("IBM865"), QStringLiteral("IBM866"), QStringLiteral("IBM868"),
        QStringLiteral("IBM869"),
        // EBCDIC.
        QStringLiteral("IBM037"), QStringLiteral("IBM273"), QStringLiteral("IBM277"), QStringLiteral("IBM278"),
        QStringLiteral("IBM280"), QStringLiteral("IBM284"), QStringLiteral("IBM285"), QStringLiteral("IBM290"),
        QStringLiteral("IBM297"), QStringLiteral("IBM420"), QStringLiteral("IBM424"), QStringLiteral("IBM500"),
        QStringLiteral("IBM870"), QStringLiteral("IBM871"), QStringLiteral("IBM918"), QStringLiteral("IBM1026"),
        QStringLiteral("IBM1047"), QStringLiteral("IBM01140"), QStringLiteral("IBM01141"),
        QStringLiteral("IBM01142"), QStringLiteral("IBM01143"), QStringLiteral("IBM01144"),
        QStringLiteral("IBM01145"), QStringLiteral("IBM01146"), QStringLiteral("IBM01147"),
        QStringLiteral("IBM01148"), QStringLiteral("IBM01149"), QStringLiteral("IBM-Thai"),
    };
    return names;
}

QByteArray EngineCharsets::bytesOf(uint codePoint)
{
    // Built on the first call only; C++11 runs a local static's initialiser once even when threads
    // race on that call.
    static const QHash<uint, QByteArray> bytes = makeBytesByCharacter();
    // A code point none of the sets writes gives an empty QByteArray.
    return bytes.value(codePoint);
}
