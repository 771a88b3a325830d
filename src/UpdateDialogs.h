#ifndef UPDATEDIALOGS_H
#define UPDATEDIALOGS_H

#include "UpdateUserInterface.h"

#include <QPointer>

class QProgressDialog;

// The updater's announcement box and setup download progress, as windows.
class UpdateDialogs : public UpdateUserInterface
{
public:
    UpdateDialogs() = default;
    ~UpdateDialogs() override;

    UpdateDialogs(const UpdateDialogs &) = delete;
    UpdateDialogs &operator=(const UpdateDialogs &) = delete;

    void showInformation(const QString &title, const QString &text) override;
    void openProgress(QWidget *parent) override;
    void setProgress(int value, int maximum) override;
    void closeProgress() override;

    // The open progress window, or null.
    QProgressDialog *getProgressDialog() const;

private:
    QPointer<QProgressDialog> m_progress;
};

#endif // UPDATEDIALOGS_H
