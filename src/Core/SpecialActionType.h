#ifndef SPECIALACTIONTYPE_H
#define SPECIALACTIONTYPE_H

#include <QMetaType>

// What the service's pages and the native contest list ask the main window
// to do with a contest. The numbers travel from the service's pages, so they
// must never be renumbered.
enum class SpecialActionType : int {
    PlayContest = 0,
    NextContest = 1,
    IgnoreContest = 2
};

Q_DECLARE_METATYPE(SpecialActionType)

#endif // SPECIALACTIONTYPE_H
