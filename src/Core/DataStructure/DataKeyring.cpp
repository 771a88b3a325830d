/*
 * Builds a member's keyring record from one JSON row. Each of its three ids goes through a setter
 * that logs a critical line for 0 but still stores it.
 */
#include "DataKeyring.h"

#include "DataRow.h"

#include <QDebug>

namespace {

// Each value is a position in the key list below, so this order must match that list or each field
// reads another column.
enum Field { IdField, ManagerIdField, ProfileIdField, LoginField, PasswordField };

} // namespace

DataKeyring::DataKeyring(const QJsonObject &json)
{
    // Built once, on first use, and then shared by every row.
    static const DataRow::Keys keys = DataRow::makeKeys({
        "id", "manager_id", "profile_id", "login", "password"});
    const DataRow row(json, keys);
    setID(row.getUInt(IdField, 0));
    setManagerID(row.getUInt(ManagerIdField, 0));
    setProfileID(row.getUInt(ProfileIdField, 0));
    m_login = row.getString(LoginField, QString());
    m_password = row.getString(PasswordField, QString());
}

void DataKeyring::setID(uint id)
{
    if (id == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] ID can't be 0 !";
    m_id = id;
}

void DataKeyring::setManagerID(uint managerID)
{
    if (managerID == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] Manager ID can't be 0 !";
    m_managerID = managerID;
}

void DataKeyring::setProfileID(uint profileID)
{
    if (profileID == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] Profile ID can't be 0 !";
    m_profileID = profileID;
}

// Assigning a default record resets all five fields in one step.
void DataKeyring::clear()
{
    *this = DataKeyring();
}

void DataKeyring::varDump() const
{
    // A fixed mask: neither the password nor its length reaches the log.
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "ID: " << m_id << "\n"
             << "Manager ID: " << m_managerID << "\n"
             << "Profile ID: " << m_profileID << "\n"
             << "Login: " << m_login << "\n"
             << "Password: " << "********";
}
