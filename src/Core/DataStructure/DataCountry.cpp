#include "DataCountry.h"

#include "DataLoader.h"

#include <QDebug>

DataCountry::DataCountry(const QJsonObject &json)
{
    setID(DataLoader::getUInt(json, QStringLiteral("id"), 0));
    m_name = DataLoader::getString(json, QStringLiteral("name"), QString());
    m_isoCode = DataLoader::getString(json, QStringLiteral("iso"), QString());
    m_phonePrefix = DataLoader::getString(json, QStringLiteral("phone"), QString());
}

void DataCountry::setID(uint id)
{
    if (id == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] ID can't be 0 !";
    m_id = id;
}

void DataCountry::clear()
{
    *this = DataCountry();
}

void DataCountry::varDump() const
{
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "ID: " << m_id << "\n"
             << "Name: " << m_name << "\n"
             << "ISO code: " << m_isoCode << "\n"
             << "Phone prefix: " << m_phonePrefix;
}
