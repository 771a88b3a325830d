/*
 * Keeps per-account lists of contest id and status pairs in one JSON file, shaped as {"accounts":
 * {"<account id>": [[contest id, status], ...]}}. take and append each read the whole file and
 * write it back whole. A write goes through a temporary file, and an empty result removes the
 * file. Parsing is all or nothing. A file that fails parsing is renamed aside, or removed if the
 * rename fails, and reads as empty.
 */
#include "ContestStatusFile.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {

const QString kAccountsKey = QStringLiteral("accounts");
constexpr int kHighestStatus = 3;

// A whole number in range, as JSON writes it: 2 and 2.0 alike, never 2.5.
bool readWhole(const QJsonValue &value, double lowest, double highest, double *number)
{
    // JSON numbers come back as doubles, so 2.0 passes and 2.5 fails the floor test below.
    if (!value.isDouble())
        return false;
    const double read = value.toDouble();
    if (read < lowest || read > highest || std::floor(read) != read)
        return false;
    *number = read;
    return true;
}

} // namespace

ContestStatusFile::ContestStatusFile(const QString &path)
    : m_path(path)
{
}

const QString &ContestStatusFile::getPath() const
{
    return m_path;
}

QString ContestStatusFile::setAsidePath(const QString &path)
{
    return path + QStringLiteral(".unreadable");
}

ContestStatusFile::Statuses ContestStatusFile::take(uint accountId)
{
    Accounts accounts = read();
    // An account with nothing kept leaves the file untouched.
    if (!accounts.contains(accountId))
        return {};
    const Statuses statuses = accounts.take(accountId);
    // The statuses are still returned for this session; they also stay in the file and come back
    // at the account's next take.
    if (!write(accounts))
        qWarning() << "[" << Q_FUNC_INFO << "] Kept statuses of account" << accountId
                   << "taken but left in" << m_path;
    return statuses;
}

bool ContestStatusFile::append(uint accountId, const Statuses &statuses)
{
    // Nothing to keep: no file access, and it counts as success.
    if (statuses.isEmpty())
        return true;
    Accounts accounts = read();
    // operator[] creates an empty list for an account not yet in the file.
    accounts[accountId].append(statuses);
    if (write(accounts))
        return true;
    qWarning() << "[" << Q_FUNC_INFO << "]" << statuses.size() << "contest statuses of account" << accountId
               << "could not be kept and are lost !";
    return false;
}

ContestStatusFile::Accounts ContestStatusFile::read()
{
    QFile file(m_path);
    // A missing file means nothing is kept, not an error.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to open" << m_path;
        return {};
    }
    Accounts accounts;
    if (parse(file.readAll(), &accounts))
        return accounts;
    // Closed before setAside moves or removes the file.
    file.close();
    setAside(QStringLiteral("not a list of statuses"));
    return {};
}

bool ContestStatusFile::parse(const QByteArray &data, Accounts *accounts) const
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Bad JSON yields an empty object here, so the isObject check rejects it.
    const QJsonValue list = document.object().value(kAccountsKey);
    if (!list.isObject())
        return false;
    const QJsonObject byAccount = list.toObject();
    for (auto it = byAccount.constBegin(); it != byAccount.constEnd(); ++it) {
        bool isNumber = false;
        // The key must be a nonzero number; one bad account rejects the whole file.
        const uint accountId = it.key().toUInt(&isNumber);
        Statuses statuses;
        if (!isNumber || accountId == 0 || !parseStatuses(it.value(), &statuses))
            return false;
        accounts->insert(accountId, statuses);
    }
    return true;
}

bool ContestStatusFile::parseStatuses(const QJsonValue &value, Statuses *statuses)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &entry : value.toArray()) {
        // A non-array entry turns into an empty array, and its size of 0 rejects it.
        const QJsonArray pair = entry.toArray();
        double contestId = 0;
        double status = 0;
        if (pair.size() != 2 || !readWhole(pair.at(0), 1, 4294967295.0, &contestId)
            || !readWhole(pair.at(1), 0, kHighestStatus, &status))
            return false;
        statuses->append(qMakePair(uint(contestId), int(status)));
    }
    return true;
}

bool ContestStatusFile::write(const Accounts &accounts)
{
    if (accounts.isEmpty()) {
        // Success means the file is gone afterwards, so a file that was already missing counts
        // too.
        QFile::remove(m_path);
        return !QFile::exists(m_path);
    }
    QJsonObject byAccount;
    for (auto it = accounts.constBegin(); it != accounts.constEnd(); ++it) {
        QJsonArray statuses;
        for (const Status &status : it.value())
            statuses.append(QJsonArray{double(status.first), status.second});
        byAccount.insert(QString::number(it.key()), statuses);
    }
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // write leaves the old file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to write" << m_path;
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{kAccountsKey, byAccount}}).toJson(QJsonDocument::Compact));
    return file.commit();
}

void ContestStatusFile::setAside(const QString &reason)
{
    const QString aside = setAsidePath(m_path);
    // QFile::rename does not overwrite, so an earlier set-aside copy is removed first.
    QFile::remove(aside);
    if (QFile::rename(m_path, aside))
        qWarning() << "[" << Q_FUNC_INFO << "]" << m_path << "is" << reason << ": set aside as" << aside;
    else if (QFile::remove(m_path))
        qWarning() << "[" << Q_FUNC_INFO << "]" << m_path << "is" << reason << ": removed";
    else
        qWarning() << "[" << Q_FUNC_INFO << "]" << m_path << "is" << reason << "and stays in the way";
}
