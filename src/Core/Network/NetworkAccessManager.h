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
// another site. Every request passes here, the engine's included, and so does
// each step of a redirect, so the Referer rule holds for all of them (the
// referrer the engine hands to the documents themselves is the views'
// business: WebView, WebPage). No Referer carries more than a browser's
// would: never a user name, a password or a fragment, and nothing from a
// secure page to a plain one. A referer the program itself chose for a load
// goes as chosen within those bounds, unless it would give a service address
// away. Nor does a page whose address holds the key go into the disk cache,
// which files pages under their addresses.
class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit NetworkAccessManager(QObject *parent = nullptr);

    // What a referrer from referer may give target: the address without its
    // user information and fragment when it shares target's origin, only its
    // origin ("scheme://host:port/") otherwise. Null when referer is no
    // http(s) address with a host or holds a line break.
    static QByteArray allowedReferer(const QString &referer, const QUrl &target);
    // The Referer that goes with a request for target: allowedReferer's,
    // except from an https address to one that is not, where none goes, as
    // the engine's own default has it. Null: no Referer at all.
    static QByteArray sentReferer(const QString &referer, const QUrl &target);
    // A Referer the program chose: whole (without user information and
    // fragment), even to another site, unless it is an address of the service
    // carrying a path or a query, or any address carrying the member's key or
    // a password of the member's: then as sentReferer has it. Null where
    // sentReferer's is.
    static QByteArray chosenReferer(const QString &referer, const QUrl &target);

    // Gives request that chosen referer, marked so that this manager lets it
    // go as chosen, also to where the request is redirected; returns the
    // Referer it carries (null: none).
    QByteArray chooseReferer(QNetworkRequest &request, const QString &referer) const;

signals:
    // Every request as it leaves, the engine's included: what a page learns
    // of the documents its frames are given.
    void sig_requestStarted(QNetworkReply *reply);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    // The mark of a chosen referer, known to this manager alone: a page can
    // set headers of its own on its requests, but not this one.
    const QByteArray m_chosenMark;
};

#endif // NETWORKACCESSMANAGER_H
