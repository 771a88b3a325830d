#ifndef PLAINJSON_H
#define PLAINJSON_H

#include <QString>
#include <QStringList>

// Tells whether a text is JSON that every reader of the detection document
// reads alike, so that it can be copied into that document as it stands
// instead of being parsed and written again: what the strict grammar
// allows, without what readers take differently (a number with an
// exponent or more digits than a double keeps, half of a surrogate pair, a
// mark before the text, nesting deeper than a description goes).
//
// A text that is not plain may still be JSON: its reader decides.
class PlainJson
{
public:
    // Whether the text is one object with at least one member, none of the
    // reserved names among its own members (written without escapes).
    static bool isPlainObject(const QString &text, const QStringList &reserved);
};

#endif // PLAINJSON_H
