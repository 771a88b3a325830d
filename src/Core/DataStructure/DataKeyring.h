#ifndef DATAKEYRING_H
#define DATAKEYRING_H

#include "DataInterface.h"

#include <QJsonObject>
#include <QString>

// The member's login at the sites of one contest manager.
class DataKeyring : public DataInterface
{
public:
    DataKeyring() = default;
    explicit DataKeyring(const QJsonObject &json);

    uint getID() const { return m_id; }
    uint getManagerID() const { return m_managerID; }
    uint getProfileID() const { return m_profileID; }
    const QString &getLogin() const { return m_login; }
    // Kept in clear in memory: the contest view types it into the site's form.
    const QString &getPassword() const { return m_password; }

    void setID(uint id);
    void setManagerID(uint managerID);
    void setProfileID(uint profileID);

    void clear() override;
    void varDump() const override;

private:
    uint m_id = 0;
    uint m_managerID = 0;
    uint m_profileID = 0;
    QString m_login;
    QString m_password;
};

#endif // DATAKEYRING_H
