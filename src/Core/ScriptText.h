#ifndef SCRIPTTEXT_H
#define SCRIPTTEXT_H

#include <QString>

// Text from a page, the service or the member that goes into a script the
// program evaluates. Quoting only the quote would let a trailing backslash,
// a line break or a line separator end the literal and run what follows as
// script.
class ScriptText
{
public:
    ScriptText() = delete;

    // The text, to stand between single or double quotes of a script
    // literal: backslash, both quotes, carriage return, line feed, U+2028,
    // U+2029 and every other control character escaped. The literal then
    // reads back as exactly the text.
    static QString escaped(const QString &text);
};

#endif // SCRIPTTEXT_H
