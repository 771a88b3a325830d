#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "Connectivity.h"
#include "ContestStatusOutbox.h"
#include "DataContestStatus.h"
#include "DataLoader.h"
#include "FrameType.h"
#include "HTMLAppCommand.h"
#include "SpecialActionType.h"

#include <QMainWindow>
#include <QString>
#include <QSystemTrayIcon>
#include <QUrlQuery>

class Account;
class AppWebView;
class Arguments;
class ContestPage;
class ContestsList;
class FormsDetectorUI;
class NavigationMenu;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QStackedWidget;
class QTextEdit;
class QUrl;

// The window the member works in once logged in: a menu bar, the navigation
// bar, a stack of pages (the service's HTML application, the native contest
// list and, for administrators, the forms detector page) and a status bar
// with the version and the loading area. The contest page is laid over all
// of it while a contest is played.
//
// It is also where the member's decisions on contests end: every status
// change goes through slot_setContestStatus, which records it in the profile
// and queues it for the service; a timer delivers the queue, and what the
// service has not heard of when the member's session ends is kept for the
// same member's next login.
//
// The application object builds it once, after the first login, and keeps it
// (hidden) across logouts.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(const Arguments &arguments);
    ~MainWindow() override;

    void updateGUI(const Account &account);
    void lockInterface();
    void unlockInterface();
    void addGotoMenuAction(QMenu *menu, const QString &text, FrameType frame, const char *slot);
    void fitToWindow();
    void hideToTray();

    // Where every logout passes before the account is cleared: the open
    // contest is closed, the statuses go out if the service can be reached,
    // and what is left waits for the same member's next login.
    void closeSession();

    // Whether the desktop offers a tray to hide in; closing the window only
    // minimises it when not. Set by whoever owns the tray icon.
    void setTrayAvailable(bool available);

    FrameType getCurrentFrame() const { return m_currentFrame; }

signals:
    void sig_updateUserData(DataLoader::SetType set, bool force);
    void sig_disconnectUser();
    void sig_quit();
    void sig_notify(const QString &title, const QString &message, QSystemTrayIcon::MessageIcon icon, int delay);
    void sig_openProxyDialog();
    void sig_fullReload(uint contestID);

public slots:
    void slot_gotoFrame(FrameType frame);
    void slot_openContestDisplay(uint contestID, bool requestFromServer);
    void slot_openContestDisplay(uint contestID);
    void slot_reconnectUser();
    void slot_updateGUI();

private slots:
    void slot_doSpecialAction(uint contestID, SpecialActionType specialAction);
    void slot_executeHTMLAppCommand(const HTMLAppCommand &command);
    void slot_openTutorial();
    void slot_contestClosed(uint contestID);
    void slot_showAboutWindow();
    void slot_executeJavascriptOnAppFrame();
    void slot_loadingBarBegin();
    void slot_loadingBarProgress(int value);
    void slot_loadingBarFinish(bool state);
    void slot_dontPromptIgnoreNotificationAgain(int state);
    void slot_eraseCache();
    void slot_eraseUserLocalData();
    bool slot_setContestStatus(uint contestID, DataContestStatus::Type status);
    void slot_goBack(const QString &referer);
    void slot_openURL(const QString &url, const QString &forceReferer);
    void slot_openURL(const QString &url);
    void slot_openURLWithDeviceBrowser(const QString &url);

protected:
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Construction.
    void setUpForm();
    void initLoadingBar();
    void addNavigationToolBar();
    void connectPages();
    void addAction(QMenu *menu, const QString &text, void (MainWindow::*receiver)());
    void addSignalAction(QMenu *menu, const QString &text, void (MainWindow::*signal)());

    // Statuses.
    bool confirmIgnore();
    bool finishTutorialTour(Account &account, uint status);
    bool flushContestStatusList();
    void followStatusChange(uint contestID);
    void remindContestsLeft(const char *function);

    // Contests, addresses and page commands.
    bool checkIncompleteProfile();
    void closeOpenContest();
    QUrl checkedAddress(const QString &url, const char *function);
    void loadAppPage(const QUrl &url, const QString &referer);
    void eraseOnCommand(const HTMLAppCommand &command);
    void acknowledgeCommand(const HTMLAppCommand &command);
    bool beginServiceWait(const char *function, const char *what);

    // Pages.
    QUrlQuery standardQuery() const;
    void loadServicePage(Connectivity::Page page, const QUrlQuery &query);
    void showIndex();
    void showNextContest();
    uint findNextContest() const;
    void showContestsList();
    void showFormsDetector();
    void askContestToShow();
    void askAddressToOpen();
    void askAddressAndRefererToOpen();
    void showPage(QWidget *page);
    bool confirmErase(const QString &text);

    const Arguments &m_arguments;
    int m_participationTimerId = 0;
    int m_reminderTimerId = 0;
    ContestStatusOutbox m_outbox;
    QMenuBar *m_menus = nullptr;
    NavigationMenu *m_navigationMenu = nullptr;
    AppWebView *m_appWebView = nullptr;
    FrameType m_currentFrame = FrameType::Index;
    ContestPage *m_contestPage = nullptr;
    FormsDetectorUI *m_formsDetectorUI = nullptr;
    // The contest that the next-contest page proposes (its id), 0 for none.
    uint m_nextContestID = 0;
    ContestsList *m_contestsList = nullptr;
    QStackedWidget *m_pagesStack = nullptr;
    QProgressBar *m_loadingBar = nullptr;
    QLabel *m_loadingLabel = nullptr;
    QStackedWidget *m_loadingArea = nullptr;
    qint64 m_lastCacheErase = 0;
    qint64 m_lastCookiesErase = 0;
    qint64 m_lastLocalStorageErase = 0;
    QTextEdit *m_lockOverlay = nullptr;
    bool m_trayAvailable;
    // Set while a contest fetch or a re-login waits for the service.
    bool m_waitingForService = false;
};

#endif // MAINWINDOW_H
