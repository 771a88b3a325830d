#include "DataContest.h"

#include "DataLoader.h"

#include <QDebug>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// The service sends these dates as a number or as a numeric text; anything
// else, a fraction included, counts as the epoch.
QDateTime readEpochDate(const QJsonValue &value)
{
    int seconds = 0;
    if (value.isString()) {
        seconds = value.toString().toInt();
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        const bool whole = std::trunc(number) == number;
        const bool inRange = number >= std::numeric_limits<int>::min()
            && number <= std::numeric_limits<int>::max();
        if (whole && inRange)
            seconds = static_cast<int>(number);
    }
    return QDateTime::fromSecsSinceEpoch(static_cast<uint>(seconds));
}

} // namespace

DataContest::DataContest(const QJsonObject &json)
{
    setID(DataLoader::getUInt(json, QStringLiteral("id"), 0));
    m_creationDate = readEpochDate(json[QStringLiteral("c_date")]);
    m_title = DataLoader::getString(json, QStringLiteral("title"), QString());
    m_description = DataLoader::getString(json, QStringLiteral("description"), QString());
    setPrizeIDs(DataLoader::getString(json, QStringLiteral("prize_id"), QString()));
    setPrizeCategoryIDs(DataLoader::getString(json, QStringLiteral("prize_cat"), QString()));
    setBeginingDate(DataLoader::getUInt(json, QStringLiteral("begining_date"), 0));
    setEndingDate(DataLoader::getUInt(json, QStringLiteral("ending_date"), 0));
    setContestTypeID(DataLoader::getUInt(json, QStringLiteral("type_id"), 0));
    m_instawin = DataLoader::getBool(json, QStringLiteral("instawin"), false);
    setManagerID(DataLoader::getUInt(json, QStringLiteral("manager_id"), 0));
    setParticipationTypeID(DataLoader::getUInt(json, QStringLiteral("participation_type_id"), 0));
    m_checkCookie = DataLoader::getBool(json, QStringLiteral("check_cookie"), false);
    m_checkIP = DataLoader::getBool(json, QStringLiteral("check_ip"), false);
    setCountries(DataLoader::getString(json, QStringLiteral("country"), QString()));
    m_siteURL = DataLoader::getString(json, QStringLiteral("site_url"), QString());
    m_pageURL = DataLoader::getString(json, QStringLiteral("page_url"), QString());
    m_indice = DataLoader::getUInt(json, QStringLiteral("indice"), 0);
    m_rating = DataLoader::getDouble(json, QStringLiteral("rating"), 0.0);
    m_webkitPluginsEnabled = DataLoader::getBool(json, QStringLiteral("enable_webkit_plugins"), false);
    m_appDeletesCookies = DataLoader::getBool(json, QStringLiteral("app_deletes_cookies"), false);
    m_webkitLinksDelegationEnabled =
        DataLoader::getBool(json, QStringLiteral("enable_webkit_links_delegation"), false);
    m_refererDisabled = DataLoader::getBool(json, QStringLiteral("disable_referer"), false);
    m_javascriptDisabled = DataLoader::getBool(json, QStringLiteral("disable_webkit_javascript"), false);
    m_javascriptWindowsDisabled = DataLoader::getBool(json, QStringLiteral("disable_javascript_windows"), true);
    m_injectJavascript = DataLoader::getString(json, QStringLiteral("inject_javascript"), QString());
    m_cronReadyDate = readEpochDate(json[QStringLiteral("_cron_ready")]);
}

void DataContest::setID(uint id)
{
    if (id == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] Contest ID can't be 0 !";
    m_id = id;
}

void DataContest::setPrizeIDs(const QString &ids)
{
    appendIDs(m_prizeIDs, ids, Q_FUNC_INFO, "] A prize ID is not valid in contest #");
}

void DataContest::setPrizeCategoryIDs(const QString &ids)
{
    appendIDs(m_prizeCategoryIDs, ids, Q_FUNC_INFO, "] A prize type ID is not valid in contest #");
}

void DataContest::appendIDs(QList<uint> &list, const QString &ids, const char *function,
                            const char *message) const
{
    if (ids.isEmpty())
        return;
    const QStringList parts = ids.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const int id = part.toInt();
        if (id > 0)
            list.append(static_cast<uint>(id));
        else
            qWarning() << "[" << function << message << m_id << "(" << ids << ")";
    }
}

void DataContest::setBeginingDate(uint secsSinceEpoch)
{
    m_beginingDate = QDateTime::fromSecsSinceEpoch(secsSinceEpoch);
}

void DataContest::setEndingDate(uint secsSinceEpoch)
{
    m_endingDate = QDateTime::fromSecsSinceEpoch(secsSinceEpoch);
}

void DataContest::setContestTypeID(uint contestTypeID)
{
    if (contestTypeID == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] Contest type ID can't be 0 !";
    m_contestTypeID = contestTypeID;
}

void DataContest::setManagerID(uint managerID)
{
    if (managerID == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] Contest manager ID can't be 0 !";
    m_managerID = managerID;
}

void DataContest::setParticipationTypeID(uint participationTypeID)
{
    if (participationTypeID == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] Contest participation ID can't be 0 !";
    m_participationTypeID = participationTypeID;
}

void DataContest::setCountries(const QString &countries)
{
    m_countries = countries.split(QLatin1Char(','));
}

void DataContest::clear()
{
    DataContest cleared;
    cleared.m_creationDate = m_creationDate;
    cleared.m_webkitPluginsEnabled = m_webkitPluginsEnabled;
    cleared.m_cronReadyDate = m_cronReadyDate;
    cleared.m_prizes = m_prizes;
    *this = cleared;
}

void DataContest::varDump() const
{
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "ID: " << m_id << "\n"
             << "Title: " << m_title << "\n"
             << "Description: " << m_description << "\n"
             << "Prize IDs: " << m_prizeIDs << "\n"
             << "Prize categories: " << m_prizeCategoryIDs << "\n"
             << "Begining date: " << m_beginingDate << "\n"
             << "Ending date: " << m_endingDate << "\n"
             << "Contest type ID: " << m_contestTypeID << "\n"
             << "Is Instawin: " << m_instawin << "\n"
             << "Manager ID: " << m_managerID << "\n"
             << "Participation type ID: " << m_participationTypeID << "\n"
             << "Countries: " << m_countries << "\n"
             << "Check cookies: " << m_checkCookie << "\n"
             << "Check IP: " << m_checkIP << "\n"
             << "Site URL: " << m_siteURL << "\n"
             << "Page URL: " << m_pageURL << "\n"
             << "Indice: " << m_indice << "\n"
             << "Rating: " << m_rating << "\n"
             << "Enable webkit plugins: " << m_webkitPluginsEnabled << "\n"
             << "Cookies policy: " << m_appDeletesCookies << "\n"
             << "Enable webkit links delegation: " << m_webkitLinksDelegationEnabled << "\n"
             << "Enable timing stats: " << m_timingStatsEnabled << "\n"
             << "Temporary total prizes: " << m_temporaryTotalPrizes << "\n"
             << "Disable referer: " << m_refererDisabled << "\n"
             << "Disable javascript: " << m_javascriptDisabled << "\n"
             << "Disable javascript windows: " << m_javascriptWindowsDisabled << "\n"
             << "Inject javascript: " << m_injectJavascript;
}
