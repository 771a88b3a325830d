/*
 * Registers the compiled-in resource bundle and names the bundled fonts, each found by prefixing
 * its file name with the resource font folder.
 */
#include "TolviResources.h"

#include <QtGlobal>

void TolviResources::init()
{
    Q_INIT_RESOURCE(tolvi_resources);
}

QStringList TolviResources::getFontFiles()
{
    return {
        QStringLiteral("LiberationSans-Regular.ttf"),
        QStringLiteral("LiberationSans-Bold.ttf"),
        QStringLiteral("LiberationSans-Italic.ttf"),
        QStringLiteral("LiberationSans-BoldItalic.ttf"),
        QStringLiteral("Digits.ttf"),
        QStringLiteral("Icons.ttf"),
        QStringLiteral("Helvetica.ttf"),
    };
}

QString TolviResources::getFontPath(const QString &file)
{
    // Any name gets the prefix, listed by getFontFiles or not.
    return QStringLiteral(":/fonts/resources/") + file;
}
