#ifndef ACCOUNT_H
#define ACCOUNT_H

#include "Profile.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

// The logged-in member: credentials, the identity the login returns, the
// account options sent with the member's data, and the member's profile.
class Account
{
public:
    Account() = default;

    Account(const Account &) = delete;
    Account &operator=(const Account &) = delete;

    void setCredentials(const QString &login, const QString &password);
    void setIdentity(uint id, int profileID, const QString &authKey, int level);
    void setConnected(bool connected) { m_connected = connected; }

    // Reads the nine options of the member's row of the user table.
    void setOptions(const QJsonObject &row);
    void setAppAutostart(bool enabled) { m_appAutostart = enabled; }
    void setShareGameEmail(bool enabled) { m_shareGameEmail = enabled; }
    // Only ever set: clearing the account is what turns it back off.
    void setEmailValidated() { m_emailValidated = true; }
    void setUpdateAppTo(const QString &version) { m_updateAppTo = version; }
    void setForceAppVersionTo(const QString &version) { m_forceAppVersionTo = version; }
    void setShowAppOptions(bool show) { m_showAppOptions = show; }
    void setFreeWheelGame(bool available) { m_freeWheelGame = available; }
    void setNewUser(bool newUser) { m_newUser = newUser; }
    void setScriptsUpdateRequest(bool requested) { m_scriptsUpdateRequest = requested; }

    const QString &getLogin() const { return m_login; }
    const QString &getPassword() const { return m_password; }
    uint getID() const { return m_id; }
    int getProfileID() const { return m_profileID; }
    const QString &getAuthKey() const { return m_authKey; }
    int getLevel() const { return m_level; }
    bool isAdmin() const { return m_level == AdminLevel; }
    Profile *getProfile() { return &m_profile; }
    const Profile *getProfile() const { return &m_profile; }
    bool isConnected() const { return m_connected; }
    bool isAppAutostart() const { return m_appAutostart; }
    bool isShareGameEmail() const { return m_shareGameEmail; }
    bool isEmailValidated() const { return m_emailValidated; }
    QString getUpdateAppTo() const { return m_updateAppTo; }
    QString getForceAppVersionTo() const { return m_forceAppVersionTo; }
    bool isShowAppOptions() const { return m_showAppOptions; }
    bool isFreeWheelGame() const { return m_freeWheelGame; }
    bool isNewUser() const { return m_newUser; }
    bool isScriptsUpdateRequest() const { return m_scriptsUpdateRequest; }

    // Contests of the profile without a status, or only bookmarked.
    int getPendingContestsCount() const;

    // What a text must never show: the key, the password, the profile's
    // default password and the passwords of its keyring, those that are set.
    // Read on the thread that owns the account.
    QStringList getSecrets() const;

    // What hands the secrets to the other threads, which write lines too.
    using SecretsPublisher = std::function<void(const QStringList &)>;
    void setSecretsPublisher(SecretsPublisher publisher) { m_secretsPublisher = std::move(publisher); }
    // Hands over the secrets as they are now: every change of the
    // credentials or the identity does, and so does the data load once it
    // has filled the profile.
    void publishSecrets() const;

    void clear();
    void varDump() const;

private:
    static constexpr int AdminLevel = 255;

    QString m_login;
    QString m_password;
    uint m_id = 0;
    int m_profileID = 0;
    QString m_authKey;
    int m_level = 0;
    Profile m_profile;
    bool m_connected = false;
    bool m_appAutostart = true;
    bool m_shareGameEmail = false;
    bool m_emailValidated = false;
    QString m_updateAppTo = QStringLiteral("0.0.0");
    QString m_forceAppVersionTo = QStringLiteral("0.0.0");
    bool m_showAppOptions = false;
    bool m_freeWheelGame = false;
    bool m_newUser = false;
    bool m_scriptsUpdateRequest = false;
    SecretsPublisher m_secretsPublisher;
};

#endif // ACCOUNT_H
