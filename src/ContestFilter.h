#ifndef CONTESTFILTER_H
#define CONTESTFILTER_H

#include <QDate>
#include <QSet>
#include <QString>

#include <optional>

class DataContest;
class Profile;

// The two filters of the contest list, read once per refresh: the titles
// they name are turned into sets of ids up front, so that each contest is
// tested without looking titles up again.
class ContestFilter
{
public:
    // The contest filter's own entry, for the contests that end today.
    static QString endingTodayText();
    // A contest type of that title selects the instant-win contests instead.
    static QString instawinText();

    // A filter without a text is off (a title may be empty); today is the
    // local date.
    ContestFilter(const Profile &profile, const std::optional<QString> &contestText,
                  const std::optional<QString> &prizeText, const QDate &today);

    bool accepts(const DataContest &contest) const;
    bool hasPrizeCategory(const DataContest &contest) const;
    bool matchesContestFilter(const DataContest &contest) const;

private:
    enum ContestRule { AnyContest, EndingToday, Instawin, OfType };

    void setContestRule(const QString &text);

    ContestRule m_contestRule = AnyContest;
    QSet<uint> m_types;
    bool m_unknownTypeMatches = false;
    bool m_prizeFilter = false;
    QSet<uint> m_categories;
    bool m_unknownCategoryMatches = false;
    const Profile &m_profile;
    QDate m_today;
};

#endif // CONTESTFILTER_H
