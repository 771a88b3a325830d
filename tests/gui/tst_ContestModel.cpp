/*
 * Tests ContestModel, the nine-column contest table model, together with ContestDelegate's
 * action-icon geometry and ContestsTable's pointer signals. Contests come from the ContestFixtures
 * helpers and reach the model through fill, which hands over pointers that the model copies from.
 * init clears the shared profile and adds types 1 and 2 before each test. Sorting is checked
 * column by column on a tied fixture, and against std::sort on many generated contests. The rest
 * covers reset signals, copies taken at each refill, star thresholds, cell roles, removal, hover
 * notices, icon positions and the tints seen in a grabbed picture.
 */
#include "TolviGuiTest.h"

#include "ContestDelegate.h"
#include "ContestFixtures.h"
#include "ContestModel.h"
#include "ContestsTable.h"
#include "CountryFlags.h"
#include "LogCapture.h"
#include "Screenshots.h"

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <limits>

using namespace ContestFixtures;

// A column's sort key as a test computes it.
using ContestKey = std::function<qint64(const DataContest &)>;
// Declared as a metatype so that a std::function key can travel in a QTest data column.
Q_DECLARE_METATYPE(ContestKey)

namespace {

// The ids in row order, read back through getContest.
QList<uint> ids(const ContestModel &model)
{
    QList<uint> shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.getContest(row)->getID());
    return shown;
}

// The model copies the contests the pointers show: they need to live only
// for the call.
void fill(ContestModel &model, const QVector<DataContest> &contests, CountryFlags *flags = nullptr)
{
    QVector<const DataContest *> given;
    for (const DataContest &contest : contests)
        given.append(&contest);
    model.setContests(given, flags);
}

// A day of one fixed year at noon, so fixture dates differ only by their day.
QDateTime day(int month, int dayOfMonth)
{
    return QDateTime(QDate(2024, month, dayOfMonth), QTime(12, 0));
}

// Four contests whose keys tie in every column but the id, in no order.
QVector<DataContest> sortFixture()
{
    DataContest third = contest(3, QStringLiteral("b"), 2);
    third.addPrize(prize(QStringLiteral("Sac"), 10, 2));
    third.addPrize(prize(QStringLiteral("Stylo"), 1, 3));
    third.setContestTypeID(2);
    third.setCountries(QStringList{"fr", "be"});
    third.setBeginingDate(day(1, 2));

    DataContest first = contest(1, QStringLiteral("a"), 2);
    first.setCountries(QStringList());
    first.setEndingDate(day(5, 1));

    DataContest second = contest(2, QStringLiteral("B"), 1);
    second.addPrize(prize(QStringLiteral("Voyage"), 900, 5));
    second.setContestTypeID(9); // unknown to the profile: an empty title
    second.setBeginingDate(day(1, 2));
    second.setEndingDate(day(5, 1));

    DataContest fourth = contest(4, QStringLiteral("a"), 3);
    fourth.addPrize(prize(QStringLiteral("Livre"), 15, 1));
    fourth.setCountries(QStringList{"fr", "be", "ch"});
    fourth.setBeginingDate(day(1, 1));
    fourth.setEndingDate(day(4, 1));
    // Ties, traced column by column: titles a and a (1, 4); prize counts 5 and 5 (2, 3); indices 2
    // and 2 (1, 3); the shared type of 1 and 4; begin days of 2 and 3; ending days of 1 and 2. The
    // contests are given as 3, 1, 2, 4, the order an unsorted model keeps.
    return {third, first, second, fourth};
}

// Both sides as pixmaps hold them, so that rounding does not differ.
QImage iconImage(const QVariant &decoration, const QSize &size)
{
    // Each icon is drawn at the size asked for and converted to one format, so pixel comparisons
    // do not fail on format alone.
    return decoration.value<QIcon>().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Many contests given in no order, whose numbers span several bytes and tie
// often: a year of dates to the second, some invalid, indices with repeats,
// zero to four countries. The same contests at every run.
QVector<DataContest> manyContests()
{
    // A fixed-seed linear congruential generator, so every run builds the same contests. next
    // drops the low eight bits, whose cycles are short in such a generator, before reducing modulo
    // bound.
    uint state = 20240310u;
    auto next = [&state](uint bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    // One date in eight is invalid, and the rest fall within a year of the start, to the second.
    auto someDate = [&] { return next(8) == 0 ? QDateTime() : start.addSecs(next(365 * 86400)); };
    QVector<DataContest> contests;
    for (uint id = 1; id <= 700; ++id) {
        // Indices are multiples of 401 up to 249 × 401 = 99849, so they need more than one byte,
        // and 250 values spread over 700 contests force repeats.
        DataContest made = contest(id, QString(), next(250) * 401);
        QStringList countries;
        for (uint country = next(5); country > 0; --country)
            countries << QStringLiteral("fr");
        made.setCountries(countries);
        made.setBeginingDate(someDate());
        // One ending date in three copies the beginning date, invalid ones included.
        made.setEndingDate(next(3) == 0 ? made.getBeginingDate() : someDate());
        contests.append(made);
    }
    // A Fisher–Yates shuffle driven by the same generator scatters the ids in a fixed order.
    for (int index = contests.size() - 1; index > 0; --index)
        std::swap(contests[index], contests[int(next(uint(index + 1)))]);
    return contests;
}

QImage pictureImage(const QString &path)
{
    // The resource as a pixmap shows it, in the same format that iconImage produces.
    return QPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestContestModel : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void sortsEachColumnBothWays_data();
    void sortsEachColumnBothWays();
    void actionColumnKeepsTheOrderGiven();
    void oneResetPerContentChange();
    void sortsManyContestsAsComparisonsWould_data();
    void sortsManyContestsAsComparisonsWould();
    void refillsCopyTheContestsAsTheyAreThen();
    void starThresholds_data();
    void starThresholds();
    void cellsAndHeaders();
    void removesOnlyTheFirstRowOfAnId();
    void removalKeepsTheSortedRows();
    void hoverNoticesAndReset();

    void iconPositions_data();
    void iconPositions();
    void actionFromPosition_data();
    void actionFromPosition();
    void tintsFromAGrab();
    void tableReportsThePointer();
};

void TestContestModel::init()
{
    clearProfile();
    addType(1, QStringLiteral("Alpha"));
    addType(2, QStringLiteral("Zeta"));
}

void TestContestModel::sortsEachColumnBothWays_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<uint>>("ascending");
    QTest::addColumn<QList<uint>>("descending");

    QTest::newRow("ID") << 0 << QList<uint>{1, 2, 3, 4} << QList<uint>{4, 3, 2, 1};
    // By code unit: upper case first; equal titles by id in both orders.
    QTest::newRow("Titre") << 1 << QList<uint>{2, 1, 4, 3} << QList<uint>{3, 1, 4, 2};
    // Prize counts: 1 has none, 4 has one, and 2 and 3 have five each, so that tie is kept in id
    // order.
    QTest::newRow("Cadeaux") << 2 << QList<uint>{1, 4, 2, 3} << QList<uint>{2, 3, 4, 1};
    // Indices: 1 for contest 2, 2 for contests 1 and 3, and 3 for contest 4.
    QTest::newRow("Qualité") << 3 << QList<uint>{2, 1, 3, 4} << QList<uint>{4, 1, 3, 2};
    // Type titles: the empty title of unknown type 9 comes first, then 1 and 4 tied on their type,
    // then Zeta.
    QTest::newRow("Type") << 4 << QList<uint>{2, 1, 4, 3} << QList<uint>{3, 1, 4, 2};
    // Fewer codes first, contests without any last (first when descending).
    QTest::newRow("Pays") << 5 << QList<uint>{2, 3, 4, 1} << QList<uint>{1, 4, 3, 2};
    // Invalid dates before every valid one.
    QTest::newRow("Ajouté") << 6 << QList<uint>{1, 4, 2, 3} << QList<uint>{2, 3, 4, 1};
    // Contest 3 has no ending date and comes first; 4 ends a month before 1 and 2, which tie.
    QTest::newRow("Expire") << 7 << QList<uint>{3, 4, 1, 2} << QList<uint>{1, 2, 4, 3};
}

void TestContestModel::sortsEachColumnBothWays()
{
    QFETCH(int, column);
    QFETCH(QList<uint>, ascending);
    QFETCH(QList<uint>, descending);

    ContestModel model;
    fill(model, sortFixture());
    model.sort(column, Qt::AscendingOrder);
    QCOMPARE(ids(model), ascending);
    model.sort(column, Qt::DescendingOrder);
    QCOMPARE(ids(model), descending);

    // A refill comes sorted the remembered way, whatever the order given.
    QVector<DataContest> reversed = sortFixture();
    std::reverse(reversed.begin(), reversed.end());
    fill(model, reversed);
    QCOMPARE(ids(model), descending);
}

void TestContestModel::actionColumnKeepsTheOrderGiven()
{
    ContestModel model;
    // The order is set while the model is empty, and the fill then applies it.
    model.sort(ContestModel::QualityColumn, Qt::AscendingOrder);
    fill(model, sortFixture());
    const QList<uint> sorted = ids(model);

    // Sorting on the action column leaves the rows as they are but is still remembered, so the
    // next fill keeps the given order 3, 1, 2, 4.
    model.sort(ContestModel::ActionColumn, Qt::DescendingOrder);
    QCOMPARE(ids(model), sorted);
    QCOMPARE(model.getSortColumn(), int(ContestModel::ActionColumn));
    fill(model, sortFixture());
    QCOMPARE(ids(model), (QList<uint>{3, 1, 2, 4}));
}

void TestContestModel::oneResetPerContentChange()
{
    ContestModel model;
    model.sort(ContestModel::TitleColumn, Qt::AscendingOrder);
    // A fill sorts within its single reset: one modelReset and no layoutChanged, even with a sort
    // column set.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    fill(model, sortFixture());
    QCOMPARE(resets.count(), 1);
    QCOMPARE(layouts.count(), 0);
    QCOMPARE(model.rowCount(), 4);
}

void TestContestModel::sortsManyContestsAsComparisonsWould_data()
{
    using Key = ContestKey;
    QTest::addColumn<int>("column");
    QTest::addColumn<Key>("key");

    // Invalid dates map to the smallest key and empty country lists to the largest, matching the
    // invalid-first and none-last rules of the small fixture.
    auto date = [](const QDateTime &date) {
        return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    QTest::newRow("ID") << 0 << Key([](const DataContest &c) { return qint64(c.getID()); });
    QTest::newRow("Qualité") << 3 << Key([](const DataContest &c) { return qint64(c.getIndice()); });
    QTest::newRow("Pays") << 5 << Key([](const DataContest &c) {
        return c.getCountries().isEmpty() ? std::numeric_limits<qint64>::max() : c.getCountries().size();
    });
    QTest::newRow("Ajouté") << 6 << Key([date](const DataContest &c) { return date(c.getBeginingDate()); });
    QTest::newRow("Expire") << 7 << Key([date](const DataContest &c) { return date(c.getEndingDate()); });
}

// Equal keys in ascending id in both orders, as a sort by comparisons of
// the key and then the id gives them.
void TestContestModel::sortsManyContestsAsComparisonsWould()
{
    QFETCH(int, column);
    QFETCH(ContestKey, key);

    const QVector<DataContest> contests = manyContests();
    ContestModel model;
    fill(model, contests);
    // Ids are unique, so the comparator orders every pair and std::sort gives one exact expected
    // list.
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        QVector<DataContest> expected = contests;
        std::sort(expected.begin(), expected.end(), [&](const DataContest &a, const DataContest &b) {
            if (key(a) != key(b))
                return order == Qt::AscendingOrder ? key(a) < key(b) : key(a) > key(b);
            return a.getID() < b.getID();
        });
        QList<uint> expectedIds;
        for (const DataContest &contest : expected)
            expectedIds.append(contest.getID());
        model.sort(column, order);
        QCOMPARE(ids(model), expectedIds);
    }
}

// The copies are the contests as they were at the refill: later changes
// show at the next one, whatever place each contest takes in it.
void TestContestModel::refillsCopyTheContestsAsTheyAreThen()
{
    // Sorted by descending index (3, 2, 1), the rows read c, b, a, while the vector holds a, b, c.
    QVector<DataContest> contests{contest(1, QStringLiteral("a"), 1), contest(2, QStringLiteral("b"), 2),
                                  contest(3, QStringLiteral("c"), 3)};
    contests[0].addPrize(prize(QStringLiteral("Sac"), 10, 2));
    contests[1].addPrize(prize(QStringLiteral("Stylo"), 1, 3));
    ContestModel model;
    model.sort(ContestModel::QualityColumn, Qt::DescendingOrder);
    auto shown = [&model] {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            rows << model.data(model.index(row, ContestModel::TitleColumn)).toString() + QLatin1Char(' ')
                        + model.data(model.index(row, ContestModel::PrizesColumn)).toString();
        }
        return rows;
    };
    fill(model, contests);
    QCOMPARE(shown(), (QStringList{"c x 0", "b x 3", "a x 2"}));

    // Changes made to the vector after the fill leave the shown copies unchanged until the next
    // fill.
    contests[1].setTitle(QStringLiteral("B"));
    contests[1].addPrize(prize(QStringLiteral("Livre"), 15, 4));
    contests[2].addPrize(prize(QStringLiteral("Sac"), 10, 1));
    QCOMPARE(shown(), (QStringList{"c x 0", "b x 3", "a x 2"}));
    fill(model, contests);
    // After the refill, b is renamed B, its count is 3 + 4 = 7, and c's count is 1.
    QCOMPARE(shown(), (QStringList{"c x 1", "B x 7", "a x 2"}));

    // Fewer contests, each at another place, then more again.
    fill(model, {contests[2], contests[1]});
    // The two contests left, given in the other order, still come sorted by descending index.
    QCOMPARE(shown(), (QStringList{"c x 1", "B x 7"}));
    contests[0].clearPrizes();
    fill(model, {contests[1], contests[0], contests[2]});
    QCOMPARE(shown(), (QStringList{"c x 1", "B x 7", "a x 0"}));

    // Emptying the source leaves the model's copies shown.
    contests.clear();
    QCOMPARE(shown(), (QStringList{"c x 1", "B x 7", "a x 0"}));
}

void TestContestModel::starThresholds_data()
{
    QTest::addColumn<double>("rating");
    QTest::addColumn<int>("stars");

    // Bounds are inclusive: 0.8 and above gives five stars, then 0.6, 0.4 and 0.2 give four, three
    // and two, and anything lower gives one.
    QTest::newRow("1.0") << 1.0 << 5;
    QTest::newRow("0.8000001") << 0.8000001 << 5;
    QTest::newRow("0.8 exactly") << 0.8 << 5;
    QTest::newRow("0.79") << 0.79 << 4;
    QTest::newRow("0.6 exactly") << 0.6 << 4;
    QTest::newRow("0.59") << 0.59 << 3;
    QTest::newRow("0.4 exactly") << 0.4 << 3;
    QTest::newRow("0.39") << 0.39 << 2;
    QTest::newRow("0.2 exactly") << 0.2 << 2;
    QTest::newRow("0.19") << 0.19 << 1;
    QTest::newRow("0") << 0.0 << 1;
}

void TestContestModel::starThresholds()
{
    QFETCH(double, rating);
    QFETCH(int, stars);

    DataContest rated = contest(1);
    rated.setRating(rating);
    ContestModel model;
    fill(model, {rated});
    const QVariant decoration = model.data(model.index(0, ContestModel::QualityColumn), Qt::DecorationRole);
    // Etoile1 to Etoile5 are the star resources, compared at their own size.
    const QImage expected = pictureImage(QStringLiteral(":/img/resources/Etoile%1.png").arg(stars));
    QVERIFY(!expected.isNull());
    QCOMPARE(iconImage(decoration, expected.size()), expected);
}

void TestContestModel::cellsAndHeaders()
{
    CountryFlags flags;
    ContestModel model;
    fill(model, sortFixture(), &flags);
    const int row = 0; // contest 3, given first, no sort
    QCOMPARE(model.getContest(row)->getID(), 3u);

    auto display = [&](int column) { return model.data(model.index(row, column), Qt::DisplayRole); };
    QCOMPARE(display(0), QVariant(3u));
    QCOMPARE(display(1).toString(), QStringLiteral("b"));
    // The 2 + 3 items of its two prizes.
    QCOMPARE(display(2).toString(), QStringLiteral("x 5"));
    QCOMPARE(display(4).toString(), QStringLiteral("Zeta"));
    // The begin date is displayed as a QDate, without its time.
    QCOMPARE(display(6), QVariant(QDate(2024, 1, 2)));
    QCOMPARE(display(7).toDate(), QDate()); // invalid ending date
    // Quality and countries show only a picture, and the action column has neither text nor
    // picture.
    for (int column : {3, 5, 8})
        QVERIFY(!display(column).isValid());
    QCOMPARE(model.data(model.index(2, 4)).toString(), QString()); // unknown type

    auto decoration = [&](int column) { return model.data(model.index(row, column), Qt::DecorationRole); };
    QCOMPARE(iconImage(decoration(2), QSize(24, 24)),
             pictureImage(QStringLiteral(":/img/resources/prize.png")));
    // The countries picture is the icon that CountryFlags gives for the same list.
    QCOMPARE(iconImage(decoration(5), QSize(60, 30)),
             iconImage(flags.getIcon({"fr", "be"}), QSize(60, 30)));
    for (int column : {0, 1, 4, 6, 7, 8})
        QVERIFY(!decoration(column).isValid());
    // There are no tool tips, and a row or column past the end yields an invalid variant.
    QVERIFY(!model.data(model.index(row, 1), Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(model.index(4, 1), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(row, 9), Qt::DisplayRole).isValid());

    const QStringList headers{"ID", "Titre", "Cadeaux", "Qualité", "Type", "Pays", "Ajouté", "Expire", "Action"};
    QCOMPARE(model.columnCount(), headers.size());
    for (int section = 0; section < headers.size(); ++section) {
        QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
        // Vertical sections are named like the horizontal ones.
        QCOMPARE(model.headerData(section, Qt::Vertical).toString(), headers.at(section));
        QCOMPARE(model.headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    QVERIFY(!model.headerData(9, Qt::Horizontal).isValid());
}

void TestContestModel::removesOnlyTheFirstRowOfAnId()
{
    ContestModel model;
    // Id 5 appears twice, and removeContest(5) drops only the row found first, at row 0, in one
    // rowsRemoved notice.
    fill(model, {contest(5), contest(7), contest(5)});
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    QVERIFY(model.removeContest(5));
    QCOMPARE(ids(model), (QList<uint>{7, 5}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 0);

    LogCapture log;
    // An unknown id changes nothing, returns false and logs one warning naming it.
    QVERIFY(!model.removeContest(9));
    QCOMPARE(ids(model), (QList<uint>{7, 5}));
    QCOMPARE(log.count(QtWarningMsg), 1);
    QVERIFY(log.getLines(QtWarningMsg).first().contains(
        QStringLiteral("Unable to find contest # 9  to remove it from the detailed list.")));
}

// The rows of a sorted model show other places of the contests given: a
// removal leaves every other row on its contest, and later sorts whole.
void TestContestModel::removalKeepsTheSortedRows()
{
    ContestModel model;
    model.sort(ContestModel::QualityColumn, Qt::AscendingOrder);
    fill(model, sortFixture());
    // Qualité ascending, as in the data table above.
    QCOMPARE(ids(model), (QList<uint>{2, 1, 3, 4}));

    QVERIFY(model.removeContest(1));
    QCOMPARE(ids(model), (QList<uint>{2, 3, 4}));
    // findRow follows the rows that are left: contest 4 moves up from row 3 to row 2.
    QCOMPARE(model.findRow(4), 2);
    // Row 1 is still contest 3, title b, so the remaining rows keep their contests.
    QCOMPARE(model.data(model.index(1, ContestModel::TitleColumn)).toString(), QStringLiteral("b"));
    QVERIFY(model.removeContest(3));
    QCOMPARE(ids(model), (QList<uint>{2, 4}));
    model.sort(ContestModel::QualityColumn, Qt::DescendingOrder);
    // A later sort covers only the two contests left.
    QCOMPARE(ids(model), (QList<uint>{4, 2}));
}

void TestContestModel::hoverNoticesAndReset()
{
    ContestModel model;
    fill(model, {contest(1), contest(2), contest(3)});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Collects the (column, row) of each dataChanged notice's first index, then clears the spy so
    // each check sees only the latest notices.
    auto cells = [&] {
        QList<QPoint> touched;
        for (const QList<QVariant> &notice : changed) {
            const QModelIndex index = notice.first().toModelIndex();
            touched.append(QPoint(index.column(), index.row()));
        }
        changed.clear();
        return touched;
    };
    auto rowCells = [](int row) {
        QList<QPoint> touched;
        // A row notice covers columns 0 to 7; the action column 8 is notified on its own.
        for (int column = 0; column < 8; ++column)
            touched.append(QPoint(column, row));
        return touched;
    };

    // Entering row 1 repaints its eight data cells.
    model.setHover(QPoint(10, 10), 1, 3);
    QCOMPARE(cells(), rowCells(1));
    // Staying on row 1 but moving to the action column touches only that cell, and the hover
    // position is kept.
    model.setHover(QPoint(20, 10), 1, ContestModel::ActionColumn);
    QCOMPARE(cells(), QList<QPoint>{QPoint(8, 1)});
    QCOMPARE(model.getHoverPos(), QPoint(20, 10));
    // Leaving an action cell repaints it too, so that its hover icon goes.
    model.setHover(QPoint(20, 40), 2, 0);
    QCOMPARE(cells(), QList<QPoint>{QPoint(8, 1)} + rowCells(1) + rowCells(2));

    // A fill clears the hover row and hover action, whatever was set before.
    model.setHoverAction(ContestModel::HoverIgnore);
    fill(model, {contest(4), contest(5), contest(6)});
    QCOMPARE(model.getHoverRow(), -1);
    QCOMPARE(model.getHoverAction(), ContestModel::NoHoverAction);
    changed.clear();
    model.setHover(QPoint(20, 10), 0, 1);
    QCOMPARE(cells(), rowCells(0)); // nothing for the row hovered before the reset

    // Row −1 means leaving the table: the old row is repainted and no row stays hovered.
    model.setHover(QPoint(0, 0), -1, -1);
    QCOMPARE(cells(), rowCells(0));
    QCOMPARE(model.getHoverRow(), -1);
}

void TestContestModel::iconPositions_data()
{
    QTest::addColumn<bool>("newContests");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    // The figures match two 24-pixel icons with three equal gaps of (width − 48) / 3, truncated
    // toward zero. Width 100 gives 52 / 3 = 17, with delete at 17 + 24 + 17 = 58; width 40 gives
    // −8 / 3 = −2, with delete at 20.
    QTest::newRow("new, 100") << true << 100 << 17 << 58;
    QTest::newRow("new, 60") << true << 60 << 4 << 32;
    QTest::newRow("new, 40: narrower than the icons") << true << 40 << -2 << 20;
    // One icon, centred: (100 − 24) / 2 = 38. The second figure is unused for reset rows.
    QTest::newRow("reset, 100") << false << 100 << 38 << -1;
    QTest::newRow("reset, 60") << false << 60 << 18 << -1;
}

void TestContestModel::iconPositions()
{
    QFETCH(bool, newContests);
    QFETCH(int, width);
    QFETCH(int, first);
    QFETCH(int, second);

    // Positions are relative to the cell origin (300, 40), and the icons sit on the cell's top
    // edge.
    const QRect cell(300, 40, width, 50);
    if (!newContests) {
        QCOMPARE(ContestDelegate::resetPosition(cell), QPoint(300 + first, 40));
        return;
    }
    QCOMPARE(ContestDelegate::starPosition(cell), QPoint(300 + first, 40));
    QCOMPARE(ContestDelegate::deletePosition(cell), QPoint(300 + second, 40));
}

void TestContestModel::actionFromPosition_data()
{
    QTest::addColumn<bool>("newContests");
    QTest::addColumn<bool>("bookmarked");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("action");

    // A cell 100 wide: star at 17-40, delete at 58-81, reset at 38-61.
    QTest::newRow("star, left edge") << true << false << QPoint(17, 0) << int(ContestModel::HoverBookmark);
    QTest::newRow("star, far corner") << true << false << QPoint(40, 23) << int(ContestModel::HoverBookmark);
    // A bookmarked contest turns the star into unbookmark, while delete and reset ignore the
    // bookmark.
    QTest::newRow("full star") << true << true << QPoint(30, 10) << int(ContestModel::HoverUnbookmark);
    // Both edges count: 40 and 23 are inside, while 41 and 24 are outside.
    QTest::newRow("right of the star") << true << false << QPoint(41, 10) << int(ContestModel::NoHoverAction);
    QTest::newRow("below the star") << true << false << QPoint(30, 24) << int(ContestModel::NoHoverAction);
    QTest::newRow("delete") << true << false << QPoint(58, 5) << int(ContestModel::HoverIgnore);
    QTest::newRow("delete, far corner") << true << true << QPoint(81, 23) << int(ContestModel::HoverIgnore);
    QTest::newRow("right of delete") << true << false << QPoint(82, 5) << int(ContestModel::NoHoverAction);
    QTest::newRow("reset") << false << false << QPoint(38, 0) << int(ContestModel::HoverReset);
    QTest::newRow("reset, far corner") << false << true << QPoint(61, 23) << int(ContestModel::HoverReset);
    QTest::newRow("left of reset") << false << false << QPoint(37, 5) << int(ContestModel::NoHoverAction);
}

void TestContestModel::actionFromPosition()
{
    QFETCH(bool, newContests);
    QFETCH(bool, bookmarked);
    QFETCH(QPoint, position);
    QFETCH(int, action);

    // Contest 1 is marked bookmarked in the profile before the delegate asks about it.
    if (bookmarked)
        setStatus(1, DataContestStatus::Bookmarked);
    const ContestDelegate delegate(nullptr, newContests);
    const QRect cell(500, 100, 100, 50);
    // Positions are offsets from the cell's top-left corner (500, 100).
    QCOMPARE(int(delegate.actionAt(cell, cell.topLeft() + position, contest(1))), action);
}

void TestContestModel::tintsFromAGrab()
{
    // Only manager 3 gets a keyring. Contest 1, managed by 2, is the one to show yellow; contest 2
    // and contest 3, which has no manager set here, show neither tint.
    addKeyring(3);
    DataContest keyMissing = contest(1);
    keyMissing.setManagerID(2);
    DataContest keyStored = contest(2);
    keyStored.setManagerID(3);
    DataContest service = contest(3);

    ContestsTable table;
    ContestModel model;
    table.setModel(&model);
    table.setItemDelegate(new ContestDelegate(&table, true));
    table.setAlternatingRowColors(true);
    table.verticalHeader()->hide();
    table.resize(1000, 300);
    // Fixed column widths keep the sampled points inside the cells asked for.
    for (int column = 0; column < ContestModel::ColumnCount; ++column)
        table.setColumnWidth(column, 100);
    // Whole titles in the picture.
    table.setColumnWidth(ContestModel::TitleColumn, 160);
    fill(model, {keyMissing, keyStored, service});

    auto colour = [&](int row, int column) {
        const QRect cell = table.visualRect(model.index(row, column));
        const QImage grab = table.viewport()->grab().toImage();
        // A fresh grab for each sample, so it reflects the latest hover; the point lies 5 pixels
        // in from the cell's left and 3 above its bottom.
        return QColor(grab.pixel(cell.left() + 5, cell.bottom() - 3));
    };
    const QColor yellow(255, 246, 159);
    const QColor pink(255, 187, 225);

    QCOMPARE(colour(0, 1), yellow);
    QVERIFY(colour(1, 1) != yellow && colour(1, 1) != pink);
    QVERIFY(colour(2, 1) != yellow && colour(2, 1) != pink);

    model.setHover(QPoint(5, 5), 0, 1); // the key's tint wins over the pointer's
    QCOMPARE(colour(0, 4), yellow);
    model.setHover(QPoint(5, 5), 1, 1);
    // Hovering row 1 tints its data columns pink, from column 0 to column 7.
    QCOMPARE(colour(1, 0), pink);
    QCOMPARE(colour(1, 7), pink);
    QVERIFY(colour(1, 8) != pink); // the action cell is never tinted
    QVERIFY(colour(0, 8) != yellow);
    QVERIFY(colour(2, 1) != pink);
    Screenshots::grab(&table, QStringLiteral("contest-table-tints"));
}

void TestContestModel::tableReportsThePointer()
{
    ContestsTable table;
    ContestModel model;
    table.setModel(&model);
    table.resize(900, 300);
    fill(model, {contest(1), contest(2)});
    table.setMouseTracking(true);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table, TestWaits::EventMs));
    QSignalSpy highlighting(&table, &ContestsTable::sig_highLighting);
    QSignalSpy show(&table, &ContestsTable::sig_showContestInfo);
    QSignalSpy hide(&table, &ContestsTable::sig_hideContestInfo);

    // Move events go straight to the viewport, whose coordinates visualRect uses.
    auto move = [&](const QPoint &position) {
        QMouseEvent event(QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &event);
    };
    const QRect prizes = table.visualRect(model.index(1, ContestModel::PrizesColumn));
    move(prizes.center());
    QCOMPARE(highlighting.count(), 1);
    // The highlight carries the position, row and column, while the info signal carries only the
    // position and row.
    QCOMPARE(highlighting.first(), (QList<QVariant>{prizes.center(), 1, 2}));
    QCOMPARE(show.count(), 1);
    QCOMPARE(show.first(), (QList<QVariant>{prizes.center(), 1}));
    QCOMPARE(hide.count(), 0);

    // Moving onto another contest's cell emits one hide.
    move(table.visualRect(model.index(0, ContestModel::TitleColumn)).center());
    QCOMPARE(hide.count(), 1);
    move(QPoint(5, 290)); // below the last row: no cell, no signal
    QCOMPARE(highlighting.count(), 2);
    QCOMPARE(hide.count(), 1);

    // Leaving the table hides the info again and clears the highlight to (0, 0), row −1, column
    // −1.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&table, &leave);
    QCOMPARE(hide.count(), 2);
    QCOMPARE(highlighting.last(), (QList<QVariant>{QPoint(0, 0), -1, -1}));
}

TOLVI_TEST_GUI_MAIN(TestContestModel)
#include "tst_ContestModel.moc"
