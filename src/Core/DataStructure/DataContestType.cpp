/*
 * Builds a contest type from JSON with its id, title and description, and logs a zero id.
 */
#include "DataContestType.h"

#include "DataRow.h"

#include <QDebug>

namespace {

enum Field { IdField, TitleField, DescriptionField };

} // namespace

DataContestType::DataContestType(const QJsonObject &json)
{
    static const DataRow::Keys keys = DataRow::makeKeys({"id", "title", "description"});
    const DataRow row(json, keys);
    setID(row.getUInt(IdField, 0));
    m_title = row.getString(TitleField, QString());
    m_description = row.getString(DescriptionField, QString());
}

// A zero id is logged as critical and still stored.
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
