#include "Dialogs.h"

#include "ToolBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDebug>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

Dialogs::BoxHandler &boxHandler()
{
    static Dialogs::BoxHandler handler;
    return handler;
}

Dialogs::FileHandler &fileHandler()
{
    static Dialogs::FileHandler handler;
    return handler;
}

Dialogs::InputHandler &inputHandler()
{
    static Dialogs::InputHandler handler;
    return handler;
}

// The button that closing the box stands for, found as the toolkit finds it
// when the box is shown.
QAbstractButton *escapeButtonOf(const QMessageBox &box)
{
    if (box.escapeButton())
        return box.escapeButton();
    const QList<QAbstractButton *> buttons = box.buttons();
    if (buttons.size() == 1)
        return buttons.first();
    for (const QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
        for (QAbstractButton *button : buttons) {
            if (box.buttonRole(button) == role)
                return button;
        }
    }
    return nullptr;
}

// Window managers write a title over the window, in a bold face, between
// the frame's icon and its buttons, and cut what does not fit there; the
// toolkit sizes a dialog by what it holds (a message box leaves its title a
// little room, in a regular face). The room a title needs, with an icon and
// three buttons about as wide as the bar is high.
int titleRoom(const QWidget &dialog)
{
    QFont bold = dialog.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(dialog.windowTitle()) + 4 * (metrics.height() + 8);
}

// A box sizes itself from its layout whenever it is shown, whatever size
// it was given.
void fitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(titleRoom(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
}

// A label is text, whoever wrote it: no markup, and an ampersand is one
// (the label names its field's mnemonic). The dialog lays itself out once
// shown, as wide as what it holds: its label holds the title's room.
QInputDialog *inputDialog(QWidget *parent, const QString &title, const QString &label)
{
    auto *dialog = new QInputDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(QString(label).replace(QLatin1Char('&'), QLatin1String("&&")));
    for (QLabel *shown : dialog->findChildren<QLabel *>()) {
        shown->setTextFormat(Qt::PlainText);
        shown->setMinimumWidth(titleRoom(*dialog));
    }
    return dialog;
}

// Shown modally: what read takes from it once accepted, else an invalid
// value (cancelled, or gone with its parent meanwhile).
QVariant runInputDialog(QInputDialog *dialog, const std::function<QVariant(const QInputDialog &)> &read)
{
    const QPointer<QInputDialog> alive(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted && alive;
    const QVariant answer = accepted ? read(*dialog) : QVariant();
    delete alive.data();
    return answer;
}

// Shown without blocking any window, and waited for until it finishes or
// goes, or until the loop is ended from outside; whether it finished.
bool waitUnblocked(QDialog &dialog)
{
    // A box is modal unless told otherwise.
    dialog.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    return finished;
}

} // namespace

Dialogs::Box Dialogs::describe(const QMessageBox &box)
{
    Box description;
    description.icon = box.icon();
    description.title = box.windowTitle();
    description.text = box.text();
    description.informativeText = box.informativeText();
    for (QAbstractButton *button : box.buttons()) {
        description.buttonTexts << button->text();
        description.buttonRoles << box.buttonRole(button);
    }
    if (box.checkBox()) {
        description.checkBoxText = box.checkBox()->text();
        description.checkBox = box.checkBox();
    }
    return description;
}

// Presses the button of the role the test's handler chose, without showing
// the box; the box then records it as its clicked button.
QAbstractButton *Dialogs::answer(QMessageBox &box)
{
    const QMessageBox::ButtonRole role = boxHandler()(describe(box));
    QAbstractButton *pressed = nullptr;
    for (QAbstractButton *button : box.buttons()) {
        if (box.buttonRole(button) == role) {
            pressed = button;
            break;
        }
    }
    if (!pressed)
        pressed = escapeButtonOf(box);
    if (!pressed)
        return nullptr;
    pressed->click();
    return box.clickedButton();
}

QAbstractButton *Dialogs::exec(QMessageBox &box)
{
    if (boxHandler())
        return answer(box);
    guardLinks(box);
    fitTitle(box);
    // The box goes with its parent when that is deleted during the wait.
    const QPointer<QMessageBox> alive(&box);
    box.exec();
    return alive ? box.clickedButton() : nullptr;
}

QAbstractButton *Dialogs::waitFor(QMessageBox &box)
{
    if (boxHandler())
        return answer(box);
    guardLinks(box);
    fitTitle(box);
    const QPointer<QMessageBox> alive(&box);
    waitUnblocked(box);
    return alive ? box.clickedButton() : nullptr;
}

QInputDialog *Dialogs::textDialog(QWidget *parent, const QString &title, const QString &label, const QString &text,
                                  QCheckBox *checkBox)
{
    QInputDialog *dialog = inputDialog(parent, title, label);
    dialog->setTextValue(text);
    if (!checkBox)
        return dialog;
    // The dialog lays out its label, its field and its buttons once asked
    // for its size.
    dialog->sizeHint();
    auto *column = qobject_cast<QBoxLayout *>(dialog->layout());
    if (column)
        column->insertWidget(column->count() - 1, checkBox);
    else
        checkBox->setParent(dialog);
    return dialog;
}

QVariant Dialogs::waitFor(QInputDialog &dialog, const QString &label, QCheckBox *checkBox)
{
    if (inputHandler()) {
        InputRequest request{dialog.windowTitle(), label, dialog.textValue(), {}, QString(), checkBox};
        if (checkBox)
            request.checkBoxText = checkBox->text();
        return inputHandler()(request);
    }
    const QPointer<QInputDialog> alive(&dialog);
    const bool finished = waitUnblocked(dialog);
    if (!finished || !alive || dialog.result() != QDialog::Accepted)
        return QVariant();
    return dialog.textValue();
}

QMessageBox::StandardButton Dialogs::showStandardBox(QMessageBox::Icon icon, QWidget *parent,
                                                     const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return box.standardButton(exec(box));
}

QMessageBox::StandardButton Dialogs::information(QWidget *parent, const QString &title,
                                                 const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return showStandardBox(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Dialogs::warning(QWidget *parent, const QString &title,
                                             const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return showStandardBox(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Dialogs::critical(QWidget *parent, const QString &title,
                                              const QString &text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return showStandardBox(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Dialogs::question(QWidget *parent, const QString &title,
                                              const QString &text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return showStandardBox(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

void Dialogs::open(QMessageBox *box, QObject *context, std::function<void(QAbstractButton *)> done)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QMessageBox> guard(box);
    if (boxHandler()) {
        QTimer::singleShot(0, context, [guard, done]() {
            if (!guard)
                return;
            QAbstractButton *pressed = answer(*guard);
            if (done)
                done(pressed);
            guard->deleteLater();
        });
        return;
    }
    guardLinks(*box);
    fitTitle(*box);
    QObject::connect(box, &QMessageBox::finished, context, [guard, done]() {
        if (guard && done)
            done(guard->clickedButton());
    });
    box->open();
}

void Dialogs::guardLinks(QMessageBox &box)
{
    // The toolkit's box hands every link of its text to the desktop as it is.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (!label->openExternalLinks())
            continue;
        label->setOpenExternalLinks(false);
        QObject::connect(label, &QLabel::linkActivated, &openLink);
    }
}

bool Dialogs::openLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!ToolBox::isWebAddress(url)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Refused to open a link that is not a web address :"
                   << url.scheme();
        return false;
    }
    return QDesktopServices::openUrl(url);
}

QString Dialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                                 const QString &filter)
{
    if (fileHandler())
        return fileHandler()({true, caption, path, filter});
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

QString Dialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &path,
                                 const QString &filter)
{
    if (fileHandler())
        return fileHandler()({false, caption, path, filter});
    return QFileDialog::getOpenFileName(parent, caption, path, filter);
}

void Dialogs::askSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                              const QString &filter, QObject *context,
                              std::function<void(const QString &)> done)
{
    if (fileHandler()) {
        const FileRequest request{true, caption, path, filter};
        QTimer::singleShot(0, context, [request, done]() {
            done(fileHandler() ? fileHandler()(request) : QString());
        });
        return;
    }
    auto *dialog = new QFileDialog(parent, caption, path, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, context, [dialog, done](int result) {
        done(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
    });
    dialog->open();
}

QVariant Dialogs::askInput(const InputRequest &request, const std::function<QVariant()> &show)
{
    return inputHandler() ? inputHandler()(request) : show();
}

QString Dialogs::getText(QWidget *parent, const QString &title, const QString &label,
                         QLineEdit::EchoMode mode, const QString &text, bool *ok)
{
    const QVariant answer = askInput({title, label, text, {}}, [&]() {
        QInputDialog *dialog = inputDialog(parent, title, label);
        dialog->setTextEchoMode(mode);
        dialog->setTextValue(text);
        return runInputDialog(dialog, [](const QInputDialog &shown) { return QVariant(shown.textValue()); });
    });
    if (ok)
        *ok = answer.isValid();
    return answer.toString();
}

int Dialogs::getInt(QWidget *parent, const QString &title, const QString &label, int value,
                    int minimum, int maximum, bool *ok)
{
    const QVariant answer = askInput({title, label, value, {}}, [&]() {
        QInputDialog *dialog = inputDialog(parent, title, label);
        dialog->setInputMode(QInputDialog::IntInput);
        dialog->setIntRange(minimum, maximum);
        dialog->setIntValue(value);
        return runInputDialog(dialog, [](const QInputDialog &shown) { return QVariant(shown.intValue()); });
    });
    if (ok)
        *ok = answer.isValid();
    return answer.isValid() ? qBound(minimum, answer.toInt(), maximum) : value;
}

QString Dialogs::getItem(QWidget *parent, const QString &title, const QString &label,
                         const QStringList &items, int current, bool *ok)
{
    const QVariant answer = askInput({title, label, items.value(current), items}, [&]() {
        QInputDialog *dialog = inputDialog(parent, title, label);
        dialog->setComboBoxItems(items);
        dialog->setComboBoxEditable(false);
        dialog->setTextValue(items.value(current));
        return runInputDialog(dialog, [](const QInputDialog &shown) { return QVariant(shown.textValue()); });
    });
    if (ok)
        *ok = answer.isValid();
    return answer.toString();
}

void Dialogs::setBoxHandler(BoxHandler handler)
{
    boxHandler() = std::move(handler);
}

void Dialogs::setFileHandler(FileHandler handler)
{
    fileHandler() = std::move(handler);
}

void Dialogs::setInputHandler(InputHandler handler)
{
    inputHandler() = std::move(handler);
}
