#ifndef SCRIPTLIBRARIES_H
#define SCRIPTLIBRARIES_H

#include <QStringList>

// The script libraries that the forms detector runs: built into the program,
// and also published by the service for each client version. Both the loader
// and the refresh use this one list.
class ScriptLibraries
{
public:
    static const QString DetectorNotifier;
    static const QString Detector;
    static const QString Autofill;
    static const QString FormsChecker;
    // Compiled in only, never refreshed: the engine's built-ins, taken in
    // every document before its own scripts, with the channel through which
    // the program reaches the other libraries there.
    static const QString Builtins;

    // In the order in which the refresh queues them.
    static const QStringList &getFileNames();
};

#endif // SCRIPTLIBRARIES_H
