#ifndef CONTESTSLIST_H
#define CONTESTSLIST_H

#include "ContestModel.h"
#include "DataContestStatus.h"
#include "FrameType.h"
#include "SpecialActionType.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class Account;
class ContestsTable;
class CountryFlags;
class QFontMetricsF;
class QLocale;
class QPushButton;
class QTableView;
class QTextEdit;
class Ui_ContestsList;

// The native list of the member's contests: one tab for the contests still to
// play, one for those played and one for those ignored, two filters, a pop-up
// of the prizes under the pointer and an action column. It never changes the
// profile: decisions go out as signals, and the status sink asks it to
// refresh.
class ContestsList : public QWidget
{
    Q_OBJECT

public:
    explicit ContestsList(QWidget *parent = nullptr);
    ~ContestsList() override;

    // Refills the two filters from the profile.
    void updateGUI(const Account &account);

signals:
    void sig_gotoFrame(FrameType frame);
    void sig_doSpecialAction(uint contestID, SpecialActionType action);
    void sig_setContestStatus(uint contestID, DataContestStatus::Type status);

public slots:
    void slot_updateContent();
    void slot_ContestNewClick(int row, int col);
    void slot_ContestPlayedOrIgnoredClick(int row, int col);
    void slot_resetFilter();
    void slot_showContestInfo(QPoint position, int row);
    void slot_hideContestInfo();
    void slot_highLightRow(QPoint position, int row, int col);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setUpTable(ContestsTable *table, ContestModel *model, bool newContestsMode);
    void setUpOverlays();
    void updateFilters();
    void updateContent(DataContestStatus::Type kind);
    void resizeColumns(QTableView *table);
    void updateEmptyNote(int count, int tab);
    ContestsTable *currentTable() const;
    ContestModel *currentModel() const;
    void applyFonts();
    void fillCombos(const QStringList &contestEntries, const QStringList &prizeEntries);
    std::optional<QString> contestFilterText() const;
    std::optional<QString> prizeFilterText() const;

    void openContest(uint contestID, uint managerID);
    ContestModel::HoverAction actionAtClick(const ContestModel &model, int row) const;
    void changeStatus(uint contestID, DataContestStatus::Type status);
    void removeWithStatus(uint contestID, DataContestStatus::Type status, const char *function);
    static DataContestStatus::Type currentStatus(uint contestID);
    static QString prizesHtml(const DataContest &contest);
    static int textColumnWidth(const QTableView *table, int column);
    static QString withWidestDigits(QString text, const QFontMetricsF &metrics, const QLocale &locale);

    std::unique_ptr<Ui_ContestsList> m_ui;
    ContestModel *m_modelNew = nullptr;
    ContestModel *m_modelPlayed = nullptr;
    ContestModel *m_modelIgnored = nullptr;
    std::unique_ptr<CountryFlags> m_countryFlags;
    QTextEdit *m_emptyNote = nullptr;
    QPushButton *m_resetFilterButton = nullptr;
    QTextEdit *m_prizesInfo = nullptr;
    uint m_prizesInfoContestId = 0;
    bool m_filterResetting = false;
    bool m_filtersFilled = false;
};

#endif // CONTESTSLIST_H
