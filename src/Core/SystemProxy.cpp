#include "SystemProxy.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <memory>

namespace {

const char EnableValue[] = "ProxyEnable";
const char ServerValue[] = "ProxyServer";

std::unique_ptr<QSettings> openInternetSettings()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
        QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(SystemProxy::getSettingsFile(), QSettings::IniFormat);
#endif
}

// The entry of a per-protocol list that serves web pages.
QString pickProtocolEntry(const QString &server)
{
    QString httpEntry;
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
    return httpEntry;
}

} // namespace

QNetworkProxy SystemProxy::getProxy()
{
    const std::unique_ptr<QSettings> settings = openInternetSettings();
    bool enabledRead = false;
    const uint enabled = settings->value(QLatin1String(EnableValue)).toUInt(&enabledRead);
    if (!enabledRead || enabled == 0)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QVariant server = settings->value(QLatin1String(ServerValue));
    if (!server.isValid() || server.toString().size() > MaxServerLength)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return fromServerText(server.toString());
}

QNetworkProxy SystemProxy::fromServerText(const QString &server)
{
    const QString entry = (server.contains(QLatin1Char('=')) ? pickProtocolEntry(server) : server).trimmed();
    const QStringList pieces = entry.split(QLatin1Char(':'));
    const QString host = pieces.first().trimmed();
    bool portRead = true;
    const uint port = pieces.size() > 1 ? pieces.at(1).trimmed().toUInt(&portRead, 10) : DefaultPort;
    if (host.isEmpty() || !portRead || port < 1 || port > 65535)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port));
}

QString SystemProxy::getSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
           + QStringLiteral("/InternetSettings.ini");
}
