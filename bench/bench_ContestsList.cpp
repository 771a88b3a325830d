// The contest list's refresh against a bare standard model, on 20,000
// contests, each with a prize filter set (filtered:1, about 640 rows) and
// without (filtered:0, every new contest): (a) ContestsList::slot_updateContent
// on the new contests (filter, copies, sort by quality, column widths) and
// the first visible page painted through the delegate; (b) the same rows in a
// nine-column QStandardItemModel under a plain QTableView, sorted by the same
// column, first page painted, both as a full refill and as sort and paint
// alone; (c) one bookmark given to the main window's status sink while it
// shows the filtered list (record, queue, badge, list refresh, first page
// painted).

#include "Arguments.h"
#include "BenchApplication.h"
#include "ContestModel.h"
#include "ContestsList.h"
#include "ContestsTable.h"
#include "Globals.h"
#include "MainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

namespace {

constexpr int ContestCount = 20000;
constexpr int TypeCount = 12;
constexpr int CategoryCount = 40;
const QSize ListSize(1280, 800);

// A small linear congruential generator: the same contests at every run.
class Sequence
{
public:
    uint next(uint bound)
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 8) % bound;
    }

private:
    uint m_state = 20240310u;
};

QString categoryTitle(int id)
{
    return QStringLiteral("Catégorie %1").arg(id, 2, 10, QLatin1Char('0'));
}

void fillProfile()
{
    Profile &profile = *Globals::instance()->getAccount()->getProfile();
    for (int id = 1; id <= TypeCount; ++id)
        profile.getContestsTypes().insert(id, DataContestType(QJsonObject{{"id", id}, {"title", QStringLiteral("Type %1").arg(id)}}));
    for (int id = 1; id <= CategoryCount; ++id)
        profile.getPrizesCategories().insert(id, DataPrizesCategory(QJsonObject{{"id", id}, {"title", categoryTitle(id)}}));
    for (uint manager = 2; manager < 200; manager += 3) {
        DataKeyring keyring;
        keyring.setID(manager);
        keyring.setManagerID(manager);
        profile.getKeyrings().insert(manager, keyring);
    }

    static const char *const codes[] = {"fr", "be", "ch", "lu", "ca"};
    Sequence random;
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (uint id = 1; id <= ContestCount; ++id) {
        DataContest contest;
        contest.setID(id);
        contest.setTitle(QStringLiteral("Grand jeu %1 : gagnez un séjour pour deux").arg(id));
        contest.setIndice(random.next(5000));
        contest.setRating(random.next(100) / 100.0);
        contest.setContestTypeID(1 + random.next(TypeCount));
        contest.setInstawin(random.next(4) == 0);
        contest.setManagerID(1 + random.next(200));
        contest.setPrizeCategoryIDs(QStringLiteral("%1,%2").arg(1 + random.next(CategoryCount)).arg(1 + random.next(CategoryCount)));
        QStringList countries;
        const uint countryCount = 1 + random.next(5);
        for (uint i = 0; i < countryCount; ++i)
            countries << QLatin1String(codes[(id + i) % 5]);
        contest.setCountries(countries);
        const uint prizes = 1 + random.next(5);
        for (uint i = 0; i < prizes; ++i)
            contest.addPrize(DataPrize(QJsonObject{{"id", int(i + 1)}, {"title", "Bon d'achat"},
                                                   {"value", int(10 + random.next(500))}, {"count", int(1 + random.next(9))}}));
        contest.setBeginingDate(start.addSecs(-qint64(random.next(30 * 86400))));
        contest.setEndingDate(start.addSecs(qint64(random.next(60 * 86400))));
        profile.getContests().insert(id, contest);
        const uint status = random.next(6); // 0 and 4-5: no status, or New
        if (status >= 1 && status <= 3)
            profile.getContestsStatus().insert(id, DataContestStatus(int(id), int(status)));
    }
}

void setUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    benchApplication();
    QCoreApplication::setOrganizationName(QStringLiteral("Dunmarel"));
    QCoreApplication::setApplicationName(QStringLiteral("TolviBench"));
    fillProfile();
}

void paintFirstPage(QTableView *table)
{
    QPixmap page(table->viewport()->size());
    table->viewport()->render(&page);
    benchmark::DoNotOptimize(page);
}

const QString FilterTitle = QStringLiteral("Catégorie 07");

// The list's prize filter on FilterTitle, or on every prize.
void setPrizeFilter(QWidget *list, bool filtered)
{
    auto *prizes = list->findChild<QComboBox *>(QStringLiteral("comboPrizes"));
    prizes->setCurrentIndex(filtered ? prizes->findText(FilterTitle) : 0);
}

void BM_ContestsListRefresh(benchmark::State &state)
{
    setUpOnce();
    ContestsList list;
    list.resize(ListSize);
    list.show();
    list.updateGUI(*Globals::instance()->getAccount());
    setPrizeFilter(&list, state.range(0) != 0);
    auto *table = list.findChild<ContestsTable *>(QStringLiteral("tableWidgetNew"));
    for (auto _ : state) {
        list.slot_updateContent();
        paintFirstPage(table);
    }
    state.counters["rows"] = table->model()->rowCount();
}
BENCHMARK(BM_ContestsListRefresh)->ArgName("filtered")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The rows (a) shows, as the list's own model has them after a refresh.
QVector<DataContest> shownRows(bool filtered)
{
    ContestsList list;
    list.resize(ListSize);
    list.updateGUI(*Globals::instance()->getAccount());
    setPrizeFilter(&list, filtered);
    list.slot_updateContent(); // the filter's first entry refreshes nothing
    const auto *model = qobject_cast<const ContestModel *>(
        list.findChild<ContestsTable *>(QStringLiteral("tableWidgetNew"))->model());
    QVector<DataContest> rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(*model->getContest(row));
    return rows;
}

void fillStandardModel(QStandardItemModel &model, const QVector<DataContest> &rows)
{
    const auto &types = Globals::instance()->getAccount()->getProfile()->getContestsTypes();
    model.clear();
    model.setColumnCount(ContestModel::ColumnCount);
    model.setRowCount(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const DataContest &contest = rows.at(row);
        const QVariant values[] = {
            contest.getID(), contest.getTitle(), QStringLiteral("x %1").arg(contest.getTemporaryTotalPrizes()),
            contest.getIndice(), types.value(contest.getContestTypeID()).getTitle(),
            contest.getCountries().join(QLatin1Char('+')), contest.getBeginingDate().date(),
            contest.getEndingDate().date(), QString()};
        for (int column = 0; column < ContestModel::ColumnCount; ++column) {
            auto *item = new QStandardItem;
            item->setData(values[column], Qt::DisplayRole);
            model.setItem(row, column, item);
        }
    }
}

void BM_StandardModelRefill(benchmark::State &state)
{
    setUpOnce();
    const QVector<DataContest> rows = shownRows(state.range(0) != 0);
    QStandardItemModel model;
    QTableView table;
    table.setModel(&model);
    table.resize(ListSize.width(), ListSize.height() - 60);
    table.show();
    for (auto _ : state) {
        fillStandardModel(model, rows);
        model.sort(ContestModel::QualityColumn, Qt::AscendingOrder);
        paintFirstPage(&table);
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_StandardModelRefill)->ArgName("filtered")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_StandardModelSortAndPaint(benchmark::State &state)
{
    setUpOnce();
    const QVector<DataContest> rows = shownRows(state.range(0) != 0);
    QStandardItemModel model;
    fillStandardModel(model, rows);
    QTableView table;
    table.setModel(&model);
    table.resize(ListSize.width(), ListSize.height() - 60);
    table.show();
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        // Both ways in turn, so that every pass really moves the rows.
        model.sort(ContestModel::QualityColumn, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        paintFirstPage(&table);
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_StandardModelSortAndPaint)->ArgName("filtered")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MainWindowBookmark(benchmark::State &state)
{
    setUpOnce();
    Account *account = Globals::instance()->getAccount();
    account->setIdentity(1001, 1001, QStringLiteral("bench-key"), 1);
    const Arguments arguments(QString{});
    MainWindow window(arguments);
    window.resize(ListSize);
    window.show();
    window.slot_updateGUI();
    window.slot_gotoFrame(FrameType::PlayByDetailedList);
    setPrizeFilter(&window, true);
    auto *table = window.findChild<ContestsTable *>(QStringLiteral("tableWidgetNew"));
    const uint contestID = qobject_cast<const ContestModel *>(table->model())->getContest(0)->getID();
    // Bookmarked and back: the list keeps its rows from one pass to the next.
    bool bookmark = true;
    for (auto _ : state) {
        bool taken = false;
        QMetaObject::invokeMethod(&window, "slot_setContestStatus", Q_RETURN_ARG(bool, taken),
                                  Q_ARG(uint, contestID),
                                  Q_ARG(DataContestStatus::Type,
                                        bookmark ? DataContestStatus::Bookmarked : DataContestStatus::New));
        bookmark = !bookmark;
        paintFirstPage(table);
        benchmark::DoNotOptimize(taken);
    }
    state.counters["rows"] = table->model()->rowCount();
    // The profile stays for the next run: only the member goes.
    account->setIdentity(0, 0, QString(), 0);
}
BENCHMARK(BM_MainWindowBookmark)->Unit(benchmark::kMillisecond);

} // namespace
