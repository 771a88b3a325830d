#ifndef REGISTRATIONFORM_H
#define REGISTRATIONFORM_H

#include "PendingReply.h"

#include <QDialog>
#include <QList>
#include <QNetworkCookie>
#include <QString>

class QComboBox;
class QJsonArray;
class QLineEdit;

// The sign-up dialog: a country, a login, a password and an e-mail address
// go to the service, which checks them and creates the account. The request
// goes out without the member's cookies; they are put back once it ends.
class RegistrationForm : public QDialog
{
    Q_OBJECT

public:
    explicit RegistrationForm(QWidget *parent);
    ~RegistrationForm() override;

    // Read by the caller once the dialog has closed: the account's login and
    // the password chosen, to log in with.
    bool isRegistered() const;
    const QString &getLogin() const;
    const QString &getPassword() const;

    void centerOn(QWidget *widget);

    // Closing abandons a pending answer and puts the cookies back.
    void done(int result) override;

private slots:
    void slot_processForm();
    void slot_processServerResponse();

private:
    void buildForm();
    // The warning of the first blank field; empty when all are filled.
    QString getMissingField(const QString &login, const QString &password, const QString &email) const;
    void setCookiesAside();
    void putCookiesBack();
    void acceptRegistration(const QJsonValue &userData);
    void abandonReply();

    static QString getErrorsMessage(const QJsonArray &errors);
    static QString getErrorParagraph(const QString &key);

    QComboBox *comboCountry = nullptr;
    QLineEdit *inputLogin = nullptr;
    QLineEdit *inputPassword = nullptr;
    QLineEdit *inputEmail = nullptr;
    PendingReply reply;
    bool registered = false;
    QString login;
    QString password;

    // What the pending request carries and what it set aside.
    QString submittedLogin;
    QString submittedPassword;
    QList<QNetworkCookie> cookiesAside;
};

#endif // REGISTRATIONFORM_H
