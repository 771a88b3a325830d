/*
 * Declares a country record that contests can be open to, with an id, a name, an ISO code and a
 * phone prefix read from one JSON row; a default-constructed record has id 0 and empty texts.
 */
#ifndef DATACOUNTRY_H
#define DATACOUNTRY_H

#include "DataInterface.h"

#include <QJsonObject>
#include <QString>

// A country that contests can be open to.
class DataCountry : public DataInterface
{
public:
    DataCountry() = default;
    explicit DataCountry(const QJsonObject &json);

    uint getID() const { return m_id; }
    const QString &getName() const { return m_name; }
    const QString &getISOCode() const { return m_isoCode; }
    const QString &getPhonePrefix() const { return m_phonePrefix; }

    void setID(uint id);

    void clear() override;
    void varDump() const override;

private:
    uint m_id = 0;
    QString m_name;
    QString m_isoCode;
    QString m_phonePrefix;
};

#endif // DATACOUNTRY_H
