#ifndef LOCALSETTINGS_H
#define LOCALSETTINGS_H

#include "FrameType.h"

#include <QSettings>

// The client's persistent settings, in the platform's native store of the
// application's organisation and name. Every accessor reads or writes the
// store at once. The remembered password itself lives in the platform's
// credential store; this store keeps only a marked reference to it.
class LocalSettings : public QSettings
{
public:
    static constexpr const char KeyAppVersion[] = "AppVersion";
    static constexpr const char KeyAppExecutionsCount[] = "AppExecutionsCount";
    static constexpr const char KeyUsername[] = "UserConfig/Username";
    static constexpr const char KeyPassword[] = "UserConfig/Password";
    static constexpr const char KeyRememberUsername[] = "UserConfig/RememberUsername";
    static constexpr const char KeyRememberPassword[] = "UserConfig/RememberPassword";
    static constexpr const char KeyLastPlayMode[] = "UserConfig/LastPlayMode";
    static constexpr const char KeyShowIgnoreNotification[] = "UserConfig/ShowIgnoreNotification";
    static constexpr const char KeyCacheSweepRule[] = "Cache/KeyedPagesSwept";
    // Written by the proxy settings; listed here so that no dump shows it.
    static constexpr const char KeyProxyPassword[] = "Proxy/ProxyAuthPassword";

    // Shown wherever a password would appear, whatever its length.
    static constexpr const char Mask[] = "********";

    LocalSettings();
    ~LocalSettings() override;

    void transfertOldSettings();

    void registerExecution();
    int getAppExecutionsCount() const;

    void setUsername(const QString &username);
    QString getUsername() const;

    // False when the password could not be kept: no credential store
    // answered, and nothing was written (an empty one always succeeds).
    bool setPassword(QString password);
    // True when a password is kept (a reference into the credential store,
    // or a value of an older version), whether or not the store answers now.
    bool hasPassword() const;
    // Not const: a password in the old form is moved into the credential
    // store by its first read.
    QString getPassword();

    // The proxy's password, kept like the remembered one; a clear value left
    // by older versions is moved into the credential store by its first read.
    void setProxyPassword(const QString &password);
    QString getProxyPassword();

    void setRememberUsername(bool remember);
    bool isRememberUsername() const;
    void setRememberPassword(bool remember);
    bool isRememberPassword() const;

    void setLastPlayMode(FrameType mode);
    FrameType getLastPlayMode() const;

    void setShowIgnoreNotification(bool show);
    bool isShowIgnoreNotification() const;

    // The rule of the last sweep of the web cache that left no page holding
    // a secret (only earlier versions wrote such pages), as DiskCache numbers
    // them; 0 before any.
    void setCacheSweepRule(int rule);
    int getCacheSweepRule() const;

    void varDump() const;

private:
    void restrictToOwner() const;

    static bool isPasswordKey(const QString &key);
    static QString decodeOldPassword(const QString &stored);
    static QString getCredentialService();
    static bool isProtected(const QString &stored);
    static QString getReference(const QString &stored);

    // A secret of the credential store under reference, marked in the store
    // under key; an empty secret forgets it. False when it could not be kept.
    bool storeSecret(const QString &key, const QString &reference, const QString &secret);
    // The secret that key refers to; a value of an older version, turned
    // into the secret by decodeLegacy, is moved into the credential store.
    QString readSecret(const QString &key, const QString &reference,
                       QString (*decodeLegacy)(const QString &));
    static QString readProtectedPassword(const QString &stored);
    static void forgetProtectedPassword(const QString &stored);
};

#endif // LOCALSETTINGS_H
