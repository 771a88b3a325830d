/*
 * Declares a contest of the service: its ids and dates, the browsing switches its pages need, its
 * steps and its prizes. Most fields come from the JSON constructor, while the temporary prize
 * total and the timing-stats flag are set only through their setters. Steps are kept by number and
 * prizes in arrival order, and both can be changed in place through the non-const getters.
 * Comparison and ordering use only the ordering index, so sorted containers of contests follow the
 * service's order.
 */
#ifndef DATACONTEST_H
#define DATACONTEST_H

#include "DataContestStep.h"
#include "DataInterface.h"
#include "DataPrize.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One contest of the service, with the browsing switches its pages need,
// its steps by number and its prizes.
class DataContest : public DataInterface
{
public:
    // Ids start at zero and javascript windows start disabled.
    DataContest() = default;
    explicit DataContest(const QJsonObject &json);

    // Zero until set; setID logs a zero id but keeps it.
    uint getID() const { return m_id; }
    const QDateTime &getCreationDate() const { return m_creationDate; }
    const QString &getTitle() const { return m_title; }
    const QString &getDescription() const { return m_description; }
    // Only the positive ids of the text that was parsed, in text order.
    const QList<uint> &getPrizeIDs() const { return m_prizeIDs; }
    const QList<uint> &getPrizeCategoryIDs() const { return m_prizeCategoryIDs; }
    const QDateTime &getBeginingDate() const { return m_beginingDate; }
    const QDateTime &getEndingDate() const { return m_endingDate; }
    uint getContestTypeID() const { return m_contestTypeID; }
    bool isInstawin() const { return m_instawin; }
    uint getManagerID() const { return m_managerID; }
    const QStringList &getCountries() const { return m_countries; }
    bool isCheckCookie() const { return m_checkCookie; }
    bool isCheckIP() const { return m_checkIP; }
    const QString &getSiteURL() const { return m_siteURL; }
    const QString &getPageURL() const { return m_pageURL; }
    uint getIndice() const { return m_indice; }
    double getRating() const { return m_rating; }
    bool isWebkitPluginsEnabled() const { return m_webkitPluginsEnabled; }
    uint getTemporaryTotalPrizes() const { return m_temporaryTotalPrizes; }
    bool appDeletesCookies() const { return m_appDeletesCookies; }
    bool isWebkitLinksDelegationEnabled() const { return m_webkitLinksDelegationEnabled; }
    bool isTimingStatsEnabled() const { return m_timingStatsEnabled; }
    bool isRefererDisabled() const { return m_refererDisabled; }
    bool isJavascriptDisabled() const { return m_javascriptDisabled; }
    bool isJavascriptWindowsDisabled() const { return m_javascriptWindowsDisabled; }
    const QString &getInjectJavascript() const { return m_injectJavascript; }
    const QDateTime &getCronReadyDate() const { return m_cronReadyDate; }
    const QMap<uint, DataContestStep> &getSteps() const { return m_steps; }
    // Lets callers edit, add or remove steps in place without copying the map.
    QMap<uint, DataContestStep> &getSteps() { return m_steps; }
    const QList<DataPrize> &getPrizes() const { return m_prizes; }
    // Lets callers edit the prize list in place.
    QList<DataPrize> &getPrizes() { return m_prizes; }

    // Logs a zero id as critical and stores it anyway.
    void setID(uint id);
    void setTitle(const QString &title) { m_title = title; }
    void setDescription(const QString &description) { m_description = description; }
    // Appends the valid ids of a comma-separated text to those already held.
    void setPrizeIDs(const QString &ids);
    // Appends in the same way as setPrizeIDs, with its own warning text.
    void setPrizeCategoryIDs(const QString &ids);
    void setBeginingDate(const QDateTime &date) { m_beginingDate = date; }
    // Reads the value as seconds since the epoch, so 0 gives the epoch date itself.
    void setBeginingDate(uint secsSinceEpoch);
    void setEndingDate(const QDateTime &date) { m_endingDate = date; }
    void setEndingDate(uint secsSinceEpoch);
    // The three id setters below log zero as critical but still store it.
    void setContestTypeID(uint contestTypeID);
    void setInstawin(bool instawin) { m_instawin = instawin; }
    void setManagerID(uint managerID);
    void setParticipationTypeID(uint participationTypeID);
    // Empty parts are kept: an empty text gives one empty country.
    void setCountries(const QString &countries);
    void setCountries(const QStringList &countries) { m_countries = countries; }
    void setCheckCookie(bool check) { m_checkCookie = check; }
    void setCheckIP(bool check) { m_checkIP = check; }
    void setSiteURL(const QString &url) { m_siteURL = url; }
    void setPageURL(const QString &url) { m_pageURL = url; }
    void setIndice(uint indice) { m_indice = indice; }
    void setRating(double rating) { m_rating = rating; }
    void setWebkitPluginsEnabled(bool enabled) { m_webkitPluginsEnabled = enabled; }
    void setTemporaryTotalPrizes(uint total) { m_temporaryTotalPrizes = total; }
    void setAppDeletesCookies(bool deletes) { m_appDeletesCookies = deletes; }
    void setWebkitLinksDelegationEnabled(bool enabled) { m_webkitLinksDelegationEnabled = enabled; }
    void setTimingStatsEnabled(bool enabled) { m_timingStatsEnabled = enabled; }
    void setRefererDisabled(bool disabled) { m_refererDisabled = disabled; }
    void setJavascriptDisabled(bool disabled) { m_javascriptDisabled = disabled; }
    void setJavascriptWindowsDisabled(bool disabled) { m_javascriptWindowsDisabled = disabled; }
    void setInjectJavascript(const QString &script) { m_injectJavascript = script; }

    // A later step of the same number replaces the earlier one.
    void addStep(const DataContestStep &step) { m_steps.insert(step.getNumber(), step); }
    void addPrize(const DataPrize &prize) { m_prizes.append(prize); }
    void clearSteps() { m_steps.clear(); }
    void clearPrizes() { m_prizes.clear(); }

    // Contests order by the service's ordering index alone.
    bool operator==(const DataContest &other) const { return m_indice == other.m_indice; }
    // Contests with equal indices are neither less nor greater than each other and compare equal,
    // whatever their ids.
    bool operator<(const DataContest &other) const { return m_indice < other.m_indice; }
    bool operator>(const DataContest &other) const { return m_indice > other.m_indice; }

    // Keeps the creation and cron-ready dates, the plug-ins flag and the prizes.
    void clear() override;
    void varDump() const override;

private:
    // function and message are only used to build the log line for rejected parts.
    void appendIDs(QList<uint> &list, const QString &ids, const char *function, const char *message) const;

    uint m_id = 0;
    QDateTime m_creationDate;
    QString m_title;
    QString m_description;
    QList<uint> m_prizeIDs;
    QList<uint> m_prizeCategoryIDs;
    QDateTime m_beginingDate;
    QDateTime m_endingDate;
    uint m_contestTypeID = 0;
    bool m_instawin = false;
    uint m_managerID = 0;
    uint m_participationTypeID = 0;
    QStringList m_countries;
    bool m_checkCookie = false;
    bool m_checkIP = false;
    QString m_siteURL;
    QString m_pageURL;
    uint m_indice = 0;
    double m_rating = 0.0;
    bool m_webkitPluginsEnabled = false;
    // Not read from the JSON; stays 0 unless set.
    uint m_temporaryTotalPrizes = 0;
    bool m_appDeletesCookies = false;
    bool m_webkitLinksDelegationEnabled = false;
    // Not read from the JSON either.
    bool m_timingStatsEnabled = false;
    bool m_refererDisabled = false;
    bool m_javascriptDisabled = false;
    // True by default, unlike the other switches.
    bool m_javascriptWindowsDisabled = true;
    QString m_injectJavascript;
    QDateTime m_cronReadyDate;
    // Ordered by step number, so iterating the map visits the steps in ascending order.
    QMap<uint, DataContestStep> m_steps;
    QList<DataPrize> m_prizes;
};

#endif // DATACONTEST_H
