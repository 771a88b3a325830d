#ifndef TOOLKITTRANSLATION_H
#define TOOLKITTRANSLATION_H

class QCoreApplication;
class QLocale;

// The toolkit's own texts (the standard buttons of boxes and button rows,
// its dialogs) in the member's language, from the translations installed
// with the toolkit ("qt_" and the locale's name, in its translations
// directory).
class ToolkitTranslation
{
public:
    // Installs the translation on the application, which owns it. Installed
    // even when the toolkit has none for the locale: its texts then stay
    // as they are built in. True when one was found.
    static bool install(QCoreApplication *application, const QLocale &locale);
};

#endif // TOOLKITTRANSLATION_H
