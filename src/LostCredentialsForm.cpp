/*
 * Shows a dialog that asks for an email address so that a lost login or password can be recovered.
 * The mode sets the title and, for ChooseProblem only, adds a combo box where the member picks
 * which one was lost. OK builds the recovery request for that choice and watches it through reply.
 * The answer's error code then selects a French HTML message, shown as an information or warning
 * box. Both done and the destructor abandon the watched reply.
 */
#include "LostCredentialsForm.h"

#include "Connectivity.h"
#include "Dialogs.h"
#include "NavigationMenu.h"
#include "RemoteLog.h"
#include "ServerRequest.h"
#include "ServerResponse.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {

// Names this file in every remote error report that report sends.
const char SourceFile[] = "LostCredentialsForm";

// The service's answer codes in order from 0. getMessage gives each one its own text; any other
// value gets genericMessage.
enum AnswerCode { Sent = 0, InvalidAddress, MissingAddress, AddressNotWorking, AlreadySent,
                  SendingFailed, UnknownAddress };

void report(uint code, const char *function, const QString &text, int line)
{
    RemoteLog::instance()->sendError(code, function, text, SourceFile, line);
}

// Escapes the URL so that it can be placed inside an href attribute of the rich-text messages.
QString escapedURL(const QUrl &url)
{
    return url.toString().toHtmlEscaped();
}

// The link to the contact page that ends most answers.
QString contactLink()
{
    // Ends with </p> but opens none, so every caller must have opened the paragraph first.
    return QStringLiteral("<a href=\"") + escapedURL(LostCredentialsForm::getContactURL())
           + QStringLiteral("\" title=\"Page de contact\">notre formulaire</a>.</p>");
}

QString helpParagraph()
{
    return QStringLiteral("<p>Si vous rencontrez des difficultés, contactez-nous via ") + contactLink();
}

QString genericMessage()
{
    // The fallback message points at the web page for Connectivity::PerteInfos instead of the
    // contact form.
    const QUrl page(Connectivity::instance()->getURL(Connectivity::PerteInfos));
    return QStringLiteral("<p>Une erreur est survenue.</p><p>Veuillez réessayer plus tard ou utiliser notre "
                          "<a href=\"")
           + escapedURL(page) + QStringLiteral("\">page web</a>.</p>");
}

} // namespace

LostCredentialsForm::LostCredentialsForm(int mode, QWidget *parent)
    : QDialog(parent),
      mode(mode)
{
    // Rows are added in this order: the problem combo (ChooseProblem only), then the email, then
    // the buttons.
    auto *form = new QFormLayout(this);
    // Any mode other than LostLogin and ChooseProblem gets the password title. The combo box is
    // created only in ChooseProblem mode, and getRequestedMode checks for it.
    switch (mode) {
    case LostLogin:
        setWindowTitle(QStringLiteral("Récuperation de votre adresse email"));
        break;
    case ChooseProblem:
        setWindowTitle(QStringLiteral("Récuperer vos informations de connexion"));
        comboProblem = new QComboBox(this);
        // The item data holds the mode as an int, and getRequestedMode reads it back.
        comboProblem->addItem(QStringLiteral("J'ai perdu mon mot de passe"), int(LostPassword));
        comboProblem->addItem(QStringLiteral("J'ai perdu mon identifiant"), int(LostLogin));
        form->addRow(QStringLiteral("Quel est le problème ?"), comboProblem);
        break;
    default:
        setWindowTitle(QStringLiteral("Récuperation de votre mot de passe"));
        break;
    }

    inputEmail = new QLineEdit(this);
    form->addRow(QStringLiteral("Entrez votre adresse email"), inputEmail);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &LostCredentialsForm::slot_processForm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    form->addRow(buttons);
}

LostCredentialsForm::~LostCredentialsForm()
{
    reply.abandon(this);
}

QUrl LostCredentialsForm::getContactURL()
{
    // The same page as the navigation bar's contact button.
    return NavigationMenu::getContactURL();
}

void LostCredentialsForm::done(int result)
{
    reply.abandon(this);
    QDialog::done(result);
}

LostCredentialsForm::Mode LostCredentialsForm::getRequestedMode() const
{
    // For example, with "J'ai perdu mon identifiant" selected the data is LostLogin. Any other
    // data, and any mode but LostLogin, falls to LostPassword.
    if (comboProblem)
        return comboProblem->currentData().toInt() == LostLogin ? LostLogin : LostPassword;
    return mode == LostLogin ? LostLogin : LostPassword;
}

void LostCredentialsForm::slot_processForm()
{
    // A second OK while a request waits is ignored, so at most one request is in flight.
    if (reply.isPending())
        return;
    const Mode requested = getRequestedMode();
    // Trimmed, so an address made only of spaces counts as empty: a warning is shown and nothing
    // is sent.
    const QString email = inputEmail->text().trimmed();
    if (email.isEmpty()) {
        Dialogs::warning(this, QStringLiteral("Information manquante"),
                         QStringLiteral("Merci de compléter votre adresse email."));
        return;
    }
    // If watching fails, the failure is only reported remotely. The member sees no message and may
    // press OK again.
    if (!reply.watch(buildRequest(requested, email).generateRequest(false), this,
                     &LostCredentialsForm::slot_processServerResponse))
        report(1021, Q_FUNC_INFO, QStringLiteral("Unable to generate the request !"), __LINE__);
}

ServerRequest LostCredentialsForm::buildRequest(Mode requested, const QString &email)
{
    // Login recovery sends submitted=1; password recovery sends mode=request and
    // request_submitted=1. Both then add the email.
    ServerRequest request(requested == LostLogin ? Connectivity::MemberLoginRecovery
                                                 : Connectivity::MemberPassRecovery,
                          true);
    if (requested == LostLogin) {
        request.addPOSTVariable(QStringLiteral("submitted"), QStringLiteral("1"), true);
    } else {
        request.addPOSTVariable(QStringLiteral("mode"), QStringLiteral("request"), true);
        request.addPOSTVariable(QStringLiteral("request_submitted"), QStringLiteral("1"), true);
    }
    request.addPOSTVariable(QStringLiteral("email"), email, true);
    return request;
}

void LostCredentialsForm::slot_processServerResponse()
{
    // Idle again from here on, so that closing the dialog below leaves the
    // answer being read alone.
    ServerResponse response(true);
    // An answer that cannot be parsed is only reported, and the dialog stays open with no message.
    if (reply.read(response) != ServerResponse::Parsed) {
        report(1022, Q_FUNC_INFO, QStringLiteral("Unable to read server response : ") + response.getLastError(),
               __LINE__);
        return;
    }
    // Shows the address as the service echoes it back in used_email, not the typed one.
    showAnswer(response.getError(), response.getCustomVariable(QStringLiteral("used_email")).toString());
}

void LostCredentialsForm::showAnswer(int error, const QString &usedEmail)
{
    // The address is HTML-escaped here, so getMessage receives text that is already safe to embed.
    const QString message = getMessage(error, usedEmail.toHtmlEscaped());
    // Sent closes the dialog and informs. AlreadySent also closes but warns. Every other code
    // leaves the dialog open so the address can be corrected.
    if (error == Sent) {
        close();
        Dialogs::information(this, QStringLiteral("Message envoyé"), message);
        return;
    }
    if (error == AlreadySent)
        close();
    Dialogs::warning(this, QStringLiteral("Information érronée"), message);
}

QString LostCredentialsForm::getMessage(int error, const QString &usedEmail)
{
    const QString bold = QStringLiteral("<b>") + usedEmail + QStringLiteral("</b>");
    switch (error) {
    case Sent:
        return QStringLiteral("<p>Procédure de changement de mot de passe envoyée sur \"") + usedEmail
               + QStringLiteral("\".<br />Veuillez vérifier votre boîte email et suivre les instructions. "
                                "Merci.</p><p></p>")
               + helpParagraph();
    case InvalidAddress:
        return QStringLiteral("<p>L'adresse email ") + bold
               + QStringLiteral(" n'est pas valide, merci de corriger.</p>") + helpParagraph();
    case MissingAddress:
        return QStringLiteral("<p>Merci de compléter votre adresse email.</p>");
    case AddressNotWorking:
        return QStringLiteral("<p>Votre adresse email ") + bold
               + QStringLiteral(" ne semble pas fonctionner.</p><p>Pourriez-vous nous contacter via ")
               + contactLink();
    case AlreadySent:
        return QStringLiteral("<p>Un message a été envoyé il y à moins de 10 minutes sur votre adresse email ")
               + bold + QStringLiteral(", merci de vérifier.</p>");
    case SendingFailed:
        return QStringLiteral("<p>Une erreur est survenue pendant l'envoi de votre message, veuillez nous en "
                              "excuser.</p>")
               + helpParagraph();
    case UnknownAddress:
        return QStringLiteral("<p>Votre adresse email ") + bold
               + QStringLiteral(" ne figure pas dans notre liste d'utilisateurs.</p>") + helpParagraph();
    // Any code outside 0–6, such as -1, gets the generic message.
    default:
        return genericMessage();
    }
}
