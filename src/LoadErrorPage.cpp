#include "LoadErrorPage.h"

#include "Globals.h"
#include "SecretMask.h"

#include <QHash>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

namespace {

// The engine's own code for a document it handed over instead of showing it
// (a download): the page that asked for it stays.
const int kHandedOverError = 102;

const char *const kStyle =
    "html{background:#f4f4f4;color:#333;font-family:sans-serif}"
    "body{max-width:560px;margin:80px auto 0;padding:0 16px}"
    "h1{font-size:20px;font-weight:normal}"
    ".adresse{color:#666;font-size:13px;word-wrap:break-word}"
    "a{color:#1a5fb4}"
    ".detail{color:#999;font-size:12px}";

// Why a load failed, as the member is told.
struct Cause {
    // Short, for the line that support reads back.
    QString words;
    QString sentence;
    // Nothing reached the site: a form sent then never left.
    bool nothingLeft = false;
};

// An answer's status in words; the class of the status for the others.
QString statusWords(int status)
{
    static const QHash<int, const char *> words{
        {400, "requête incorrecte"},       {401, "identification requise"},
        {403, "accès interdit"},           {404, "page introuvable"},
        {405, "méthode refusée"},          {408, "requête trop lente"},
        {410, "page supprimée"},           {413, "envoi trop volumineux"},
        {414, "adresse trop longue"},      {429, "trop de demandes"},
        {500, "erreur interne du site"},   {501, "demande non prise en charge"},
        {502, "passerelle en erreur"},     {503, "service indisponible"},
        {504, "passerelle sans réponse"},
    };
    if (const char *text = words.value(status))
        return QString::fromUtf8(text);
    if (status >= 400 && status < 500)
        return QStringLiteral("demande refusée");
    return status >= 500 && status < 600 ? QStringLiteral("erreur du site") : QStringLiteral("réponse inattendue");
}

Cause networkCause(int error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return {QStringLiteral("connexion refusée"),
                QStringLiteral("Le site ne répond pas : il a refusé la connexion. Il est peut-être arrêté pour le "
                               "moment, ou votre connexion à Internet est coupée."),
                true};
    case QNetworkReply::TimeoutError:
        return {QStringLiteral("délai dépassé"), QStringLiteral("Le site ne répond pas : il n'a pas répondu à temps."),
                false};
    case QNetworkReply::RemoteHostClosedError:
        return {QStringLiteral("connexion coupée"),
                QStringLiteral("Le site a coupé la connexion avant d'avoir répondu."), false};
    case QNetworkReply::HostNotFoundError:
        return {QStringLiteral("site introuvable"),
                QStringLiteral("Ce site est introuvable : son nom n'existe pas, ou votre connexion à Internet est "
                               "coupée."),
                true};
    case QNetworkReply::SslHandshakeFailedError:
        return {QStringLiteral("certificat refusé"),
                QStringLiteral("La connexion sécurisée a été refusée : le certificat du site n'a pas pu être "
                               "vérifié. Pour votre sécurité, rien n'a été chargé."),
                true};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return {QStringLiteral("réseau indisponible"),
                QStringLiteral("Votre connexion à Internet ne fonctionne pas pour le moment."), false};
    default:
        break;
    }
    if (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError)
        return {QStringLiteral("erreur du proxy"),
                QStringLiteral("Le serveur proxy n'a pas permis d'atteindre le site : vérifiez les réglages du "
                               "proxy."),
                false};
    return {};
}

QString domainText(QWebPage::ErrorDomain domain)
{
    switch (domain) {
    case QWebPage::QtNetwork:
        return QStringLiteral("erreur réseau");
    case QWebPage::Http:
        return QStringLiteral("erreur HTTP");
    case QWebPage::WebKit:
        break;
    }
    return QStringLiteral("erreur du navigateur");
}

Cause causeOf(QWebPage::ErrorDomain domain, int error)
{
    Cause cause;
    if (domain == QWebPage::Http) {
        cause.words = statusWords(error);
        cause.sentence = QStringLiteral("Le site a répondu par une erreur : ") + cause.words + QLatin1Char('.');
    } else if (domain == QWebPage::QtNetwork) {
        cause = networkCause(error);
    }
    if (cause.words.isEmpty()) {
        cause.words = QStringLiteral("erreur inattendue");
        cause.sentence = QStringLiteral("La page n'a pas pu être chargée.");
    }
    return cause;
}

// As the logs write it: the secrets known by name and the member's own
// wherever they stand.
QString shownAddress(const QUrl &url)
{
    return SecretMask::maskKnownSecrets(SecretMask::maskUrl(url), Globals::getKnownSecrets());
}

QString paragraph(const QString &text)
{
    return QStringLiteral("<p>") + text + QStringLiteral("</p>");
}

} // namespace

bool LoadErrorPage::isShown(QWebPage::ErrorDomain domain, int error)
{
    switch (domain) {
    case QWebPage::QtNetwork:
        return error != QNetworkReply::OperationCanceledError;
    case QWebPage::WebKit:
        return error != kHandedOverError;
    case QWebPage::Http:
        break;
    }
    return true;
}

// The document stands at the failed address (its reload tries that address
// again, as the engine keeps it): the link is the document's own address, so
// that the key goes back as it came and never into the page. Trying a form's
// address again would ask for it without what the member typed: the view
// takes that link, as any new try of the address, back to the form.
QByteArray LoadErrorPage::html(const QUrl &url, QWebPage::ErrorDomain domain, int error, bool formSent,
                               bool offerLink)
{
    const Cause cause = causeOf(domain, error);
    QString title = QStringLiteral("La page n'a pas pu être atteinte");
    QString body = paragraph(cause.sentence);
    QString link = QStringLiteral("<p><a id=\"reessayer\" href=\"\">Réessayer</a></p>");
    if (formSent) {
        title = cause.nothingLeft ? QStringLiteral("Votre formulaire n'a pas été envoyé")
                                  : QStringLiteral("L'envoi de votre formulaire n'a pas abouti");
        body += paragraph(cause.nothingLeft
                              ? QStringLiteral("Revenez au formulaire pour l'envoyer à nouveau.")
                              : QStringLiteral("Le site l'a peut-être reçu malgré tout : vérifiez-le avant de "
                                               "l'envoyer à nouveau."));
        link = QStringLiteral("<p><a id=\"retour\" href=\"\">Revenir au formulaire</a></p>");
    }
    QString detail = cause.words + QStringLiteral(" (") + domainText(domain) + QLatin1Char(' ')
                     + QString::number(error) + QLatin1Char(')');
    detail[0] = detail.at(0).toUpper();
    const QString page =
        QStringLiteral("<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
                       "<title>Page inaccessible</title><style>")
        + QLatin1String(kStyle) + QStringLiteral("</style></head><body><h1>") + title
        + QStringLiteral("</h1><p class=\"adresse\">") + shownAddress(url).toHtmlEscaped() + QStringLiteral("</p>")
        + body + (offerLink ? link : QString()) + QStringLiteral("<p class=\"detail\">") + detail
        + QStringLiteral("</p></body></html>");
    return page.toUtf8();
}
