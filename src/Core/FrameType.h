#ifndef FRAMETYPE_H
#define FRAMETYPE_H

#include <QMetaType>

// The pages of the main window. The numbers travel in signals and are stored
// as the last play mode, so they must never be renumbered. Scoped, because
// several page names are also class names (FormsDetector).
enum class FrameType : int {
    Blank = 0,
    Index = 1,
    AccountSettings = 2,
    Keyring = 3,
    PlayByContest = 4,
    PlayByContestsList = 5,
    PlayByPrizes = 6,
    PlayByDetailedList = 7,
    WheelGame = 8,
    Chat = 9,
    Contact = 10,
    ReloadUserData = 11,
    ShowContest = 12,
    OpenURL = 13,
    OpenURLWithReferer = 14,
    FormsDetector = 15
};

Q_DECLARE_METATYPE(FrameType)

#endif // FRAMETYPE_H
