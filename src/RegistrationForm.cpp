/*
 * Registers a new member with the service from a form of country, login, password and email.
 * slot_processForm rejects blank fields, sets the cookie jar's cookies aside and posts the form to
 * the member registration page through reply. slot_processServerResponse then puts the cookies
 * back and either accepts the registration or turns the service's error codes into French
 * paragraphs. The cookies are away exactly while a request is pending: the answer, a failed send,
 * done and the destructor each restore them. After an accepted run the caller reads isRegistered,
 * getLogin and getPassword.
 */
#include "RegistrationForm.h"

#include "Connectivity.h"
#include "Dialogs.h"
#include "NetworkCookieJar.h"
#include "RemoteLog.h"
#include "SecretMask.h"
#include "ServerRequest.h"
#include "ServerResponse.h"

#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace {

// Source name sent with each remote error report.
const char SourceFile[] = "RegistrationForm";

// The dialog's starting size, which centerOn centres on the area.
const int InitialWidth = 400;
const int InitialHeight = 200;

// The name shown and the code posted as "country"; DefaultCountry 2 selects the third row, France.
const char *const Countries[][2] = {
    {"Belgique", "be"}, {"Canada", "ca"}, {"France", "fr"}, {"Luxembourg", "lu"}, {"Suisse", "ch"},
};
const int DefaultCountry = 2;

// Sends an error with its code, function and line to the remote log, tagged with this file's name.
void report(uint code, const char *function, const QString &text, int line)
{
    RemoteLog::instance()->sendError(code, function, text, SourceFile, line);
}

NetworkCookieJar *cookieJar()
{
    return Connectivity::instance()->getCookieJar();
}

QString pageAddress(Connectivity::Page page)
{
    // Normalised through QUrl and HTML-escaped because it goes inside an href of the rich text
    // shown in warning boxes.
    return QUrl(Connectivity::instance()->getURL(page)).toString().toHtmlEscaped();
}

const QHash<QString, QString> &errorParagraphs()
{
    // Built once, on first use; the keys are the codes the service lists in "errors". mail_taken
    // is absent because its paragraph needs a link built when it is shown.
    static const QHash<QString, QString> paragraphs = {
        {QStringLiteral("country"), QStringLiteral("<p>Veuillez indiquer votre pays.</p>")},
        {QStringLiteral("name_empty"),
         QStringLiteral("<p>Veuillez choisir un identifiant.<br /><i>Exemple: joueur42</i></p>")},
        {QStringLiteral("name_size"),
         QStringLiteral("<p>Veuillez choisir un identifiant comprenant entre 4 et 16 caractères.<br />"
                        "<i>Exemple: joueur42</i></p>")},
        {QStringLiteral("name_taken"),
         QStringLiteral("<p>Cet identifiant est déjà utilisé. Veuillez choisir un autre.</p>")},
        {QStringLiteral("name_invalid"),
         QStringLiteral("<p>Cet identifiant comprends des caractères non-autorisés.</p>")},
        {QStringLiteral("mail_empty"), QStringLiteral("<p>Veuillez entrer une adresse email.</p>")},
        {QStringLiteral("mail_invalid"), QStringLiteral("<p>L'adresse email entrée n'est pas valide.</p>")},
        {QStringLiteral("mail_error"), QStringLiteral("<p>L'adresse email comprends des erreurs.</p>")},
        {QStringLiteral("pwd_empty"), QStringLiteral("<p>Veuillez choisir un mot de passe.</p>")},
        {QStringLiteral("pwd_invalid"),
         QStringLiteral("<p>Le mot de passe donné comprends des caractères non-autorisés.</p>")},
        {QStringLiteral("pwd_size"),
         QStringLiteral("<p>La longueur de votre mot de passe doit être comprise entre 4 et 20 caractères.</p>")},
        {QStringLiteral("pwd_error"), QStringLiteral("<p>Les mots de passe sont différents.</p>")},
        {QStringLiteral("ip"), QStringLiteral("<p>Vous venez de vous inscrire à l'instant.</p>")},
    };
    return paragraphs;
}

} // namespace

RegistrationForm::RegistrationForm(QWidget *parent)
    : QDialog(parent)
{
    // Without a parent, the primary screen is used instead.
    centerOn(parent);
    setWindowTitle(QStringLiteral("Inscription"));
    buildForm();
}

RegistrationForm::~RegistrationForm()
{
    // Restores the member's cookies if the dialog goes away while a request is still out.
    abandonReply();
}

void RegistrationForm::buildForm()
{
    auto *terms = new QLabel(QStringLiteral("En vous inscrivant, vous acceptez\nles conditions générale de\n"
                                            "Tolvi et Prizmora."),
                             this);
    terms->setStyleSheet(QStringLiteral("font-size:10px"));

    comboCountry = new QComboBox(this);
    for (const auto &country : Countries)
        comboCountry->addItem(QString::fromUtf8(country[0]), QString::fromLatin1(country[1]));
    comboCountry->setCurrentIndex(DefaultCountry);

    inputLogin = new QLineEdit(this);
    inputPassword = new QLineEdit(this);
    inputPassword->setEchoMode(QLineEdit::Password);
    inputEmail = new QLineEdit(this);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, this);
    // OK does not accept the dialog: it only sends the form, and the dialog closes itself on
    // success. Cancel closes it, which for a dialog goes through reject and done, and so abandons
    // any pending request.
    connect(buttons, &QDialogButtonBox::accepted, this, &RegistrationForm::slot_processForm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto *form = new QFormLayout(this);
    // Labels are rich text so that the example line can be italic.
    form->addRow(QStringLiteral("<p>Pays</p>"), comboCountry);
    form->addRow(QStringLiteral("<p>Choisissez un identifiant<br /><i>Exemple: joueur42</i></p>"), inputLogin);
    form->addRow(QStringLiteral("<p>Choisissez un mot de passe</p>"), inputPassword);
    form->addRow(QStringLiteral("<p>Votre email</p>"), inputEmail);
    form->addRow(terms);
    form->addRow(buttons);
}

bool RegistrationForm::isRegistered() const
{
    return registered;
}

const QString &RegistrationForm::getLogin() const
{
    return login;
}

const QString &RegistrationForm::getPassword() const
{
    return password;
}

void RegistrationForm::centerOn(QWidget *widget)
{
    // The area is the widget's position and size, else the whole primary screen; with neither it
    // stays an empty rectangle at the origin, and the dialog lands at (-200, -100).
    QRect area;
    if (widget)
        area = QRect(widget->pos(), widget->size());
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = QRect(QPoint(0, 0), screen->size());
    // Example: a parent at (100, 50) sized 800 by 600 gives x = 100 + 400 - 200 = 300 and y = 50 +
    // 300 - 100 = 250.
    setGeometry(area.x() + area.width() / 2 - InitialWidth / 2, area.y() + area.height() / 2 - InitialHeight / 2,
                InitialWidth, InitialHeight);
}

void RegistrationForm::done(int result)
{
    // Every accept, reject or close passes here, so a request still out is dropped and the cookies
    // come back before the dialog ends.
    abandonReply();
    QDialog::done(result);
}

QString RegistrationForm::getMissingField(const QString &login, const QString &password,
                                          const QString &email) const
{
    // Checked in form order: only the first blank field is reported, and an empty result means all
    // are filled.
    if (login.isEmpty())
        return QStringLiteral("<p>Choisissez un identifiant.<br /><i>Exemple : joueur42</i></p>");
    if (password.isEmpty())
        return QStringLiteral("<p>Choisissez un mot de passe.</p>");
    if (email.isEmpty())
        return QStringLiteral("<p>Entrez votre adresse email.</p>");
    return QString();
}

void RegistrationForm::slot_processForm()
{
    // A second OK while a request is out is ignored, so only one registration is in flight at a
    // time.
    if (reply.isPending())
        return;
    const QString country = comboCountry->currentData().toString();
    // Values are trimmed, so a login made only of spaces counts as missing.
    const QString typedLogin = inputLogin->text().trimmed();
    const QString typedPassword = inputPassword->text().trimmed();
    const QString email = inputEmail->text().trimmed();
    const QString missing = getMissingField(typedLogin, typedPassword, email);
    if (!missing.isEmpty()) {
        Dialogs::warning(this, QStringLiteral("Information manquante"), missing);
        return;
    }

    // The jar's cookies are taken out before the request is built, so the request goes without the
    // member's cookies; every path from here must put them back.
    setCookiesAside();
    ServerRequest request(Connectivity::MemberRegistration, false);
    request.addPOSTVariable(QStringLiteral("form_pub"), QStringLiteral("external"), true);
    request.addPOSTVariable(QStringLiteral("submitted"), QStringLiteral("1"), true);
    request.addPOSTVariable(QStringLiteral("form_type"), QStringLiteral("0"), true);
    request.addPOSTVariable(QStringLiteral("user_name"), typedLogin, true);
    request.addPOSTVariable(QStringLiteral("user_mail"), email, true);
    request.addPOSTVariable(QStringLiteral("simple_pwd"), QStringLiteral("1"), true);
    request.addPOSTVariable(QStringLiteral("pwd"), typedPassword, true);
    // The form has a single password field, so the same text fills both the password and its
    // check.
    request.addPOSTVariable(QStringLiteral("pwd_check"), typedPassword, true);
    request.addPOSTVariable(QStringLiteral("country"), country, true);

    // reply calls slot_processServerResponse when the answer arrives; if the request cannot be
    // sent, nothing is pending and the cookies go back at once.
    if (!reply.watch(request.generateRequest(false), this, &RegistrationForm::slot_processServerResponse)) {
        report(1019, Q_FUNC_INFO, QStringLiteral("Unable to generate the request !"), __LINE__);
        putCookiesBack();
        return;
    }
    // Stored only once the request is out, so they always match the request that the answer
    // belongs to.
    submittedLogin = typedLogin;
    submittedPassword = typedPassword;
}

void RegistrationForm::slot_processServerResponse()
{
    // Idle again from here on, with the member's cookies back before any box.
    ServerResponse response(true);
    // An unreadable answer is only reported remotely; the member gets no box for it.
    const ServerResponse::ParseResult result = reply.read(response);
    putCookiesBack();
    if (result != ServerResponse::Parsed) {
        // The answer may quote the request: the masking does not know the
        // password just chosen.
        report(1020, Q_FUNC_INFO,
               SecretMask::maskKnownSecrets(QStringLiteral("Unable to read response : ") + response.getLastError(),
                                            {submittedPassword}),
               __LINE__);
        return;
    }
    // Only 0 is an accepted registration: a negative code is a refusal too.
    if (response.getError() == 0) {
        // On success the service's user_data supplies the login; otherwise its "errors" array is
        // turned into the warning below.
        acceptRegistration(response.getCustomVariable(QStringLiteral("user_data")));
        return;
    }
    Dialogs::warning(this, QStringLiteral("Information érronée"),
                     getErrorsMessage(response.getCustomVariable(QStringLiteral("errors")).toArray()));
}

void RegistrationForm::acceptRegistration(const QJsonValue &userData)
{
    // The service's spelling of the login, when it gives one.
    login = userData.toObject().value(QStringLiteral("name")).toString();
    // Falls back to the login as typed when user_data has no name or is not an object.
    if (login.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to retrieve the login.";
        login = submittedLogin;
    }
    // The password is the one typed, since the answer is not read for one.
    password = submittedPassword;
    registered = true;
    // Closed before the welcome box, which stays parented to the dialog; isRegistered answers true
    // to the caller from here on.
    close();
    Dialogs::information(this, QStringLiteral("Bienvenue"),
                         QStringLiteral("Félicitations, vous êtes inscrit sur notre logiciel.\n"
                                        "Vous pouvez vous connecter à présent."));
}

QString RegistrationForm::getErrorsMessage(const QJsonArray &errors)
{
    QString message;
    // Example: ["name_taken", "pwd_size"] gives those two paragraphs in that order. An entry that
    // is not a string reads as an empty key and gives the unknown-error paragraph.
    for (const QJsonValue &error : errors)
        message += getErrorParagraph(error.toString());
    // Only an empty array leaves the message empty; the generic text then links to the Inscription
    // page.
    if (!message.isEmpty())
        return message;
    return QStringLiteral("<p>Une erreur est survenue lors de l'inscription.</p><p>Veuillez réessayer plus tard "
                          "ou vous inscrire via <a href=\"")
           + pageAddress(Connectivity::Inscription) + QStringLiteral("\">cette addresse</a>.</p>");
}

QString RegistrationForm::getErrorParagraph(const QString &key)
{
    // Handled before the table because its text links to the PerteInfos page.
    if (key == QLatin1String("mail_taken"))
        return QStringLiteral("<p>L'adresse email est déjà employée.</p><p>Vous avez peut-être déjà un compte chez "
                              "nous. <a href=\"")
               + pageAddress(Connectivity::PerteInfos)
               + QStringLiteral("\">Cliquez ici</a> pour récupérer vos identifiants.</p>");
    const auto known = errorParagraphs().constFind(key);
    if (known != errorParagraphs().constEnd())
        return known.value();
    // An unknown code is logged raw and shown as an unknown error, so the box is never empty for a
    // non-empty list.
    qWarning() << "[" << Q_FUNC_INFO << "] Raw error : " << key;
    return QStringLiteral("<p>Erreur inconnue !</p>");
}

void RegistrationForm::setCookiesAside()
{
    // The jar gives up its cookies here, and they are held until putCookiesBack.
    cookiesAside = cookieJar()->takeCookies();
}

void RegistrationForm::putCookiesBack()
{
    cookieJar()->putBackCookies(cookiesAside);
    // Cleared so the held copy is not given back a second time.
    cookiesAside.clear();
}

void RegistrationForm::abandonReply()
{
    // Cookies are away only while a request is pending, so with nothing pending there is nothing
    // to restore.
    if (!reply.isPending())
        return;
    // The request is abandoned for this dialog, and the cookies set aside for it are restored.
    reply.abandon(this);
    putCookiesBack();
}
