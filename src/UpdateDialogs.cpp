/*
 * Shows the updater's messages through the shared dialog helper and keeps a single
 * application-modal download progress window, opened by openProgress, fed by setProgress and
 * dismissed by closeProgress or the destructor.
 */
#include "UpdateDialogs.h"

#include "Dialogs.h"

#include <QProgressDialog>

UpdateDialogs::~UpdateDialogs()
{
    closeProgress();
}

void UpdateDialogs::showInformation(const QString &title, const QString &text)
{
    Dialogs::information(nullptr, title, text);
}

void UpdateDialogs::openProgress(QWidget *parent)
{
    // Opening again replaces any window still open, so only one is ever tracked.
    closeProgress();
    m_progress = new QProgressDialog(parent, Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->setLabelText(QStringLiteral("Téléchargement ..."));
    m_progress->setCancelButton(nullptr);
    m_progress->setAutoClose(true);
    // Zero removes the delay before the window shows itself.
    m_progress->setMinimumDuration(0);
    m_progress->show();
}

void UpdateDialogs::setProgress(int value, int maximum)
{
    // Calls before openProgress or after closeProgress do nothing.
    if (!m_progress)
        return;
    m_progress->setRange(0, maximum);
    m_progress->setValue(value);
}

// The window may still be handling the last progress event: it goes once
// control is back in the event loop.
void UpdateDialogs::closeProgress()
{
    if (!m_progress)
        return;
    m_progress->hide();
    m_progress->deleteLater();
    m_progress = nullptr;
}

QProgressDialog *UpdateDialogs::getProgressDialog() const
{
    return m_progress;
}
