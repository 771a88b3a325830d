/*
 * Defines the library file names once. getFileNames lists four of them and leaves out Builtins,
 * which is compiled in only and never refreshed.
 */
#include "ScriptLibraries.h"

const QString ScriptLibraries::DetectorNotifier = QStringLiteral("Tolvi.DetectorNotifier.lib.js");
const QString ScriptLibraries::Detector = QStringLiteral("Tolvi.Detector.lib.js");
const QString ScriptLibraries::Autofill = QStringLiteral("Tolvi.Autofill.lib.js");
const QString ScriptLibraries::FormsChecker = QStringLiteral("Tolvi.FormsChecker.lib.js");
const QString ScriptLibraries::Builtins = QStringLiteral("TolviBuiltins.js");

const QStringList &ScriptLibraries::getFileNames()
{
    static const QStringList names{DetectorNotifier, Detector, Autofill, FormsChecker};
    return names;
}
