/*
 * Declares a prize category record read from the service JSON, holding an ID, a title, a URL title
 * and a description behind getters. setID only logs a zero ID, and clear returns every field to
 * its default.
 */
#ifndef DATAPRIZESCATEGORY_H
#define DATAPRIZESCATEGORY_H

#include "DataInterface.h"

#include <QJsonObject>
#include <QString>

// A category of prizes.
class DataPrizesCategory : public DataInterface
{
public:
    DataPrizesCategory() = default;
    explicit DataPrizesCategory(const QJsonObject &json);

    uint getID() const { return m_id; }
    const QString &getTitle() const { return m_title; }
    const QString &getURLTitle() const { return m_urlTitle; }
    const QString &getDescription() const { return m_description; }

    void setID(uint id);

    void clear() override;
    void varDump() const override;

private:
    uint m_id = 0;
    QString m_title;
    QString m_urlTitle;
    QString m_description;
};

#endif // DATAPRIZESCATEGORY_H
