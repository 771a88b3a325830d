/*
 * Builds and sends one request to the service. The setters fill the address and two variable
 * tables, where each name holds a list of values. generateRequest writes the fixed items, the key
 * unless the request is anonymous, and the GET variables into the query. It then sends a GET, or a
 * POST with encodeFormBody's form when any POST variable exists. Sending changes nothing in the
 * object.
 */
#include "ServerRequest.h"

#include "Globals.h"
#include "SecretMask.h"
#include "ToolBox.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace {

// Names that generateRequest writes itself from program state; addVariable refuses a caller's
// variable with one of these names and warns.
bool isReserved(const QString &name)
{
    static const QStringList reserved = {
        QStringLiteral("is_app"), QStringLiteral("app_version"), QStringLiteral("auth_key")};
    return reserved.contains(name);
}

QString listName(const QString &name, int valueCount)
{
    // Example: two values for "ids" go out as ids[]=a&ids[]=b, while a single value goes out as
    // ids=a.
    return valueCount > 1 ? name + QStringLiteral("[]") : name;
}

} // namespace

ServerRequest::ServerRequest(Connectivity::Page page, bool anonymous)
    : m_anonymous(anonymous)
{
    setURL(page);
}

ServerRequest::ServerRequest(const QString &url, bool anonymous)
    : m_anonymous(anonymous)
{
    setURL(url);
}

void ServerRequest::setURL(Connectivity::Page page)
{
    setURL(Connectivity::instance()->getURL(page));
}

void ServerRequest::setURL(const QString &url)
{
    // StrictMode makes a malformed address invalid, so generateRequest warns and sends nothing.
    m_url = QUrl(url, QUrl::StrictMode);
    m_getVariables.clear();
    m_postVariables.clear();
}

void ServerRequest::addGETVariable(const QString &name, const QString &value, bool replace)
{
    addVariable(m_getVariables, name, value, replace, Q_FUNC_INFO);
}

void ServerRequest::addPOSTVariable(const QString &name, const QString &value, bool replace)
{
    addVariable(m_postVariables, name, value, replace, Q_FUNC_INFO);
}

const QUrl &ServerRequest::getURL() const
{
    return m_url;
}

bool ServerRequest::isAnonymous() const
{
    return m_anonymous;
}

QNetworkReply *ServerRequest::generateRequest(bool debug) const
{
    QNetworkAccessManager *manager = Connectivity::instance()->getNetworkAccessManager();
    if (!manager) {
        qCritical() << "[" << Q_FUNC_INFO
                    << "] Network access manager is not available from Connectivity object !";
        return nullptr;
    }
    if (!m_url.isValid()) {
        qWarning() << "[" << Q_FUNC_INFO << "] URL " << SecretMask::maskUrl(m_url)
                   << " is invalid, request cancelled !";
        return nullptr;
    }

    QUrl url(m_url);
    if (debug)
        qDebug() << "[" << Q_FUNC_INFO << "] Base URL : " << SecretMask::maskUrl(url);

    QUrlQuery query;
    // The fixed items come before the caller's variables; auth_key comes from the account and is
    // added only when the request is not anonymous.
    ToolBox::addEncodedQueryItem(query, QStringLiteral("is_app"), QStringLiteral("1"));
    ToolBox::addEncodedQueryItem(query, QStringLiteral("app_api"), QStringLiteral("2"));
    ToolBox::addEncodedQueryItem(query, QStringLiteral("app_version"), Globals::appVersion);
    if (!m_anonymous)
        ToolBox::addEncodedQueryItem(query, QStringLiteral("auth_key"), Globals::instance()->getAccount()->getAuthKey());

    // Names come out in the hash's order, not in the order they were added; the values of one name
    // keep theirs.
    for (auto it = m_getVariables.cbegin(); it != m_getVariables.cend(); ++it) {
        const QString name = listName(it.key(), it.value().size());
        for (const QString &value : it.value()) {
            ToolBox::addEncodedQueryItem(query, name, value);
            if (debug)
                qDebug() << "[" << Q_FUNC_INFO << "] GET variable : "
                         << name + QLatin1Char('=') + SecretMask::maskValue(name, value);
        }
    }
    url.setQuery(query);

    // The service's answers are the member's own data and change with every
    // call: none is read from the disk cache (where a stale success would
    // stand in for a failed answer) or written to it.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Without POST variables the request is a plain GET. Any POST variable makes it a form post,
    // and the query stays the same.
    if (m_postVariables.isEmpty())
        return manager->get(request);

    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = encodeFormBody();
    QNetworkReply *reply = manager->post(request, body);
    if (debug)
        qDebug() << "[" << Q_FUNC_INFO << "] POST data enabled :\n"
                 << SecretMask::maskText(QString::fromLatin1(body)) << "\n";
    return reply;
}

void ServerRequest::addVariable(Variables &variables, const QString &name, const QString &value,
                                bool replace, const char *tag)
{
    if (isReserved(name)) {
        qWarning() << "[" << tag << "] Variable " << name << " is reserved !";
        return;
    }
    // With replace true, the old values of an existing name are dropped first, so the name keeps
    // one value. With replace false the value is appended and the name becomes a list.
    if (replace && variables.contains(name)) {
        qWarning() << "[" << tag << "] Variable " << name
                   << " is already in the request. Value will be erased !";
        variables.remove(name);
    }
    variables[name].append(value);
}

QByteArray ServerRequest::encodeFormBody() const
{
    QByteArrayList pairs;
    for (auto it = m_postVariables.cbegin(); it != m_postVariables.cend(); ++it) {
        // The list rule of the query holds here too: more than one value adds a raw "[]" to the
        // percent-encoded name. Example: "a b" with values x and y gives a%20b[]=x&a%20b[]=y.
        const QByteArray name = QUrl::toPercentEncoding(it.key())
                                + (it.value().size() > 1 ? QByteArrayLiteral("[]") : QByteArray());
        for (const QString &value : it.value())
            pairs << name + '=' + QUrl::toPercentEncoding(value);
    }
    return pairs.join('&');
}
