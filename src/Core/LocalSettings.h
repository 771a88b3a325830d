#ifndef LOCALSETTINGS_H
#define LOCALSETTINGS_H

#include "FrameType.h"

#include <QSettings>

#include <functional>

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
    static constexpr const char KeyCacheSweepJudgement[] = "Cache/KeyedPagesSweptJudgement";
    // Written by the proxy settings; listed here so that no dump shows it.
    static constexpr const char KeyProxyPassword[] = "Proxy/ProxyAuthPassword";

    // Shown wherever a password would appear, whatever its length.
    static constexpr const char Mask[] = "********";

    // Why a change of the remembered password did not end as asked.
    enum class PasswordTrouble {
        // No credential store answers on this system: nothing was kept.
        NoStore,
        // The store answered without keeping it: the member declined its
        // prompt, or it refused.
        Declined,
        // The forgotten password is still in the store, which stayed
        // locked; the next start removes it.
        LeftLocked,
        // Likewise, the store having failed or not answered.
        LeftInStore
    };

    LocalSettings();
    ~LocalSettings() override;

    void transfertOldSettings();

    void registerExecution();
    int getAppExecutionsCount() const;

    void setUsername(const QString &username);
    QString getUsername() const;

    // Keeps the password in the credential store, or forgets the remembered
    // one (empty). The settings say at once that it is remembered, or no
    // longer: the store may first ask the member for a password of its own,
    // for as long as the member takes. Should the store not keep it, they no
    // longer do; should it not forget it, the next start tries again. Either
    // way troubled runs, unless context is gone or a later call for the
    // password came first. Without a usable store nothing is written
    // anywhere.
    void setPassword(const QString &password, QObject *context = nullptr,
                     const std::function<void(PasswordTrouble)> &troubled = {});
    // True when a password is kept (a reference into the credential store,
    // or a value of an older version), whether or not the store answers now.
    bool hasPassword() const;
    // Asks the credential store for the remembered password; answer runs
    // from the event loop once the store answered, unless context is gone:
    // empty when none is kept or the store cannot give it. A password in the
    // old form is moved into the credential store. Meanwhile prompting runs
    // when the store first asks the member to unlock it.
    void requestPassword(QObject *context, const std::function<void(const QString &)> &answer,
                         const std::function<void()> &prompting = {});

    // The proxy's password, kept like the remembered one; a clear value left
    // by older versions is moved into the credential store by its first
    // read. Both wait for the store, for a bounded time: the proxy is needed
    // before the first request.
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
    // them, and the judgement of what the cache refuses that it swept by
    // (DiskCache::getJudgement).
    void setCacheSweep(int rule, const QString &judgement);
    // That rule, where the sweep was by this judgement; 0 before any, or
    // where it was by another (an earlier version's, which may have kept
    // what this one refuses).
    int getCacheSweepRule(const QString &judgement) const;

    void varDump() const;

private:
    void restrictToOwner() const;

    static bool isPasswordKey(const QString &key);
    static QString decodeOldPassword(const QString &stored);
    static QString getCredentialService();
    static bool isProtected(const QString &stored);
    static QString getReference(const QString &stored);

    // The secret marked under key, in the credential store under reference,
    // after a bounded wait; an empty secret forgets it. False when it could
    // not be kept.
    bool storeSecretAndWait(const QString &key, const QString &reference, const QString &secret);
    // Forgets what key refers to, in the background; troubled runs as
    // setPassword's.
    void forgetSecret(const QString &key, QObject *context = nullptr,
                      const std::function<void(PasswordTrouble)> &troubled = {});
    static QString readProtectedPassword(const QString &stored);
};

#endif // LOCALSETTINGS_H
