#ifndef SYSTEMPROXY_H
#define SYSTEMPROXY_H

#include <QNetworkProxy>
#include <QString>

// The proxy that the system's Internet settings name for the current user:
// on Windows the values "ProxyEnable" and "ProxyServer" of the Internet
// Settings key of the registry; elsewhere the same two values in the file
// "InternetSettings.ini" of the application's configuration location.
class SystemProxy
{
public:
    // The longest server text that the system's settings hold.
    static constexpr int MaxServerLength = 127;
    static constexpr quint16 DefaultPort = 1080;

    // An HTTP proxy when the settings enable one and name a usable server;
    // QNetworkProxy::NoProxy otherwise. Reports nothing.
    static QNetworkProxy getProxy();

    // The proxy that a server text names: "host", "host:port", or a list of
    // "protocol=host:port" entries separated by semicolons, of which the
    // https entry is taken, else the http one. A host alone uses port 1080;
    // no host, or a port that is not a number from 1 to 65535, gives
    // QNetworkProxy::NoProxy.
    static QNetworkProxy fromServerText(const QString &server);

    // Where the values are read from outside Windows.
    static QString getSettingsFile();
};

#endif // SYSTEMPROXY_H
