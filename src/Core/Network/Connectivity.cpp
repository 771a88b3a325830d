#include "Connectivity.h"

#include "DiskCache.h"
#include "Globals.h"
#include "LocalSettings.h"
#include "NetworkAccessManager.h"
#include "NetworkCookieJar.h"
#include "RemoteLog.h"
#include "SecretMask.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <memory>

// The bearer API is deprecated in Qt 5.15 but is the only source of the
// online state and the bearer type that the service is told about.
QT_WARNING_DISABLE_DEPRECATED
#include <QNetworkConfigurationManager>

namespace {

const char *const kDefaultHost = "www.prizmora.fr";
const char *const kDefaultReferenceSite = "www.wikipedia.org";
const quint16 kReferencePort = 443;
const int kProbeTimeoutMs = 30000;
const qint64 kDiskCacheSize = 50 * 1024 * 1024;
// The check fires once at least this many service requests ended...
const uint kMinRequestsForCheck = 16;

const char *const kPagePaths[] = {
    "index.php",
    "app_contest_errors_chooser.php",
    "member_login_express.php",
    "app_xml.php",
    "member_login.php",
    "app_contest.php",
    "app_contests_list.php",
    "app_prizes.php",
    "app_bp.php",
    "page_keyring.php",
    "app_send_contests_status.php",
    "page_contact.php",
    "app_logger.php",
    "app_statistics.php",
    "app_send_data.php",
    "contest_timing.php",
    "counter.php",
    "member_account.php",
    "w_data/shared_emails/shared_emails_%1.json",
    "telechargement.html",
    "app_credential.php",
    "inscription.html",
    "perte-infos.html",
    "app_config.php",
    "member_registration.php",
    "member_passrecovery.php",
    "member_loginrecovery.php",
    "tolvi/v2/",
    "laroue/index.php",
    "app_set_command_processed.php",
    "app_contest_data.php",
    "app_contest_view_notifier.php",
    "chat/index.php",
    "app_contest_set_error.php",
    "forms_detector/analyzer.php",
    "app_crashreport.php",
    "forms_detector/detection_errors_reporting.php",
    "forms_detector/tests_list.php",
    "forms_detector/detection_mismatch_init.php",
    "forms_detector/detection_mismatch_fix_report.php",
    "fblogin.php",
    "app_autofill_set_stats.php",
    "app_user_data.php",
    "app_version_forced.php",
};
const int kPageCount = int(sizeof(kPagePaths) / sizeof(kPagePaths[0]));
static_assert(sizeof(kPagePaths) / sizeof(kPagePaths[0]) == Connectivity::AppVersionForced + 1,
              "one path per page");

// The host as the command line gives it, parsed as the authority of an
// address so that "127.0.0.1:8081" and "[::1]:8081" are understood.
QUrl authorityOf(const QString &host)
{
    return QUrl(QStringLiteral("http://") + host + QLatin1Char('/'), QUrl::StrictMode);
}

bool isLoopbackName(const QString &hostName)
{
    if (hostName.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(hostName);
    return !address.isNull() && address.isLoopback();
}

} // namespace

Connectivity *Connectivity::s_instance = nullptr;
QString Connectivity::s_defaultReferenceSite = QLatin1String(kDefaultReferenceSite);
quint16 Connectivity::s_defaultReferencePort = kReferencePort;

Connectivity *Connectivity::instance()
{
    if (!s_instance)
        s_instance = new Connectivity();
    return s_instance;
}

void Connectivity::destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

Connectivity::Connectivity(QObject *parent)
    : QObject(parent),
      m_host(QLatin1String(kDefaultHost)),
      m_networkAccessManager(new NetworkAccessManager(this)),
      m_configurationManager(new QNetworkConfigurationManager(this)),
      m_cookieJar(new NetworkCookieJar(this)),
      m_diskCache(new DiskCache(this)),
      m_referenceSite(s_defaultReferenceSite),
      m_referencePort(s_defaultReferencePort)
{
    qRegisterMetaType<Connectivity::ConnexionStatus>();
    m_networkAccessManager->setCookieJar(m_cookieJar);

    const QStringList cacheLocations = QStandardPaths::standardLocations(QStandardPaths::CacheLocation);
    const QString cacheDirectory = cacheLocations.value(0);
    // The cache keeps the member's pages: its folder is the owner's alone,
    // whatever the permissions of the files the cache writes into it.
    if (!cacheDirectory.isEmpty() && QDir().mkpath(cacheDirectory))
        QFile::setPermissions(cacheDirectory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_diskCache->setCacheDirectory(cacheDirectory);
    m_diskCache->setMaximumCacheSize(kDiskCacheSize);
    connect(m_diskCache, &DiskCache::sig_swept, this, &Connectivity::slot_cacheSwept);
    sweepCacheOnce();
    m_networkAccessManager->setCache(m_diskCache);

    qDebug() << "[" << Q_FUNC_INFO << "] Using " << getNetworkType() << " network interface.";

    connect(m_networkAccessManager, &QNetworkAccessManager::networkAccessibleChanged,
            this, &Connectivity::slot_checkNetworkAccessibility);
    connect(m_configurationManager, &QNetworkConfigurationManager::onlineStateChanged,
            this, &Connectivity::slot_checkNetworkConfiguration);
    connect(m_networkAccessManager, &QNetworkAccessManager::finished,
            this, &Connectivity::slot_checkReply);
}

// The manager took the jar and the cache over; destroying it with this object
// drops every reply still attached and makes the jar save the cookies.
Connectivity::~Connectivity()
{
    if (m_sslCheck)
        m_sslCheck->wait();
}

// The toolkit loads the SSL libraries once, under its own lock: a secure
// request made meanwhile waits for this load instead of doing it again.
void Connectivity::checkSslSupport()
{
    if (m_sslCheck)
        return;
    const char *const function = Q_FUNC_INFO;
    m_sslCheck.reset(QThread::create([function] {
        if (QSslSocket::supportsSsl())
            qDebug() << "[" << function << "] SSL supported.";
        else
            qWarning() << "[" << function << "] SSL not supported.";
    }));
    m_sslCheck->start();
}

void Connectivity::setHostname(const QString &host)
{
    m_host = host;
    qDebug() << "[" << Q_FUNC_INFO << "] Server in use : " << m_host;
}

const QString &Connectivity::getHostname() const
{
    return m_host;
}

QString Connectivity::getBaseURL() const
{
    // Plain http only for the local development service and the tests.
    const QString scheme = isLoopbackName(getServiceHostName()) ? QStringLiteral("http://")
                                                                  : QStringLiteral("https://");
    return scheme + m_host + QLatin1Char('/');
}

QString Connectivity::getURL(Page page, const QString &suffix) const
{
    const int index = int(page);
    if (index < 0 || index >= kPageCount)
        return getBaseURL() + suffix;
    return getBaseURL() + QLatin1String(kPagePaths[index]) + suffix;
}

bool Connectivity::isSameOrigin(const QUrl &first, const QUrl &second)
{
    if (!first.isValid() || !second.isValid() || first.host().isEmpty() || second.host().isEmpty())
        return false;
    const QString scheme = first.scheme().toLower();
    if (scheme != second.scheme().toLower()
        || first.host().compare(second.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443
                            : scheme == QLatin1String("http") ? 80
                                                               : -1;
    return first.port(defaultPort) == second.port(defaultPort);
}

bool Connectivity::isServiceOrigin(const QUrl &url) const
{
    return isSameOrigin(url, QUrl(getBaseURL()));
}

QNetworkAccessManager *Connectivity::getNetworkAccessManager()
{
    return m_networkAccessManager;
}

NetworkCookieJar *Connectivity::getCookieJar()
{
    return m_cookieJar;
}

// Only earlier versions wrote pages with the member's secrets to the cache:
// once a sweep left none under the rule of this version, no start needs to
// open the thousands of entries of a full cache again. The rule that could
// be applied is remembered, with the judgement it swept by: before a login
// only the key's name tells, after it the member's secrets do, in every part
// of each entry, so the first login sweeps once more; and a version whose
// judgement refuses what an earlier one kept sweeps again from its start.
void Connectivity::sweepCacheOnce()
{
    const int rule = getCacheSweepRule();
    const LocalSettings *settings = Globals::instance()->getLocalSettings();
    if (m_diskCache->isSweeping() || settings->getCacheSweepRule(DiskCache::getJudgement()) >= rule)
        return;
    m_sweepRule = rule;
    m_diskCache->startSweep(Globals::getKnownSecrets());
}

int Connectivity::getCacheSweepRule() const
{
    return Globals::instance()->getAccount()->getAuthKey().isEmpty() ? DiskCache::KeyNameSweep
                                                                     : DiskCache::WholeEntrySweep;
}

// A login during the sweep by the key's name asks for the member's own: it
// follows now.
void Connectivity::slot_cacheSwept(bool clean)
{
    if (clean)
        Globals::instance()->getLocalSettings()->setCacheSweep(m_sweepRule, DiskCache::getJudgement());
    if (getCacheSweepRule() > m_sweepRule)
        sweepCacheOnce();
}

DiskCache *Connectivity::getDiskCache()
{
    return m_diskCache;
}

uint Connectivity::getRequestsCount() const
{
    return m_requestsCount;
}

uint Connectivity::getBadRequestsCount() const
{
    return m_badRequestsCount;
}

QString Connectivity::getNetworkType() const
{
    const QNetworkConfiguration configuration = m_configurationManager->defaultConfiguration();
    if (!configuration.isValid())
        return QStringLiteral("None");
    return configuration.bearerTypeName();
}

bool Connectivity::isOnline() const
{
    if (m_onlineOverride)
        return *m_onlineOverride;
    // A service on this machine (the development service) is reached without
    // any network interface, whatever the system thinks of its connection.
    if (isLoopbackName(getServiceHostName()))
        return true;
    return m_configurationManager->isOnline();
}

QString Connectivity::getLocalIPAddress()
{
    const QNetworkInterface::InterfaceFlags wanted = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    const QNetworkInterface::InterfaceFlags refused = QNetworkInterface::IsLoopBack | QNetworkInterface::IsPointToPoint;
    for (const QNetworkInterface &networkInterface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = networkInterface.flags();
        if (!networkInterface.isValid() || (flags & wanted) != wanted || (flags & refused))
            continue;
        for (const QNetworkAddressEntry &entry : networkInterface.addressEntries()) {
            bool isIPv4 = false;
            const quint32 address = entry.ip().toIPv4Address(&isIPv4);
            if (isIPv4 && address != 0)
                return entry.ip().toString();
        }
    }
    return QStringLiteral("0.0.0.0");
}

bool Connectivity::isHostReachable(const QString &host, quint16 port)
{
    if (hostProbe())
        return hostProbe()(host, port);
    QTcpSocket socket;
    socket.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    const bool connected = socket.waitForConnected(kProbeTimeoutMs);
    socket.close();
    return connected;
}

Connectivity::HostProbe &Connectivity::hostProbe()
{
    static HostProbe probe;
    return probe;
}

void Connectivity::setHostProbe(HostProbe probe)
{
    hostProbe() = std::move(probe);
}

bool Connectivity::probeHost(const QString &host, quint16 port, bool keepEventsFlowing)
{
    if (!keepEventsFlowing)
        return isHostReachable(host, port);
    bool reachable = false;
    const std::unique_ptr<QThread> worker(QThread::create([&reachable, host, port] {
        reachable = isHostReachable(host, port);
    }));
    QEventLoop loop;
    // Queued to this thread, so the quit cannot come before the loop runs.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    return reachable;
}

Connectivity::ConnexionStatus Connectivity::checkConnexionStatus(bool keepEventsFlowing)
{
    if (!isOnline()) {
        qCritical() << "[" << Q_FUNC_INFO << "] No network connexion available !";
        Globals::instance()->setServerReachable(false);
        return NoNetworkConnexion;
    }
    if (probeHost(getServiceHostName(), getServicePort(), keepEventsFlowing)) {
        qDebug() << "[" << Q_FUNC_INFO << "] " << m_host << " is reachable !";
        Globals::instance()->setServerReachable(true);
        return ServerReachable;
    }
    Globals::instance()->setServerReachable(false);
    if (probeHost(m_referenceSite, m_referencePort, keepEventsFlowing)) {
        qWarning() << "[" << Q_FUNC_INFO << "] " << m_host << " server is not reachable, but "
                   << m_referenceSite << " server are responding !";
        return ServerUnreachable;
    }
    qCritical() << "[" << Q_FUNC_INFO << "] No Internet connexion !";
    return NoInternetConnexion;
}

void Connectivity::setReferenceSite(const QString &host, quint16 port)
{
    m_referenceSite = host;
    m_referencePort = port;
}

void Connectivity::setDefaultReferenceSite(const QString &host, quint16 port)
{
    s_defaultReferenceSite = host;
    s_defaultReferencePort = port;
}

const QString &Connectivity::getReferenceSite() const
{
    return m_referenceSite;
}

void Connectivity::setOnlineStateOverride(std::optional<bool> online)
{
    m_onlineOverride = online;
}

void Connectivity::slot_checkNetworkAccessibility(QNetworkAccessManager::NetworkAccessibility accessibility)
{
    switch (accessibility) {
    case QNetworkAccessManager::NotAccessible:
        qDebug() << "[" << Q_FUNC_INFO << "] Network accessibility changed to NotAccessible.";
        break;
    case QNetworkAccessManager::Accessible:
        qDebug() << "[" << Q_FUNC_INFO << "] Network accessibility changed to Accessible.";
        break;
    case QNetworkAccessManager::UnknownAccessibility:
        qDebug() << "[" << Q_FUNC_INFO << "] Network accessibility changed to UnknownAccessibility.";
        break;
    }
    checkAndAnnounce();
}

void Connectivity::slot_checkNetworkConfiguration(bool isOnline)
{
    if (isOnline)
        qDebug() << "[" << Q_FUNC_INFO << "] Network is online.";
    else
        qDebug() << "[" << Q_FUNC_INFO << "] Network is offline.";
    checkAndAnnounce();
}

void Connectivity::slot_checkReply(QNetworkReply *replyPtr)
{
    const bool isServiceRequest = isServiceAddress(replyPtr->url().toString());
    if (isServiceRequest)
        ++m_requestsCount;

    const QNetworkReply::NetworkError error = replyPtr->error();
    // A time-out abort and an unavailable service are not the network's fault.
    if (error == QNetworkReply::NoError || error == QNetworkReply::OperationCanceledError
        || error == QNetworkReply::ServiceUnavailableError)
        return;

    const QString errorString = SecretMask::maskText(replyPtr->errorString(), replyPtr->url());
    qWarning() << "[" << Q_FUNC_INFO << "] A request finished badly : " << errorString;
    if (isServiceRequest)
        ++m_badRequestsCount;

    if (m_requestsCount < kMinRequestsForCheck || m_badRequestsCount * 2 <= m_requestsCount)
        return;

    RemoteLog::instance()->sendError(1030, Q_FUNC_INFO,
                                     QStringLiteral("Network error : ") + errorString
                                         + QStringLiteral(" (Errors above 50%)"),
                                     "Core/Network/Connectivity", __LINE__);
    m_requestsCount = 0;
    m_badRequestsCount = 0;
    checkAndAnnounce();
}

bool Connectivity::isServiceAddress(const QString &address) const
{
    // A plain prefix, as the service's own pages compare addresses.
    return address.startsWith(getBaseURL().chopped(1));
}

QString Connectivity::getServiceHostName() const
{
    const QUrl authority = authorityOf(m_host);
    return authority.isValid() && !authority.host().isEmpty() ? authority.host() : m_host;
}

quint16 Connectivity::getServicePort() const
{
    const int defaultPort = getBaseURL().startsWith(QLatin1String("https")) ? 443 : 80;
    return quint16(authorityOf(m_host).port(defaultPort));
}

void Connectivity::checkAndAnnounce()
{
    emit sig_connexionStatus(checkConnexionStatus());
}
