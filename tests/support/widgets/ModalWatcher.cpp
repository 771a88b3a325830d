/*
 * Answers dialogs across the whole application while the watcher lives. An application event
 * filter sees each Show event, records the dialogs that its Boxes mode selects, and defers the
 * handler, or a reject, to the next pass of the event loop.
 */
#include "ModalWatcher.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

ModalWatcher::ModalWatcher(Handler handler, Boxes boxes)
    : m_handler(std::move(handler))
    , m_boxes(boxes)
{
    qApp->installEventFilter(this);
}

ModalWatcher::~ModalWatcher()
{
    qApp->removeEventFilter(this);
}

const QStringList &ModalWatcher::getShown() const
{
    return m_shown;
}

bool ModalWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog)
        return false;
    const bool box = qobject_cast<QMessageBox *>(dialog);
    // The boxes pages open block no window.
    const bool pageBox = m_boxes == Boxes::Taken && (box || qobject_cast<QInputDialog *>(dialog));
    // A dialog that is not modal passes unless it is a page box, and in Left mode a message box
    // passes even when it is modal.
    if (!(dialog->isModal() || pageBox) || (m_boxes == Boxes::Left && box))
        return false;
    m_shown << QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral(": ")
                   + dialog->windowTitle();
    const QPointer<QDialog> guard(dialog);
    // Deferred so that the dialog's own event loop is running when the dialog is answered. The
    // QPointer skips a dialog that has already been destroyed by then.
    QTimer::singleShot(0, this, [this, guard] {
        if (!guard)
            return;
        if (m_handler)
            m_handler(guard);
        else
            guard->reject();
    });
    return false;
}
