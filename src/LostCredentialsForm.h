#ifndef LOSTCREDENTIALSFORM_H
#define LOSTCREDENTIALSFORM_H

#include "PendingReply.h"

#include <QDialog>
#include <QString>
#include <QUrl>

class QComboBox;
class ServerRequest;
class QLineEdit;

// Asks the service to send a member who cannot log in, at the member's
// e-mail address, either the way to change the password or the login. The
// answer is shown in a box; nobody is logged in here.
class LostCredentialsForm : public QDialog
{
    Q_OBJECT

public:
    enum Mode { LostPassword = 0, LostLogin = 1, ChooseProblem = 2 };

    LostCredentialsForm(int mode, QWidget *parent);
    ~LostCredentialsForm() override;

    // The service's contact page for the member, offered in the answers.
    static QUrl getContactURL();

    // Closing abandons a pending answer.
    void done(int result) override;

private slots:
    void slot_processForm();
    void slot_processServerResponse();

private:
    // Which request a submission sends: in ChooseProblem mode, the problem
    // chosen at that moment.
    Mode getRequestedMode() const;
    static ServerRequest buildRequest(Mode requested, const QString &email);
    void showAnswer(int error, const QString &usedEmail);

    static QString getMessage(int error, const QString &usedEmail);

    int mode;
    QComboBox *comboProblem = nullptr;
    QLineEdit *inputEmail = nullptr;
    PendingReply reply;
};

#endif // LOSTCREDENTIALSFORM_H
