#include "Globals.h"

#include "BlowfishCipher.h"
#include "RemoteLog.h"
#include "TolviNativeEventFilter.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

const QString Globals::appFontFamily = QStringLiteral("Liberation Sans");
const QString Globals::appVersion = QStringLiteral("0.9.20");
const QString Globals::buildDate = QStringLiteral(__DATE__);
const QString Globals::organizationName = QStringLiteral("Dunmarel");
const QString Globals::osType = QStringLiteral("windows");
quint32 Globals::startupTime = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
const QString Globals::legalNotice = QStringLiteral("© %1 %2")
                                         .arg(QDate::currentDate().year())
                                         .arg(Globals::organizationName);

Globals *Globals::s_instance = nullptr;

namespace {

// The secrets of every member logged in during the run, as the account
// published them: the engine may still receive a page or a reply of a
// member after their logout (a window that polls, a load under way), which
// neither the log nor the disk cache may keep in clear. Held in memory
// only, and never destroyed: a worker may still write a line while the
// program state goes.
struct PublishedSecrets {
    QMutex lock;
    QStringList secrets;
    QSet<QString> known;

    void remember(const QStringList &published)
    {
        QMutexLocker locker(&lock);
        for (const QString &secret : published) {
            if (!known.contains(secret)) {
                known.insert(secret);
                secrets.append(secret);
            }
        }
    }

    // The secrets remembered, with those of the list not published yet.
    QStringList joined(const QStringList &current)
    {
        QMutexLocker locker(&lock);
        QStringList all = secrets;
        for (const QString &secret : current) {
            if (!known.contains(secret))
                all.append(secret);
        }
        return all;
    }

    void forget()
    {
        QMutexLocker locker(&lock);
        secrets.clear();
        known.clear();
    }
};

PublishedSecrets &publishedSecrets()
{
    static auto *const published = new PublishedSecrets;
    return *published;
}

} // namespace

Globals::Globals()
    : m_cipherKey(BlowfishCipher::keyFromPassPhrase(QByteArrayLiteral(TOLVI_SCRIPTS_PASSPHRASE)))
{
    // Published before the data directory check: the report of a failed
    // check reads the program state, and must find this object.
    s_instance = this;
    // A new program state starts a new run.
    publishedSecrets().forget();
    m_account.setSecretsPublisher([](const QStringList &secrets) { publishedSecrets().remember(secrets); });
    if (checkLocalDataLocation())
        return;
    RemoteLog::instance()->sendError(3001, Q_FUNC_INFO,
                                     QStringLiteral("Local data directory \"") + m_localDataLocation
                                         + QStringLiteral("\" is unusable for this user !"),
                                     "Core/Globals", __LINE__);
}

Globals::~Globals() = default;

Globals *Globals::instance()
{
    // The constructor publishes the object itself, before it can report.
    if (!s_instance)
        new Globals();
    return s_instance;
}

Globals *Globals::getExistingInstance()
{
    return s_instance;
}

// The program state belongs to the application's thread, which also has the
// account's secrets not published yet (a profile being loaded); the other
// threads read what the account published, which they reach without the
// program state.
QStringList Globals::getKnownSecrets()
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        return s_instance ? publishedSecrets().joined(s_instance->getAccount()->getSecrets()) : QStringList();
    return publishedSecrets().joined({});
}

void Globals::destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

LocalSettings *Globals::getLocalSettings()
{
    return &m_localSettings;
}

const LocalSettings *Globals::getLocalSettings() const
{
    return &m_localSettings;
}

ServerSettings *Globals::getServerSettings()
{
    return &m_serverSettings;
}

const ServerSettings *Globals::getServerSettings() const
{
    return &m_serverSettings;
}

Account *Globals::getAccount()
{
    return &m_account;
}

const Account *Globals::getAccount() const
{
    return &m_account;
}

const QString &Globals::getLocalDataLocation() const
{
    return m_localDataLocation;
}

const QByteArray &Globals::getCipherKey() const
{
    return m_cipherKey;
}

void Globals::setServerReachable(bool reachable)
{
    m_serverReachable = reachable;
}

bool Globals::isServerReachable() const
{
    return m_serverReachable;
}

void Globals::setMinimized(bool minimized)
{
    m_minimized = minimized;
}

bool Globals::isMinimized() const
{
    return m_minimized;
}

bool Globals::isActivitySuspended() const
{
    return m_activitySuspended;
}

void Globals::setIncompleteProfileWarningEnabled(bool enabled)
{
    m_incompleteProfileWarningEnabled = enabled;
}

bool Globals::isIncompleteProfileWarningEnabled() const
{
    return m_incompleteProfileWarningEnabled;
}

void Globals::setLocalScriptsAvailable(bool available)
{
    m_localScriptsAvailable = available;
}

bool Globals::isLocalScriptsAvailable() const
{
    return m_localScriptsAvailable;
}

void Globals::setPowerEventFilter(TolviNativeEventFilter *filter)
{
    m_powerEventFilter = filter;
}

void Globals::slot_suspendActivity()
{
    m_activitySuspended = true;
}

void Globals::slot_resumeActivity()
{
    m_activitySuspended = false;
    if (m_powerEventFilter)
        m_powerEventFilter->resetResumeFlag();
}

bool Globals::checkLocalDataLocation()
{
    m_localDataLocation = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1Char('/') + organizationName + QStringLiteral("/Tolvi/");
    if (!QFileInfo(m_localDataLocation).isDir() && !QDir().mkpath(m_localDataLocation)) {
        qCritical() << "[" << Q_FUNC_INFO << "] Unable to create " << m_localDataLocation << " directory !";
        return false;
    }
    if (!QFileInfo(m_localDataLocation).isWritable()) {
        qCritical() << "[" << Q_FUNC_INFO << "] Writting in " << m_localDataLocation << " directory is denied !";
        return false;
    }
    return true;
}
