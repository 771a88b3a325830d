#include "ContestModel.h"

#include "CountryFlags.h"
#include "Globals.h"

#include <QDebug>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace {

const Profile &profile()
{
    return *Globals::instance()->getAccount()->getProfile();
}

// The profile's own text, or an empty one for a type it does not know.
const QString &contestTypeTitle(uint typeID)
{
    static const QString unknown;
    const auto &types = profile().getContestsTypes();
    const auto type = types.constFind(typeID);
    return type == types.constEnd() ? unknown : type->getTitle();
}

const QString &contestTypeTitle(const DataContest &contest)
{
    return contestTypeTitle(contest.getContestTypeID());
}

// The days shown, in the member's time zone.
QDate addedDay(const DataContest &contest)
{
    return contest.getBeginingDate().toLocalTime().date();
}

QDate expiryDay(const DataContest &contest)
{
    return contest.getEndingDate().toLocalTime().date();
}

QVariantList dayValues(const QSet<qint64> &julianDays)
{
    QVariantList values;
    values.reserve(julianDays.size());
    for (const qint64 day : julianDays)
        values.append(QDate::fromJulianDay(day));
    return values;
}

// Invalid dates sort before every valid one.
qint64 dateKey(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Contests without a country come after every other, then fewer codes first.
qint64 countriesKey(const DataContest &contest)
{
    const int count = contest.getCountries().size();
    return count == 0 ? std::numeric_limits<qint64>::max() : count;
}

// A text column's key is read where it lies, in the copy or among the
// profile's types, both of which outlive the sort. Equal keys fall back on
// the tie: the id, then the place of the copy, in both orders.
struct SortKey {
    qint64 number = 0;
    const QString *text = nullptr;
    quint64 tie = 0;

    int index() const { return int(tie & 0xffffffffu); }
};

SortKey sortKey(const DataContest &contest, int column, int index)
{
    SortKey key;
    key.tie = quint64(contest.getID()) << 32 | uint(index);
    switch (column) {
    case ContestModel::IdColumn: key.number = contest.getID(); break;
    case ContestModel::TitleColumn: key.text = &contest.getTitle(); break;
    case ContestModel::PrizesColumn: key.number = contest.getTemporaryTotalPrizes(); break;
    case ContestModel::QualityColumn: key.number = contest.getIndice(); break;
    case ContestModel::TypeColumn: key.text = &contestTypeTitle(contest); break;
    case ContestModel::CountriesColumn: key.number = countriesKey(contest); break;
    case ContestModel::AddedColumn: key.number = dateKey(contest.getBeginingDate()); break;
    case ContestModel::ExpiresColumn: key.number = dateKey(contest.getEndingDate()); break;
    default: break;
    }
    return key;
}

// Read through a const contest: a writable walk of a list shared with the
// profile would copy every prize.
uint totalPrizes(const DataContest &contest)
{
    uint total = 0;
    for (const DataPrize &prize : contest.getPrizes())
        total += prize.getCount();
    return total;
}

bool isTextColumn(int column)
{
    return column == ContestModel::TitleColumn || column == ContestModel::TypeColumn;
}

// The keys in the order of their numbers, stably: keys whose numbers are
// equal keep the order they came in. A radix sort, a byte a pass from the
// lowest, leaving out the passes whose byte is the same in every key: two or
// three passes over the keys for a column of small numbers, where a sort by
// comparisons makes some fourteen of them per key on thousands of rows, and
// no branch can foresee their outcome.
void sortByNumber(std::vector<SortKey> &keys, bool descending)
{
    const auto digits = [descending](const SortKey &key) {
        // The sign bit flipped, signed numbers order as unsigned ones.
        const quint64 value = quint64(key.number) ^ (quint64(1) << 63);
        return descending ? ~value : value;
    };
    std::vector<SortKey> sorted(keys.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 256> starts{};
        for (const SortKey &key : keys)
            ++starts[(digits(key) >> shift) & 0xff];
        if (std::find(starts.begin(), starts.end(), keys.size()) != starts.end())
            continue;
        size_t start = 0;
        for (size_t &count : starts)
            start += std::exchange(count, start);
        for (const SortKey &key : keys)
            sorted[starts[(digits(key) >> shift) & 0xff]++] = key;
        keys.swap(sorted);
    }
}

} // namespace

ContestModel::ContestModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ContestModel::rowCount(const QModelIndex &) const
{
    return m_rows.size();
}

int ContestModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant ContestModel::data(const QModelIndex &index, int role) const
{
    const DataContest *contest = getContest(index.row());
    if (!contest || index.column() < 0 || index.column() >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return displayData(*contest, index.column());
    if (role == Qt::DecorationRole)
        return decorationData(*contest, index.column());
    return QVariant();
}

QVariant ContestModel::displayData(const DataContest &contest, int column) const
{
    switch (column) {
    case IdColumn: return contest.getID();
    case TitleColumn: return contest.getTitle();
    case PrizesColumn: return QStringLiteral("x %1").arg(contest.getTemporaryTotalPrizes());
    case TypeColumn: return contestTypeTitle(contest);
    case AddedColumn: return addedDay(contest);
    case ExpiresColumn: return expiryDay(contest);
    default: return QVariant();
    }
}

QVariant ContestModel::decorationData(const DataContest &contest, int column) const
{
    switch (column) {
    case PrizesColumn:
        if (m_prizeIcon.isNull())
            m_prizeIcon = QIcon(QStringLiteral(":img/resources/prize.png"));
        return m_prizeIcon;
    case QualityColumn:
        if (m_starIcons.isEmpty()) {
            for (int stars = 1; stars <= 5; ++stars)
                m_starIcons.append(QIcon(QStringLiteral(":/img/resources/Etoile%1.png").arg(stars)));
        }
        return m_starIcons.at(getStarCount(contest.getRating()) - 1);
    case CountriesColumn:
        if (!m_countryFlags)
            return QVariant();
        return m_countryFlags->getIcon(contest.getCountries());
    default:
        return QVariant();
    }
}

QVariant ContestModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case IdColumn: return tr("ID");
    case TitleColumn: return tr("Titre");
    case PrizesColumn: return tr("Cadeaux");
    case QualityColumn: return tr("Qualité");
    case TypeColumn: return tr("Type");
    case CountriesColumn: return tr("Pays");
    case AddedColumn: return tr("Ajouté");
    case ExpiresColumn: return tr("Expire");
    case ActionColumn: return tr("Action");
    default: return QVariant();
    }
}

void ContestModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    if (column < 0 || column >= ActionColumn)
        return; // no key: the rows keep their order
    beginResetModel();
    sortRows();
    clearHover();
    endResetModel();
}

void ContestModel::setContests(const QVector<const DataContest *> &contests, CountryFlags *countryFlags)
{
    beginResetModel();
    m_countryFlags = countryFlags;
    copyContests(contests);
    gatherWidthCandidates();
    m_rows.resize(m_contests.size());
    std::iota(m_rows.begin(), m_rows.end(), 0);
    sortRows();
    clearHover();
    endResetModel();
}

// Each contest is assigned over the copy that held its place: the same tab
// refreshed mostly finds the same contest there, and an assignment between
// copies that share their texts and lists reaches each of them once, where
// freeing the old copies and then copying would reach it twice.
void ContestModel::copyContests(const QVector<const DataContest *> &contests)
{
    const int count = contests.size();
    // The storage of a much longer content goes back once a filter shrank it.
    if (count < m_contests.capacity() / 2) {
        m_contests.clear();
        m_contests.squeeze();
    }
    if (m_contests.size() > count)
        m_contests.resize(count);
    m_contests.reserve(count);
    const int reused = m_contests.size();
    for (int index = 0; index < count; ++index) {
        const DataContest &contest = *contests.at(index);
        if (index >= reused) {
            m_contests.append(contest);
            m_contests.last().setTemporaryTotalPrizes(totalPrizes(contest));
            continue;
        }
        DataContest &copy = m_contests[index];
        // A prize list the old copy still shares is the very list its total
        // was made of: a list is copied before it is changed while shared.
        const bool samePrizes = qAsConst(copy).getPrizes().isSharedWith(contest.getPrizes());
        const uint total = samePrizes ? copy.getTemporaryTotalPrizes() : totalPrizes(contest);
        copy = contest;
        copy.setTemporaryTotalPrizes(total);
    }
}

// Keyed by what makes each text, so that each distinct one is kept once
// however many rows show it; an invalid day keys as the empty text it shows.
void ContestModel::gatherWidthCandidates()
{
    uint greatestId = 0;
    QSet<uint> types;
    QSet<qint64> addedDays;
    QSet<qint64> expiryDays;
    for (const DataContest &contest : qAsConst(m_contests)) {
        greatestId = std::max(greatestId, contest.getID());
        types.insert(contest.getContestTypeID());
        addedDays.insert(addedDay(contest).toJulianDay());
        expiryDays.insert(expiryDay(contest).toJulianDay());
    }
    for (QVariantList &candidates : m_widthCandidates)
        candidates.clear();
    if (m_contests.isEmpty())
        return;
    m_widthCandidates[IdColumn].append(greatestId);
    for (const uint type : qAsConst(types))
        m_widthCandidates[TypeColumn].append(contestTypeTitle(type));
    m_widthCandidates[AddedColumn] = dayValues(addedDays);
    m_widthCandidates[ExpiresColumn] = dayValues(expiryDays);
}

const QVariantList &ContestModel::getWidthCandidates(int column) const
{
    static const QVariantList none;
    return column >= 0 && column < ColumnCount ? m_widthCandidates[column] : none;
}

// Every copy is sorted, whatever its row: the order is total, so the rows
// come out the same from any order they had.
void ContestModel::sortRows()
{
    if (m_sortColumn < 0 || m_sortColumn >= ActionColumn)
        return;
    std::vector<SortKey> keys;
    keys.reserve(m_contests.size());
    for (int i = 0; i < m_contests.size(); ++i)
        keys.push_back(sortKey(m_contests.at(i), m_sortColumn, i));

    const bool descending = m_sortOrder == Qt::DescendingOrder;
    if (isTextColumn(m_sortColumn)) {
        std::sort(keys.begin(), keys.end(), [descending](const SortKey &a, const SortKey &b) {
            const int order = QString::compare(*a.text, *b.text, Qt::CaseSensitive);
            if (order != 0)
                return descending ? order > 0 : order < 0;
            return a.tie < b.tie;
        });
    } else {
        // The stable sort keeps the ties' order: the keys come in it first,
        // as the contests given in ascending ids already do.
        const auto byTie = [](const SortKey &a, const SortKey &b) { return a.tie < b.tie; };
        if (!std::is_sorted(keys.begin(), keys.end(), byTie))
            std::sort(keys.begin(), keys.end(), byTie);
        sortByNumber(keys, descending);
    }

    for (size_t row = 0; row < keys.size(); ++row)
        m_rows[int(row)] = keys[row].index();
}

void ContestModel::clearHover()
{
    m_hoverRow = -1;
    m_hoverColumn = -1;
    m_hoverAction = NoHoverAction;
}

bool ContestModel::removeContest(uint contestID)
{
    const int row = findRow(contestID);
    if (row < 0) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to find contest #" << contestID
                   << " to remove it from the detailed list.";
        return false;
    }
    beginRemoveRows(QModelIndex(), row, row);
    const int index = m_rows.at(row);
    m_rows.remove(row);
    m_contests.remove(index);
    for (int &later : m_rows) {
        if (later > index)
            --later;
    }
    // The row that moves up takes the place under the pointer.
    if (m_hoverRow >= m_rows.size())
        clearHover();
    endRemoveRows();
    return true;
}

void ContestModel::setHover(const QPoint &position, int row, int col)
{
    m_hoverPos = position;
    const int previousRow = m_hoverRow;
    const int previousColumn = m_hoverColumn;
    m_hoverColumn = col;
    if (row != -1 && col == ActionColumn)
        emit dataChanged(index(row, ActionColumn), index(row, ActionColumn));
    // An action cell the pointer left still shows its hover icon.
    if (previousColumn == ActionColumn && previousRow != -1
        && (previousRow != row || col != ActionColumn) && previousRow < rowCount())
        emit dataChanged(index(previousRow, ActionColumn), index(previousRow, ActionColumn));
    if (row == previousRow)
        return;
    if (previousRow != -1)
        refreshRow(previousRow);
    m_hoverRow = row;
    if (row != -1)
        refreshRow(row);
}

void ContestModel::refreshRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    for (int column = IdColumn; column < ActionColumn; ++column)
        emit dataChanged(index(row, column), index(row, column));
}

void ContestModel::refreshContest(uint contestID)
{
    const int row = findRow(contestID);
    if (row < 0)
        return;
    refreshRow(row);
    emit dataChanged(index(row, ActionColumn), index(row, ActionColumn));
}

const DataContest *ContestModel::getContest(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    return &m_contests.at(m_rows.at(row));
}

int ContestModel::findRow(uint contestID) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_contests.at(m_rows.at(row)).getID() == contestID)
            return row;
    }
    return -1;
}

bool ContestModel::isKeyMissing(const DataContest &contest)
{
    return isKeyMissing(contest.getManagerID());
}

bool ContestModel::isKeyMissing(uint managerID)
{
    // Managers 0 and 1 stand for the service itself: no login to store.
    return managerID > 1 && !profile().getKeyrings().contains(managerID);
}

int ContestModel::getStarCount(double rating)
{
    // Ratings come as single-precision values: a rating of exactly 0.8 is
    // a little above the double 0.8, and earns the higher icon.
    const float narrowed = float(rating);
    if (narrowed > 0.8)
        return 5;
    if (narrowed > 0.6)
        return 4;
    if (narrowed > 0.4)
        return 3;
    if (narrowed > 0.2)
        return 2;
    return 1;
}
