#include "LoadErrorPage.h"

#include "Globals.h"
#include "SecretMask.h"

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

QString domainText(QWebPage::ErrorDomain domain)
{
    switch (domain) {
    case QWebPage::QtNetwork:
        return QStringLiteral("Erreur réseau");
    case QWebPage::Http:
        return QStringLiteral("Erreur HTTP");
    case QWebPage::WebKit:
        break;
    }
    return QStringLiteral("Erreur du navigateur");
}

// As the logs write it: the secrets known by name and the member's own
// wherever they stand.
QString shownAddress(const QUrl &url)
{
    return SecretMask::maskKnownSecrets(SecretMask::maskUrl(url), Globals::getKnownSecrets());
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
// again, as the engine keeps it): the link to try again is the document's
// own address, so that the key goes back as it came and never into the page.
QByteArray LoadErrorPage::html(const QUrl &url, QWebPage::ErrorDomain domain, int error, bool offerRetry)
{
    const QString retry = offerRetry ? QStringLiteral("<p><a id=\"reessayer\" href=\"\">Réessayer</a></p>")
                                     : QString();
    const QString page =
        QStringLiteral("<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
                       "<title>Page inaccessible</title><style>")
        + QLatin1String(kStyle)
        + QStringLiteral("</style></head><body><h1>La page n'a pas pu être atteinte</h1><p class=\"adresse\">")
        + shownAddress(url).toHtmlEscaped()
        + QStringLiteral("</p><p>Le service ou votre connexion à Internet ne répond pas pour le moment. "
                         "Vérifiez votre connexion, puis réessayez.</p>")
        + retry + QStringLiteral("<p class=\"detail\">") + domainText(domain) + QLatin1Char(' ')
        + QString::number(error) + QStringLiteral("</p></body></html>");
    return page.toUtf8();
}
