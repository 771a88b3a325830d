/*
 * Loads the toolkit's own translation for a locale from its installed translations path, then
 * installs the translator whether or not the load succeeded.
 */
#include "ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool ToolkitTranslation::install(QCoreApplication *application, const QLocale &locale)
{
    auto *translator = new QTranslator(application);
    const bool found = translator->load(QStringLiteral("qt_") + locale.name(),
                                        QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(translator);
    return found;
}
