/*
 * Builds a country from JSON: its id, name, ISO code and phone prefix, the last two kept as text.
 */
#include "DataCountry.h"

#include "DataRow.h"

#include <QDebug>

namespace {

enum Field { IdField, NameField, IsoField, PhoneField };

} // namespace

DataCountry::DataCountry(const QJsonObject &json)
{
    static const DataRow::Keys keys = DataRow::makeKeys({"id", "name", "iso", "phone"});
    const DataRow row(json, keys);
    // A missing or zero id is logged as critical but still stored through setID.
    setID(row.getUInt(IdField, 0));
    m_name = row.getString(NameField, QString());
    m_isoCode = row.getString(IsoField, QString());
    m_phonePrefix = row.getString(PhoneField, QString());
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
