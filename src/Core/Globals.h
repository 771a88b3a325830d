#ifndef GLOBALS_H
#define GLOBALS_H

#include "Account.h"
#include "LocalSettings.h"
#include "ServerSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class TolviNativeEventFilter;

// The program-wide state: settings, the logged-in account and the run-state
// flags, reached by every subsystem through instance().
class Globals : public QObject
{
    Q_OBJECT

public:
    static const QString appFontFamily;
    static const QString appVersion;
    // The day the program was built, as the compiler tells it ("Apr 13 2016").
    static const QString buildDate;
    static const QString organizationName;
    static const QString osType;
    // Seconds since 1970-01-01 UTC; the start of the run.
    static quint32 startupTime;
    static const QString legalNotice;

    static Globals *instance();
    // Null while none exists: for code that must never build one as a side
    // effect (the debug log's message handler).
    static Globals *getExistingInstance();
    static void destroy();
    // The key and passwords of every member logged in during the run (a
    // logout forgets none), that nothing leaving the process may show;
    // none while no program state exists (never builds one). Any thread may
    // ask: the others have them as the account published them.
    static QStringList getKnownSecrets();

    LocalSettings *getLocalSettings();
    const LocalSettings *getLocalSettings() const;
    ServerSettings *getServerSettings();
    const ServerSettings *getServerSettings() const;
    Account *getAccount();
    const Account *getAccount() const;

    const QString &getLocalDataLocation() const;
    const QByteArray &getCipherKey() const;

    void setServerReachable(bool reachable);
    bool isServerReachable() const;
    void setMinimized(bool minimized);
    bool isMinimized() const;
    bool isActivitySuspended() const;
    void setIncompleteProfileWarningEnabled(bool enabled);
    bool isIncompleteProfileWarningEnabled() const;
    void setLocalScriptsAvailable(bool available);
    bool isLocalScriptsAvailable() const;
    void setPowerEventFilter(TolviNativeEventFilter *filter);

public slots:
    void slot_suspendActivity();
    void slot_resumeActivity();

private:
    Globals();
    ~Globals() override;

    bool checkLocalDataLocation();

    static Globals *s_instance;

    bool m_incompleteProfileWarningEnabled = true;
    bool m_minimized = false;
    bool m_activitySuspended = false;
    bool m_serverReachable = false;
    LocalSettings m_localSettings;
    ServerSettings m_serverSettings;
    Account m_account;
    TolviNativeEventFilter *m_powerEventFilter = nullptr;
    QString m_localDataLocation;
    bool m_localScriptsAvailable = false;
    QByteArray m_cipherKey;
};

#endif // GLOBALS_H
