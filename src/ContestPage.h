#ifndef CONTESTPAGE_H
#define CONTESTPAGE_H

#include "ContestWatcher.h"
#include "DataContest.h"
#include "DataContestStatus.h"

#include <QFrame>
#include <QList>
#include <QNetworkCookie>
#include <QPointer>
#include <QString>

class Account;
class ContestWebView;
class NetworkCookieJar;
class QGraphicsView;
class QLabel;
class QPushButton;
class QShortcut;
class QTextEdit;
class QTimer;
class QWebView;
class TolviEncoderJS;

// The frame in which the member plays one contest, laid by the main window
// over its own content and kept for the window's whole life. A black header
// shows the current step (its picture, its instructions, previous and next),
// the member's decisions (ignore, bookmark, report a problem, reload, leave)
// and a line about the contest; below it the contest's pages play in a
// ContestWebView. Administrators also get the encoder mode (the service's
// action editor beside the contest) and a full reload.
//
// How the main window drives it:
//  - construct it with the main window as parent, which must offer the slots
//    slot_loadingBarBegin(), slot_loadingBarProgress(int) and
//    slot_loadingBarFinish(bool): they receive the contest view's loads (a
//    parent without them gets nothing);
//  - loadContest(contest, showBookmark) opens a contest and shows the page;
//    slot_closeContest() leaves it without deciding anything, whatever its
//    page asks; pageLetsGo() first, where the member chose to leave;
//  - updateGUI(account) whenever the member's data changes.
// What it announces (every id is that of the contest on the page):
//  - sig_setContestStatus(id, status): the member finished (Played),
//    bookmarked (Bookmarked or New) or ignored (Ignored) the contest; the
//    page sends nothing to the service itself;
//  - sig_fullReload(id): the member's data must be loaded again and this
//    contest opened afresh (the page is already closed);
//  - sig_contestClosed(id): the page is hidden, after any decision or none.
class ContestPage : public QFrame
{
    Q_OBJECT

public:
    explicit ContestPage(QWidget *parent);
    ~ContestPage() override;

    void loadContest(const DataContest &contest, bool showBookmark);
    void updateGUI(const Account &account);

    // Whether the contest's page lets the member leave it (its leave prompt
    // asked, when it has one): the member's own ways out ask it first.
    bool pageLetsGo();

    // The contest on the page; an empty record (id 0) while none is open.
    const DataContest &getContest() const { return m_contest; }
    uint getCurrentAction() const { return m_currentAction; }
    bool isEncoderMode() const { return m_encoderMode; }
    ContestWebView *getContestWebView() const { return m_contestWebView; }
    QWebView *getEncoderWebView() const { return m_encoderWebView; }

signals:
    void sig_contestClosed(uint contestID);
    void sig_setContestStatus(uint contestID, DataContestStatus::Type status);
    void sig_fullReload(uint contestID);

public slots:
    void slot_closeContest();

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void slot_leaveContest();
    void slot_startActionsAreaBlinking();
    void slot_stopActionsAreaBlinking();
    void slot_gotoNextAction();
    void slot_gotoPreviousAction();
    void slot_resetContestFrame();
    void slot_showContestErrorDialog();
    void slot_ignore();
    void slot_bookmark();
    void slot_updateInfosTextFadeIn();
    void slot_showLoadingNotification();
    void slot_hideLoadingNotification();
    void slot_fullReload();
    void slot_reloadEncoder();
    void slot_processStarted();
    void slot_processEnded(bool success);
    void slot_toggleEncoderMode();
    void slot_encoderWebViewLoaded(bool ok);

private:
    void setupWidgets();
    void layoutHeader();
    void connectHeaderButtons();
    QPushButton *makeButton(const char *name, const QSize &size, const QString &styleSheet,
                            const QString &toolTip, QWidget *parent);
    QLabel *makeCaption(const char *name, const QString &text);
    void createShortcuts(bool admin);
    void connectParentLoadingBar(QWidget *parent);
    void layoutChildren();

    void showCurrentAction();
    QString instructionsTable(const QString &description) const;
    DataContestStatus::Type getContestStatus() const;
    void updateBookmarkButton();
    void updateContestInfos();
    void enablePrivateBrowsing();
    void disablePrivateBrowsing();
    void setPrivateWebSettings(bool enabled);

    void startInfosTextFadeIn();
    void endInfosTextFadeIn();
    void showProcessIcon();
    void showAutofillButton();
    void hideAutofillButton();
    void attachAutofillShortcuts();
    void detachAutofillShortcuts();
    void buildEncoderWebView();
    QString getEncoderURL() const;

    static const QStringList &countryFlagCodes();

    QWidget *m_headerWidget = nullptr;
    QGraphicsView *m_stepDisplay = nullptr;
    QTextEdit *m_actionsDisplay = nullptr;
    QPushButton *m_previousActionButton = nullptr;
    QPushButton *m_nextActionButton = nullptr;
    QPushButton *m_ignoreContestButton = nullptr;
    QPushButton *m_favorisButton = nullptr;
    QLabel *m_contestID = nullptr;
    QPushButton *m_encoderButton = nullptr;
    QLabel *m_encoderLabel = nullptr;
    QPushButton *m_fullReloadSubmitterButton = nullptr;
    QLabel *m_fullReloadSubmitterLabel = nullptr;
    QPushButton *m_issueSubmitterButton = nullptr;
    QLabel *m_issueSubmitterLabel = nullptr;
    QPushButton *m_resetContestButton = nullptr;
    QLabel *m_resetContestLabel = nullptr;
    QPushButton *m_closeContestButton = nullptr;
    QLabel *m_closeContestLabel = nullptr;
    QLabel *m_contestInfosDisplay = nullptr;
    ContestWebView *m_contestWebView = nullptr;
    QWebView *m_encoderWebView = nullptr;
    TolviEncoderJS *m_encoderJS = nullptr;

    DataContest m_contest;
    uint m_currentAction = 1;
    uint m_loadTime = 0;
    uint m_lastActionTime = 0;

    QShortcut *m_emailShortcut = nullptr;
    QShortcut *m_autofillShortcut = nullptr;
    // F5, F6 and F11: live for administrators only.
    QList<QShortcut *> m_adminShortcuts;

    int m_blinkTimerID = 0;
    float m_blinkProgress = 0;
    QTimer *m_fadeTimer = nullptr;
    int m_fadeLevel = 0;
    QPushButton *m_autofillButton = nullptr;
    QLabel *m_processIcon = nullptr;
    QLabel *m_loadingLabel = nullptr;
    QLabel *m_loadingAnimation = nullptr;
    // Ends the loading notice; bound to the page, stopped by a close.
    QTimer *m_loadingNoticeTimer = nullptr;

    ContestWatcher m_contestWatcher;
    bool m_encoderMode = false;
    // The member's cookies, kept aside while a contest that wants none
    // plays: taken once, put back at close, whatever reloads said meanwhile.
    bool m_cookiesSetAside = false;
    QList<QNetworkCookie> m_memberCookies;
    QPointer<NetworkCookieJar> m_cookieJar;
    bool m_encoderReloadPending = false;
};

#endif // CONTESTPAGE_H
