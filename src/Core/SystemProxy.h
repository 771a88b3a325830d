#ifndef SYSTEMPROXY_H
#define SYSTEMPROXY_H

#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QString>
#include <QVariant>

// The proxy that the system's settings name for the current user. On
// Windows: the values "ProxyEnable" and "ProxyServer" of the Internet
// Settings key of the registry. Elsewhere: the desktop's proxy variables,
// "http_proxy", "https_proxy", "all_proxy" and "no_proxy" (in lower case or,
// when unset, upper case), read as the toolkit reads them on this platform:
// a proxy per protocol, and hosts reached directly. As the application's
// proxy factory, it answers for each connection in turn.
class SystemProxy : public QNetworkProxyFactory
{
public:
    // The longest server text that the system's settings hold.
    static constexpr int MaxServerLength = 127;
    static constexpr quint16 DefaultPort = 1080;

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query = QNetworkProxyQuery()) override;

    // The system's proxy for a connection (by default, to a secure web
    // site): an HTTP or SOCKS 5 proxy when the settings name a usable one,
    // QNetworkProxy::NoProxy otherwise. Reports nothing.
    static QNetworkProxy getProxy(const QNetworkProxyQuery &query = QNetworkProxyQuery(QUrl(QStringLiteral("https:"))));

    // The registry's two values: a proxy only when "ProxyEnable" reads as a
    // number other than 0 and "ProxyServer" as a text of at most 127
    // characters that names a server (fromServerText).
    static QNetworkProxy fromInternetSettings(const QVariant &enable, const QVariant &server);

    // The proxy that a server text names: "host", "host:port", or a list of
    // "protocol=host:port" entries separated by semicolons, of which the
    // https entry is taken, else the http one. A host alone uses port 1080;
    // no host, or a port that is not a number from 1 to 65535, gives
    // QNetworkProxy::NoProxy.
    static QNetworkProxy fromServerText(const QString &server);

    // The environment's proxy for a connection: the variable of its
    // protocol ("http_proxy", "https_proxy"; "all_proxy" for the others),
    // else "all_proxy", else "http_proxy"; none for a host that "no_proxy"
    // names (a host, a domain and its sub-domains, or "*").
    static QNetworkProxy fromEnvironment(const QNetworkProxyQuery &query);

    // A proxy variable's value: [scheme://][user[:password]@]host[:port],
    // the scheme "http" (the default), "socks5" or "socks5h"; port 1080 when
    // none is given. Anything else gives QNetworkProxy::NoProxy.
    static QNetworkProxy fromProxyAddress(const QString &address);
};

#endif // SYSTEMPROXY_H
