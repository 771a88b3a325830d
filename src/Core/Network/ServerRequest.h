#ifndef SERVERREQUEST_H
#define SERVERREQUEST_H

#include "Connectivity.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkReply;

// One exchange with the service: the address, the variables and whether the
// member's authentication key goes along. Built on the caller's stack, sent
// through the shared access manager; the same request can be sent again.
class ServerRequest
{
public:
    explicit ServerRequest(Connectivity::Page page, bool anonymous = false);
    // A full address, for the pages whose path the caller completes itself.
    explicit ServerRequest(const QString &url, bool anonymous = false);

    // Both empty the variables; the anonymous flag stays.
    void setURL(Connectivity::Page page);
    void setURL(const QString &url);

    // With replace false a name given again becomes a list ("name[]").
    void addGETVariable(const QString &name, const QString &value, bool replace = true);
    void addPOSTVariable(const QString &name, const QString &value, bool replace = true);

    const QUrl &getURL() const;
    bool isAnonymous() const;

    // The reply is in flight and belongs to the caller; null when nothing
    // was sent.
    QNetworkReply *generateRequest(bool debug = false) const;

private:
    using Variables = QHash<QString, QStringList>;

    static void addVariable(Variables &variables, const QString &name, const QString &value,
                            bool replace, const char *tag);
    QByteArray encodeFormBody() const;

    QUrl m_url;
    Variables m_getVariables;
    Variables m_postVariables;
    bool m_anonymous;
};

#endif // SERVERREQUEST_H
