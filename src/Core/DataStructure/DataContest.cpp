/*
 * Builds a contest from one JSON object of the service and keeps the parsing rules for its fields.
 * The constructor reads each field through a DataRow, by its position in a key list, and passes
 * most of them through setters that log values they consider invalid. Id lists arrive as
 * comma-separated text and are split into numbers by appendIDs. clear resets the contest but keeps
 * a few fields, and varDump prints it to the debug log.
 */
#include "DataContest.h"

#include "DataRow.h"

#include <QDebug>
#include <QVector>

namespace {

// Each enumerator is the index of its key in the list built in the constructor, so both must keep
// the same order and length; adding a field means adding it at the same place in both.
enum Field {
    IdField, CDateField, TitleField, DescriptionField, PrizeIdField, PrizeCatField, BeginingDateField,
    EndingDateField, TypeIdField, InstawinField, ManagerIdField, ParticipationTypeIdField, CheckCookieField,
    CheckIpField, CountryField, SiteUrlField, PageUrlField, IndiceField, RatingField,
    EnableWebkitPluginsField, AppDeletesCookiesField, EnableWebkitLinksDelegationField, DisableRefererField,
    DisableWebkitJavascriptField, DisableJavascriptWindowsField, InjectJavascriptField, CronReadyField
};

// The service sends these dates as a number or as a numeric text; anything
// else, a fraction included, counts as the epoch.
QDateTime readEpochDate(const DataRow &row, Field field)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<uint>(row.getInt(field, 0)));
}

} // namespace

DataContest::DataContest(const QJsonObject &json)
{
    // Built once, on the first call, and shared by every later contest parsed.
    static const DataRow::Keys keys = DataRow::makeKeys({
        "id", "c_date", "title", "description", "prize_id", "prize_cat", "begining_date", "ending_date",
        "type_id", "instawin", "manager_id", "participation_type_id", "check_cookie", "check_ip", "country",
        "site_url", "page_url", "indice", "rating", "enable_webkit_plugins", "app_deletes_cookies",
        "enable_webkit_links_delegation", "disable_referer", "disable_webkit_javascript",
        "disable_javascript_windows", "inject_javascript", "_cron_ready"});
    const DataRow row(json, keys);
    // A zero id is logged as critical but still stored. The id is set before the id lists so that
    // their warnings can name the contest.
    setID(row.getUInt(IdField, 0));
    m_creationDate = readEpochDate(row, CDateField);
    m_title = row.getString(TitleField, QString());
    m_description = row.getString(DescriptionField, QString());
    // The prize lists start empty here, so these appends give exactly the ids found in the JSON.
    setPrizeIDs(row.getString(PrizeIdField, QString()));
    setPrizeCategoryIDs(row.getString(PrizeCatField, QString()));
    setBeginingDate(row.getUInt(BeginingDateField, 0));
    setEndingDate(row.getUInt(EndingDateField, 0));
    setContestTypeID(row.getUInt(TypeIdField, 0));
    m_instawin = row.getBool(InstawinField, false);
    setManagerID(row.getUInt(ManagerIdField, 0));
    setParticipationTypeID(row.getUInt(ParticipationTypeIdField, 0));
    m_checkCookie = row.getBool(CheckCookieField, false);
    m_checkIP = row.getBool(CheckIpField, false);
    setCountries(row.getString(CountryField, QString()));
    m_siteURL = row.getString(SiteUrlField, QString());
    m_pageURL = row.getString(PageUrlField, QString());
    m_indice = row.getUInt(IndiceField, 0);
    m_rating = row.getDouble(RatingField, 0.0);
    m_webkitPluginsEnabled = row.getBool(EnableWebkitPluginsField, false);
    m_appDeletesCookies = row.getBool(AppDeletesCookiesField, false);
    m_webkitLinksDelegationEnabled = row.getBool(EnableWebkitLinksDelegationField, false);
    m_refererDisabled = row.getBool(DisableRefererField, false);
    m_javascriptDisabled = row.getBool(DisableWebkitJavascriptField, false);
    // Defaults to true, like the member's own default, so a missing key leaves javascript windows
    // disabled.
    m_javascriptWindowsDisabled = row.getBool(DisableJavascriptWindowsField, true);
    m_injectJavascript = row.getString(InjectJavascriptField, QString());
    // A missing or non-numeric value gives the epoch date, not an invalid date.
    m_cronReadyDate = readEpochDate(row, CronReadyField);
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

// Adds each positive number of the text to the list and logs every other part with the contest id
// and the whole text. For example, "3,0,7," appends 3 and 7 and logs twice: once for "0" and once
// for the empty part after the last comma. Ids already in the list are kept, and duplicates are
// not filtered.
void DataContest::appendIDs(QList<uint> &list, const QString &ids, const char *function,
                            const char *message) const
{
    if (ids.isEmpty())
        return;
    // Parts are read in place: only their numbers are kept.
    const QVector<QStringRef> parts = ids.splitRef(QLatin1Char(','));
    for (const QStringRef &part : parts) {
        // A part that is not a number reads as 0, so it falls into the warning branch.
        const int id = part.toInt();
        if (id > 0)
            list.append(static_cast<uint>(id));
        else
            qWarning() << "[" << function << message << m_id << "(" << ids << ")";
    }
}

// 0 seconds gives the epoch.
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

// For example, "FR,,BE" gives three entries, the middle one empty.
void DataContest::setCountries(const QString &countries)
{
    m_countries = countries.split(QLatin1Char(','));
}

// Starts from a default contest and copies the kept fields into it before assigning it, so every
// other field, steps included, returns to its default value. That also sets javascript windows
// back to disabled.
void DataContest::clear()
{
    DataContest cleared;
    cleared.m_creationDate = m_creationDate;
    cleared.m_webkitPluginsEnabled = m_webkitPluginsEnabled;
    cleared.m_cronReadyDate = m_cronReadyDate;
    cleared.m_prizes = m_prizes;
    *this = cleared;
}

// Prints neither the creation date nor the cron-ready date, and prints no steps or prizes.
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
