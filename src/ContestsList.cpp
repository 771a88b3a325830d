/*
 * Shows the member's contests in three tabs, new or bookmarked, played and ignored, each a
 * ContestsTable over its own ContestModel. A refresh starts in slot_updateContent, which rebuilds
 * only the current tab: updateContent walks the profile's contests beside their statuses, applies
 * the two combo filters, hands the kept pointers to that tab's model, then sizes the columns,
 * retitles the tab and shows or hides the empty note. Table signals drive row highlighting, the
 * prizes pop-up and clicks. A click opens a contest, or in the action column emits a status change
 * and then updates the model. m_filtersFilled and m_filterResetting decide when filter changes
 * trigger a refresh.
 */
#include "ContestsList.h"
#include "ui_ContestsList.h"

#include "Clock.h"
#include "ContestDelegate.h"
#include "ContestFilter.h"
#include "ContestsTable.h"
#include "CountryFlags.h"
#include "Dialogs.h"
#include "Globals.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// Page indexes of the tab widget. tabOf, currentTable and slot_updateContent map them to statuses,
// and updateContent indexes its title, model and table arrays with them, so those arrays keep this
// order.
constexpr int NewTab = 0;
constexpr int PlayedTab = 1;
constexpr int IgnoredTab = 2;

const Profile &profile()
{
    // The account's profile pointer is dereferenced unchecked, so every refresh and click handler
    // needs an account with a loaded profile.
    return *Globals::instance()->getAccount()->getProfile();
}

// Any status other than Played or Ignored, Bookmarked included, belongs to the new tab.
int tabOf(DataContestStatus::Type kind)
{
    switch (kind) {
    case DataContestStatus::Played: return PlayedTab;
    case DataContestStatus::Ignored: return IgnoredTab;
    default: return NewTab;
    }
}

// Bookmarked contests are still to play: they stay with the new ones.
bool fitsKind(DataContestStatus::Type kind, const DataContestStatus *status)
{
    switch (kind) {
    case DataContestStatus::Played:
    case DataContestStatus::Ignored:
        // A played or ignored tab only takes contests whose status entry equals its kind; a
        // contest with no entry never shows there.
        return status && status->getStatus() == kind;
    default:
        // The new tab takes contests with no status entry or with a status ordered at or below
        // Bookmarked.
        return !status || status->getStatus() <= DataContestStatus::Bookmarked;
    }
}

} // namespace

ContestsList::ContestsList(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui_ContestsList)
    , m_countryFlags(new CountryFlags)
{
    m_ui->setupUi(this);
    m_ui->tabWidget->setCurrentIndex(NewTab);
    m_ui->tabWidget->setMouseTracking(true);

    m_modelNew = new ContestModel(this);
    m_modelPlayed = new ContestModel(this);
    m_modelIgnored = new ContestModel(this);
    // Only the new tab's delegate is built in new-contests mode, the tab whose action column
    // offers bookmarking and ignoring.
    setUpTable(m_ui->tableWidgetNew, m_modelNew, true);
    setUpTable(m_ui->tableWidgetPlayed, m_modelPlayed, false);
    setUpTable(m_ui->tableWidgetIgnored, m_modelIgnored, false);

    // A tab change refreshes the newly shown tab, which matters because each refresh fills only
    // the current tab's model.
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &ContestsList::slot_updateContent);
    connect(m_ui->tableWidgetNew, &ContestsTable::cellClicked, this, &ContestsList::slot_ContestNewClick);
    connect(m_ui->tableWidgetPlayed, &ContestsTable::cellClicked,
            this, &ContestsList::slot_ContestPlayedOrIgnoredClick);
    connect(m_ui->tableWidgetIgnored, &ContestsTable::cellClicked,
            this, &ContestsList::slot_ContestPlayedOrIgnoredClick);
    // Filled combos only: the refills block these and refresh once.
    connect(m_ui->comboContest, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &ContestsList::slot_updateContent);
    connect(m_ui->comboPrizes, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &ContestsList::slot_updateContent);

    setUpOverlays();
    m_ui->labelInfoContest->setStyleSheet(QStringLiteral(
        "background: transparent;background-image: url(:img/resources/PassezVotreSouris.png);"));
    // The starting order is the quality column ascending; setUpTable enabled sorting, so header
    // clicks can change it later.
    for (ContestsTable *table : {m_ui->tableWidgetNew, m_ui->tableWidgetPlayed, m_ui->tableWidgetIgnored})
        table->sortByColumn(ContestModel::QualityColumn, Qt::AscendingOrder);
    applyFonts();
}

ContestsList::~ContestsList() = default;

void ContestsList::setUpTable(ContestsTable *table, ContestModel *model, bool newContestsMode)
{
    table->setMouseTracking(true);
    table->setModel(model);
    table->setItemDelegate(new ContestDelegate(table, newContestsMode));
    table->setSortingEnabled(true);
    connect(table, &ContestsTable::sig_showContestInfo, this, &ContestsList::slot_showContestInfo);
    connect(table, &ContestsTable::sig_hideContestInfo, this, &ContestsList::slot_hideContestInfo);
    connect(table, &ContestsTable::sig_highLighting, this, &ContestsList::slot_highLightRow);
}

void ContestsList::setUpOverlays()
{
    m_prizesInfo = new QTextEdit(m_ui->tabWidget);
    m_prizesInfo->setObjectName(QStringLiteral("prizesInfo"));
    // The fixed height is what slot_showContestInfo uses to decide whether the pop-up fits below
    // the pointer.
    m_prizesInfo->setFixedSize(500, 360);
    m_prizesInfo->setReadOnly(true);
    m_prizesInfo->setMouseTracking(true);
    m_prizesInfo->hide();
    // The filter lets eventFilter hide the pop-up as soon as the pointer enters it.
    m_prizesInfo->installEventFilter(this);

    m_emptyNote = new QTextEdit(m_ui->tabWidget);
    m_emptyNote->setObjectName(QStringLiteral("emptyNote"));
    m_emptyNote->setReadOnly(true);
    m_emptyNote->setFrameShape(QFrame::NoFrame);
    m_emptyNote->hide();

    // As a child of the note, the button shows and hides with it; updateEmptyNote places it, and
    // hides it when no filter is set.
    m_resetFilterButton = new QPushButton(tr("Réinitialiser les filtres"), m_emptyNote);
    m_resetFilterButton->setObjectName(QStringLiteral("resetFilterButton"));
    m_resetFilterButton->show();
    connect(m_resetFilterButton, &QPushButton::clicked, this, &ContestsList::slot_resetFilter);
}

void ContestsList::applyFonts()
{
    const QFont font(Globals::appFontFamily, 12);
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_ui->comboContest, m_ui->comboPrizes, m_ui->tabWidget,
             m_ui->tableWidgetNew, m_ui->tableWidgetPlayed, m_ui->tableWidgetIgnored})
        widget->setFont(font);
}

void ContestsList::updateGUI(const Account &)
{
    updateFilters();
    qDebug() << "[" << Q_FUNC_INFO << "] GUI updated !";
}

void ContestsList::updateFilters()
{
    QStringList contestEntries;
    for (const DataContestType &type : profile().getContestsTypes())
        contestEntries.append(type.getTitle());
    // The ending-today entry always comes last in the contest filter, after the profile's type
    // titles.
    contestEntries.append(ContestFilter::endingTodayText());
    QStringList prizeEntries;
    for (const DataPrizesCategory &category : profile().getPrizesCategories())
        prizeEntries.append(category.getTitle());
    std::sort(prizeEntries.begin(), prizeEntries.end());
    fillCombos(contestEntries, prizeEntries);

    // The first call only fills the combos. From the second call on, each refill is followed by
    // one refresh, because the blocked combos reported no index change.
    const bool refill = m_filtersFilled;
    m_filtersFilled = true;
    if (refill)
        slot_updateContent();
}

void ContestsList::slot_updateContent()
{
    // During slot_resetFilter the two unblocked combo changes land here. Returning early makes the
    // reset end in a single refresh.
    if (m_filterResetting)
        return;
    // If the tab index is unknown, such as -1, nothing is rebuilt, but the cursor is still
    // restored.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    switch (m_ui->tabWidget->currentIndex()) {
    case NewTab: updateContent(DataContestStatus::New); break;
    case PlayedTab: updateContent(DataContestStatus::Played); break;
    case IgnoredTab: updateContent(DataContestStatus::Ignored); break;
    default: break;
    }
    QApplication::restoreOverrideCursor();
}

std::optional<QString> ContestsList::contestFilterText() const
{
    // Index 0 is the "all" entry and -1 is an empty combo; neither of them filters.
    if (m_ui->comboContest->currentIndex() <= 0)
        return std::nullopt;
    return m_ui->comboContest->currentText();
}

std::optional<QString> ContestsList::prizeFilterText() const
{
    if (m_ui->comboPrizes->currentIndex() <= 0)
        return std::nullopt;
    return m_ui->comboPrizes->currentText();
}

void ContestsList::updateContent(DataContestStatus::Type kind)
{
    const Profile &member = profile();
    // The filter is built once per refresh with today's date from Clock, and gets nullopt for a
    // combo left on its first entry.
    const ContestFilter filter(member, contestFilterText(), prizeFilterText(), Clock::now().date());
    const auto &statuses = member.getContestsStatus();

    // Both maps are ordered by contest id: walk them side by side. The
    // model copies the contests kept, which come in ascending ids.
    QVector<const DataContest *> found;
    // Example: contests 3, 5, 8 and statuses 5, 7. Contest 3 has no status, 5 matches, and for 8
    // the iterator steps past 7 to the end, so it has none. Each map is walked only once.
    auto status = statuses.constBegin();
    const auto &contests = member.getContests();
    for (auto contest = contests.constBegin(); contest != contests.constEnd(); ++contest) {
        while (status != statuses.constEnd() && status.key() < contest.key())
            ++status;
        const bool hasStatus = status != statuses.constEnd() && status.key() == contest.key();
        if (fitsKind(kind, hasStatus ? &*status : nullptr) && filter.accepts(*contest))
            found.append(&*contest);
    }
    // Example: 12 played contests kept gives the played tab the title "Concours joués (12)",
    // before translation.
    const int count = found.size();
    const int tab = tabOf(kind);
    static const char *const titles[] = {
        QT_TR_NOOP("Nouveaux concours (%0)"),
        QT_TR_NOOP("Concours joués (%0)"),
        QT_TR_NOOP("Concours ignorés (%0)"),
    };
    ContestModel *models[] = {m_modelNew, m_modelPlayed, m_modelIgnored};
    QTableView *tables[] = {m_ui->tableWidgetNew, m_ui->tableWidgetPlayed, m_ui->tableWidgetIgnored};
    // The model receives pointers into the profile's contest map, in ascending id order, along
    // with the shared flags.
    models[tab]->setContests(found, m_countryFlags.get());
    resizeColumns(tables[tab]);
    m_ui->tabWidget->setTabText(tab, tr(titles[tab]).replace(QLatin1String("%0"), QString::number(count)));
    // A count of 0 shows the note over the tab, and any other count hides it.
    updateEmptyNote(count, tab);
}

void ContestsList::resizeColumns(QTableView *table)
{
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(true);
    static const int widths[] = {60, -1, 80, 85, 120, 60, 100, 100, 60};
    // A column keeps its width unless a text needs more with this desktop's
    // fonts: a cell's (a date in the member's format, a type) or its
    // header's, sorted on or not.
    int grown = 0;
    for (int column = 0; column < ContestModel::ColumnCount; ++column) {
        if (column == ContestModel::TitleColumn)
            continue;
        // Example: a default of 80, a text of 92 and a header hint of 70 give 92, so grown rises
        // by 12.
        const int width = std::max({widths[column], textColumnWidth(table, column), header->sectionSizeHint(column)});
        // The title column later gets the table width minus 720 minus grown, but never less than
        // the header's minimum section size. A 1000-wide table with grown 12 gives 268.
        grown += width - widths[column];
        table->setColumnWidth(column, width);
    }
    // The title takes what the others leave, but never less than a section.
    table->setColumnWidth(ContestModel::TitleColumn,
                          std::max(header->minimumSectionSize(), table->width() - 720 - grown));
}

// The width that shows the longest text of a column's cells, drawn as the
// view draws them: between the style's text margins, beside the grid. Only
// the texts that may be the widest are measured, once per refresh: the
// model gathers them as its rows are set. The pictures of the other columns
// keep their own sizes.
int ContestsList::textColumnWidth(const QTableView *table, int column)
{
    // Returns 0 for a view without a ContestModel, or when no candidate measures wider than 0, so
    // resizeColumns falls back to the default width and the header hint.
    const auto *model = qobject_cast<const ContestModel *>(table->model());
    if (!model)
        return 0;
    // Fractional advances, as the delegate lays the text out: a width
    // rounded down by whole-pixel metrics would elide the text.
    const QFontMetricsF metrics(table->font());
    // displayText of a plain styled delegate turns each value into the text such a delegate draws,
    // with dates and numbers in the table's locale.
    const QStyledItemDelegate formatter;
    qreal textWidth = 0;
    for (const QVariant &value : model->getWidthCandidates(column)) {
        QString text = formatter.displayText(value, table->locale());
        // An id stands for every id of as many digits.
        if (value.userType() == QMetaType::UInt)
            text = withWidestDigits(text, metrics, table->locale());
        textWidth = std::max(textWidth, metrics.horizontalAdvance(text));
    }
    if (textWidth <= 0)
        return 0;
    // Margins sit on both sides, plus one pixel for the grid. If the style gives 3, a text 57.3
    // wide needs 58 + 8 + 1 = 67.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    return int(std::ceil(textWidth)) + 2 * margin + (table->showGrid() ? 1 : 0);
}

// The text with each of its digits drawn as the widest digit of the locale
// in the font, which fonts whose digits differ in width draw wider than any
// other number of as many digits.
QString ContestsList::withWidestDigits(QString text, const QFontMetricsF &metrics, const QLocale &locale)
{
    // The ten digits are taken as the code points from the locale's zero digit up to zero + 9.
    const ushort zero = locale.zeroDigit().unicode();
    QChar widest(zero);
    for (ushort digit = zero + 1; digit <= zero + 9; ++digit) {
        // Only a strictly wider digit replaces the current one, so on ties the lowest digit is
        // kept. "1042" becomes four copies of the winning digit.
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    }
    for (QChar &character : text) {
        // Characters outside those ten digits, such as group separators, are left as they are.
        if (character.unicode() >= zero && character.unicode() <= zero + 9)
            character = widest;
    }
    return text;
}

void ContestsList::updateEmptyNote(int count, int tab)
{
    if (count >= 1) {
        m_emptyNote->hide();
        return;
    }
    QString text = tr("<h3>Aucun concours à afficher</h3>");
    switch (tab) {
    case NewTab:
        text += tr("<p>Vous avez joué à tous les concours disponibles, de nouveaux sont programmés pour demain.</p>");
        break;
    case PlayedTab:
        text += tr("<p>Cette liste est vide car vous n'avez encore joué à aucun concours actif.</p>"
                   "<p><b>Note </b> : les précédent concours auxquelles vous avez participé sont expirés "
                   "ou indisponibles et ne seront plus affichés.</p>");
        break;
    default:
        text += tr("<p>Cette liste est vide car vous n'avez ignoré aucun concours actif.</p>"
                   "<p><b>Note </b> : les précédent concours que vous avez ignoré sont expirés "
                   "ou indisponibles et ne seront plus affichés.</p>");
        break;
    }
    const QWidget *tabs = m_ui->tabWidget;
    // The note is a 400×260 box centred on the tab widget; a 1000×600 widget puts it at (300,
    // 170).
    m_emptyNote->setGeometry(tabs->width() / 2 - 200, tabs->height() / 2 - 130, 400, 260);
    m_emptyNote->show();

    // A combo on any index other than 0 has a filter set. The button is then centred, 200×32, on
    // the note's bottom edge.
    if (m_ui->comboContest->currentIndex() != 0 || m_ui->comboPrizes->currentIndex() != 0) {
        m_resetFilterButton->setGeometry(m_emptyNote->width() / 2 - 100, m_emptyNote->height() - 32, 200, 32);
        m_resetFilterButton->show();
        text += tr("<p><b>Note </b> : certains concours sont peut-être cachés par les filtres que vous avez "
                   "choisi. Vous pouvez les réinitialiser.</p>");
    } else {
        m_resetFilterButton->hide();
    }
    m_emptyNote->setHtml(text);
}

void ContestsList::slot_resetFilter()
{
    // Disabled so that a second click cannot start during the reset.
    m_resetFilterButton->setEnabled(false);
    m_filterResetting = true;
    m_ui->comboContest->setCurrentIndex(0);
    m_ui->comboPrizes->setCurrentIndex(0);
    m_filterResetting = false;
    m_resetFilterButton->setEnabled(true);
    // The one refresh for both combos, sent after the guard is lifted.
    slot_updateContent();
}

ContestsTable *ContestsList::currentTable() const
{
    switch (m_ui->tabWidget->currentIndex()) {
    case NewTab: return m_ui->tableWidgetNew;
    case PlayedTab: return m_ui->tableWidgetPlayed;
    case IgnoredTab: return m_ui->tableWidgetIgnored;
    // Returns nullptr when no tab is current; every caller checks for it.
    default: return nullptr;
    }
}

ContestModel *ContestsList::currentModel() const
{
    const ContestsTable *table = currentTable();
    return table ? qobject_cast<ContestModel *>(table->model()) : nullptr;
}

void ContestsList::slot_ContestNewClick(int row, int col)
{
    const ContestModel *model = currentModel();
    const DataContest *contest = model ? model->getContest(row) : nullptr;
    if (!contest)
        return;
    const uint contestID = contest->getID();
    // Any column other than the action column opens the contest; only the action icons change its
    // status.
    if (col != ContestModel::ActionColumn) {
        openContest(contestID, contest->getManagerID());
        return;
    }
    switch (actionAtClick(*model, row)) {
    // Bookmarking and unbookmarking keep the row on the new tab, so only its display is refreshed,
    // while ignoring takes the row off the tab.
    case ContestModel::HoverUnbookmark: changeStatus(contestID, DataContestStatus::New); break;
    case ContestModel::HoverBookmark: changeStatus(contestID, DataContestStatus::Bookmarked); break;
    case ContestModel::HoverIgnore: removeWithStatus(contestID, DataContestStatus::Ignored, Q_FUNC_INFO); break;
    default: break;
    }
}

void ContestsList::slot_ContestPlayedOrIgnoredClick(int row, int col)
{
    const ContestModel *model = currentModel();
    if (!model) {
        qCritical() << "[" << Q_FUNC_INFO << "] Null pointer !";
        return;
    }
    const DataContest *contest = model->getContest(row);
    if (!contest)
        return;
    const uint contestID = contest->getID();
    if (col != ContestModel::ActionColumn) {
        openContest(contestID, contest->getManagerID());
        return;
    }
    // Reset is the only action on these tabs: it sends the contest back to New, which takes it off
    // this tab.
    if (actionAtClick(*model, row) == ContestModel::HoverReset)
        removeWithStatus(contestID, DataContestStatus::New, Q_FUNC_INFO);
}

void ContestsList::openContest(uint contestID, uint managerID)
{
    // If the manager's key is present, the contest is played straight away through the signal.
    // Otherwise the member is offered the keyring, and answering no does nothing.
    if (!ContestModel::isKeyMissing(managerID)) {
        emit sig_doSpecialAction(contestID, SpecialActionType::PlayContest);
        return;
    }
    const auto answer = Dialogs::question(this, tr("Créer une clé"),
                                          tr("Ce concours nécessite une clé.\nVoulez-vous acceder à votre porte-clé ?"),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        emit sig_gotoFrame(FrameType::Keyring);
}

// The icon is found from where the click landed, not from the last paint:
// the rows may have moved since.
ContestModel::HoverAction ContestsList::actionAtClick(const ContestModel &model, int row) const
{
    const ContestsTable *table = currentTable();
    const auto *delegate = table ? qobject_cast<const ContestDelegate *>(table->itemDelegate()) : nullptr;
    const DataContest *contest = model.getContest(row);
    if (!delegate || !contest)
        return ContestModel::NoHoverAction;
    // The action cell's rectangle and the release point that ContestsTable recorded let the
    // delegate tell which icon was hit.
    const QRect cell = table->visualRect(model.index(row, ContestModel::ActionColumn));
    return delegate->actionAt(cell, table->getClickPosition(), *contest);
}

void ContestsList::changeStatus(uint contestID, DataContestStatus::Type status)
{
    // The status goes out only as a signal; whoever receives it changes the profile.
    emit sig_setContestStatus(contestID, status);
    // The sink may have rebuilt the tab: find the contest's row anew.
    if (ContestModel *model = currentModel())
        model->refreshContest(contestID);
}

void ContestsList::removeWithStatus(uint contestID, DataContestStatus::Type status, const char *function)
{
    // The row is removed first. If there is no model or the id is not in it, a warning tagged with
    // the caller's function is logged and no status is emitted.
    ContestModel *model = currentModel();
    if (!model || !model->removeContest(contestID)) {
        qWarning() << "[" << function << "] Unable to remove the contest row !";
        return;
    }
    emit sig_setContestStatus(contestID, status);
    // Declined (the member kept the contest): its row comes back.
    if (currentStatus(contestID) != status)
        slot_updateContent();
}

DataContestStatus::Type ContestsList::currentStatus(uint contestID)
{
    const auto &statuses = profile().getContestsStatus();
    const auto status = statuses.constFind(contestID);
    // A contest with no status entry counts as New.
    return status == statuses.constEnd() ? DataContestStatus::New : status->getStatus();
}

QString ContestsList::prizesHtml(const DataContest &contest)
{
    // Service texts are shown as text, never read as markup.
    QString html = QStringLiteral("<h3>Cadeaux de \"%1\"</h3><ul>").arg(contest.getTitle().toHtmlEscaped());
    // Totals are summed in 64 bits, value as price times count per prize. Two prizes at 50 plus
    // one at 300 give 3 prizes and 400.
    quint64 count = 0;
    quint64 value = 0;
    for (const DataPrize &prize : contest.getPrizes()) {
        html += QStringLiteral("<li>%1X %2 (%3€)</li>")
                    .arg(prize.getCount())
                    .arg(prize.getTitle().toHtmlEscaped())
                    .arg(prize.getValue());
        count += prize.getCount();
        value += quint64(prize.getValue()) * prize.getCount();
    }
    html += QStringLiteral("</ul>Total: %1 Cadeau(x) = <strong>%2€</strong>").arg(count).arg(value);
    return html;
}

void ContestsList::slot_showContestInfo(QPoint position, int row)
{
    const ContestModel *model = currentModel();
    const DataContest *contest = model ? model->getContest(row) : nullptr;
    if (!contest)
        return;
    // The HTML is rebuilt only when the pointer reaches a different contest; within one contest's
    // prizes cell the pop-up only moves.
    if (contest->getID() != m_prizesInfoContestId) {
        m_prizesInfo->setHtml(prizesHtml(*contest));
        m_prizesInfoContestId = contest->getID();
    }
    const int popupHeight = m_prizesInfo->height();
    // Example: tab height 600 and pop-up 360 put the pop-up below the pointer while y < 215. At y
    // = 400 it moves up to 90.
    if (position.y() < m_ui->tabWidget->height() - popupHeight - 25)
        m_prizesInfo->move(position.x() + 14, position.y() + 40);
    else
        m_prizesInfo->move(position.x() + 14, position.y() + 50 - popupHeight);
    m_prizesInfo->show();
}

void ContestsList::slot_hideContestInfo()
{
    m_prizesInfo->hide();
}

void ContestsList::slot_highLightRow(QPoint position, int row, int col)
{
    if (ContestModel *model = currentModel())
        model->setHover(position, row, col);
}

bool ContestsList::eventFilter(QObject *watched, QEvent *event)
{
    // The pop-up must never stand between the pointer and the table.
    if (watched == m_prizesInfo && event->type() == QEvent::Enter)
        m_prizesInfo->hide();
    // Events still pass to the base filter, so hiding the pop-up does not consume Enter.
    return QWidget::eventFilter(watched, event);
}

void ContestsList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // Read before retranslating, while the combos still hold the member's choice. fillCombos then
    // leaves only each combo's translated "all" entry until the next updateGUI.
    const bool filtered = contestFilterText() || prizeFilterText();
    m_ui->retranslateUi(this);
    m_ui->labelInfoContest->clear();
    m_resetFilterButton->setText(tr("Réinitialiser les filtres"));
    fillCombos({}, {});
    // The filters are gone: what the tab shows must not stay filtered.
    if (filtered)
        slot_updateContent();
}

// Both combos end on their first entry; their index changes refresh nothing
// here, the caller refreshes once.
void ContestsList::fillCombos(const QStringList &contestEntries, const QStringList &prizeEntries)
{
    // The blockers last until the function returns, so clearing and adding items emit no
    // currentIndexChanged.
    const QSignalBlocker contestBlocker(m_ui->comboContest);
    const QSignalBlocker prizesBlocker(m_ui->comboPrizes);
    m_ui->comboContest->clear();
    m_ui->comboContest->addItem(tr("Tous les concours"));
    m_ui->comboContest->addItems(contestEntries);
    m_ui->comboPrizes->clear();
    m_ui->comboPrizes->addItem(tr("Tous les cadeaux"));
    m_ui->comboPrizes->addItems(prizeEntries);
}
