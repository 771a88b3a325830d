/*
 * Installs handlers for message boxes, file dialogs and input dialogs through Dialogs. Each
 * handler records the request and answers from its own queue, falling back to a default once that
 * queue is empty. The destructor installs empty handlers in their place.
 */
#include "DialogSeam.h"

#include <QCheckBox>

DialogSeam::DialogSeam()
{
    // For each box the order is: record it, let the observer look, tick the check box, then
    // answer. The observer therefore sees the box as the program built it.
    Dialogs::setBoxHandler([this](const Dialogs::Box &box) {
        m_boxes << box;
        if (m_boxObserver)
            m_boxObserver(box);
        // A check-box answer of -1, the value before setCheckBoxAnswer is called, leaves the box
        // as the program made it.
        if (box.checkBox && m_checkBoxAnswer >= 0)
            box.checkBox->setChecked(m_checkBoxAnswer == 1);
        // For example, after answerBoxes({YesRole}) the first box gets YesRole, and every later
        // box gets the default role, which is AcceptRole unless set.
        return m_roles.isEmpty() ? m_defaultRole : m_roles.dequeue();
    });
    Dialogs::setFileHandler([this](const Dialogs::FileRequest &request) {
        m_fileRequests << request;
        return m_files.isEmpty() ? m_defaultFile : m_files.dequeue();
    });
    Dialogs::setInputHandler([this](const Dialogs::InputRequest &request) {
        m_inputRequests << request;
        if (request.checkBox && m_checkBoxAnswer >= 0)
            request.checkBox->setChecked(m_checkBoxAnswer == 1);
        return m_inputs.isEmpty() ? m_defaultInput : m_inputs.dequeue();
    });
}

DialogSeam::~DialogSeam()
{
    Dialogs::setBoxHandler({});
    Dialogs::setFileHandler({});
    Dialogs::setInputHandler({});
}

void DialogSeam::answerBoxes(const QList<QMessageBox::ButtonRole> &roles)
{
    for (const QMessageBox::ButtonRole role : roles)
        m_roles.enqueue(role);
}

void DialogSeam::setBoxObserver(std::function<void(const Dialogs::Box &)> observer)
{
    m_boxObserver = std::move(observer);
}

void DialogSeam::setDefaultRole(QMessageBox::ButtonRole role)
{
    m_defaultRole = role;
}

void DialogSeam::setCheckBoxAnswer(bool checked)
{
    m_checkBoxAnswer = checked ? 1 : 0;
}

const QList<Dialogs::Box> &DialogSeam::boxes() const
{
    return m_boxes;
}

void DialogSeam::answerFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        m_files.enqueue(path);
}

void DialogSeam::setDefaultFile(const QString &path)
{
    m_defaultFile = path;
}

const QList<Dialogs::FileRequest> &DialogSeam::fileRequests() const
{
    return m_fileRequests;
}

void DialogSeam::answerInputs(const QList<QVariant> &answers)
{
    for (const QVariant &answer : answers)
        m_inputs.enqueue(answer);
}

void DialogSeam::setDefaultInput(const QVariant &answer)
{
    m_defaultInput = answer;
}

const QList<Dialogs::InputRequest> &DialogSeam::inputRequests() const
{
    return m_inputRequests;
}

// Defaults, the observer and the check-box answer are kept; only queued answers and recorded
// requests go.
void DialogSeam::clear()
{
    m_roles.clear();
    m_boxes.clear();
    m_files.clear();
    m_fileRequests.clear();
    m_inputs.clear();
    m_inputRequests.clear();
}
