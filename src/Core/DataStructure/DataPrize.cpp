/*
 * Reads one prize line from a service JSON object through DataRow, logs a zero ID as critical
 * without rejecting it, resets by assigning a default-built object, and dumps its fields to the
 * debug log.
 */
#include "DataPrize.h"

#include "DataRow.h"

#include <QDebug>

namespace {

// Field numbers in the same order as the names given to makeKeys, since each enumerator picks its
// value by that position.
enum Field { IdField, TitleField, ValueField, CountField };

} // namespace

DataPrize::DataPrize(const QJsonObject &json)
{
    static const DataRow::Keys keys = DataRow::makeKeys({"id", "title", "value", "count"});
    const DataRow row(json, keys);
    setID(row.getUInt(IdField, 0));
    m_title = row.getString(TitleField, QString());
    m_value = row.getUInt(ValueField, 0);
    m_count = row.getUInt(CountField, 0);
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
