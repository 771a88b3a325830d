#ifndef TOLVIRESOURCES_H
#define TOLVIRESOURCES_H

#include <QStringList>

// The pictures, fonts, icons and style sheets compiled into the program live
// in a static library; nothing would pull them into the executable unless
// something calls for them, so this does, once, before they are first used.
class TolviResources
{
public:
    static void init();

    // The compiled-in fonts, in the order the application registers them,
    // as file names under ":/fonts/resources/".
    static QStringList getFontFiles();
    static QString getFontPath(const QString &file);
};

#endif // TOLVIRESOURCES_H
