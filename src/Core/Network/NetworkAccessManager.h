#ifndef NETWORKACCESSMANAGER_H
#define NETWORKACCESSMANAGER_H

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

class QNetworkRequest;
class QUrl;

// The shared access manager of the program. The web engine writes the full
// address of the page that asks for something into the Referer header; a
// service page carries the member's key in its query, which must never reach
// another site. Every request passes here, the engine's included, so the
// Referer rule holds for all of them (the referrer the engine hands to the
// documents themselves is the views' business: WebView, WebPage). Nor does
// a page whose address holds the key go into the disk cache, which files
// pages under their addresses.
class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit NetworkAccessManager(QObject *parent = nullptr);

    // The Referer that may go with a request for target: referer unchanged
    // when it shares target's origin, only its origin ("scheme://host:port/")
    // otherwise. Null when referer is no http(s) address with a host or holds
    // a line break: then no Referer goes at all.
    static QByteArray allowedReferer(const QString &referer, const QUrl &target);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};

#endif // NETWORKACCESSMANAGER_H
