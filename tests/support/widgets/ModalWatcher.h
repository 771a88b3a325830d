#ifndef MODALWATCHER_H
#define MODALWATCHER_H

#include <QObject>
#include <QStringList>

#include <functional>

class QDialog;

// Stands for the member in front of the program's own modal dialogs (not
// its message boxes, which DialogSeam answers, unless told to take them too
// where they are shown for real, with the boxes and questions of pages,
// which block no window) while it lives: records each dialog shown,
// as "ClassName: window title", then hands it to the handler from the
// dialog's event loop. Without a handler the dialog is cancelled.
//
//     ModalWatcher dialogs;
//     ... run the code that opens a dialog ...
//     QCOMPARE(dialogs.getShown(), QStringList{"RegistrationForm: Inscription"});
class ModalWatcher : public QObject
{
public:
    using Handler = std::function<void(QDialog *)>;
    enum class Boxes { Left, Taken };

    explicit ModalWatcher(Handler handler = {}, Boxes boxes = Boxes::Left);
    ~ModalWatcher() override;

    const QStringList &getShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
    const Boxes m_boxes;
    QStringList m_shown;
};

#endif // MODALWATCHER_H
