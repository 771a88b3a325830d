/*
 * Picks a proxy for each network connection from the current user's system settings. On Windows,
 * readInternetSettings reads the two registry values and passes them through fromInternetSettings
 * to fromServerText, which uses pickProtocolEntry on per-protocol lists. Elsewhere,
 * fromEnvironment first checks "no_proxy" with isReachedDirectly, then picks a variable with
 * proxyAddressFor and parses it as an address in fromProxyAddress. Nothing is cached, so the
 * settings are read again on every query. Any unusable setting gives QNetworkProxy::NoProxy rather
 * than an error.
 */
#include "SystemProxy.h"

#include <QSettings>
#include <QStringList>
#include <QUrl>

namespace {

// The entry of a per-protocol list that serves web pages.
QString pickProtocolEntry(const QString &server)
{
    QString httpEntry;
    // Entries without '=' are skipped. The first https entry wins at once; otherwise the first
    // http entry is kept. For "ftp=c:21;http=a:80;https=b:443" the result is "b:443", and for
    // "http=a:80;http=d:81" it is "a:80".
    for (const QString &entry : server.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int equals = entry.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString protocol = entry.left(equals).trimmed().toLower();
        if (protocol == QLatin1String("https"))
            return entry.mid(equals + 1);
        if (protocol == QLatin1String("http") && httpEntry.isNull())
            httpEntry = entry.mid(equals + 1);
    }
    // This is null when the list has neither entry. fromServerText then finds no host and gives
    // NoProxy.
    return httpEntry;
}

// A proxy variable, in lower case as most programs write it, else in upper
// case.
QString proxyVariable(const char *name)
{
    // A lower-case variable that holds only blanks counts as unset, so the upper-case one is read
    // instead.
    const QString value = qEnvironmentVariable(name).trimmed();
    if (!value.isEmpty())
        return value;
    return qEnvironmentVariable(QByteArray(name).toUpper().constData()).trimmed();
}

// "http" leads to http_proxy and "https" to https_proxy. Any other tag, such as "ftp", goes
// straight to all_proxy and then http_proxy. For "http", http_proxy is read a second time after
// all_proxy, which changes nothing.
QString proxyAddressFor(const QString &protocol)
{
    QString address;
    if (protocol == QLatin1String("http"))
        address = proxyVariable("http_proxy");
    else if (protocol == QLatin1String("https"))
        address = proxyVariable("https_proxy");
    if (address.isEmpty())
        address = proxyVariable("all_proxy");
    if (address.isEmpty())
        address = proxyVariable("http_proxy");
    return address;
}

// "no_proxy": hosts, domains (with or without a leading "." or "*.") and
// "*", separated by commas, compared without regard to case.
bool isReachedDirectly(const QString &host)
{
    const QStringList entries = proxyVariable("no_proxy").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString peer = QLatin1Char('.') + host.toLower();
    for (QString entry : entries) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return true;
        // "*.example.com" and ".example.com" both reduce to "example.com". An entry such as "*."
        // reduces to nothing and is skipped.
        while (entry.startsWith(QLatin1Char('*')) || entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (!entry.isEmpty() && !host.isEmpty() && peer.endsWith(QLatin1Char('.') + entry))
            return true;
    }
    return false;
}

#ifdef Q_OS_WIN
// When a value is missing, its QVariant is invalid, and fromInternetSettings turns that into
// NoProxy.
QNetworkProxy readInternetSettings()
{
    const QSettings settings(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
        QSettings::NativeFormat);
    return SystemProxy::fromInternetSettings(settings.value(QStringLiteral("ProxyEnable")),
                                             settings.value(QStringLiteral("ProxyServer")));
}
#endif

} // namespace

QList<QNetworkProxy> SystemProxy::queryProxy(const QNetworkProxyQuery &query)
{
    // The list always holds exactly one proxy. A NoProxy entry tells the toolkit to connect
    // directly.
    return {getProxy(query)};
}

QNetworkProxy SystemProxy::getProxy(const QNetworkProxyQuery &query)
{
#ifdef Q_OS_WIN
    // The registry path ignores the host and protocol, so every connection gets the same proxy.
    Q_UNUSED(query)
    return readInternetSettings();
#else
    return fromEnvironment(query);
#endif
}

QNetworkProxy SystemProxy::fromInternetSettings(const QVariant &enable, const QVariant &server)
{
    bool enabledRead = false;
    const uint enabled = enable.toUInt(&enabledRead);
    // A value that does not read as an unsigned number, such as a missing one, counts as disabled.
    if (!enabledRead || enabled == 0)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    if (!server.isValid() || server.toString().size() > MaxServerLength)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return fromServerText(server.toString());
}

QNetworkProxy SystemProxy::fromServerText(const QString &server)
{
    // Text without '=' is taken whole. So "proxy:8080" gives host "proxy" and port 8080, and
    // "proxy" alone gives port 1080.
    const QString entry = (server.contains(QLatin1Char('=')) ? pickProtocolEntry(server) : server).trimmed();
    const QStringList pieces = entry.split(QLatin1Char(':'));
    const QString host = pieces.first().trimmed();
    bool portRead = true;
    // portRead starts true so that a missing port counts as read. "proxy:" yields an empty piece,
    // which fails to read and gives NoProxy. Any pieces after the second are ignored.
    const uint port = pieces.size() > 1 ? pieces.at(1).trimmed().toUInt(&portRead, 10) : DefaultPort;
    if (host.isEmpty() || !portRead || port < 1 || port > 65535)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port));
}

QNetworkProxy SystemProxy::fromEnvironment(const QNetworkProxyQuery &query)
{
    if (isReachedDirectly(query.peerHostName()))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QNetworkProxy proxy = fromProxyAddress(proxyAddressFor(query.protocolTag().toLower()));
    // An HTTP proxy carries outgoing TCP connections only.
    const bool tcpOut = query.queryType() != QNetworkProxyQuery::TcpServer
        && query.queryType() != QNetworkProxyQuery::UdpSocket;
    // A SOCKS 5 proxy is still returned for listening and UDP queries.
    if (proxy.type() == QNetworkProxy::HttpProxy && !tcpOut)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return proxy;
}

QNetworkProxy SystemProxy::fromProxyAddress(const QString &address)
{
    if (address.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QUrl url(address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address,
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type = QNetworkProxy::NoProxy;
    if (scheme == QLatin1String("http"))
        type = QNetworkProxy::HttpProxy;
    else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
        type = QNetworkProxy::Socks5Proxy;
    // Port 0 in the address gives NoProxy, because it fails the check below.
    const int port = url.port(DefaultPort);
    if (type == QNetworkProxy::NoProxy || port < 1)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // Credentials are decoded, so "user%40x" reaches the proxy as "user@x".
    QNetworkProxy proxy(type, url.host(), static_cast<quint16>(port), url.userName(QUrl::FullyDecoded),
                        url.password(QUrl::FullyDecoded));
    // socks5: the names are resolved here; socks5h: by the proxy.
    if (scheme == QLatin1String("socks5"))
        proxy.setCapabilities(proxy.capabilities() & ~QNetworkProxy::HostNameLookupCapability);
    return proxy;
}
