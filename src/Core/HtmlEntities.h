#ifndef HTMLENTITIES_H
#define HTMLENTITIES_H

#include <QString>

// The character references of HTML, read as a browser reads them: named
// ("&eacute;", "&period;", the old names without ";" such as "&eacute"),
// and numbered in decimal or hexadecimal, with any number of leading zeros
// and with or without the closing ";" ("&#233;", "&#0233", "&#xE9").
// Pages and PHP write a text's characters so.
class HtmlEntities
{
public:
    HtmlEntities() = delete;

    // Where the reference stands decides how an old name without ";" reads:
    // in an attribute's value, followed by "=" or a letter or digit, it is
    // no reference ("?a=1&copy=2" is an address's two variables).
    enum Context { InText, InAttribute };

    struct Reference {
        // After the reference; -1 when none opens where it was looked for.
        int end = -1;
        // What the reference stands for: one character, a few names two.
        QString characters;
    };

    // The reference that opens at `at`, on its '&'.
    static Reference read(const QString &text, int at, Context context);
};

#endif // HTMLENTITIES_H
