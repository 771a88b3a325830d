#include "DataKeyring.h"

#include "DataLoader.h"

#include <QDebug>

DataKeyring::DataKeyring(const QJsonObject &json)
{
    setID(DataLoader::getUInt(json, QStringLiteral("id"), 0));
    setManagerID(DataLoader::getUInt(json, QStringLiteral("manager_id"), 0));
    setProfileID(DataLoader::getUInt(json, QStringLiteral("profile_id"), 0));
    m_login = DataLoader::getString(json, QStringLiteral("login"), QString());
    m_password = DataLoader::getString(json, QStringLiteral("password"), QString());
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
