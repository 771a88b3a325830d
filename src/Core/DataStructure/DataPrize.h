#ifndef DATAPRIZE_H
#define DATAPRIZE_H

#include "DataInterface.h"

#include <QJsonObject>
#include <QString>

// One prize line of a contest: so many prizes of one value.
class DataPrize : public DataInterface
{
public:
    DataPrize() = default;
    explicit DataPrize(const QJsonObject &json);

    uint getID() const { return m_id; }
    const QString &getTitle() const { return m_title; }
    // In whole euros, for one prize of the line.
    uint getValue() const { return m_value; }
    uint getCount() const { return m_count; }

    void setID(uint id);

    void clear() override;
    void varDump() const override;

private:
    uint m_id = 0;
    QString m_title;
    uint m_value = 0;
    uint m_count = 0;
};

#endif // DATAPRIZE_H
