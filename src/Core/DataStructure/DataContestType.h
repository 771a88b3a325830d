/*
 * Declares a kind of contest that is read from JSON, with only its id settable after creation.
 */
#ifndef DATACONTESTTYPE_H
#define DATACONTESTTYPE_H

#include "DataInterface.h"

#include <QJsonObject>
#include <QString>

// A kind of contest.
class DataContestType : public DataInterface
{
public:
    DataContestType() = default;
    explicit DataContestType(const QJsonObject &json);

    uint getID() const { return m_id; }
    const QString &getTitle() const { return m_title; }
    const QString &getDescription() const { return m_description; }

    void setID(uint id);

    void clear() override;
    void varDump() const override;

private:
    uint m_id = 0;
    QString m_title;
    QString m_description;
};

#endif // DATACONTESTTYPE_H
