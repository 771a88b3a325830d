#ifndef DIALOGS_H
#define DIALOGS_H

#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QDialog;
class QInputDialog;
class QObject;
class QWidget;

// Every message box, file dialog and input dialog of the program goes
// through here. A test installs handlers that answer them (a box by the role
// of the button to press) without any window in the way; without handlers
// they are the toolkit's own dialogs.
class Dialogs
{
public:
    // What a box asked, as a handler sees it.
    struct Box {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QString informativeText;
        QStringList buttonTexts;
        QList<QMessageBox::ButtonRole> buttonRoles;
        QString checkBoxText;
        QCheckBox *checkBox = nullptr; // a handler may tick it before answering
    };
    // The role of the button to press; InvalidRole closes the box without a
    // button (as its title bar's close button would).
    using BoxHandler = std::function<QMessageBox::ButtonRole(const Box &)>;

    struct FileRequest {
        bool save = false;
        QString caption;
        QString path;
        QString filter;
    };
    // The chosen path; empty for a cancelled dialog.
    using FileHandler = std::function<QString(const FileRequest &)>;

    struct InputRequest {
        QString title;
        QString label;
        QVariant value;      // text, number or item proposed
        QStringList items;   // for a choice among items
        QString checkBoxText = QString();
        QCheckBox *checkBox = nullptr; // a handler may tick it before answering
    };
    // The answer, or an invalid QVariant for a cancelled dialog.
    using InputHandler = std::function<QVariant(const InputRequest &)>;

    // Modal boxes. exec returns the button pressed, or null when the box was
    // closed without one (its escape button, when it has one), or deleted
    // meanwhile with its parent (then the caller must not touch it again).
    static QAbstractButton *exec(QMessageBox &box);
    static QMessageBox::StandardButton information(QWidget *parent, const QString &title,
                                                   const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title,
                                               const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // A window-modal box that does not block the caller: done receives the
    // button pressed (or null) from the event loop; the box deletes itself.
    static void open(QMessageBox *box, QObject *context,
                     std::function<void(QAbstractButton *)> done = {});

    // The boxes and questions that pages open themselves block no window:
    // the caller keeps the page's own view from the member meanwhile. Each is
    // shown, then waited for in an event loop of its own until it is
    // answered or closed, or until that loop is ended from outside (the
    // program quitting): then it is still visible on return. The button
    // pressed, or null (closed without one, or deleted meanwhile: then the
    // caller must not touch it again).
    static QAbstractButton *waitFor(QMessageBox &box);
    // A dialog asking for a text, fitted as getText's; checkBox, when given,
    // stands under the field.
    static QInputDialog *textDialog(QWidget *parent, const QString &title, const QString &label,
                                    const QString &text, QCheckBox *checkBox = nullptr);
    // The text confirmed in such a dialog, or an invalid value; label as the
    // caller wrote it.
    static QVariant waitFor(QInputDialog &dialog, const QString &label, QCheckBox *checkBox = nullptr);

    // File dialogs: the chosen path, or an empty text.
    static QString getSaveFileName(QWidget *parent, const QString &caption,
                                   const QString &path, const QString &filter = QString());
    static QString getOpenFileName(QWidget *parent, const QString &caption,
                                   const QString &path, const QString &filter = QString());
    // A save dialog that does not block the caller: done receives the chosen
    // path (empty when cancelled) from the event loop, unless context is gone.
    static void askSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                                const QString &filter, QObject *context,
                                std::function<void(const QString &)> done);

    // Input dialogs; ok tells whether the member confirmed.
    static QString getText(QWidget *parent, const QString &title, const QString &label,
                           QLineEdit::EchoMode mode, const QString &text, bool *ok);
    static int getInt(QWidget *parent, const QString &title, const QString &label,
                      int value, int minimum, int maximum, bool *ok);
    static QString getItem(QWidget *parent, const QString &title, const QString &label,
                           const QStringList &items, int current, bool *ok);

    // Links in a box's rich text lead to the member's browser, web
    // addresses only: any other address is refused with a warning. Every
    // box shown through here is guarded so.
    static void guardLinks(QMessageBox &box);
    static bool openLink(const QString &link);

    // Test seams; an empty handler gives the toolkit's dialogs back.
    static void setBoxHandler(BoxHandler handler);
    static void setFileHandler(FileHandler handler);
    static void setInputHandler(InputHandler handler);

private:
    static QMessageBox::StandardButton showStandardBox(QMessageBox::Icon icon, QWidget *parent,
                                                       const QString &title, const QString &text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton);
    static Box describe(const QMessageBox &box);
    static QAbstractButton *answer(QMessageBox &box);
    static QVariant askInput(const InputRequest &request, const std::function<QVariant()> &show);
};

#endif // DIALOGS_H
