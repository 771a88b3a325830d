/*
 * Builds a prize category from a service JSON object by reading its four named keys once through
 * DataRow. Missing or non-string texts become empty, and a zero or unreadable ID is logged as
 * critical yet still stored.
 */
#include "DataPrizesCategory.h"

#include "DataRow.h"

#include <QDebug>

namespace {

// Must stay in the same order as the names passed to makeKeys, because each enumerator is the
// index its name was given at.
enum Field { IdField, TitleField, UrlTitleField, DescriptionField };

} // namespace

DataPrizesCategory::DataPrizesCategory(const QJsonObject &json)
{
    static const DataRow::Keys keys = DataRow::makeKeys({"id", "title", "url_title", "description"});
    const DataRow row(json, keys);
    setID(row.getUInt(IdField, 0));
    m_title = row.getString(TitleField, QString());
    m_urlTitle = row.getString(UrlTitleField, QString());
    m_description = row.getString(DescriptionField, QString());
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
