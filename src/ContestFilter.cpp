/*
 * Turns the two filter texts into a contest rule and sets of ids, which accepts() then tests each
 * contest against. The contest text picks ending today, instant win, or the types with that title.
 * The prize text picks categories by title. An empty title also admits ids the profile lacks. The
 * profile is held by reference and must outlive the filter.
 */
#include "ContestFilter.h"

#include "Profile.h"

#include <QCoreApplication>

QString ContestFilter::endingTodayText()
{
    return QCoreApplication::translate("ContestsList", "Concours bientôt finis");
}

QString ContestFilter::instawinText()
{
    // Not translated, so the text given must match this literal exactly.
    return QStringLiteral("Instant gagnant");
}

ContestFilter::ContestFilter(const Profile &profile, const std::optional<QString> &contestText,
                             const std::optional<QString> &prizeText, const QDate &today)
    : m_profile(profile)
    , m_today(today)
{
    if (contestText)
        setContestRule(*contestText);
    if (prizeText) {
        m_prizeFilter = true;
        // Unknown categories show an empty title, so only an empty text matches them.
        m_unknownCategoryMatches = prizeText->isEmpty();
        for (const DataPrizesCategory &category : profile.getPrizesCategories()) {
            // Every category sharing the title is kept, not only the first.
            if (category.getTitle() == *prizeText)
                m_categories.insert(category.getID());
        }
    }
}

void ContestFilter::setContestRule(const QString &text)
{
    // The two special entries are checked before type titles, so a type with the same title never
    // selects by type.
    if (text == endingTodayText()) {
        m_contestRule = EndingToday;
        return;
    }
    if (text == instawinText()) {
        m_contestRule = Instawin;
        return;
    }
    m_contestRule = OfType;
    m_unknownTypeMatches = text.isEmpty();
    for (const DataContestType &type : m_profile.getContestsTypes()) {
        if (type.getTitle() == text)
            m_types.insert(type.getID());
    }
}

bool ContestFilter::accepts(const DataContest &contest) const
{
    return (!m_prizeFilter || hasPrizeCategory(contest)) && matchesContestFilter(contest);
}

bool ContestFilter::hasPrizeCategory(const DataContest &contest) const
{
    const auto &categories = m_profile.getPrizesCategories();
    for (uint id : contest.getPrizeCategoryIDs()) {
        if (m_categories.contains(id))
            return true;
        // A category the profile does not know has an empty title.
        if (m_unknownCategoryMatches && !categories.contains(id))
            return true;
    }
    // With the prize filter on, a contest without categories is rejected.
    return false;
}

bool ContestFilter::matchesContestFilter(const DataContest &contest) const
{
    switch (m_contestRule) {
    case AnyContest:
        return true;
    case EndingToday:
        // The ending time is converted to local time first, so a contest ending at 23:30 UTC on
        // the 4th counts as the 5th at UTC+1.
        return contest.getEndingDate().toLocalTime().date() == m_today;
    case Instawin:
        return contest.isInstawin();
    case OfType:
        return m_types.contains(contest.getContestTypeID())
               || (m_unknownTypeMatches && !m_profile.getContestsTypes().contains(contest.getContestTypeID()));
    }
    return false;
}
