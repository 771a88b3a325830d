#include "DataPrizesCategory.h"

#include "DataLoader.h"

#include <QDebug>

DataPrizesCategory::DataPrizesCategory(const QJsonObject &json)
{
    setID(DataLoader::getUInt(json, QStringLiteral("id"), 0));
    m_title = DataLoader::getString(json, QStringLiteral("title"), QString());
    m_urlTitle = DataLoader::getString(json, QStringLiteral("url_title"), QString());
    m_description = DataLoader::getString(json, QStringLiteral("description"), QString());
}

void DataPrizesCategory::setID(uint id)
{
    if (id == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] ID can't be 0 !";
    m_id = id;
}

void DataPrizesCategory::clear()
{
    *this = DataPrizesCategory();
}

void DataPrizesCategory::varDump() const
{
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "ID: " << m_id << "\n"
             << "Title: " << m_title << "\n"
             << "URL title: " << m_urlTitle << "\n"
             << "description: " << m_description;
}
