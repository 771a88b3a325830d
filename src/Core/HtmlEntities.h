#ifndef HTMLENTITIES_H
#define HTMLENTITIES_H

#include <QString>

// The named character references of HTML 4 (PHP's htmlentities() writes
// these, and so do pages): "&eacute;" for "é", "&amp;" for "&".
class HtmlEntities
{
public:
    HtmlEntities() = delete;

    // The name of the character's reference ("eacute"), or an empty text.
    static QString nameOf(uint codePoint);

    // Whether the name is one of the references' ("eacute"; names are
    // case-sensitive: "Eacute" is another character).
    static bool isName(const QString &name);
};

#endif // HTMLENTITIES_H
