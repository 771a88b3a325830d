#ifndef STATISTICS_H
#define STATISTICS_H

#include <QMap>
#include <QString>

// A few facts about the client for one member, sent to the service in one
// request. Built on the caller's stack, filled, sent and dropped.
class Statistics
{
public:
    enum StatId {
        OsName = 10,
        OsVersion = 11,
        AppVersion = 14,
        NetworkType = 21,
        DetectorLibVersion = 31,
        AutofillLibVersion = 32
    };

    explicit Statistics(uint userId);

    void set(StatId id, const QString &value);
    void addSystemInfo();
    void setUpdateRelative(uint event, const QString &version);

    // Sends and empties the statistics; a set refused for want of a member
    // is kept.
    bool send();

    // The compact JSON object sent as "statistics", members in ascending id
    // order.
    QString toJson() const;

private:
    uint m_userId;
    QMap<int, QString> m_statistics;
};

#endif // STATISTICS_H
