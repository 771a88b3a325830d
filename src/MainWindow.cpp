/*
 * Runs the client's main window: a stack of pages (the app's web view, the detailed contests list
 * and, when first asked for, the forms detector) with a contest page laid over them, menus rebuilt
 * for each account, and a loading strip in the status bar. Page and menu signals come back here,
 * mostly to slot_gotoFrame, which loads a service page carrying the standard query and records the
 * frame so that a GUI update or a reconnection can show it again. Contest statuses are recorded
 * locally and queued in m_outbox, which is opened for the logged member, delivered on a timer and
 * flushed when the session closes or the window is destroyed. Opening a contest disables the other
 * pages until the contest page reports it closed. m_waitingForService refuses a second request
 * while one already waits for the service in a nested loop.
 */
#include "MainWindow.h"

#include "AppWebView.h"
#include "Arguments.h"
#include "Clock.h"
#include "ContestPage.h"
#include "ContestsList.h"
#include "Dialogs.h"
#include "FormsDetectorUI.h"
#include "Globals.h"
#include "GotoMenuAction.h"
#include "IncompleteProfileDialog.h"
#include "NavigationMenu.h"
#include "RemoteLog.h"
#include "SecretMask.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "SystemInfo.h"
#include "Tolvi.h"
#include "ToolBox.h"
#include "WebView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkReply>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QWebFrame>
#include <QWebPage>
#include <qwebkitglobal.h>

#include <algorithm>

namespace {

// Source tag passed with every error this window sends to RemoteLog.
const char *const kSource = "MainWindow";
// String-based slot used for GotoMenuAction entries, whose triggered(FrameType) is connected with
// the SIGNAL/SLOT macros; it must match slot_gotoFrame's declared signature exactly, or the
// connection fails at run time and the menu entry does nothing.
const char *const kFrameSlot = SLOT(slot_gotoFrame(FrameType));

// Contest opened by the Help menu's tutorial entry; a new member's status for it goes through
// finishTutorialTour instead of the queue.
constexpr uint kTutorialContestID = 14628;
// Default timer periods, passed to Clock::interval under a name: queued statuses are offered for
// delivery every 3 s, and the tray reminder comes every 1,800,000 ms, that is 30 minutes.
constexpr int kDeliveryIntervalMs = 3000;
constexpr int kReminderIntervalMs = 1800000;
// Balloon durations: 20 s for the reminder and 2 s for the notice shown on hiding to the tray.
constexpr int kReminderDisplayMs = 20000;
constexpr int kHideBalloonDisplayMs = 2000;
// Seconds the tutorial report waits for its reply before counting as undelivered.
constexpr int kReplyTimeoutSeconds = 30;
// 300,000 ms, five minutes: the shortest spacing between two erases of one kind asked for by
// pages.
constexpr qint64 kEraseWindowMs = 300000;
// 259,200 s, three days: a registration newer than this asks the home page to recompute the
// member's statistics.
constexpr quint32 kRecentRegistrationSecs = 259200;
// Gap kept between the window's edges and the contest page laid over the pages.
constexpr int kContestPageMargin = 10;
// Room for the status bar under the contest page.
constexpr int kContestPageBottomMargin = 28;

// The administrators' referer test: a page of the service that shows the
// Referer it receives, and a neutral address to offer as the faked one.
const char *const kRefererTestPageKey = "Administration/RefererTestPage";
// Default test page path, appended to the service's base URL; the settings key above may replace
// the whole address.
const char *const kRefererTestPagePath = "referer/referer.index.php";
const char *const kPlaceholderRefererKey = "Administration/PlaceholderReferer";
// The .invalid top-level domain is reserved and never resolves, so this default points nowhere.
const char *const kPlaceholderReferer = "http://referer.invalid/";

// The outbox's file lives in the local data location; the name is computed once, when the window
// is built.
QString statusFileName()
{
    return Globals::instance()->getLocalDataLocation() + QStringLiteral("contest_statuses.json");
}

} // namespace

// Builds the pages, then the form, the stack and the contest page. The contest page is a child of
// the window but not of the stack, so it floats above it and is sized by fitToWindow. The loading
// bar and the page connections need the web view, list and contest page to exist, so those calls
// come after them; timers start last.
MainWindow::MainWindow(const Arguments &arguments)
    : QMainWindow(nullptr, Qt::Window)
    , m_arguments(arguments)
    , m_outbox(statusFileName())
    , m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    m_navigationMenu = new NavigationMenu(this);
    m_appWebView = new AppWebView(this);
    m_contestsList = new ContestsList(this);

    // setUpForm installs a placeholder central widget that the stack replaces a few lines below.
    setUpForm();
    m_contestPage = new ContestPage(this);
    m_contestPage->move(kContestPageMargin, kContestPageMargin);
    m_pagesStack = new QStackedWidget(this);
    m_pagesStack->addWidget(m_appWebView);
    m_pagesStack->addWidget(m_contestsList);
    m_pagesStack->setCurrentWidget(m_appWebView);
    setCentralWidget(m_pagesStack);
    initLoadingBar();
    // Starts on a blank page and records Blank as the current frame, which the first GUI update
    // shows again.
    slot_gotoFrame(FrameType::Blank);
    addNavigationToolBar();
    setContextMenuPolicy(Qt::NoContextMenu);
    connectPages();

    // Both timer ids are kept so that timerEvent can tell the ticks apart; coarse timers may fire
    // a few percent late.
    m_participationTimerId = startTimer(Clock::interval(QStringLiteral("statusDelivery"), kDeliveryIntervalMs),
                                        Qt::CoarseTimer);
    m_reminderTimerId = startTimer(Clock::interval(QStringLiteral("trayReminder"), kReminderIntervalMs),
                                   Qt::CoarseTimer);
    qDebug() << "[" << Q_FUNC_INFO << "] MainWindow built !";
}

// The flush waits for the service in a nested loop: no tick may start a
// delivery or a reminder meanwhile.
MainWindow::~MainWindow()
{
    killTimer(m_participationTimerId);
    killTimer(m_reminderTimerId);
    // Zeroed ids match no tick, since Qt never hands out 0 as a timer id.
    m_participationTimerId = 0;
    m_reminderTimerId = 0;
    if (!flushContestStatusList())
        qWarning() << "[" << Q_FUNC_INFO << "] Contests participations couldn't be flushed !";
    // Page loads and the open contest are stopped only after the flush, so the flush runs with the
    // session still in place.
    m_appWebView->stop();
    m_contestPage->slot_closeContest();
    // What the flush could not deliver stays with the outbox, which keeps it
    // for the member's next login.
}

// Builds the window's frame: icon, a 1024 by 600 minimum size, the menu bar that updateGUI later
// fills, and the status bar with the version label.
void MainWindow::setUpForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    // Windows' tray lives outside the program's windows. Elsewhere its icon
    // is one of them: an application-modal main window would leave the
    // tray's menu dead while the window shows.
#ifdef Q_OS_WIN
    setWindowModality(Qt::ApplicationModal);
#endif
    resize(1024, 600);
    setMinimumSize(1024, 600);
    setWindowIcon(QIcon(QStringLiteral(":/img/resources/logo32.jpg")));
    // Placeholder only: the constructor replaces it with the pages stack, and QMainWindow deletes
    // the replaced widget.
    auto *centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(centralWidget);
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("m_menuBar"));
    bar->setGeometry(QRect(0, 0, 1024, 27));
    setMenuBar(bar);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("m_statusBar"));
    setStatusBar(status);
    setWindowTitle(tr("Tolvi"));

    // A " [D]" suffix marks a session running with a debug file.
    QString version = QStringLiteral("Version: ") + Globals::appVersion;
    if (m_arguments.isDebugFileEnabled())
        version += QStringLiteral(" [D]");
    // A widget of the bar's, not its message: the status tip of every menu
    // entry the pointer passes over replaces the message, empty or not, for
    // good. A tip that says something covers the widget only while it shows.
    auto *versionLabel = new QLabel(version, status);
    versionLabel->setObjectName(QStringLiteral("m_version"));
    status->addWidget(versionLabel);
}

// Builds the status bar's permanent strip: a progress bar shown while the web view loads and the
// legal notice shown between loads, stacked so that only one shows.
void MainWindow::initLoadingBar()
{
    m_loadingArea = new QStackedWidget(this);
    m_loadingBar = new QProgressBar(m_loadingArea);
    m_loadingBar->setMaximumSize(350, 10);
    m_loadingBar->setMinimumWidth(350);
    m_loadingLabel = new QLabel(Globals::legalNotice, m_loadingArea);
    // The notice lives in a strip 10 pixels high, a little higher where the
    // desktop's font needs it for a whole line.
    QFont small = m_loadingLabel->font();
    small.setPixelSize(9);
    m_loadingLabel->setFont(small);
    // If the label's hinted height is 12, the label may be 12 high and the strip 12; if it is 8,
    // the label gets 10 and the strip 11.
    const int lineHeight = m_loadingLabel->sizeHint().height();
    m_loadingLabel->setMaximumSize(350, std::max(10, lineHeight));
    m_loadingArea->setMaximumSize(350, std::max(11, lineHeight));
    m_loadingArea->addWidget(m_loadingBar);
    m_loadingArea->addWidget(m_loadingLabel);
    m_loadingArea->setCurrentWidget(m_loadingBar);
    statusBar()->addPermanentWidget(m_loadingArea, 0);

    // Only the app's web view drives the bar; other views, such as the contest page's, do not.
    connect(m_appWebView, &QWebView::loadStarted, this, &MainWindow::slot_loadingBarBegin);
    connect(m_appWebView, &QWebView::loadProgress, this, &MainWindow::slot_loadingBarProgress);
    connect(m_appWebView, &QWebView::loadFinished, this, &MainWindow::slot_loadingBarFinish);
}

// A fixed toolbar holding the navigation menu, whose frame choices go straight to slot_gotoFrame.
void MainWindow::addNavigationToolBar()
{
    QToolBar *toolBar = addToolBar(tr("Menu"));
    toolBar->setMovable(false);
    toolBar->addWidget(m_navigationMenu);
    connect(m_navigationMenu, &NavigationMenu::sig_gotoFrame, this, &MainWindow::slot_gotoFrame);
}

// Routes the pages' requests to this window. Signals connected to MainWindow's own signals (user
// data, disconnect, quit, full reload) are only forwarded to whoever listens to the window.
void MainWindow::connectPages()
{
    connect(m_appWebView, &AppWebView::sig_gotoFrame, this, &MainWindow::slot_gotoFrame);
    connect(m_appWebView, &AppWebView::sig_doSpecialAction, this, &MainWindow::slot_doSpecialAction);
    connect(m_appWebView, &AppWebView::sig_executeHTMLAppCommand, this, &MainWindow::slot_executeHTMLAppCommand);
    // qOverload picks the one-argument opener, which may fetch a contest from the service.
    connect(m_appWebView, &AppWebView::sig_openContest, this,
            qOverload<uint>(&MainWindow::slot_openContestDisplay));
    connect(m_appWebView, &AppWebView::sig_setContestStatus, this, &MainWindow::slot_setContestStatus);
    connect(m_appWebView, &AppWebView::sig_goBack, this, &MainWindow::slot_goBack);
    connect(m_appWebView, &AppWebView::sig_openURL, this,
            qOverload<const QString &, const QString &>(&MainWindow::slot_openURL));
    connect(m_appWebView, &AppWebView::sig_openURLWithDeviceBrowser, this,
            &MainWindow::slot_openURLWithDeviceBrowser);
    connect(m_appWebView, &AppWebView::sig_updateUserData, this, &MainWindow::sig_updateUserData);
    connect(m_appWebView, &AppWebView::sig_reconnectUser, this, &MainWindow::slot_reconnectUser);
    connect(m_appWebView, &AppWebView::sig_disconnect, this, &MainWindow::sig_disconnectUser);
    connect(m_appWebView, &AppWebView::sig_quit, this, &MainWindow::sig_quit);
    connect(m_contestsList, &ContestsList::sig_gotoFrame, this, &MainWindow::slot_gotoFrame);
    connect(m_contestsList, &ContestsList::sig_setContestStatus, this, &MainWindow::slot_setContestStatus);
    connect(m_contestsList, &ContestsList::sig_doSpecialAction, this, &MainWindow::slot_doSpecialAction);
    connect(m_contestPage, &ContestPage::sig_contestClosed, this, &MainWindow::slot_contestClosed);
    connect(m_contestPage, &ContestPage::sig_setContestStatus, this, &MainWindow::slot_setContestStatus);
    connect(m_contestPage, &ContestPage::sig_fullReload, this, &MainWindow::sig_fullReload);
}

// Replaces the tray check made at construction; closeEvent reads it on each close.
void MainWindow::setTrayAvailable(bool available)
{
    m_trayAvailable = available;
}

// ---------------------------------------------------------------- menus --

void MainWindow::updateGUI(const Account &account)
{
    // First call: adopts the window's menu bar. m_menus is null only until then.
    if (!m_menus) {
        m_menus = menuBar();
    } else {
        // Later: an entry of these menus may be what asked for the refresh.
        for (QAction *action : m_menus->actions()) {
            if (QMenu *menu = action->menu()) {
                m_menus->removeAction(action);
                menu->deleteLater();
            }
        }
        // Clears the remaining plain entries so that each call rebuilds every menu from scratch.
        m_menus->clear();
    }

    QMenu *file = m_menus->addMenu(tr("Fichier"));
    // Frame entries carry their FrameType and reach slot_gotoFrame through kFrameSlot.
    addGotoMenuAction(file, tr("Afficher mon compte"), FrameType::AccountSettings, kFrameSlot);
    addSignalAction(file, tr("Changer d'utilisateur"), &MainWindow::sig_disconnectUser);
    addSignalAction(file, tr("Quitter"), &MainWindow::sig_quit);

    // Options appear only when the account allows them, and Administration only for
    // administrators.
    if (account.isShowAppOptions()) {
        QMenu *options = m_menus->addMenu(tr("Options"));
        addAction(options, tr("Vider le cache de navigation"), &MainWindow::slot_eraseCache);
        addAction(options, tr("Supprimer mes données de navigation (Cookies et LocalStorage)"),
                  &MainWindow::slot_eraseUserLocalData);
        addSignalAction(options, tr("Configurer le proxy"), &MainWindow::sig_openProxyDialog);
    }

    if (account.isAdmin()) {
        QMenu *admin = m_menus->addMenu(tr("Administration"));
        addGotoMenuAction(admin, tr("Recharger le XML"), FrameType::ReloadUserData, kFrameSlot);
        addGotoMenuAction(admin, tr("Afficher le concours"), FrameType::ShowContest, kFrameSlot);
        addGotoMenuAction(admin, tr("Ouvrir une URL"), FrameType::OpenURL, kFrameSlot);
        addGotoMenuAction(admin, tr("Ouvrir une URL en spécifiant un referer"), FrameType::OpenURLWithReferer,
                          kFrameSlot);
        addGotoMenuAction(admin, tr("Ouvrir le détecteur de formulaire"), FrameType::FormsDetector, kFrameSlot);
        addAction(admin, tr("Executer du javascript"), &MainWindow::slot_executeJavascriptOnAppFrame);
    }

    QMenu *help = m_menus->addMenu(tr("Aide"));
    addAction(help, tr("Afficher le tutorial"), &MainWindow::slot_openTutorial);
    addGotoMenuAction(help, tr("Contact"), FrameType::Contact, kFrameSlot);
    addAction(help, tr("A propos de Tolvi"), &MainWindow::slot_showAboutWindow);

    qDebug() << "[" << Q_FUNC_INFO << "] GUI updated !";
}

// The entry goes with its menu, so that a rebuild of the menus frees it.
void MainWindow::addGotoMenuAction(QMenu *menu, const QString &text, FrameType frame, const char *slot)
{
    // The entry emits triggered(FrameType) with the frame it was built for.
    auto *action = new GotoMenuAction(text, frame, menu);
    connect(action, SIGNAL(triggered(FrameType)), this, slot);
    menu->addAction(action);
}

// The bool that QAction::triggered carries is dropped, since the receiver takes no argument.
void MainWindow::addAction(QMenu *menu, const QString &text, void (MainWindow::*receiver)())
{
    QAction *action = menu->addAction(text);
    connect(action, &QAction::triggered, this, receiver);
}

// Signal-to-signal connection: the entry only makes the window emit one of its own signals.
void MainWindow::addSignalAction(QMenu *menu, const QString &text, void (MainWindow::*signal)())
{
    QAction *action = menu->addAction(text);
    connect(action, &QAction::triggered, this, signal);
}

// ------------------------------------------------- loading area and lock --

void MainWindow::slot_loadingBarBegin()
{
    // Each load starts from 0 and widens the strip to 400 by 16 to show the bar.
    m_loadingBar->setValue(0);
    m_loadingArea->setMaximumSize(400, 16);
    m_loadingArea->setCurrentWidget(m_loadingBar);
}

void MainWindow::slot_loadingBarProgress(int value)
{
    m_loadingBar->setValue(value);
}

void MainWindow::slot_loadingBarFinish(bool state)
{
    Q_UNUSED(state)
    m_loadingBar->setValue(100);
    m_loadingArea->setMaximumSize(180, 16);
    m_loadingArea->setCurrentWidget(m_loadingLabel);
}

// Disables the whole window under a wait cursor and covers the web view with a read-only message.
// The overlay is built once and resized on each call, since the view may have changed size. Each
// call pushes an override cursor, so it must be paired with unlockInterface.
void MainWindow::lockInterface()
{
    qDebug() << "[" << Q_FUNC_INFO << "] Interface locked !";
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    if (!m_lockOverlay) {
        m_lockOverlay = new QTextEdit(m_appWebView);
        m_lockOverlay->setReadOnly(true);
        m_lockOverlay->setHtml(QStringLiteral("<p style=\"font-size:24px;color:#000\"><br /><br />")
                               + tr("Chargement des concours depuis notre serveur en cours.")
                               + QStringLiteral("<br />") + tr("Veuillez patienter, merci.")
                               + QStringLiteral("</p>"));
        // Selecting everything makes setAlignment centre every paragraph; moving the cursor back
        // clears the visible selection.
        m_lockOverlay->selectAll();
        m_lockOverlay->setAlignment(Qt::AlignCenter);
        m_lockOverlay->moveCursor(QTextCursor::Start);
    }
    m_lockOverlay->setGeometry(0, 0, m_appWebView->width(), m_appWebView->height());
    m_lockOverlay->show();
}

void MainWindow::unlockInterface()
{
    if (m_lockOverlay)
        m_lockOverlay->hide();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    qDebug() << "[" << Q_FUNC_INFO << "] Interface unlocked !";
}

// Opens the outbox for a logged member, then rebuilds every page for the account behind the lock
// and shows the current frame again.
void MainWindow::slot_updateGUI()
{
    qDebug() << "[" << Q_FUNC_INFO << "] Initializing a GUI update ...";
    const Account &account = *Globals::instance()->getAccount();
    if (account.getID() != 0)
        m_outbox.open(account.getID());
    lockInterface();
    updateGUI(account);
    m_navigationMenu->updateGUI(account);
    m_appWebView->updateGUI(account);
    m_contestsList->updateGUI(account);
    m_contestPage->updateGUI(account);
    slot_gotoFrame(m_currentFrame);
    unlockInterface();
}

// --------------------------------------------------------- window events --

void MainWindow::fitToWindow()
{
    // With a 1024 by 600 window the contest page sits at (10, 10) and measures 1004 by 572.
    m_contestPage->setGeometry(kContestPageMargin, kContestPageMargin, width() - 2 * kContestPageMargin,
                               height() - kContestPageBottomMargin);
    m_navigationMenu->setFixedWidth(width());
}

void MainWindow::hideToTray()
{
    // The minimized flag is set before hiding; showEvent clears it.
    Globals::instance()->setMinimized(true);
    hide();
    emit sig_notify(QString(), tr("Tolvi est toujours actif"), QSystemTrayIcon::Information, kHideBalloonDisplayMs);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Shown, whoever brought it back (the tray, a page's box), it is no
    // longer in the tray.
    Globals::instance()->setMinimized(false);
    // The menus are rebuilt on each show, so a return from the tray reflects the current account.
    updateGUI(*Globals::instance()->getAccount());
    event->accept();
}

// Closing never ends the program: the window goes to the tray, or down to
// the task bar where there is no tray to come back from.
void MainWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window, and the program, alive.
    event->ignore();
    if (m_trayAvailable)
        hideToTray();
    else
        showMinimized();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    Q_UNUSED(event)
    fitToWindow();
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Tolvi"));
    else if (event->type() == QEvent::ActivationChange)
        emit sig_updateUserData(DataLoader::All, false);
    QMainWindow::changeEvent(event);
}

// While activity is suspended, ticks are dropped, not deferred: delivery and the reminder wait for
// the next tick after it resumes.
void MainWindow::timerEvent(QTimerEvent *event)
{
    if (Globals::instance()->isActivitySuspended())
        return;
    if (event->timerId() == m_participationTimerId)
        m_outbox.sendWaiting(Q_FUNC_INFO);
    else if (event->timerId() == m_reminderTimerId)
        remindContestsLeft(Q_FUNC_INFO);
}

// Ends the member's session: closes the open contest, closes the windows opened by this window's
// views, flushes when the service is reachable, then closes the outbox. The close comes last so
// that the flush still works on this member's queue.
void MainWindow::closeSession()
{
    closeOpenContest();
    // Nothing the member's pages opened outlives the session.
    for (WebView *view : findChildren<WebView *>()) {
        // Only views inside this window; views whose top-level window is another one are skipped.
        if (view->window() == this)
            view->closeOpenedWindows();
    }
    if (Globals::instance()->isServerReachable())
        flushContestStatusList();
    m_outbox.close();
}

// -------------------------------------------------------------- statuses --

bool MainWindow::slot_setContestStatus(uint contestID, DataContestStatus::Type status)
{
    if (contestID == 0) {
        qWarning() << "[" << Q_FUNC_INFO << "] Contest ID null !";
        return false;
    }
    Account *account = Globals::instance()->getAccount();
    if (account->getID() == 0) {
        qWarning() << "[" << Q_FUNC_INFO << "] No member logged in: status of contest #" << contestID
                   << " refused !";
        return false;
    }
    if (status == DataContestStatus::Ignored && !confirmIgnore())
        return false;
    if (account->isNewUser() && contestID == kTutorialContestID) {
        qDebug() << "[" << Q_FUNC_INFO << "] Tutorial finished !";
        return finishTutorialTour(*account, status);
    }

    // The outbox is opened for this member before queuing, whether or not a GUI update already did
    // it.
    m_outbox.open(account->getID());
    m_outbox.add(contestID, status);
    // The local record is replaced at once, so the pending count and findNextContest see the new
    // status before delivery.
    account->getProfile()->getContestsStatus().insert(contestID, DataContestStatus(int(contestID), status));
    m_navigationMenu->setContestsBadge(account->getPendingContestsCount());
    followStatusChange(contestID);
    return true;
}

// The page on screen drops the contest, or proposes the next one.
void MainWindow::followStatusChange(uint contestID)
{
    // On the single-contest page a reload proposes the next undecided contest; the two web lists
    // drop the contest in place; the detailed list is rebuilt; on any other frame the contest is
    // marked for removal and the prizes page is loaded.
    switch (m_currentFrame) {
    case FrameType::PlayByContest:
        slot_gotoFrame(FrameType::PlayByContest);
        break;
    case FrameType::PlayByContestsList:
    case FrameType::PlayByPrizes:
        m_appWebView->removeContestFromList(contestID);
        break;
    case FrameType::PlayByDetailedList:
        m_contestsList->slot_updateContent();
        break;
    default:
        m_appWebView->setContestToRemove(contestID);
        slot_gotoFrame(FrameType::PlayByPrizes);
        break;
    }
}

// Returns true without asking when the warning is switched off. Otherwise only a Yes click
// confirms; No is the default, and any other way of closing the box refuses.
bool MainWindow::confirmIgnore()
{
    if (!Globals::instance()->getLocalSettings()->isShowIgnoreNotification())
        return true;
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(tr("Attention"));
    box.setText(tr("En ignorant un concours, vous diminuez fortement vos chances de gagner."));
    box.setInformativeText(tr("Désirez-vous tout de même ignorer ce concours ?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    // The setting follows the box as it is ticked, whatever the answer.
    auto *dontAskAgain = new QCheckBox(tr("Ne plus afficher ce message"), &box);
    box.setCheckBox(dontAskAgain);
    connect(dontAskAgain, &QCheckBox::stateChanged, this, &MainWindow::slot_dontPromptIgnoreNotificationAgain);
    return Dialogs::exec(box) == box.button(QMessageBox::Yes);
}

// Unchecked shows the warning again and Checked hides it; a partly checked state changes nothing.
void MainWindow::slot_dontPromptIgnoreNotificationAgain(int state)
{
    if (state == Qt::Unchecked)
        Globals::instance()->getLocalSettings()->setShowIgnoreNotification(true);
    else if (state == Qt::Checked)
        Globals::instance()->getLocalSettings()->setShowIgnoreNotification(false);
}

// The tutorial is reported at once. Its report counts as the contest's one
// in flight, so that a later status of the tutorial cannot overtake it; a
// failed one is queued rather than lost.
bool MainWindow::finishTutorialTour(Account &account, uint status)
{
    // The tutorial is recorded as decided and the member as no longer new before any request,
    // whatever the report's fate.
    account.setNewUser(false);
    account.getProfile()->getContestsStatus().insert(kTutorialContestID,
                                                     DataContestStatus(int(kTutorialContestID), int(status)));
    m_outbox.open(account.getID());
    m_outbox.holdBack(kTutorialContestID);

    ServerRequest request(Connectivity::AppSendContestsStatus, false);
    request.addGETVariable(QStringLiteral("cid"), QString::number(kTutorialContestID), true);
    request.addGETVariable(QStringLiteral("set"), QString::number(status), true);
    QNetworkReply *reply = request.generateRequest();
    bool delivered = false;
    // The report waits in a nested loop for up to 30 s; a missing request, an unreadable reply and
    // an error code of 1 or more each count as undelivered and are logged under their own codes.
    ServerResponse response(true);
    if (!reply) {
        RemoteLog::instance()->sendError(1038, Q_FUNC_INFO, QStringLiteral("Unable to generate request"), kSource,
                                         __LINE__);
    } else if (response.waitForReply(reply, kReplyTimeoutSeconds) != ServerResponse::Parsed) {
        if (reply->error() != QNetworkReply::NoError)
            reply->deleteLater();
        RemoteLog::instance()->sendError(1039, Q_FUNC_INFO,
                                         QStringLiteral("Unable to read the response : ") + response.getLastError(),
                                         kSource, __LINE__);
    } else if (response.getError() >= 1) {
        RemoteLog::instance()->sendError(
            2016, Q_FUNC_INFO, QStringLiteral("Error while flagging tutorial contest : ") + response.getMessage(),
            kSource, __LINE__);
    } else {
        delivered = true;
    }
    // release is called on every path, so the hold on the tutorial never outlives this call.
    m_outbox.release(kTutorialContestID, int(status), delivered);
    // Only a delivered report rebuilds the GUI, which now treats the member as no longer new.
    if (delivered)
        slot_updateGUI();
    return delivered;
}

void MainWindow::slot_openTutorial()
{
    // false: the tutorial opens only if the profile already holds it; it is never fetched.
    slot_openContestDisplay(kTutorialContestID, false);
}

// PlayContest opens the given contest, fetching it if needed. NextContest ignores its argument and
// acts on m_nextContestID, the contest last proposed by showNextContest. IgnoreContest ignores the
// given contest unless its id is 0.
void MainWindow::slot_doSpecialAction(uint contestID, SpecialActionType specialAction)
{
    switch (specialAction) {
    case SpecialActionType::PlayContest:
        slot_openContestDisplay(contestID, true);
        break;
    case SpecialActionType::NextContest: {
        // The proposal may date from an earlier visit of the page: a contest
        // decided since then is left as the member decided.
        const auto &statuses = Globals::instance()->getAccount()->getProfile()->getContestsStatus();
        const auto status = statuses.constFind(m_nextContestID);
        // For example, with m_nextContestID 0 nothing happens; with a proposed contest already
        // marked Played, it is left as it is.
        if (m_nextContestID != 0 && (status == statuses.constEnd() || status->getStatus() == DataContestStatus::New))
            slot_setContestStatus(m_nextContestID, DataContestStatus::Ignored);
        break;
    }
    case SpecialActionType::IgnoreContest:
        if (contestID != 0)
            slot_setContestStatus(contestID, DataContestStatus::Ignored);
        break;
    }
}

// Counts, only while the window is hidden, the profile's contests whose status is missing or below
// Played in the enum's order, and sums their prizes' counts. For example three contests, one
// Played and two holding prizes with counts 2 and 5, give a balloon saying 2 contests and 7 gifts;
// with no contest left, nothing is shown.
void MainWindow::remindContestsLeft(const char *function)
{
    if (isVisible()) {
        qDebug() << "[" << function << "] Recall notification aborted, main window is opened.";
        return;
    }
    const Profile &profile = *Globals::instance()->getAccount()->getProfile();
    int contests = 0;
    uint prizes = 0;
    for (const DataContest &contest : profile.getContests()) {
        const auto status = profile.getContestsStatus().constFind(contest.getID());
        if (status != profile.getContestsStatus().constEnd() && status->getStatus() >= DataContestStatus::Played)
            continue;
        ++contests;
        for (const DataPrize &prize : contest.getPrizes())
            prizes += prize.getCount();
    }
    if (contests == 0)
        return;
    emit sig_notify(QStringLiteral("Tolvi"),
                    tr("Il vous reste %1 concours à jouer. Lancez Tolvi pour tenter de remporter un des %2 "
                       "cadeaux mis en jeu !")
                        .arg(contests)
                        .arg(prizes),
                    QSystemTrayIcon::Information, kReminderDisplayMs);
}

// Returns true at once when nothing is queued, false when the service is unreachable or the
// outbox's flush fails; only the failure is sent to RemoteLog.
bool MainWindow::flushContestStatusList()
{
    if (m_outbox.getQueue().getParticipations().isEmpty()) {
        qDebug() << "[" << Q_FUNC_INFO << "] No contest participation to send.";
        return true;
    }
    // Unreachable, the request would only wait out its time-out: what is left
    // stays with the outbox for the member's next login all the same.
    if (!Globals::instance()->isServerReachable() || !m_outbox.flush()) {
        RemoteLog::instance()->sendError(3012, Q_FUNC_INFO, QStringLiteral("Failed to flush contests status !"),
                                         kSource, __LINE__);
        return false;
    }
    qDebug() << "[" << Q_FUNC_INFO << "] All contest participations flushed !";
    return true;
}

// ------------------------------------------------------ opening contests --

bool MainWindow::beginServiceWait(const char *function, const char *what)
{
    if (!m_waitingForService)
        return true;
    qDebug() << "[" << function << "] " << what << " ignored: another request waits for the service.";
    return false;
}

void MainWindow::slot_openContestDisplay(uint contestID)
{
    slot_openContestDisplay(contestID, true);
}

// A contest found in the profile is opened here; one that is not is fetched once from the service,
// then looked up again with requestFromServer false, so a fetch that succeeds without adding the
// contest cannot loop. Every attempt is refused while another request waits for the service.
void MainWindow::slot_openContestDisplay(uint contestID, bool requestFromServer)
{
    if (!beginServiceWait(Q_FUNC_INFO, "Contest opening"))
        return;
    const auto &contests = Globals::instance()->getAccount()->getProfile()->getContests();
    const auto found = contests.constFind(contestID);
    if (found != contests.constEnd()) {
        // true means the member chose to complete the profile and was sent to the account page
        // instead.
        if (checkIncompleteProfile())
            return;
        // One contest at a time: one cookie backup, one running record. The
        // open one's page may keep the member on it.
        if (m_contestPage->getContest().getID() != 0 && !m_contestPage->pageLetsGo())
            return;
        closeOpenContest();
        // Read before the pages are disabled: it tells the contest page whether the member came
        // from the detailed list.
        const bool fromList = m_pagesStack->currentWidget() == m_contestsList;
        m_contestPage->loadContest(found.value(), fromList);
        m_contestPage->raise();
        fitToWindow();
        // These stay disabled until the contest page reports, through slot_contestClosed, that the
        // contest is closed.
        m_navigationMenu->setEnabled(false);
        m_appWebView->setEnabled(false);
        m_pagesStack->setEnabled(false);
        return;
    }
    if (!requestFromServer)
        return;

    qDebug() << "[" << Q_FUNC_INFO << "] Attempt to get contest #" << contestID << " directly from server ...";
    bool fetched = false;
    {
        // The rollback resets the flag when the block ends, so it is true only for the duration of
        // the fetch.
        const QScopedValueRollback<bool> waiting(m_waitingForService, true);
        fetched = DataLoader::getContestData(contestID);
    }
    if (fetched) {
        slot_openContestDisplay(contestID, false);
        return;
    }
    RemoteLog::instance()->sendError(3008, Q_FUNC_INFO, QStringLiteral("Contest #%1 don't exists !").arg(contestID),
                                     kSource, __LINE__);
    Dialogs::critical(this, tr("Erreur"), tr("Le concours demandé n'existe pas !"));
}

// Returns false at once when the profile is complete or the warning is off. Otherwise the dialog's
// "don't show again" is stored whatever the answer; only a yes sends the member to the account
// page and returns true.
bool MainWindow::checkIncompleteProfile()
{
    Globals *globals = Globals::instance();
    if (globals->getAccount()->getProfile()->isComplete() || !globals->isIncompleteProfileWarningEnabled())
        return false;
    IncompleteProfileDialog dialog(this);
    dialog.exec();
    if (dialog.isDontShowAgain())
        globals->setIncompleteProfileWarningEnabled(false);
    if (!dialog.isAnswerYes())
        return false;
    slot_gotoFrame(FrameType::AccountSettings);
    return true;
}

void MainWindow::closeOpenContest()
{
    // An id of 0 means no contest is open.
    if (m_contestPage->getContest().getID() != 0)
        m_contestPage->slot_closeContest();
}

void MainWindow::slot_contestClosed(uint contestID)
{
    qDebug() << "[" << Q_FUNC_INFO << "] Contest #" << contestID << " closed.";
    m_navigationMenu->setEnabled(true);
    m_appWebView->setEnabled(true);
    m_pagesStack->setEnabled(true);
}

// ------------------------------------------------------------- addresses --

// The address as the member or a page gave it, made whole: an empty or
// invalid one is refused (said in the log or in a box).
QUrl MainWindow::checkedAddress(const QString &url, const char *function)
{
    if (url.isEmpty()) {
        qWarning() << "[" << function << "] Empty URL !";
        return QUrl();
    }
    // Tolerant mode lets QUrl fix common mistakes, such as spaces, before it judges validity.
    const QUrl address(ToolBox::withWebScheme(url), QUrl::TolerantMode);
    if (!address.isValid()) {
        Dialogs::information(this, tr("Erreur"), tr("L'URL entrée est invalide !"));
        return QUrl();
    }
    return address;
}

void MainWindow::slot_openURL(const QString &url)
{
    slot_openURL(url, QString());
}

// An empty forceReferer gives a plain load; any other text is sent as the Referer of this load.
void MainWindow::slot_openURL(const QString &url, const QString &forceReferer)
{
    const QUrl address = checkedAddress(url, Q_FUNC_INFO);
    if (address.isEmpty())
        return;
    qDebug() << "[" << Q_FUNC_INFO << "] Opening " << SecretMask::maskUrl(address);
    loadAppPage(address, forceReferer);
}

void MainWindow::slot_openURLWithDeviceBrowser(const QString &url)
{
    const QUrl address = checkedAddress(url, Q_FUNC_INFO);
    if (address.isEmpty())
        return;
    // Only addresses that ToolBox accepts as web addresses go to the desktop's browser; others are
    // only logged.
    if (!ToolBox::isWebAddress(address)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Refusing to open " << SecretMask::maskUrl(address)
                   << " with an external browser: not a web address !";
        return;
    }
    if (!QDesktopServices::openUrl(address))
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to open url " << SecretMask::maskUrl(address)
                   << " with an external browser !";
}

// Returns to the home page only when the referer is of the service's origin; any other referer
// does nothing.
void MainWindow::slot_goBack(const QString &referer)
{
    if (Connectivity::instance()->isServiceOrigin(QUrl(referer)))
        slot_gotoFrame(FrameType::Index);
}

// Refused while another request waits for the service. On success the current frame is shown
// again; on failure a box tells the member, then the window asks for a disconnection.
void MainWindow::slot_reconnectUser()
{
    if (!beginServiceWait(Q_FUNC_INFO, "Reconnection"))
        return;
    bool reconnected = false;
    {
        const QScopedValueRollback<bool> waiting(m_waitingForService, true);
        reconnected = Tolvi::tryToReconnectUser();
    }
    if (reconnected) {
        slot_gotoFrame(m_currentFrame);
        return;
    }
    Dialogs::information(this, tr("Erreur de connexion"),
                         tr("Vous avez été déconnecté du serveur. Vous pouvez tenter de vous reconnecter. Si le "
                            "problème persite, veuillez patienter un moment. Merci."));
    emit sig_disconnectUser();
}

// The web view is brought forward and its current load stopped before the new one starts.
void MainWindow::loadAppPage(const QUrl &url, const QString &referer)
{
    showPage(m_appWebView);
    m_appWebView->stop();
    if (referer.isEmpty())
        m_appWebView->load(url);
    else
        m_appWebView->loadWithReferer(url, referer);
}

// --------------------------------------------------------- page commands --

void MainWindow::slot_executeHTMLAppCommand(const HTMLAppCommand &command)
{
    const QString &name = command.getName();
    const QString &value = command.getValue();
    if (name == QLatin1String("xml")) {
        // Never acknowledged: the reload is the answer.
        static const QHash<QString, QPair<DataLoader::SetType, const char *>> sets{
            {QStringLiteral("all"), {DataLoader::All, "All"}},
            {QStringLiteral("essential"), {DataLoader::Essential, "Essential"}},
            {QStringLiteral("options"), {DataLoader::Options, "Options"}},
        };
        if (sets.contains(value)) {
            const auto set = sets.value(value);
            qDebug() << "[" << Q_FUNC_INFO << "] User data reload request (Set: " << set.second << ")";
            emit sig_updateUserData(set.first, true);
        } else if (value == QLatin1String("failed")) {
            // The error text carries the command's name, not its value.
            RemoteLog::instance()->sendError(3006, Q_FUNC_INFO,
                                             QStringLiteral("Account informations update failed : \n") + name,
                                             kSource, __LINE__);
            Dialogs::information(this, tr("Une erreur s'est produite !"),
                                 tr("Vos informations n'ont pas pu être enregistrées."));
        }
        return;
    }

    if (name == QLatin1String("profil") && value == QLatin1String("valided")) {
        qDebug() << "[" << Q_FUNC_INFO << "] Email valided flag discovered !";
        m_navigationMenu->setProfileBadge(0);
    } else if (name == QLatin1String("delete") || name == QLatin1String("erase")) {
        eraseOnCommand(command);
    } else if (name == QLatin1String("app") && value == QLatin1String("disconnect")) {
        qDebug() << "[" << Q_FUNC_INFO << "] User must be disconnected !";
        emit sig_disconnectUser();
    } else if (name == QLatin1String("wheel") && value == QLatin1String("free_game_taken")) {
        qDebug() << "[" << Q_FUNC_INFO << "] Free game used by the member !";
        m_navigationMenu->setWheelBadge(0);
    }
    if (command.isNotificationRequired())
        acknowledgeCommand(command);
}

// Pages may ask for an erase of each kind once in five minutes.
void MainWindow::eraseOnCommand(const HTMLAppCommand &command)
{
    struct Kind {
        qint64 *last;
        bool (*erase)();
        const char *done;
        const char *refused;
    };
    const QHash<QString, Kind> kinds{
        {QStringLiteral("cache"),
         {&m_lastCacheErase, &WebView::eraseCache, "] Cache must be cleared.",
          "] Cache must be cleared, but already done 5 minutes ago ! Cancelling..."}},
        {QStringLiteral("cookies"),
         {&m_lastCookiesErase, &WebView::eraseCookies, "] Cookies must be deleted.",
          "] Cookies must be deleted, but already done 5 minutes ago ! Cancelling..."}},
        {QStringLiteral("localstorage"),
         {&m_lastLocalStorageErase, &WebView::eraseLocalStorage, "] Local Storage must be deleted.",
          "] Local Storage must be deleted, but already done 5 minutes ago ! Cancelling..."}},
    };
    const auto kind = kinds.constFind(command.getValue());
    if (kind == kinds.constEnd())
        return;
    const qint64 now = Clock::currentMSecsSinceEpoch();
    if (now - *kind->last <= kEraseWindowMs) {
        // The log line names the command slot, the entry point of every erase on command.
        qDebug() << "[" << "void MainWindow::slot_executeHTMLAppCommand(const HTMLAppCommand&)" << kind->refused;
        return;
    }
    qDebug() << "[" << "void MainWindow::slot_executeHTMLAppCommand(const HTMLAppCommand&)" << kind->done;
    *kind->last = now;
    kind->erase();
}

// Fire and forget: the reply deletes itself once finished; a request that cannot be built is only
// logged.
void MainWindow::acknowledgeCommand(const HTMLAppCommand &command)
{
    ServerRequest request(Connectivity::AppSetCommandProcessed, false);
    request.addGETVariable(QStringLiteral("user_id"), QString::number(Globals::instance()->getAccount()->getID()),
                           true);
    request.addGETVariable(QStringLiteral("cmd_name"), command.getName(), true);
    request.addGETVariable(QStringLiteral("cmd_value"), command.getValue(), true);
    QNetworkReply *reply = request.generateRequest();
    if (!reply) {
        RemoteLog::instance()->sendError(1014, Q_FUNC_INFO,
                                         QStringLiteral("Unable to generate request to send command notification !"),
                                         kSource, __LINE__);
        return;
    }
    // Nobody reads the answer.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

// ----------------------------------------------------------------- pages --

QUrlQuery MainWindow::standardQuery() const
{
    QUrlQuery query;
    ToolBox::addEncodedQueryItem(query, QStringLiteral("is_app"), QStringLiteral("1"));
    ToolBox::addEncodedQueryItem(query, QStringLiteral("app_version"), Globals::appVersion);
    ToolBox::addEncodedQueryItem(query, QStringLiteral("auth_key"), Globals::instance()->getAccount()->getAuthKey());
    return query;
}

void MainWindow::loadServicePage(Connectivity::Page page, const QUrlQuery &query)
{
    // setQuery replaces any query already in the page's address.
    QUrl url(Connectivity::instance()->getURL(page));
    url.setQuery(query);
    loadAppPage(url, QString());
}

void MainWindow::showPage(QWidget *page)
{
    if (m_pagesStack->currentWidget() != page)
        m_pagesStack->setCurrentWidget(page);
}

// Loads or shows what a frame stands for and records it as the current frame, which slot_updateGUI
// and slot_reconnectUser show again. An unhandled frame returns before the recording, leaving the
// current frame unchanged.
void MainWindow::slot_gotoFrame(FrameType frame)
{
    switch (frame) {
    case FrameType::Blank:
        // The web view receives a callback that stops it and empties it with blank HTML.
        m_appWebView->abandonPage([this] {
            m_appWebView->stop();
            m_appWebView->setHtml(QString(), QUrl());
        });
        break;
    case FrameType::Index:
        showIndex();
        break;
    case FrameType::AccountSettings:
        loadServicePage(Connectivity::MemberAccount, standardQuery());
        break;
    case FrameType::Keyring:
        loadServicePage(Connectivity::PageKeyring, standardQuery());
        break;
    case FrameType::PlayByContest:
        showNextContest();
        break;
    case FrameType::PlayByContestsList:
        loadServicePage(Connectivity::AppContestsList, standardQuery());
        break;
    case FrameType::PlayByPrizes:
        loadServicePage(Connectivity::AppPrizes, standardQuery());
        break;
    case FrameType::PlayByDetailedList:
        showContestsList();
        break;
    case FrameType::WheelGame:
        loadServicePage(Connectivity::Laroue, standardQuery());
        break;
    case FrameType::Chat:
        loadServicePage(Connectivity::Chat, standardQuery());
        break;
    case FrameType::Contact:
        loadServicePage(Connectivity::PageContact, standardQuery());
        break;
    case FrameType::ReloadUserData:
        emit sig_updateUserData(DataLoader::All, true);
        break;
    case FrameType::ShowContest:
        askContestToShow();
        break;
    case FrameType::OpenURL:
        askAddressToOpen();
        break;
    case FrameType::OpenURLWithReferer:
        askAddressAndRefererToOpen();
        break;
    case FrameType::FormsDetector:
        showFormsDetector();
        break;
    default:
        return;
    }
    m_currentFrame = frame;
}

// A member who registered less than three days ago gets the statistics of
// the home page computed afresh.
void MainWindow::showIndex()
{
    QUrlQuery query = standardQuery();
    ToolBox::addEncodedQueryItem(query, QStringLiteral("plateform"), SystemInfo::getPlatform());
    const QDateTime &registration = Globals::instance()->getAccount()->getProfile()->getRegistrationDate();
    // An unknown registration date counts as recent.
    const quint32 registered = registration.isValid() ? quint32(registration.toSecsSinceEpoch()) : 0xffffffffu;
    if (registered > quint32(Clock::currentSecsSinceEpoch()) - kRecentRegistrationSecs)
        ToolBox::addEncodedQueryItem(query, QStringLiteral("force_user_stats_reload"), QStringLiteral("1"));
    loadServicePage(Connectivity::Index, query);
}

// The proposed id is kept for the NextContest action; with no contest left the page receives -1.
void MainWindow::showNextContest()
{
    m_nextContestID = findNextContest();
    QUrlQuery query = standardQuery();
    const QString id = m_nextContestID == 0 ? QStringLiteral("-1") : QString::number(m_nextContestID);
    ToolBox::addEncodedQueryItem(query, QStringLiteral("id"), id);
    loadServicePage(Connectivity::AppContest, query);
}

// The first contest, by id, that the member has not decided on and can play:
// its organiser needs no login, or the member has one in the keyring.
uint MainWindow::findNextContest() const
{
    const Profile &profile = *Globals::instance()->getAccount()->getProfile();
    for (const DataContest &contest : profile.getContests()) {
        const auto status = profile.getContestsStatus().constFind(contest.getID());
        if (status != profile.getContestsStatus().constEnd() && status->getStatus() != DataContestStatus::New)
            continue;
        const uint manager = contest.getManagerID();
        if (manager == 0 || manager == 1 || profile.getKeyrings().contains(manager))
            return contest.getID();
    }
    return 0;
}

// The list is refreshed on each visit, not only when first shown.
void MainWindow::showContestsList()
{
    showPage(m_contestsList);
    m_contestsList->slot_updateContent();
}

// Built and added to the stack on first use; later visits reuse it.
void MainWindow::showFormsDetector()
{
    if (!m_formsDetectorUI) {
        m_formsDetectorUI = new FormsDetectorUI(this);
        m_pagesStack->addWidget(m_formsDetectorUI);
        connect(m_formsDetectorUI, &FormsDetectorUI::sig_openContestDisplay, this,
                qOverload<uint>(&MainWindow::slot_openContestDisplay));
    }
    showPage(m_formsDetectorUI);
}

void MainWindow::askContestToShow()
{
    bool ok = false;
    // Accepts 0 up to the largest int; 0, or a cancel, opens nothing.
    const int contestID = Dialogs::getInt(this, tr("Concours"), tr("ID du concours"), 0, 0, 2147483647, &ok);
    if (ok && contestID > 0)
        slot_openContestDisplay(uint(contestID), true);
}

void MainWindow::askAddressToOpen()
{
    bool ok = false;
    const QString url = Dialogs::getText(this, tr("Ouvrir une URL"), tr("URL"), QLineEdit::Normal,
                                         QStringLiteral("http://"), &ok);
    if (ok)
        slot_openURL(url, QString());
}

// Both prompts start from settings values, falling back to the test page on the service and the
// placeholder referer. A cancel at either prompt opens nothing; an empty referer gives a plain
// load.
void MainWindow::askAddressAndRefererToOpen()
{
    const LocalSettings *settings = Globals::instance()->getLocalSettings();
    const QString testPage = settings->value(QLatin1String(kRefererTestPageKey),
                                             Connectivity::instance()->getBaseURL() + QLatin1String(kRefererTestPagePath))
                                 .toString();
    bool ok = false;
    const QString url = Dialogs::getText(this, tr("Ouvrir une URL"), tr("URL"), QLineEdit::Normal, testPage, &ok);
    if (!ok)
        return;
    const QString placeholder =
        settings->value(QLatin1String(kPlaceholderRefererKey), QLatin1String(kPlaceholderReferer)).toString();
    const QString referer = Dialogs::getText(this, tr("Choisir le referer à fausser"), tr("Referer"),
                                             QLineEdit::Normal, placeholder, &ok);
    if (ok)
        slot_openURL(url, referer);
}

// ------------------------------------------------------ menu boxes --

void MainWindow::slot_showAboutWindow()
{
    // The base URL and the notice are HTML-escaped, since the box shows rich text.
    const QString site = Connectivity::instance()->getBaseURL().toHtmlEscaped();
    const QString text = QStringLiteral("<p style=\"font-size:18px\">Tolvi</p><p>Version : ") + Globals::appVersion
                         + QLatin1Char(' ') + Globals::osType + QStringLiteral(" Release</p><p>Version QtSDK : ")
                         + QStringLiteral(QT_VERSION_STR) + QStringLiteral("</p><p>Version QtWebKit : ")
                         + qWebKitVersion() + QStringLiteral("</p><p>Date de compilation : ")
                         + Globals::buildDate + QStringLiteral("</p><p>Site web : <a href=\"") + site
                         + QStringLiteral("\" title=\"Site web\">") + site + QStringLiteral("</a></p>")
                         + QStringLiteral("<p>") + Globals::legalNotice.toHtmlEscaped() + QStringLiteral("</p>");
    QMessageBox box(this);
    // Window-modal: only this window is blocked while the box shows.
    box.setWindowModality(Qt::WindowModal);
    box.setWindowTitle(tr("A propos de Tolvi"));
    box.setIconPixmap(QPixmap(QStringLiteral(":/img/resources/logo_128.png")));
    box.setTextFormat(Qt::RichText);
    box.setText(text);
    Dialogs::exec(box);
}

void MainWindow::slot_executeJavascriptOnAppFrame()
{
    // The web view is brought forward first, so the code runs on the page that is shown.
    showPage(m_appWebView);
    bool ok = false;
    const QString source = Dialogs::getText(this, tr("Executer du javascript"), tr("Source"), QLineEdit::Normal,
                                            QString(), &ok);
    if (ok && !source.isEmpty())
        m_appWebView->page()->mainFrame()->evaluateJavaScript(source);
}

// True only when the member clicks Yes.
bool MainWindow::confirmErase(const QString &text)
{
    return Dialogs::warning(this, tr("Attention"), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::slot_eraseCache()
{
    if (confirmErase(tr("Vous êtes sur le point de vider le cache de navigation de Tolvi. Voulez-vous continuer ?")))
        WebView::eraseCache();
}

void MainWindow::slot_eraseUserLocalData()
{
    if (!confirmErase(tr("Vous êtes sur le point de supprimer toutes vos données personnelles de navigation de "
                         "Tolvi. Voulez-vous continuer ?")))
        return;
    // Cookies and local storage go together, after a single confirmation.
    WebView::eraseCookies();
    WebView::eraseLocalStorage();
}
