/*
 * Drives the contests list window through its real widgets. Each test seeds the profile with
 * contests, types and prize categories, pins the clock and shows the list. It then works tabs,
 * filter combos, clicks and pointer events, and checks the rows, tab titles, pop-ups and emitted
 * signals. init builds a fresh ContestsList for every test and records its three signals into
 * member lists. An optional sink reacts to a status signal while it is being emitted. Fixtures
 * must be added before showList, because showList's updateGUI and slot_updateContent read them.
 * cleanup destroys the list and unpins the clock.
 */
#include "TolviGuiTest.h"

#include "Clock.h"
#include "ContestDelegate.h"
#include "ContestFixtures.h"
#include "ContestModel.h"
#include "ContestsList.h"
#include "ContestsTable.h"
#include "DialogSeam.h"
#include "LogCapture.h"
#include "Screenshots.h"
#include "TextFit.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>

#include <functional>

using namespace ContestFixtures;

namespace {

// Fixed day that every test treats as today; init pins the clock to its noon, so date filters give
// the same rows whenever the suite runs.
const QDate Today(2024, 3, 10);

// Local date-time used both for clock values and for contest start and end dates.
QDateTime at(const QDate &date, const QTime &time)
{
    return QDateTime(date, time);
}

} // namespace

class TestContestsList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabsByStatus();
    void filters_data();
    void filters();
    void refillRefreshesOnce();
    void emptyNote_data();
    void emptyNote();
    void resetButtonClearsFiltersAndRefreshesOnce();
    void prizePopup();
    void prizePopupFollowsThePointer();
    void keyringQuestion_data();
    void keyringQuestion();
    void actionClicks_data();
    void actionClicks();
    void clickRightAfterTheRowsMoved();
    void columnsFitTheirWidestTexts_data();
    void columnsFitTheirWidestTexts();
    void screenshot();

private:
    // One recorded signal: the contest id and the enum value as an int, so it compares directly
    // with the int columns of the data tables.
    struct Emitted {
        uint contestID;
        int value;
    };

    void showList();
    ContestsTable *table(const char *name) const;
    ContestModel *model(const char *name) const;
    QList<uint> shownIds(const char *name) const;
    QComboBox *combo(const char *name) const;
    void selectEntry(const char *comboName, const QString &text);
    void click(ContestsTable *table, int row, int column, const QPoint &offset = QPoint(5, 5));

    // Rebuilt in init and destroyed in cleanup, so no test sees another's widgets or filter state.
    std::unique_ptr<ContestsList> m_list;
    QList<Emitted> m_statuses;
    QList<Emitted> m_actions;
    QList<FrameType> m_frames;
    // Called from the status handler after the signal is recorded; null unless a test sets it.
    std::function<void(uint, DataContestStatus::Type)> m_sink;
};

void TestContestsList::init()
{
    // The combo entries the tests select ("Alpha", "Beta", "Instant gagnant", "Voyages",
    // "High-tech") come from these registrations, so they must precede showList.
    clearProfile();
    addType(1, QStringLiteral("Alpha"));
    addType(2, QStringLiteral("Instant gagnant"));
    addType(3, QStringLiteral("Beta"));
    addCategory(10, QStringLiteral("Voyages"));
    addCategory(11, QStringLiteral("High-tech"));
    // Noon keeps "ending today" checks away from both day boundaries; filters replaces this with
    // its own time.
    Clock::setNowProvider([] { return at(Today, QTime(12, 0)); });
    m_statuses.clear();
    m_actions.clear();
    m_frames.clear();
    // Cleared so a sink set by an earlier test, capturing that test's locals, is never called
    // again.
    m_sink = nullptr;

    m_list.reset(new ContestsList);
    connect(m_list.get(), &ContestsList::sig_setContestStatus, this,
            [this](uint id, DataContestStatus::Type status) {
                // Recorded before the sink runs, so the list holds the emission even when the sink
                // refreshes the window.
                m_statuses.append({id, int(status)});
                if (m_sink)
                    m_sink(id, status);
            });
    connect(m_list.get(), &ContestsList::sig_doSpecialAction, this,
            [this](uint id, SpecialActionType action) { m_actions.append({id, int(action)}); });
    connect(m_list.get(), &ContestsList::sig_gotoFrame, this, [this](FrameType frame) { m_frames.append(frame); });
}

void TestContestsList::cleanup()
{
    m_list.reset();
    // Drops the pinned provider, including the one filters captures its row's time in.
    Clock::setNowProvider({});
}

void TestContestsList::showList()
{
    // A fixed size keeps the geometry checks for the empty note and the prize pop-up reproducible.
    m_list->resize(1100, 600);
    m_list->show();
    // The window must be exposed before filling, since later checks read widget sizes and
    // visibility.
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get(), TestWaits::EventMs));
    // updateGUI fills the combos and tables from the global account; slot_updateContent then
    // refreshes the tab currently shown.
    m_list->updateGUI(*Globals::instance()->getAccount());
    m_list->slot_updateContent();
}

ContestsTable *TestContestsList::table(const char *name) const
{
    // Looks the table up by object name; a wrong name gives null, which callers dereference
    // without a check.
    return m_list->findChild<ContestsTable *>(QLatin1String(name));
}

ContestModel *TestContestsList::model(const char *name) const
{
    // Null when the table's model is not a ContestModel.
    return qobject_cast<ContestModel *>(table(name)->model());
}

QList<uint> TestContestsList::shownIds(const char *name) const
{
    // Walks the model row by row, so the ids come in displayed order after sorting and filtering,
    // e.g. {5, 2, 1}.
    QList<uint> ids;
    const ContestModel *shown = model(name);
    for (int row = 0; row < shown->rowCount(); ++row)
        ids.append(shown->getContest(row)->getID());
    return ids;
}

QComboBox *TestContestsList::combo(const char *name) const
{
    return m_list->findChild<QComboBox *>(QLatin1String(name));
}

void TestContestsList::selectEntry(const char *comboName, const QString &text)
{
    QComboBox *box = combo(comboName);
    const int index = box->findText(text);
    // Index 0 is the no-filter entry, so a real entry must sit above it; a missing text gives -1
    // and fails with the text in the message.
    QVERIFY2(index > 0, qPrintable(text));
    box->setCurrentIndex(index);
}

void TestContestsList::click(ContestsTable *table, int row, int column, const QPoint &offset)
{
    // visualRect is in viewport coordinates, so the click goes to the viewport; the default 5,5
    // offset lands inside the cell, clear of its borders.
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.topLeft() + offset);
}

void TestContestsList::tabsByStatus()
{
    // Contest 1 gets 9 as its third fixture argument, contest 5 gets 5.
    for (uint id = 1; id <= 5; ++id)
        add(contest(id, QString(), 10 - id)); // the quality sort puts 5 first
    // Contest 1 has no status and contests 2 and 5 are bookmarked or new, so those three share the
    // New tab; 3 is played and 4 ignored.
    setStatus(2, DataContestStatus::Bookmarked);
    setStatus(3, DataContestStatus::Played);
    setStatus(4, DataContestStatus::Ignored);
    setStatus(5, DataContestStatus::New);
    showList();

    auto *tabs = m_list->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(shownIds("tableWidgetNew"), (QList<uint>{5, 2, 1}));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Nouveaux concours (3)"));
    // The Played tab has not been shown yet, so its title carries no count.
    QCOMPARE(tabs->tabText(1), QStringLiteral("Concours joués"));

    tabs->setCurrentIndex(1); // a tab change refreshes the tab shown
    QCOMPARE(shownIds("tableWidgetPlayed"), QList<uint>{3});
    QCOMPARE(tabs->tabText(1), QStringLiteral("Concours joués (1)"));
    tabs->setCurrentIndex(2);
    QCOMPARE(shownIds("tableWidgetIgnored"), QList<uint>{4});
    QCOMPARE(tabs->tabText(2), QStringLiteral("Concours ignorés (1)"));

    // Only the shown tab is refreshed, and only its title counts anew.
    setStatus(1, DataContestStatus::Ignored);
    // Only the Ignored tab is current, so only it is rebuilt.
    m_list->slot_updateContent();
    QCOMPARE(shownIds("tableWidgetIgnored"), (QList<uint>{4, 1}));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Concours ignorés (2)"));
    // Contest 1 is still listed and still counted on the New tab, because that tab was not
    // refreshed.
    QCOMPARE(shownIds("tableWidgetNew"), (QList<uint>{5, 2, 1}));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Nouveaux concours (3)"));
}

void TestContestsList::filters_data()
{
    // Combo entry texts, empty to leave that combo on no filter, the clock value for the row, and
    // the ids expected on the New tab.
    QTest::addColumn<QString>("contestEntry");
    QTest::addColumn<QString>("prizeEntry");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QList<uint>>("expected");

    const QDateTime noon = at(Today, QTime(12, 0));
    QTest::newRow("no filter") << QString() << QString() << noon << QList<uint>{1, 2, 3, 4};
    QTest::newRow("type") << "Alpha" << QString() << noon << QList<uint>{1};
    QTest::newRow("other type") << "Beta" << QString() << noon << QList<uint>{3};
    // That type's title selects the instant-win contests, not the type.
    QTest::newRow("instant win") << "Instant gagnant" << QString() << noon << QList<uint>{3};
    // Contest 1 ends at the midnight that starts Today and contest 3 at its last second; both
    // count anywhere in that day, while on the next day only contest 4, ending at that day's
    // midnight, matches.
    QTest::newRow("ending today, just after midnight")
        << "Concours bientôt finis" << QString() << at(Today, QTime(0, 0, 1)) << QList<uint>{1, 3};
    QTest::newRow("ending today, just before midnight")
        << "Concours bientôt finis" << QString() << at(Today, QTime(23, 59, 59)) << QList<uint>{1, 3};
    QTest::newRow("ending today, the next day")
        << "Concours bientôt finis" << QString() << at(Today.addDays(1), QTime(0, 0)) << QList<uint>{4};
    // Contest 3's list "99,10" still matches category 10 after an unknown id.
    QTest::newRow("prize category") << QString() << "Voyages" << noon << QList<uint>{1, 3};
    QTest::newRow("other prize category") << QString() << "High-tech" << noon << QList<uint>{2};
    QTest::newRow("both") << "Beta" << "Voyages" << noon << QList<uint>{3};
    // Both filters apply together: Alpha keeps only contest 1, which is not in High-tech, so
    // nothing is left.
    QTest::newRow("both, nothing left") << "Alpha" << "High-tech" << noon << QList<uint>();
}

void TestContestsList::filters()
{
    QFETCH(QString, contestEntry);
    QFETCH(QString, prizeEntry);
    QFETCH(QDateTime, now);
    QFETCH(QList<uint>, expected);

    // Contest 1 keeps the fixture's default type, which the "type" row shows to match Alpha.
    DataContest first = contest(1, QString(), 1);
    first.setPrizeCategoryIDs(QStringLiteral("10"));
    first.setEndingDate(at(Today, QTime(0, 0)));
    DataContest second = contest(2, QString(), 2);
    second.setContestTypeID(2);
    second.setPrizeCategoryIDs(QStringLiteral("11"));
    second.setEndingDate(at(Today.addDays(-1), QTime(23, 59, 59)));
    DataContest third = contest(3, QString(), 3);
    third.setContestTypeID(3);
    third.setInstawin(true);
    third.setPrizeCategoryIDs(QStringLiteral("99,10"));
    third.setEndingDate(at(Today, QTime(23, 59, 59)));
    DataContest fourth = contest(4, QString(), 4);
    // Type 7 is registered nowhere, so only the no-filter and date rows keep contest 4.
    fourth.setContestTypeID(7);
    fourth.setEndingDate(at(Today.addDays(1), QTime(0, 0)));
    for (const DataContest &each : {first, second, third, fourth})
        add(each);
    // Set before showList so the first fill already uses this row's time.
    Clock::setNowProvider([now] { return now; });
    showList();

    if (!contestEntry.isEmpty())
        selectEntry("comboContest", contestEntry);
    if (!prizeEntry.isEmpty())
        selectEntry("comboPrizes", prizeEntry);
    // No statuses are set, so every contest that passes the filters is on the New tab.
    QCOMPARE(shownIds("tableWidgetNew"), expected);
    auto *tabs = m_list->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    // The title's count follows the filtered rows, not the stored contests.
    QCOMPARE(tabs->tabText(0), QStringLiteral("Nouveaux concours (%1)").arg(expected.size()));
}

void TestContestsList::refillRefreshesOnce()
{
    add(contest(1));
    showList();
    // Five entries, with the ending-soon entry last at index 4.
    QCOMPARE(combo("comboContest")->count(), 5);
    QCOMPARE(combo("comboContest")->itemText(4), QStringLiteral("Concours bientôt finis"));
    QCOMPARE(combo("comboPrizes")->itemText(1), QStringLiteral("High-tech"));
    selectEntry("comboContest", QStringLiteral("Beta"));
    // The Beta filter hides contest 1, which uses the fixture's default type.
    QCOMPARE(shownIds("tableWidgetNew"), QList<uint>());

    // The spy counts table refreshes: refilling the combos during updateGUI must reset the New
    // model exactly once, not once per combo change.
    QSignalSpy resets(model("tableWidgetNew"), &QAbstractItemModel::modelReset);
    LogCapture log;
    m_list->updateGUI(*Globals::instance()->getAccount());
    QCOMPARE(resets.count(), 1);
    // The refill puts the contest filter back on no filter, so contest 1 reappears.
    QCOMPARE(combo("comboContest")->currentIndex(), 0);
    QCOMPARE(shownIds("tableWidgetNew"), QList<uint>{1});
    QVERIFY(log.contains(QtDebugMsg,
                         QStringLiteral("[ void ContestsList::updateGUI(const Account&) ] GUI updated !")));
}

// Tab index, whether a prize filter is active, and a phrase the note must contain for that tab.
void TestContestsList::emptyNote_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("text");

    QTest::newRow("new") << 0 << false << "Vous avez joué à tous les concours disponibles";
    QTest::newRow("played") << 1 << false << "vous n'avez encore joué à aucun concours actif";
    QTest::newRow("ignored") << 2 << false << "vous n'avez ignoré aucun concours actif";
    QTest::newRow("new, filtered") << 0 << true << "Vous avez joué à tous les concours disponibles";
    QTest::newRow("ignored, filtered") << 2 << true << "vous n'avez ignoré aucun concours actif";
}

void TestContestsList::emptyNote()
{
    QFETCH(int, tab);
    QFETCH(bool, filtered);
    QFETCH(QString, text);

    // No contests are added, so every tab is empty.
    showList();
    if (filtered)
        selectEntry("comboPrizes", QStringLiteral("Voyages"));
    auto *tabs = m_list->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(tab);
    // Refreshes after the tab change so the note is built and placed for that tab.
    m_list->slot_updateContent();

    auto *note = m_list->findChild<QTextEdit *>(QStringLiteral("emptyNote"));
    auto *button = m_list->findChild<QPushButton *>(QStringLiteral("resetFilterButton"));
    QVERIFY(note->isVisible());
    // The note is 400 by 260, centred on the tab widget; a tab widget 1000 wide puts its left edge
    // at 300.
    QCOMPARE(note->geometry(), QRect(tabs->width() / 2 - 200, tabs->height() / 2 - 130, 400, 260));
    const QString shown = note->toPlainText();
    QVERIFY(shown.startsWith(QStringLiteral("Aucun concours à afficher")));
    QVERIFY2(shown.contains(text), qPrintable(shown));
    QCOMPARE(shown.contains(QStringLiteral("cachés par les filtres")), filtered);
    QCOMPARE(button->isVisible(), filtered);
    if (filtered)
        QCOMPARE(button->geometry(), QRect(100, 260 - 32, 200, 32));
    QVERIFY(tabs->tabText(tab).endsWith(QStringLiteral("(0)")));

    // A contest with the status matching the tab fills it, and resetting the filters refreshes
    // enough to hide the note.
    add(contest(1));
    setStatus(1, tab == 0 ? DataContestStatus::New : tab == 1 ? DataContestStatus::Played : DataContestStatus::Ignored);
    m_list->slot_resetFilter();
    QVERIFY(!note->isVisible());
}

void TestContestsList::resetButtonClearsFiltersAndRefreshesOnce()
{
    add(contest(1));
    showList();
    // Either filter alone hides contest 1; together they leave the New tab empty, so the note
    // shows its reset button.
    selectEntry("comboContest", QStringLiteral("Beta"));
    selectEntry("comboPrizes", QStringLiteral("Voyages"));
    QCOMPARE(shownIds("tableWidgetNew"), QList<uint>());

    QSignalSpy resets(model("tableWidgetNew"), &QAbstractItemModel::modelReset);
    auto *button = m_list->findChild<QPushButton *>(QStringLiteral("resetFilterButton"));
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(combo("comboContest")->currentIndex(), 0);
    QCOMPARE(combo("comboPrizes")->currentIndex(), 0);
    // Clearing two combos still resets the model only once.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(shownIds("tableWidgetNew"), QList<uint>{1});
    QVERIFY(button->isEnabled());
    QVERIFY(!m_list->findChild<QTextEdit *>(QStringLiteral("emptyNote"))->isVisible());
}

void TestContestsList::prizePopup()
{
    // The title holds markup and an entity; the plain text shows it unchanged, so it is not
    // rendered as rich text.
    DataContest marked = contest(1, QStringLiteral("<b>&amp; co"));
    marked.addPrize(prize(QStringLiteral("Sac <i>"), 10, 2));
    marked.addPrize(prize(QStringLiteral("Stylo"), 5, 1));
    add(marked);
    DataContest other = contest(2, QString(), 5);
    other.addPrize(prize(QStringLiteral("Voyage"), 900, 1));
    add(other);
    showList();

    auto *popup = m_list->findChild<QTextEdit *>(QStringLiteral("prizesInfo"));
    m_list->slot_showContestInfo(QPoint(30, 40), 0);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->size(), QSize(500, 360));
    // Each line is count X name (unit value); the total sums counts, 2 + 1 = 3, and values times
    // counts, 2 × 10 + 1 × 5 = 25.
    QCOMPARE(popup->toPlainText(),
             QStringLiteral("Cadeaux de \"<b>&amp; co\"\n2X Sac <i> (10€)\n1X Stylo (5€)\nTotal: 3 Cadeau(x) = 25€"));

    // Row 1 is contest 2; a second call replaces the pop-up's content.
    m_list->slot_showContestInfo(QPoint(30, 40), 1);
    QVERIFY(popup->toPlainText().contains(QStringLiteral("1X Voyage (900€)")));
    m_list->slot_hideContestInfo();
    QVERIFY(!popup->isVisible());
}

void TestContestsList::prizePopupFollowsThePointer()
{
    add(contest(1));
    showList();
    auto *popup = m_list->findChild<QTextEdit *>(QStringLiteral("prizesInfo"));
    const int tabsHeight = m_list->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->height();
    // At or past this pointer height the 360-pixel pop-up flips above; with a 560-pixel tab widget
    // the limit is 175, so y 174 places it at 214 and y 175 at -135.
    const int limit = tabsHeight - 360 - 25;

    m_list->slot_showContestInfo(QPoint(30, limit - 1), 0);
    QCOMPARE(popup->pos(), QPoint(44, limit - 1 + 40)); // below the pointer
    m_list->slot_showContestInfo(QPoint(30, limit), 0);
    QCOMPARE(popup->pos(), QPoint(44, limit + 50 - 360)); // above it, near the bottom

    // The real pointer: over "Cadeaux" it shows, elsewhere and out it hides.
    ContestsTable *news = table("tableWidgetNew");
    const QPoint prizes = news->visualRect(news->model()->index(0, ContestModel::PrizesColumn)).center();
    // A move over row 0's prize cell opens the pop-up and marks row 0 as hovered in the model.
    QMouseEvent move(QEvent::MouseMove, prizes, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(news->viewport(), &move);
    QVERIFY(popup->isVisible());
    QCOMPARE(model("tableWidgetNew")->getHoverRow(), 0);
    QEvent enter(QEvent::Enter); // the pointer reaching the pop-up hides it
    QApplication::sendEvent(popup, &enter);
    QVERIFY(!popup->isVisible());
    QApplication::sendEvent(news->viewport(), &move);
    QVERIFY(popup->isVisible());
    // Leaving the table hides the pop-up and clears the hovered row to -1.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(news, &leave);
    QVERIFY(!popup->isVisible());
    QCOMPARE(model("tableWidgetNew")->getHoverRow(), -1);
}

void TestContestsList::keyringQuestion_data()
{
    // The contest's manager, whether a key is stored for it, the role the faked dialog answers,
    // and whether a question, a PlayContest action and a Keyring frame request are expected.
    QTest::addColumn<uint>("managerID");
    QTest::addColumn<bool>("keyStored");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("played");
    QTest::addColumn<bool>("keyring");

    // Managers 0 and 1 play directly; manager 2 asks only when no key is stored, and only a yes
    // answer opens the keyring.
    QTest::newRow("manager 0") << 0u << false << int(QMessageBox::NoRole) << false << true << false;
    QTest::newRow("manager 1") << 1u << false << int(QMessageBox::NoRole) << false << true << false;
    QTest::newRow("key stored") << 2u << true << int(QMessageBox::NoRole) << false << true << false;
    QTest::newRow("no key, yes") << 2u << false << int(QMessageBox::YesRole) << true << false << true;
    QTest::newRow("no key, no") << 2u << false << int(QMessageBox::NoRole) << true << false << false;
}

void TestContestsList::keyringQuestion()
{
    QFETCH(uint, managerID);
    QFETCH(bool, keyStored);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, played);
    QFETCH(bool, keyring);

    DataContest keyed; // manager 0 unless set
    keyed.setID(7);
    if (managerID > 0)
        keyed.setManagerID(managerID);
    add(keyed);
    // Bookmarked, so the contest is listed on the New tab.
    setStatus(7, DataContestStatus::Bookmarked);
    if (keyStored)
        addKeyring(managerID);
    showList();

    // Both tables route their clicks the same way.
    for (int tab : {0, 1}) {
        if (tab == 1) {
            // The status changes before the tab switch, so the refresh on switching lists it on
            // the Played tab.
            setStatus(7, DataContestStatus::Played);
            m_list->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        }
        m_actions.clear();
        m_frames.clear();
        // A new seam for each tab, so its recorded boxes and queued answer cover only this click.
        DialogSeam dialogs;
        dialogs.answerBoxes({QMessageBox::ButtonRole(answer)});
        click(table(tab == 0 ? "tableWidgetNew" : "tableWidgetPlayed"), 0, ContestModel::TitleColumn);

        QCOMPARE(dialogs.boxes().size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(dialogs.boxes().first().title, QStringLiteral("Créer une clé"));
            QCOMPARE(dialogs.boxes().first().text,
                     QStringLiteral("Ce concours nécessite une clé.\nVoulez-vous acceder à votre porte-clé ?"));
            QCOMPARE(dialogs.boxes().first().buttonRoles.size(), 2);
        }
        QCOMPARE(m_actions.size(), played ? 1 : 0);
        if (played)
            QCOMPARE(m_actions.first().value, int(SpecialActionType::PlayContest));
        QCOMPARE(m_frames, keyring ? QList<FrameType>{FrameType::Keyring} : QList<FrameType>());
        // A title click never changes a contest's status.
        QVERIFY(m_statuses.isEmpty());
    }
}

void TestContestsList::actionClicks_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("status");      // of contest 2, -1 for none
    QTest::addColumn<QString>("icon");    // "star", "delete", "reset" or "none"
    QTest::addColumn<bool>("accepted");   // the sink records the status
    QTest::addColumn<int>("emitted");     // -1 for nothing
    QTest::addColumn<QList<uint>>("shownAfter");

    QTest::newRow("bookmark") << 0 << -1 << "star" << true << int(DataContestStatus::Bookmarked)
                              << QList<uint>{1, 2};
    QTest::newRow("unbookmark") << 0 << int(DataContestStatus::Bookmarked) << "star" << true
                                << int(DataContestStatus::New) << QList<uint>{1, 2};
    QTest::newRow("ignore") << 0 << int(DataContestStatus::New) << "delete" << true
                            << int(DataContestStatus::Ignored) << QList<uint>{1};
    QTest::newRow("ignore declined: the row returns")
        << 0 << -1 << "delete" << false << int(DataContestStatus::Ignored) << QList<uint>{1, 2};
    QTest::newRow("between the icons") << 0 << -1 << "none" << true << -1 << QList<uint>{1, 2};
    // The reset icon on the Ignored tab sets contest 2 back to New.
    QTest::newRow("reset") << 2 << int(DataContestStatus::Ignored) << "reset" << true
                           << int(DataContestStatus::New) << QList<uint>{1};
    QTest::newRow("reset declined") << 2 << int(DataContestStatus::Ignored) << "reset" << false
                                    << int(DataContestStatus::New) << QList<uint>{1, 2};
    QTest::newRow("beside the reset icon") << 1 << int(DataContestStatus::Played) << "none" << true << -1
                                           << QList<uint>{1, 2};
}

void TestContestsList::actionClicks()
{
    QFETCH(int, tab);
    QFETCH(int, status);
    QFETCH(QString, icon);
    QFETCH(bool, accepted);
    QFETCH(int, emitted);
    QFETCH(QList<uint>, shownAfter);

    add(contest(1, QString(), 1));
    add(contest(2, QString(), 2));
    const DataContestStatus::Type kind = tab == 0 ? DataContestStatus::New
                                         : tab == 1 ? DataContestStatus::Played
                                                    : DataContestStatus::Ignored;
    // Contest 1 always shares the tab under test with contest 2, which the clicks target.
    if (tab != 0)
        setStatus(1, kind);
    if (status >= 0)
        setStatus(2, DataContestStatus::Type(status));
    const char *tableName = tab == 0 ? "tableWidgetNew" : tab == 1 ? "tableWidgetPlayed" : "tableWidgetIgnored";
    showList();
    m_list->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(tab);
    // Both rows appear in id order, so row 1 is contest 2.
    QCOMPARE(shownIds(tableName), (QList<uint>{1, 2}));

    bool rowGoneAtEmission = false;
    // Records whether contest 2's row had already left the model when the signal came. If
    // accepted, it stores the new status and refreshes. Otherwise it changes nothing, and the list
    // must restore the row itself.
    m_sink = [&](uint id, DataContestStatus::Type newStatus) {
        rowGoneAtEmission = model(tableName)->findRow(id) < 0;
        if (!accepted)
            return;
        setStatus(id, newStatus);
        m_list->slot_updateContent();
    };

    ContestsTable *actions = table(tableName);
    // The action cell of row 1, i.e. contest 2.
    const QRect cell = actions->visualRect(actions->model()->index(1, ContestModel::ActionColumn));
    QPoint target;
    if (icon == QLatin1String("star"))
        target = ContestDelegate::starPosition(cell);
    else if (icon == QLatin1String("delete"))
        target = ContestDelegate::deletePosition(cell);
    else if (icon == QLatin1String("reset"))
        target = ContestDelegate::resetPosition(cell);
    else
        target = cell.topLeft() + QPoint(1, 30);
    // The delegate's positions are offset by 12,12 so the click lands inside the icon rather than
    // on its corner.
    QTest::mouseClick(actions->viewport(), Qt::LeftButton, Qt::NoModifier, target + QPoint(12, 12));

    if (emitted < 0) {
        QVERIFY(m_statuses.isEmpty());
    } else {
        QCOMPARE(m_statuses.size(), 1);
        QCOMPARE(m_statuses.first().contestID, 2u);
        QCOMPARE(m_statuses.first().value, emitted);
        // A star click leaves the row in place while the signal is emitted; delete and reset
        // remove it first.
        QCOMPARE(rowGoneAtEmission, icon != QLatin1String("star"));
    }
    QCOMPARE(shownIds(tableName), shownAfter);
    // Icon clicks emit status changes only, never special actions.
    QVERIFY(m_actions.isEmpty());
}

void TestContestsList::clickRightAfterTheRowsMoved()
{
    add(contest(1, QString(), 1));
    add(contest(2, QString(), 2));
    showList();
    ContestsTable *news = table("tableWidgetNew");
    ContestModel *shown = model("tableWidgetNew");
    QCOMPARE(shownIds("tableWidgetNew"), (QList<uint>{1, 2}));

    // Paint row 0 with the pointer on its star: the last paint then says
    // "bookmark".
    const QRect cell = news->visualRect(shown->index(0, ContestModel::ActionColumn));
    const QPoint star = ContestDelegate::starPosition(cell) + QPoint(12, 12);
    // Simulates the pointer resting on row 0's star.
    m_list->slot_highLightRow(star, 0, ContestModel::ActionColumn);
    // Grabbing forces a paint, during which the delegate records which action the pointer is over.
    news->viewport()->grab();
    QCOMPARE(shown->getHoverAction(), ContestModel::HoverBookmark);

    // The rows change places, and the click lands on the delete icon before
    // any repaint: it ignores the contest now in row 0.
    news->sortByColumn(ContestModel::QualityColumn, Qt::DescendingOrder);
    QCOMPARE(shownIds("tableWidgetNew"), (QList<uint>{2, 1}));
    QTest::mouseClick(news->viewport(), Qt::LeftButton, Qt::NoModifier,
                      ContestDelegate::deletePosition(cell) + QPoint(12, 12));
    // Exactly one emission, an ignore for contest 2, which now holds row 0: neither the stale
    // bookmark from the last paint nor the contest that row showed before.
    QCOMPARE(m_statuses.size(), 1);
    QCOMPARE(m_statuses.first().contestID, 2u);
    QCOMPARE(m_statuses.first().value, int(DataContestStatus::Ignored));
}

void TestContestsList::columnsFitTheirWidestTexts_data()
{
    // The id and type of a sixth contest that ends up in the last row.
    QTest::addColumn<uint>("lastID");
    QTest::addColumn<uint>("lastType");

    QTest::newRow("a long type") << 6u << 4u;
    // 4000000000 still fits in a uint and is by far the widest id text.
    QTest::newRow("an id of many digits") << 4000000000u << 1u;
}

// The widest text of a column is in the last row, not the first.
void TestContestsList::columnsFitTheirWidestTexts()
{
    QFETCH(uint, lastID);
    QFETCH(uint, lastType);

    // A much longer title than the other types, for the "a long type" row.
    addType(4, QStringLiteral("Tirage au sort hebdomadaire des abonnés"));
    for (uint id = 1; id <= 5; ++id)
        add(contest(id, QString(), id));
    // The third argument 9 keeps this contest in the last row, as the next check confirms.
    DataContest last = contest(lastID, QString(), 9);
    last.setContestTypeID(lastType);
    add(last);
    showList();

    ContestsTable *news = table("tableWidgetNew");
    QCOMPARE(shownIds("tableWidgetNew").last(), lastID);
    // Row 5 must be fully inside the viewport, so the clipped-text scan covers the widest texts.
    QVERIFY(news->viewport()->rect().contains(news->visualRect(news->model()->index(5, 0))));
    const QStringList clipped = TextFit::findClippedTexts(news);
    // Fails listing every text that does not fit its column.
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestContestsList::screenshot()
{
    // Only manager 5 has a stored key.
    addKeyring(5);
    // Picked by id % 5, including an empty list, so the shot shows zero to four countries.
    const QStringList countries[] = {{"fr"}, {"be", "fr"}, {}, {"ch", "lu", "ca"}, {"fr", "be", "ch", "lu"}};
    for (uint id = 1; id <= 9; ++id) {
        DataContest shown = contest(id, QStringLiteral("Grand jeu n°%1 : gagnez un séjour").arg(id), id);
        shown.setRating(0.1 * id);
        shown.setContestTypeID(1 + id % 3);
        // Contest 4 gets manager 2; otherwise odd ids get 5 (1 + 1 × 4) and even ids get 1.
        shown.setManagerID(id == 4 ? 2 : 1 + id % 2 * 4);
        shown.setCountries(countries[id % 5]);
        shown.addPrize(prize(QStringLiteral("Bon d'achat"), 50, id));
        shown.setBeginingDate(at(Today.addDays(-int(id)), QTime(8, 0)));
        shown.setEndingDate(at(Today.addDays(int(id)), QTime(20, 0)));
        add(shown);
    }
    setStatus(3, DataContestStatus::Bookmarked);
    showList();
    ContestsTable *news = table("tableWidgetNew");
    // Hovering row 1's prizes opens the pop-up so it appears in the screenshot.
    const QRect prizes = news->visualRect(news->model()->index(1, ContestModel::PrizesColumn));
    QMouseEvent move(QEvent::MouseMove, prizes.center(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(news->viewport(), &move);
    // Only checks that the grab returned a non-empty result.
    QVERIFY(!Screenshots::grab(m_list.get(), QStringLiteral("contests-list")).isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestContestsList)
#include "tst_ContestsList.moc"
