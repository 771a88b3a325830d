#ifndef DIALOGSEAM_H
#define DIALOGSEAM_H

#include "Dialogs.h"

#include <QList>
#include <QQueue>
#include <QVariant>

#include <functional>

// Answers the program's boxes, file dialogs and input dialogs while it
// lives, and records what they asked. Boxes are answered by the role of the
// button to press: from the queue of answers first, then the default role.
//
//     DialogSeam dialogs;
//     dialogs.answerBoxes({QMessageBox::YesRole});
//     ... run the code that asks ...
//     QCOMPARE(dialogs.boxes().size(), 1);
//     QCOMPARE(dialogs.boxes().first().title, QString("Attention"));
class DialogSeam
{
public:
    DialogSeam();
    ~DialogSeam();

    DialogSeam(const DialogSeam &) = delete;
    DialogSeam &operator=(const DialogSeam &) = delete;

    // Boxes.
    void answerBoxes(const QList<QMessageBox::ButtonRole> &roles);
    // Used once the queue is empty; AcceptRole unless set.
    void setDefaultRole(QMessageBox::ButtonRole role);
    // Ticks the check box of the next boxes and input dialogs that have one,
    // before answering.
    void setCheckBoxAnswer(bool checked);
    const QList<Dialogs::Box> &boxes() const;
    // Called as each box is asked, before it is answered: to look at the
    // program's state while the box is up.
    void setBoxObserver(std::function<void(const Dialogs::Box &)> observer);

    // File dialogs: the queued paths first, then the default (empty: cancel).
    void answerFiles(const QStringList &paths);
    void setDefaultFile(const QString &path);
    const QList<Dialogs::FileRequest> &fileRequests() const;

    // Input dialogs: the queued answers first, then the default (invalid:
    // cancel).
    void answerInputs(const QList<QVariant> &answers);
    void setDefaultInput(const QVariant &answer);
    const QList<Dialogs::InputRequest> &inputRequests() const;

    void clear();

private:
    QQueue<QMessageBox::ButtonRole> m_roles;
    QMessageBox::ButtonRole m_defaultRole = QMessageBox::AcceptRole;
    int m_checkBoxAnswer = -1;
    QList<Dialogs::Box> m_boxes;
    std::function<void(const Dialogs::Box &)> m_boxObserver;

    QQueue<QString> m_files;
    QString m_defaultFile;
    QList<Dialogs::FileRequest> m_fileRequests;

    QQueue<QVariant> m_inputs;
    QVariant m_defaultInput;
    QList<Dialogs::InputRequest> m_inputRequests;
};

#endif // DIALOGSEAM_H
