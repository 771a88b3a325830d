#ifndef CONTESTMODEL_H
#define CONTESTMODEL_H

#include "DataContest.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QPoint>
#include <QVariantList>
#include <QVector>

class CountryFlags;

// The contests of one tab of the contest list, as copies taken at the last
// refresh (the profile may be reloaded under the view), in nine columns.
// Sorting is stable and total: equal keys come in ascending contest id in
// both orders, so equal rows keep their places from one refresh to the next.
// The copies stay in the order given and the rows name them by index: a sort
// moves indices, never contests, and a refresh copies each contest over the
// one its place held before, whose data the two often share.
class ContestModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Column {
        IdColumn = 0,
        TitleColumn,
        PrizesColumn,
        QualityColumn,
        TypeColumn,
        CountriesColumn,
        AddedColumn,
        ExpiresColumn,
        ActionColumn,
        ColumnCount
    };

    // The action icon under the pointer in the action column.
    enum HoverAction {
        NoHoverAction = 0,
        HoverReset = 1,
        HoverBookmark = 2,
        HoverUnbookmark = 3,
        HoverIgnore = 4
    };

    explicit ContestModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The tab's new content: copies of the contests given, which need to live
    // only for the call, sorted by the remembered column and order. Contests
    // given in ascending ids sort fastest.
    void setContests(const QVector<const DataContest *> &contests, CountryFlags *countryFlags);
    // Removes the first row showing this contest.
    bool removeContest(uint contestID);
    void setHover(const QPoint &position, int row, int col);
    void refreshRow(int row);
    // Repaints the row showing this contest, its action cell included.
    void refreshContest(uint contestID);

    // The display values among which a column's widest text is, gathered
    // as the rows are set: each distinct type and day of the rows, and the
    // greatest id (an id of the most digits). Empty for the other columns.
    const QVariantList &getWidthCandidates(int column) const;

    // Null outside the rows.
    const DataContest *getContest(int row) const;
    // The first row showing this contest, -1 when none does.
    int findRow(uint contestID) const;

    int getHoverRow() const { return m_hoverRow; }
    const QPoint &getHoverPos() const { return m_hoverPos; }
    HoverAction getHoverAction() const { return m_hoverAction; }
    // Written by the delegate as it paints the action cell under the pointer.
    void setHoverAction(HoverAction action) const { m_hoverAction = action; }
    int getSortColumn() const { return m_sortColumn; }
    Qt::SortOrder getSortOrder() const { return m_sortOrder; }

    // A contest at an organiser's site for which the member stored no login.
    static bool isKeyMissing(const DataContest &contest);
    static bool isKeyMissing(uint managerID);
    // The number of stars (1 to 5) a rating earns.
    static int getStarCount(double rating);

private:
    QVariant displayData(const DataContest &contest, int column) const;
    QVariant decorationData(const DataContest &contest, int column) const;
    void copyContests(const QVector<const DataContest *> &contests);
    void sortRows();
    void clearHover();
    void gatherWidthCandidates();

    // In the order given; row r shows m_contests[m_rows[r]].
    QVector<DataContest> m_contests;
    QVector<int> m_rows;
    QVariantList m_widthCandidates[ColumnCount];
    CountryFlags *m_countryFlags = nullptr;
    int m_hoverRow = -1;
    int m_hoverColumn = -1;
    QPoint m_hoverPos;
    mutable HoverAction m_hoverAction = NoHoverAction;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_sortColumn = -1;
    // Loaded on first use, then kept with the model.
    mutable QIcon m_prizeIcon;
    mutable QVector<QIcon> m_starIcons;
};

#endif // CONTESTMODEL_H
