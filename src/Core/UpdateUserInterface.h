#ifndef UPDATEUSERINTERFACE_H
#define UPDATEUSERINTERFACE_H

#include <QString>

class QWidget;

// What the updater shows the member: the announcement of a new version and
// the progress of the setup download. The updater is core code and must not
// build widgets itself; the windows layer provides the real dialogs, tests a
// recorder.
class UpdateUserInterface
{
public:
    virtual ~UpdateUserInterface() = default;

    // An information box without parent window, with the single button OK;
    // returns once the member has closed it.
    virtual void showInformation(const QString &title, const QString &text) = 0;

    // An application-modal progress window over parent (which may be null),
    // that the member cannot cancel. Shown at once.
    virtual void openProgress(QWidget *parent) = 0;
    virtual void setProgress(int value, int maximum) = 0;
    virtual void closeProgress() = 0;
};

#endif // UPDATEUSERINTERFACE_H
