#ifndef CONNECTIVITY_H
#define CONNECTIVITY_H

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The accessibility notice of the manager is deprecated in Qt 5.15 but is
// still the one the network's changes arrive through.
#ifndef Q_MOC_RUN
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#endif

class DiskCache;
class NetworkAccessManager;
class NetworkCookieJar;
class QNetworkConfigurationManager;
class QNetworkReply;
class QThread;
class QUrl;

// The program's one road to the network: the server host and the addresses
// built from it, the shared access manager (cookie jar and disk cache shared
// by the service requests and every web view), the accounting of the replies
// that end on it, and the blocking reachability check.
class Connectivity : public QObject
{
    Q_OBJECT

public:
    enum Page : int {
        Index = 0,
        ContestErrorsChooser,
        MemberLoginExpress,
        AppXml,
        MemberLogin,
        AppContest,
        AppContestsList,
        AppPrizes,
        AppBp,
        PageKeyring,
        AppSendContestsStatus,
        PageContact,
        AppLogger,
        AppStatistics,
        AppSendData,
        ContestTiming,
        Counter,
        MemberAccount,
        SharedEmails,
        Telechargement,
        AppCredential,
        Inscription,
        PerteInfos,
        AppConfig,
        MemberRegistration,
        MemberPassRecovery,
        MemberLoginRecovery,
        TolviV2,
        Laroue,
        AppSetCommandProcessed,
        AppContestData,
        AppContestViewNotifier,
        Chat,
        AppContestSetError,
        FormsDetectorAnalyzer,
        AppCrashReport,
        FormsDetectorErrorsReporting,
        FormsDetectorTestsList,
        FormsDetectorMismatchInit,
        FormsDetectorMismatchFixReport,
        FbLogin,
        AppAutofillSetStats,
        AppUserData,
        AppVersionForced
    };
    Q_ENUM(Page)

    enum ConnexionStatus {
        ServerReachable = 0,
        NoNetworkConnexion = 1,
        ServerUnreachable = 2,
        NoInternetConnexion = 3
    };
    Q_ENUM(ConnexionStatus)

    static Connectivity *instance();
    static void destroy();

    ~Connectivity() override;

    void setHostname(const QString &host);
    const QString &getHostname() const;
    QString getBaseURL() const;
    QString getURL(Page page, const QString &suffix = QString()) const;

    // The one origin test of the program: whether two addresses share
    // scheme, host (whatever its case) and port (the scheme's default when
    // none is written). Addresses without a host share no origin.
    static bool isSameOrigin(const QUrl &first, const QUrl &second);
    // Whether an address (a page, a frame, a link) belongs to the service:
    // every check that gives a page the service's trust goes through here.
    bool isServiceOrigin(const QUrl &url) const;

    QNetworkAccessManager *getNetworkAccessManager();
    NetworkCookieJar *getCookieJar();
    DiskCache *getDiskCache();
    // Removes from the disk cache the pages that hold the member's secrets,
    // once for each rule (see DiskCache::SweepRule): at construction, and
    // again once the member has logged in and their secrets are known. The
    // entries are read on a worker; a call while a sweep runs starts none.
    void sweepCacheOnce();

    uint getRequestsCount() const;
    uint getBadRequestsCount() const;
    QString getNetworkType() const;
    // Logs whether the SSL libraries can be loaded, loading them on a worker:
    // nothing waits for the answer, and the start-up asks once its window is
    // up. Later calls do nothing.
    void checkSslSupport();
    bool isOnline() const;
    static QString getLocalIPAddress();

    // Safe on any thread.
    static bool isHostReachable(const QString &host, quint16 port);
    // Blocks for up to two connection attempts of 30 s each. With
    // keepEventsFlowing the attempts run on a worker thread while this
    // thread's event loop goes on, so that a window shown meanwhile paints.
    ConnexionStatus checkConnexionStatus(bool keepEventsFlowing = false);

    // The well-known public site probed when the service is silent; tests put
    // a loopback address here so that no check leaves the machine. The
    // default applies to every instance built afterwards.
    void setReferenceSite(const QString &host, quint16 port);
    static void setDefaultReferenceSite(const QString &host, quint16 port);
    const QString &getReferenceSite() const;

    // Test seam: forces the system's online state that the check reads first;
    // std::nullopt gives the platform's answer back.
    void setOnlineStateOverride(std::optional<bool> online);

    // Test seam: stands for the connection attempts of the check (it may be
    // called on a worker thread); an empty one gives the sockets back.
    using HostProbe = std::function<bool(const QString &host, quint16 port)>;
    static void setHostProbe(HostProbe probe);

signals:
    void sig_connexionStatus(Connectivity::ConnexionStatus status);

private slots:
    void slot_checkNetworkAccessibility(QNetworkAccessManager::NetworkAccessibility accessibility);
    void slot_checkNetworkConfiguration(bool isOnline);
    void slot_checkReply(QNetworkReply *replyPtr);
    void slot_cacheSwept(bool clean);

private:
    explicit Connectivity(QObject *parent = nullptr);

    bool isServiceAddress(const QString &address) const;
    QString getServiceHostName() const;
    quint16 getServicePort() const;
    void checkAndAnnounce();
    static bool probeHost(const QString &host, quint16 port, bool keepEventsFlowing);
    static HostProbe &hostProbe();
    int getCacheSweepRule() const;

    QString m_host;
    NetworkAccessManager *m_networkAccessManager;
    QNetworkConfigurationManager *m_configurationManager;
    NetworkCookieJar *m_cookieJar;
    DiskCache *m_diskCache;
    // The rule of the sweep that runs.
    int m_sweepRule = 0;
    uint m_requestsCount = 0;
    uint m_badRequestsCount = 0;
    QString m_referenceSite;
    quint16 m_referencePort;
    std::optional<bool> m_onlineOverride;
    // Loads the SSL libraries and says whether they are there.
    std::unique_ptr<QThread> m_sslCheck;

    static Connectivity *s_instance;
    static QString s_defaultReferenceSite;
    static quint16 s_defaultReferencePort;
};

#ifndef Q_MOC_RUN
QT_WARNING_POP
#endif

#endif // CONNECTIVITY_H
