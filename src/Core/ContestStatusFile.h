#ifndef CONTESTSTATUSFILE_H
#define CONTESTSTATUSFILE_H

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class QJsonValue;

// The member's contest statuses that the service has not heard of yet when
// the program ends or the member logs out, kept on disk under the account
// they were made under, in the order they were made, until that account's
// next login. The file is owner-only and replaced whole at every write. A file
// that cannot be read whole is moved aside and never half used: a status sent
// out of a broken list could undo a later decision.
class ContestStatusFile
{
public:
    // A contest id and its DataContestStatus::Type value.
    using Status = QPair<uint, int>;
    using Statuses = QList<Status>;

    explicit ContestStatusFile(const QString &path);

    const QString &getPath() const;

    // The statuses kept for the account, oldest first; they leave the file.
    Statuses take(uint accountId);
    // Adds the statuses after those already kept for the account. False when
    // the file could not be written (the statuses are then lost, and said so).
    bool append(uint accountId, const Statuses &statuses);

    // Where an unreadable file is moved.
    static QString setAsidePath(const QString &path);

private:
    using Accounts = QMap<uint, Statuses>;

    Accounts read();
    bool parse(const QByteArray &data, Accounts *accounts) const;
    static bool parseStatuses(const QJsonValue &value, Statuses *statuses);
    bool write(const Accounts &accounts);
    void setAside(const QString &reason);

    QString m_path;
};

#endif // CONTESTSTATUSFILE_H
