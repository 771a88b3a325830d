#include "DataPrize.h"

#include "DataLoader.h"

#include <QDebug>

DataPrize::DataPrize(const QJsonObject &json)
{
    setID(DataLoader::getUInt(json, QStringLiteral("id"), 0));
    m_title = DataLoader::getString(json, QStringLiteral("title"), QString());
    m_value = DataLoader::getUInt(json, QStringLiteral("value"), 0);
    m_count = DataLoader::getUInt(json, QStringLiteral("count"), 0);
}

void DataPrize::setID(uint id)
{
    if (id == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] ID can't be 0 !";
    m_id = id;
}

void DataPrize::clear()
{
    *this = DataPrize();
}

void DataPrize::varDump() const
{
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "ID: " << m_id << "\n"
             << "Title: " << m_title << "\n"
             << "Value: " << m_value << "\n"
             << "Count: " << m_count;
}
