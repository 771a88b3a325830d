/*
 * Holds the member's login, identity, server options and profile. setCredentials, setIdentity and
 * clear all end by passing the current secrets to an optional callback, after their fields are
 * assigned, so the callback always sees the new values. The secrets list combines the account's
 * key and password with the profile's default password and keyring passwords. Options are read
 * from one JSON row, and pending contests are counted from the profile's status map.
 */
#include "Account.h"

#include <QDebug>

namespace {

const char *const secretMask = "********";

} // namespace

void Account::setCredentials(const QString &login, const QString &password)
{
    m_login = login;
    m_password = password;
    publishSecrets();
}

void Account::setIdentity(uint id, int profileID, const QString &authKey, int level)
{
    m_id = id;
    m_profileID = profileID;
    m_authKey = authKey;
    m_level = level;
    publishSecrets();
}

void Account::setOptions(const QJsonObject &row)
{
    // Every option comes as text; any other JSON kind reads as empty, and a
    // flag is set by a decimal integer above 0.
    const auto text = [&row](const char *key) { return row.value(QLatin1String(key)).toString(); };
    const auto flag = [&text](const char *key) { return text(key).toInt() > 0; };

    m_appAutostart = flag("app_autostart");
    m_shareGameEmail = flag("share_game_email");
    // Only "0" sets the flag. Any other value leaves it as it was, and only clear() sets it back
    // to false.
    if (text("register_key") == QLatin1String("0"))
        m_emailValidated = true;
    m_updateAppTo = text("update_app_to");
    m_forceAppVersionTo = text("force_app_version_to");
    m_showAppOptions = flag("show_app_options");
    m_freeWheelGame = flag("free_wheel_game");
    // Only the exact text "Pending", case included, marks a new user.
    m_newUser = text("tutorial_status") == QLatin1String("Pending");
    m_scriptsUpdateRequest = flag("app_scripts_update_request");
}

int Account::getPendingContestsCount() const
{
    const QMap<uint, DataContestStatus> &statuses = m_profile.getContestsStatus();
    int count = 0;
    for (const uint contestID : m_profile.getContests().keys()) {
        const auto status = statuses.constFind(contestID);
        // Pending means no status entry, or a status ordered before Played, so new and bookmarked
        // contests count. With 5 contests, 2 played and 1 bookmarked, the count is 3.
        if (status == statuses.constEnd() || status->getStatus() < DataContestStatus::Played)
            ++count;
    }
    return count;
}

QStringList Account::getSecrets() const
{
    QStringList secrets{m_authKey, m_password, m_profile.getDefaultPassword()};
    // The organisers' passwords that the keyboard types for the member.
    for (const DataKeyring &keyring : m_profile.getKeyrings())
        secrets.append(keyring.getPassword());
    // Unset fields are dropped, so the list never holds an empty string, and a password used twice
    // appears only once.
    secrets.removeAll(QString());
    secrets.removeDuplicates();
    return secrets;
}

void Account::publishSecrets() const
{
    // With no callback set, nothing is published.
    if (m_secretsPublisher)
        m_secretsPublisher(getSecrets());
}

void Account::clear()
{
    m_login.clear();
    m_password.clear();
    m_id = 0;
    m_profileID = 0;
    m_authKey.clear();
    m_level = 0;
    m_profile.clear();
    m_connected = false;
    // After clear, autostart is back on and both versions read "0.0.0". The publish that follows
    // sends the list built from the emptied fields.
    m_appAutostart = true;
    m_shareGameEmail = false;
    m_emailValidated = false;
    m_updateAppTo = QStringLiteral("0.0.0");
    m_forceAppVersionTo = QStringLiteral("0.0.0");
    m_showAppOptions = false;
    m_freeWheelGame = false;
    m_newUser = false;
    m_scriptsUpdateRequest = false;
    publishSecrets();
}

void Account::varDump() const
{
    // The password and the authentication key never reach the log, not even
    // their length.
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "Login : " << m_login << "\n"
             << "Mot de passe : " << secretMask << "\n"
             << "ID du compte :" << m_id << "\n"
             << "ID du profil :" << m_profileID << "\n"
             << "Clé d'authentification : " << secretMask << "\n"
             << "Niveau du compte : " << m_level << "\n"
             << "Connecté : " << m_connected << "\n"
             << "Démarrage automatique : " << m_appAutostart << "\n"
             << "Partage de l'email : " << m_shareGameEmail << "\n"
             << "Email validé : " << m_emailValidated << "\n"
             << "Nouvelle utilisateur : " << m_newUser << "\n"
             << "Partie de roue gratuite : " << m_freeWheelGame << "\n"
             << "[OPTIONS]\n"
             << "App auto start : " << m_appAutostart << "\n"
             << "Email sharing : " << m_shareGameEmail << "\n"
             << "Update application to version : " << m_updateAppTo << "\n";
}
