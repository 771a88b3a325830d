#include "DataContestType.h"

#include "DataLoader.h"

#include <QDebug>

DataContestType::DataContestType(const QJsonObject &json)
{
    setID(DataLoader::getUInt(json, QStringLiteral("id"), 0));
    m_title = DataLoader::getString(json, QStringLiteral("title"), QString());
    m_description = DataLoader::getString(json, QStringLiteral("description"), QString());
}

void DataContestType::setID(uint id)
{
    if (id == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] ID can't be 0 !";
    m_id = id;
}

void DataContestType::clear()
{
    *this = DataContestType();
}

void DataContestType::varDump() const
{
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "ID: " << m_id << "\n"
             << "Title: " << m_title << "\n"
             << "Description: " << m_description;
}
