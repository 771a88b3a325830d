/*
 * Drives the page on which a member plays one contest: a header with step instructions, navigation
 * and tool buttons sits above the contest's web view, and administrators can open an encoder
 * editor beside it. loadContest copies the contest, sets the member's cookies aside when the
 * contest wants a clean jar, loads the page and shows step 1. The next and previous buttons walk
 * the contest's steps, and each step is shown through showCurrentAction, which also hands it to
 * the web view. Leaving, ignoring, finishing and a full reload all end in slot_closeContest, which
 * hides the page, restores the cookies, stops the animations and emits the contest's id before
 * clearing it. The header's blinking, text fade and loading notice run on timers that closing
 * stops.
 */
#include "ContestPage.h"

#include "Account.h"
#include "Clock.h"
#include "Connectivity.h"
#include "ContestDisplay.h"
#include "ContestErrorDialog.h"
#include "ContestWebView.h"
#include "DataLoader.h"
#include "Dialogs.h"
#include "Globals.h"
#include "NetworkAccessManager.h"
#include "NetworkCookieJar.h"
#include "Profile.h"
#include "ServerSettings.h"
#include "TolviEncoderJS.h"
#include "ToolBox.h"
#include "WebPage.h"

#include <QDebug>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QNetworkCookieJar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QTimerEvent>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

namespace {

// Height of the black header band that paintEvent fills and below which layoutChildren places the
// web views; the header widget sits 2 px inside it, at 136 px.
const int kHeaderHeight = 140;
// Gap kept between a bottom-right overlay (autofill button or process icon) and the page's right
// and bottom edges.
const int kCornerMargin = 16;
// Vertical shift of the loading text above the web view's centre, and of its animation below it.
const int kNoticeOffset = 24;
// The tutorial contest, which the main window opens itself: it cannot be
// ignored.
const uint kTutorialContestID = 14628;
// Resets the actions area to plain white once its blinking stops.
const QString kWhite = QStringLiteral("background-color:rgb(255, 255, 255)");

// Timers of the page's animations, by their names for the clock.
int blinkInterval() { return Clock::interval(QStringLiteral("contestPageBlink"), 10); }
int fadeInterval() { return Clock::interval(QStringLiteral("contestPageFade"), 10); }
int loadingNoticeInterval() { return Clock::interval(QStringLiteral("contestPageLoadingNotice"), 1500); }

QFont appFont(int pointSize)
{
    return QFont(Globals::appFontFamily, pointSize);
}

// A header button on one picture in its four states.
QString fourStateStyle(const QString &image, bool darkBackground)
{
    // Example: image "btn_ignore" gives btn_ignore.png at rest, btn_ignore_over.png under the
    // pointer, btn_ignore_pressed.png while pressed and btn_ignore_off.png when disabled; a dark
    // background adds the lower band's fill behind transparent parts.
    return QStringLiteral("QPushButton {border:transparent;%1background-image:url(:/img/resources/%2.png)}"
                          "QPushButton:hover {background-image: url(:img/resources/%2_over.png)}"
                          "QPushButton:pressed {background-image: url(:img/resources/%2_pressed.png)}"
                          "QPushButton:disabled {background-image: url(:img/resources/%2_off.png)}")
        .arg(darkBackground ? QStringLiteral("background-color:#181b22;") : QString(), image);
}

// The previous and next buttons, whose picture changes with the step.
QString stepButtonStyle(const QString &image)
{
    // Same four pictures on a transparent background; showCurrentAction builds names per step, so
    // step 2 gives btn_step2_next.png and its variants.
    return QStringLiteral("QPushButton {background-color:transparent;border:transparent;"
                          "background-image:url(:img/resources/%1.png);}"
                          "QPushButton:hover {background-image:url(:img/resources/%1_over.png);}"
                          "QPushButton:pressed {background-image:url(:img/resources/%1_pressed.png);}"
                          "QPushButton:disabled {background-image:url(:img/resources/%1_off.png);}")
        .arg(image);
}

// Instruction lines come from the service: they must not become markup of
// their own, but their quotes stay for the formatter's bold passages.
QString escapeMarkup(QString text)
{
    // The ampersand goes first: replaced later, it would turn the &lt; and &gt; just written into
    // &amp;lt; and &amp;gt;.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

// Fixed-size gap in a header row; only the horizontal policy varies, and the vertical one stays
// Minimum.
QSpacerItem *spacer(int width, int height, QSizePolicy::Policy horizontal = QSizePolicy::Minimum)
{
    return new QSpacerItem(width, height, horizontal, QSizePolicy::Minimum);
}

template<typename Box>
Box *box(QWidget *owner = nullptr, int spacing = 0)
{
    // Installed on the owner when one is given; otherwise the caller adds the layout to another.
    // There are no margins, so the header's pixel sizes add up exactly.
    auto *layout = new Box(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QLayout *captionColumn(QPushButton *button, QLabel *caption)
{
    // Button centred above its caption, as each tool in the header's tool row.
    auto *column = box<QVBoxLayout>();
    column->addWidget(button, 0, Qt::AlignCenter);
    column->addWidget(caption, 0, Qt::AlignCenter);
    return column;
}

bool isStepAutofilledByButton(DataContestStep::AutofillMode mode)
{
    // The autofill modes for which the floating autofill button is offered when the server
    // settings enable it.
    return mode == DataContestStep::OnlineDetection || mode == DataContestStep::OfflineDetection
           || mode == DataContestStep::AutofillLibJSCache;
}

bool useAutofillButton()
{
    // Read on every call, so a change in the server settings counts from the next step shown.
    return Globals::instance()->getServerSettings()->useAutofillButton();
}

QPoint bottomRightCorner(const QWidget *page, const QWidget *child)
{
    // Example: a 1000 × 700 page and a 128 × 128 button give (856, 556).
    return QPoint(page->width() - child->width() - kCornerMargin, page->height() - child->height() - kCornerMargin);
}

} // namespace

ContestPage::ContestPage(QWidget *parent)
    : QFrame(parent)
{
    // Header widgets come first and the web view after; createShortcuts below connects keys to the
    // web view, so it must run once the view exists.
    setupWidgets();

    m_contestWebView = new ContestWebView(this);
    connect(m_contestWebView, &ContestWebView::sig_processStarted, this, &ContestPage::slot_processStarted);
    connect(m_contestWebView, &ContestWebView::sig_processEnded, this, &ContestPage::slot_processEnded);
    connect(m_contestWebView, &ContestWebView::sig_closeContest, this, &ContestPage::slot_closeContest);

    // Admin keys start enabled or not from the account at construction; updateGUI switches them
    // later.
    createShortcuts(Globals::instance()->getAccount()->isAdmin());
    connectParentLoadingBar(parent);
    // The page stays hidden until loadContest shows it.
    hide();
    connect(m_contestWebView, &ContestWebView::sig_startActionsAreaBlinking, this,
            &ContestPage::slot_startActionsAreaBlinking);
    connect(m_contestWebView, &ContestWebView::sig_stopActionsAreaBlinking, this,
            &ContestPage::slot_stopActionsAreaBlinking);

    // Single-shot: the loading notice leaves after its interval even while the page still loads,
    // and each new notice starts the count anew.
    m_loadingNoticeTimer = new QTimer(this);
    m_loadingNoticeTimer->setSingleShot(true);
    connect(m_loadingNoticeTimer, &QTimer::timeout, this, &ContestPage::slot_hideLoadingNotification);
}

ContestPage::~ContestPage()
{
    // A window closed in the middle of a private contest: the member's
    // cookies must be in the jar when it is saved.
    disablePrivateBrowsing();
}

const QStringList &ContestPage::countryFlagCodes()
{
    // The flags the contest line can show, in the order shown; a contest's other country codes get
    // no flag.
    static const QStringList codes = {QStringLiteral("fr"), QStringLiteral("be"), QStringLiteral("ca"),
                                      QStringLiteral("ch"), QStringLiteral("lu")};
    return codes;
}

QPushButton *ContestPage::makeButton(const char *name, const QSize &size, const QString &styleSheet,
                                     const QString &toolTip, QWidget *parent)
{
    // The parent may be null; the bookmark button gets its parent from the band layout it is added
    // to.
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(size);
    button->setStyleSheet(styleSheet);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *ContestPage::makeCaption(const char *name, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setFont(appFont(10));
    return label;
}

void ContestPage::setupWidgets()
{
    // Sizes of the lower band's step buttons and of the white band's tool buttons.
    const QSize wide(135, 36);
    const QSize tool(30, 28);
    const QString stepStyle = QStringLiteral("border:transparent;background-color:#181b22;");

    // Shows the picture of the current step, which showCurrentAction sets.
    m_stepDisplay = new QGraphicsView(this);
    m_stepDisplay->setObjectName(QStringLiteral("m_stepDisplay"));
    m_stepDisplay->setFixedSize(27, 136);

    m_actionsDisplay = new QTextEdit(this);
    m_actionsDisplay->setObjectName(QStringLiteral("m_actionsDisplay"));
    m_actionsDisplay->setFixedHeight(100);
    m_actionsDisplay->setContentsMargins(0, 0, 0, 0);
    m_actionsDisplay->setReadOnly(true);
    m_actionsDisplay->setFrameShape(QFrame::NoFrame);
    m_actionsDisplay->setAlignment(Qt::AlignTop);
    m_actionsDisplay->setFont(appFont(12));
    m_actionsDisplay->setToolTip(tr("Les actions à réaliser dans le formulaire du concours."));

    // The step buttons start with a plain dark style; showCurrentAction gives them their step
    // pictures.
    m_previousActionButton = makeButton("m_previousActionButton", wide, stepStyle,
                                        tr("Permet de revenir à l'action précédente."), this);
    m_nextActionButton = makeButton("m_nextActionButton", wide, stepStyle,
                                    tr("Permet de passer à l'action suivant et/ou terminer le concours."), this);
    m_ignoreContestButton = makeButton("m_ignoreContestButton", wide, fourStateStyle(QStringLiteral("btn_ignore"), true),
                                       tr("Permet d'ignorer ce concours et de revenir à la liste."), this);
    // Its star picture follows the contest's status: updateBookmarkButton replaces this style when
    // a contest is loaded with bookmarking shown.
    m_favorisButton = makeButton(
        "m_favorisButton", QSize(32, 32),
        QStringLiteral("QPushButton {border:transparent;color:#FFFFFF;background-color:#181b22;"
                       "background-image:url(:/img/resources/star_off_32.png)}"),
        tr("En mettant un concours en favoris, celui-ci restera dans votre liste de concours à jouer même si "
           "vous le marquez comme fini. Cela est utile pour les concours où vous pouvez jouer tous les jours "
           "par exemple."),
        nullptr);

    // Reads "ID :" until updateContestInfos writes the loaded contest's id.
    m_contestID = new QLabel(QStringLiteral("ID :"), this);
    m_contestID->setObjectName(QStringLiteral("m_contestID"));
    m_contestID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_contestID->setFont(appFont(12));
    m_contestID->setToolTip(tr("L'ID du concours. Ce chiffre unique permet d'identifier facilement un concours."));

    m_issueSubmitterButton = makeButton(
        "m_issueSubmitterButton", tool, fourStateStyle(QStringLiteral("btn_trouble"), false),
        tr("Si vous rencontrez un souci avec le concours, vous pouvez nous le faire parvenir par ici."), this);
    m_issueSubmitterLabel = makeCaption("m_issueSubmitterLabel", tr("Un souci ?"));
    m_resetContestButton = makeButton("m_resetContestButton", tool, fourStateStyle(QStringLiteral("btn_reload"), false),
                                      tr("Permet de recharger le concours depuis le début."), this);
    m_resetContestLabel = makeCaption("m_resetContestLabel", QStringLiteral("Recharger"));
    m_closeContestButton = makeButton("m_closeContestButton", tool, fourStateStyle(QStringLiteral("btn_back"), false),
                                      tr("Permet de fermer le concours sans le terminer ou l'ignorer."), this);
    m_closeContestLabel = makeCaption("m_closeContestLabel", tr("Retour"));

    m_contestInfosDisplay = new QLabel(this);
    m_contestInfosDisplay->setObjectName(QStringLiteral("m_contestInfosDisplay"));
    m_contestInfosDisplay->setFixedHeight(40);
    m_contestInfosDisplay->setTextFormat(Qt::RichText);
    m_contestInfosDisplay->setFont(appFont(10));
    m_contestInfosDisplay->setStyleSheet(
        QStringLiteral("background-color:#181b22;color:#FFFFFF;text-align:right"));

    // The encoder and XML+Refresh tools are built for every member; updateGUI shows them to
    // administrators only.
    m_encoderButton = makeButton("m_encoderButton", tool, fourStateStyle(QStringLiteral("btn_encoder"), false),
                                 QString(), this);
    m_encoderLabel = makeCaption("m_encoderLabel", tr("Mode encodeur"));
    m_fullReloadSubmitterButton = makeButton("m_fullReloadSubmitterButton", tool,
                                             fourStateStyle(QStringLiteral("btn_reload"), false), QString(), this);
    m_fullReloadSubmitterLabel = makeCaption("m_fullReloadSubmitterLabel", tr("XML+Refresh"));

    // Layout first, then connections, both over the widgets just made.
    layoutHeader();
    connectHeaderButtons();
}

// The step picture on the left; on its right a white band (instructions,
// contest id, tools) above a dark one (steps, decisions, the contest's line).
void ContestPage::layoutHeader()
{
    // Tools from left to right, with a 16 px margin at both ends and 16 px between them.
    auto *toolRow = box<QHBoxLayout>(nullptr, 16);
    toolRow->addItem(spacer(16, 20));
    toolRow->addLayout(captionColumn(m_encoderButton, m_encoderLabel));
    toolRow->addLayout(captionColumn(m_fullReloadSubmitterButton, m_fullReloadSubmitterLabel));
    toolRow->addLayout(captionColumn(m_issueSubmitterButton, m_issueSubmitterLabel));
    toolRow->addLayout(captionColumn(m_resetContestButton, m_resetContestLabel));
    toolRow->addLayout(captionColumn(m_closeContestButton, m_closeContestLabel));
    toolRow->addItem(spacer(16, 20));

    auto *rightColumn = box<QVBoxLayout>();
    rightColumn->addWidget(m_contestID);
    rightColumn->addLayout(toolRow, 1);

    auto *upperBand = new QWidget(this);
    upperBand->setFixedHeight(100);
    upperBand->setStyleSheet(QStringLiteral("QWidget {background-color:#FFFFFF}"));
    auto *upper = box<QHBoxLayout>(upperBand);
    upper->addWidget(m_actionsDisplay, 1);
    // Keeps the instructions from taking the right column's width.
    upper->addItem(spacer(0, 100, QSizePolicy::Maximum));
    upper->addLayout(rightColumn);

    auto *lowerBand = new QWidget(this);
    lowerBand->setFixedHeight(36);
    lowerBand->setStyleSheet(QStringLiteral("QWidget {background-color:#181b22}"));
    auto *lower = box<QHBoxLayout>(lowerBand);
    lower->addItem(spacer(8, 36));
    lower->addWidget(m_previousActionButton);
    lower->addItem(spacer(8, 36));
    lower->addWidget(m_nextActionButton);
    lower->addItem(spacer(40, 36));
    lower->addWidget(m_ignoreContestButton);
    lower->addItem(spacer(60, 36));
    lower->addWidget(m_favorisButton);
    // Pushes the contest line to the right end of the band.
    lower->addItem(spacer(80, 36, QSizePolicy::Maximum));
    lower->addWidget(m_contestInfosDisplay);

    m_headerWidget = new QWidget(this);
    auto *grid = new QGridLayout(m_headerWidget);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // The step picture spans both bands on the left; the two bands share column 1.
    grid->addWidget(m_stepDisplay, 0, 0, 2, 1);
    grid->addWidget(upperBand, 0, 1);
    grid->addWidget(lowerBand, 1, 1);
    m_headerWidget->show();
}

void ContestPage::connectHeaderButtons()
{
    // Close asks the page first through slot_leaveContest; the web view's own sig_closeContest
    // goes straight to slot_closeContest.
    connect(m_closeContestButton, &QPushButton::clicked, this, &ContestPage::slot_leaveContest);
    connect(m_ignoreContestButton, &QPushButton::clicked, this, &ContestPage::slot_ignore);
    connect(m_nextActionButton, &QPushButton::clicked, this, &ContestPage::slot_gotoNextAction);
    connect(m_previousActionButton, &QPushButton::clicked, this, &ContestPage::slot_gotoPreviousAction);
    connect(m_resetContestButton, &QPushButton::clicked, this, &ContestPage::slot_resetContestFrame);
    connect(m_encoderButton, &QPushButton::clicked, this, &ContestPage::slot_toggleEncoderMode);
    connect(m_fullReloadSubmitterButton, &QPushButton::clicked, this, &ContestPage::slot_fullReload);
    connect(m_issueSubmitterButton, &QPushButton::clicked, this, &ContestPage::slot_showContestErrorDialog);
    connect(m_favorisButton, &QPushButton::clicked, this, &ContestPage::slot_bookmark);
}

void ContestPage::createShortcuts(bool admin)
{
    // Auto-repeat is off, so holding a key triggers its action once.
    auto make = [this](int key, const QString &help) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setAutoRepeat(false);
        shortcut->setWhatsThis(help);
        return shortcut;
    };
    m_emailShortcut = make(Qt::Key_F1, tr("Introduit un email partagé."));
    m_autofillShortcut = make(Qt::Key_F2, tr("Execute l'auto-remplissage du formulaire."));
    // F1 and F2 are connected through attachAutofillShortcuts, so a running process can detach
    // them and its end attach them again.
    attachAutofillShortcuts();

    QShortcut *offline = make(Qt::Key_F5, tr("Lance une détection automatique (Analyseur offline)."));
    connect(offline, &QShortcut::activated, m_contestWebView, &ContestWebView::slot_forceOfflineAutodetection);
    QShortcut *online = make(Qt::Key_F6, tr("Lance une détection automatique (Analyseur online)."));
    connect(online, &QShortcut::activated, m_contestWebView, &ContestWebView::slot_forceOnlineAutodetection);
    QShortcut *status = make(Qt::Key_F11, tr("Affichage du status de l'action."));
    connect(status, &QShortcut::activated, m_contestWebView, &ContestWebView::slot_printActionInformations);
    // Kept so that updateGUI can switch these three keys with the account's rights.
    m_adminShortcuts = {offline, online, status};
    for (QShortcut *shortcut : qAsConst(m_adminShortcuts))
        shortcut->setEnabled(admin);

    // Escape belongs to every member and stays connected whatever the process state.
    QShortcut *escape = make(Qt::Key_Escape, tr("Interrompt la complétion des formulaires."));
    connect(escape, &QShortcut::activated, m_contestWebView,
            qOverload<>(&ContestWebView::slot_interruptProcess));
}

// The main window's progress bar follows the contest's loads.
void ContestPage::connectParentLoadingBar(QWidget *parent)
{
    if (!parent)
        return;
    // Connected by name because the parent's type is not known here: a parent without one of these
    // slots just misses that link, with no connection warning.
    const struct {
        const char *signal;
        const char *slot;
    } links[] = {
        {SIGNAL(loadStarted()), SLOT(slot_loadingBarBegin())},
        {SIGNAL(loadProgress(int)), SLOT(slot_loadingBarProgress(int))},
        {SIGNAL(loadFinished(bool)), SLOT(slot_loadingBarFinish(bool))},
    };
    for (const auto &link : links) {
        // The macros' first character tells a signal from a slot.
        if (parent->metaObject()->indexOfSlot(link.slot + 1) >= 0)
            connect(m_contestWebView, link.signal, parent, link.slot);
    }
}

// ---------------------------------------------------------------------------
// Contest lifecycle

void ContestPage::loadContest(const DataContest &contest, bool showBookmark)
{
    // Resets the blink cycle and ends any fade still running from a previous contest.
    m_blinkProgress = 0;
    endInfosTextFadeIn();

    m_contest = contest;
    // Zeroed while loading; set again at the end, once the page shows.
    m_loadTime = 0;
    m_lastActionTime = 0;
    // Steps are numbered from 1, the key of the first step in the contest's step map.
    m_currentAction = 1;

    // Done before the page loads, so the contest's pages see an empty jar while the member's
    // cookies wait aside until close.
    if (m_contest.appDeletesCookies())
        enablePrivateBrowsing();
    m_contestWebView->loadContestPage(m_contest);
    // An open encoder view follows to the new contest's id.
    if (m_encoderMode && m_encoderWebView)
        m_encoderWebView->load(QUrl(getEncoderURL()));

    m_favorisButton->setVisible(showBookmark);
    // The bookmark state is read from the profile only when the button is shown.
    if (showBookmark)
        updateBookmarkButton();
    updateContestInfos();
    showCurrentAction();
    startInfosTextFadeIn();
    // Records the contest as running; ContestWatcher::stop in slot_closeContest ends the record.
    m_contestWatcher.start(m_contest.getID());

    show();
    raise();
    slot_showLoadingNotification();
    // The 2-second wait of slot_gotoNextAction counts from here, so a member's click on next
    // within 2 seconds of the page showing is refused.
    m_loadTime = uint(Clock::currentSecsSinceEpoch());
    m_lastActionTime = m_loadTime;
}

bool ContestPage::pageLetsGo()
{
    // The guard is read after the call: should the page be destroyed during it, the answer is
    // false and callers touch none of its members.
    const QPointer<ContestPage> alive(this);
    const bool letGo = m_contestWebView->pageLetsGo();
    return alive && letGo;
}

void ContestPage::slot_leaveContest()
{
    if (pageLetsGo())
        slot_closeContest();
}

void ContestPage::slot_closeContest()
{
    // Hidden first; the web view then drops the contest's page for its loading page.
    hide();
    m_contestWebView->showLoadingPage();
    ContestWatcher::stop();
    // Clears what the contest left in the jar and puts the member's cookies back; it does nothing
    // when none were set aside.
    disablePrivateBrowsing();
    if (m_processIcon)
        m_processIcon->hide();
    // Nothing of the animations outlives the contest.
    slot_stopActionsAreaBlinking();
    endInfosTextFadeIn();
    m_loadingNoticeTimer->stop();
    slot_hideLoadingNotification();

    // Emitted before the copy is cleared, so the id is still the contest's.
    emit sig_contestClosed(m_contest.getID());
    m_contest.clear();
}

void ContestPage::updateGUI(const Account &account)
{
    const bool admin = account.isAdmin();
    // The encoder and XML+Refresh tools, and the F5, F6 and F11 keys, follow the account's rights.
    m_encoderButton->setVisible(admin);
    m_encoderLabel->setVisible(admin);
    m_fullReloadSubmitterButton->setVisible(admin);
    m_fullReloadSubmitterLabel->setVisible(admin);
    for (QShortcut *shortcut : qAsConst(m_adminShortcuts))
        shortcut->setEnabled(admin);
    if (!admin) {
        // A member without rights leaves encoder mode, which also stops and hides its view.
        if (m_encoderMode)
            slot_toggleEncoderMode();
        // While a contest plays, the running record is this run's own.
        if (m_contest.getID() == 0)
            ContestWatcher::checkForCrashedContest();
    }
    m_contestWebView->updateGUI(account);
    qDebug() << "[" << Q_FUNC_INFO << "] GUI updated !";
}

void ContestPage::enablePrivateBrowsing()
{
    // Taken only once: a second call while private would take the contest's cookies as the
    // member's.
    if (m_cookiesSetAside)
        return;
    // The jar is remembered so the cookies go back into the same jar.
    m_cookieJar = Connectivity::instance()->getCookieJar();
    m_memberCookies = m_cookieJar->takeCookies();
    m_cookiesSetAside = true;
    setPrivateWebSettings(true);
    qDebug() << "[" << Q_FUNC_INFO << "] Private browsing enabled.";
}

void ContestPage::disablePrivateBrowsing()
{
    if (!m_cookiesSetAside)
        return;
    // What the contest's pages left in the jar goes, even when the member
    // had no cookies of their own.
    if (m_cookieJar) {
        m_cookieJar->clearCookies();
        m_cookieJar->putBackCookies(m_memberCookies);
    }
    m_memberCookies.clear();
    m_cookiesSetAside = false;
    setPrivateWebSettings(false);
    qDebug() << "[" << Q_FUNC_INFO << "] Private browsing disabled.";
}

void ContestPage::setPrivateWebSettings(bool enabled)
{
    QWebSettings *settings = m_contestWebView->settings();
    // Private browsing also turns local storage off, so a contest that wants a clean jar keeps
    // nothing in the page's storage either.
    settings->setAttribute(QWebSettings::PrivateBrowsingEnabled, enabled);
    settings->setAttribute(QWebSettings::LocalStorageEnabled, !enabled);
}

void ContestPage::updateContestInfos()
{
    // Right-aligned: flags and dates, then the escaped title on a second line.
    QString text = QStringLiteral("<p align=\"right\">");
    const QStringList &countries = m_contest.getCountries();
    // No country means every country, shown as one earth picture.
    if (countries.isEmpty()) {
        text += QStringLiteral("<img src=\":img/resources/index_flag_earth.png\" alt=\"WORLD\" width=\"16\" "
                               "heigth=\"16\"/>&nbsp;");
    } else {
        // Example: countries {"be", "fr", "de"} give the fr flag, then be; de has no picture and
        // is skipped.
        for (const QString &code : countryFlagCodes()) {
            if (countries.contains(code))
                text += QStringLiteral(" <img src=\":img/resources/index_flag_%1.png\" width=\"16\" "
                                       "heigth=\"8\"/>&nbsp;")
                            .arg(code);
        }
    }
    const QString dateFormat = QStringLiteral("dd/MM/yyyy");
    text += QStringLiteral("&nbsp;&nbsp;")
            + tr("Du %1 au %2").arg(m_contest.getBeginingDate().toString(dateFormat),
                                    m_contest.getEndingDate().toString(dateFormat));
    // The title is escaped because the label renders rich text.
    text += QStringLiteral("<br />") + m_contest.getTitle().toHtmlEscaped() + QStringLiteral("</p>");
    m_contestInfosDisplay->setText(text);

    m_contestID->setText(QStringLiteral("ID: ") + QString::number(m_contest.getID()));
    m_ignoreContestButton->setVisible(m_contest.getID() != kTutorialContestID);
}

// ---------------------------------------------------------------------------
// Painting and geometry

void ContestPage::paintEvent(QPaintEvent *)
{
    // Black behind the header, white below it, and a two-pixel black border along the body's left,
    // right and bottom edges, inside which layoutChildren keeps the children.
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(0, 0, w, kHeaderHeight);
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(QPoint(0, kHeaderHeight), QPoint(w - 1, h - 1)));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, h - 2, w, h - 2);
    painter.drawLine(0, h - 1, w, h - 1);
    painter.drawLine(0, kHeaderHeight, 0, h);
    painter.drawLine(1, kHeaderHeight, 1, h);
    painter.drawLine(w - 2, kHeaderHeight, w - 2, h);
    painter.drawLine(w - 1, kHeaderHeight, w - 1, h);
}

void ContestPage::resizeEvent(QResizeEvent *event)
{
    // The base class runs first, then the children follow the new size.
    QFrame::resizeEvent(event);
    layoutChildren();
}

void ContestPage::layoutChildren()
{
    const int w = width();
    const int h = height();
    // Children sit 2 px inside the border: the header inside the black band, the views from its
    // lower edge to 2 px above the bottom.
    m_headerWidget->setGeometry(2, 2, w - 4, kHeaderHeight - 4);
    if (m_encoderMode && m_encoderWebView) {
        // Encoder mode splits the width in two. Example: width 1000 gives half 498; the contest
        // view spans x 2 to 499 and the editor 500 to 997, leaving 998 and 999 for the border.
        const int half = (w - 4) / 2;
        m_contestWebView->setGeometry(2, kHeaderHeight, half, h - kHeaderHeight - 2);
        m_encoderWebView->setGeometry(half + 2, kHeaderHeight, half, h - kHeaderHeight - 2);
    } else {
        m_contestWebView->setGeometry(2, kHeaderHeight, w - 4, h - kHeaderHeight - 2);
    }

    const QRect view = m_contestWebView->geometry();
    // Centres a notice widget on the contest view, shifted up or down by the given pixels.
    auto centre = [&view](QWidget *label, int shift) {
        label->move(view.x() + view.width() / 2 - label->width() / 2,
                    view.y() + view.height() / 2 - label->height() / 2 + shift);
    };
    if (m_loadingLabel)
        centre(m_loadingLabel, -kNoticeOffset);
    if (m_loadingAnimation)
        centre(m_loadingAnimation, kNoticeOffset);
}

// ---------------------------------------------------------------------------
// Steps and the member's decisions

void ContestPage::showCurrentAction()
{
    // Steps are keyed by number; a missing number shows a notice in place of the instructions and
    // disables both step buttons.
    const QMap<uint, DataContestStep> &steps = m_contest.getSteps();
    const auto found = steps.constFind(m_currentAction);
    if (found == steps.constEnd()) {
        m_actionsDisplay->setPlainText(tr("L'action #%1 n'est pas disponible !").arg(m_currentAction));
        m_nextActionButton->setEnabled(false);
        m_previousActionButton->setEnabled(false);
        return;
    }
    const DataContestStep &step = found.value();
    // The last step is taken to be the one whose number equals the map's size; there the next
    // button becomes the finish button.
    const int count = steps.size();

    m_stepDisplay->setStyleSheet(
        QStringLiteral("background-image: url(:img/resources/contest_step_%1.png);").arg(m_currentAction));

    // There is no going back from step 1: the previous button shows a picture of the step count
    // instead, such as 3etape.png for three steps.
    if (m_currentAction == 1) {
        m_previousActionButton->setEnabled(false);
        m_previousActionButton->setStyleSheet(
            QStringLiteral("QPushButton {background-color:transparent;border:transparent;"
                           "background-image:url(:img/resources/%1etape.png);background-position:right;}")
                .arg(count));
    } else {
        m_previousActionButton->setEnabled(true);
        m_previousActionButton->setStyleSheet(stepButtonStyle(QStringLiteral("btn_previous_step")));
    }

    m_nextActionButton->setEnabled(true);
    m_nextActionButton->setStyleSheet(m_currentAction == uint(count)
                                          ? stepButtonStyle(QStringLiteral("btn_finish"))
                                          : stepButtonStyle(QStringLiteral("btn_step%1_next").arg(m_currentAction)));

    m_actionsDisplay->setHtml(instructionsTable(step.getDescription()));
    // The web view receives the step together with the contest's manager id.
    m_contestWebView->loadStep(step, m_contest.getManagerID());

    // The floating button shows only when the server enables it and the step's mode is one of the
    // button-driven ones.
    if (useAutofillButton() && isStepAutofilledByButton(step.getAutofillMode()))
        showAutofillButton();
}

QString ContestPage::instructionsTable(const QString &description) const
{
    // One table row per description line, with alternating backgrounds: even lines transparent,
    // odd lines faint blue.
    QString html = QStringLiteral("<table border=\"0\" cellpadding=\"1\" cellspacing=\"0\" width=\"100%\">\n");
    const QStringList lines = description.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Escaped before formatting, so only the formatter's own markup reaches the HTML.
        QString line = escapeMarkup(lines.at(i));
        ContestDisplay::formatStepText(line);
        html += QStringLiteral("<tr style=\"background-color:%1;\"><td>%2</td></tr>\n")
                    .arg(i % 2 == 0 ? QStringLiteral("rgba(255, 255, 255, 0)") : QStringLiteral("rgba(0, 0, 255, 30)"),
                         line);
    }
    html += QStringLiteral("</table>\n");
    return html;
}

void ContestPage::slot_gotoNextAction()
{
    // Members must wait: a click is refused while now - 2 <= the last step time. Example: a step
    // shown at second 1000 refuses clicks at 1002 and accepts them from 1003. Administrators skip
    // the wait.
    const bool admin = Globals::instance()->getAccount()->isAdmin();
    if (!admin && Clock::currentSecsSinceEpoch() - 2 <= qint64(m_lastActionTime)) {
        // The information dialog runs its own loop and the page may be gone afterwards, so the
        // blinking is stopped only on a live page.
        const QPointer<ContestPage> alive(this);
        slot_startActionsAreaBlinking();
        Dialogs::information(this, tr("Étape suivante"),
                             tr("Merci de lire toutes les \ninformations situées en haut de page"));
        if (alive)
            slot_stopActionsAreaBlinking();
        return;
    }

    m_headerWidget->setEnabled(false);
    // While steps remain: advance, stamp the time the wait counts from, and replay the fade. On
    // the last step, once the page lets go, the contest closes as finished.
    if (uint(m_contest.getSteps().size()) > m_currentAction) {
        m_lastActionTime = uint(Clock::currentSecsSinceEpoch());
        ++m_currentAction;
        startInfosTextFadeIn();
        showCurrentAction();
    } else if (pageLetsGo()) {
        // A bookmarked contest stays in the member's list once played.
        if (getContestStatus() != DataContestStatus::Bookmarked)
            emit sig_setContestStatus(m_contest.getID(), DataContestStatus::Played);
        slot_closeContest();
    }
    m_headerWidget->setEnabled(true);
    // Called after every click that passes the wait, whether it advanced, closed the contest or
    // was held back by the page.
    m_contestWatcher.nextStep();
}

void ContestPage::slot_gotoPreviousAction()
{
    // Going back needs no wait and leaves the last step time as it was.
    m_headerWidget->setEnabled(false);
    if (m_currentAction > 1) {
        --m_currentAction;
        startInfosTextFadeIn();
        showCurrentAction();
    }
    m_headerWidget->setEnabled(true);
}

DataContestStatus::Type ContestPage::getContestStatus() const
{
    const auto &statuses = Globals::instance()->getAccount()->getProfile()->getContestsStatus();
    const auto found = statuses.constFind(m_contest.getID());
    // A contest with no entry in the profile counts as new.
    return found == statuses.constEnd() ? DataContestStatus::New : found->getStatus();
}

void ContestPage::slot_bookmark()
{
    const uint id = m_contest.getID();
    auto &statuses = Globals::instance()->getAccount()->getProfile()->getContestsStatus();
    // Toggles: bookmarked becomes new, and any other status becomes bookmarked. The profile's map
    // is written here, and the signal tells the rest of the program.
    const DataContestStatus::Type status =
        getContestStatus() == DataContestStatus::Bookmarked ? DataContestStatus::New : DataContestStatus::Bookmarked;
    auto found = statuses.find(id);
    if (found == statuses.end())
        statuses.insert(id, DataContestStatus(int(id), status));
    else
        found->setStatus(status);
    emit sig_setContestStatus(id, status);
    updateBookmarkButton();
}

void ContestPage::updateBookmarkButton()
{
    const bool bookmarked = getContestStatus() == DataContestStatus::Bookmarked;
    // Example: a bookmarked contest shows star_on_32.png and, under the pointer,
    // star_minus_32.png; any other shows star_off and star_plus.
    m_favorisButton->setStyleSheet(
        QStringLiteral("QPushButton {border:transparent;background-color:#181b22;"
                       "background-image:url(:/img/resources/star_%1_32.png)}"
                       "QPushButton:hover {background-image: url(:img/resources/star_%2_32.png)}")
            .arg(bookmarked ? QStringLiteral("on") : QStringLiteral("off"),
                 bookmarked ? QStringLiteral("minus") : QStringLiteral("plus")));
}

void ContestPage::slot_ignore()
{
    // Pops one application override cursor before the page is asked whether it may be left.
    QGuiApplication::restoreOverrideCursor();
    if (!pageLetsGo())
        return;
    emit sig_setContestStatus(m_contest.getID(), DataContestStatus::Ignored);
    slot_closeContest();
}

void ContestPage::slot_resetContestFrame()
{
    // Stops a running process before the page reloads; that run's gears icon and the autofill
    // button go with it.
    m_contestWebView->slot_interruptProcess(true);
    if (m_processIcon)
        m_processIcon->hide();
    if (useAutofillButton())
        hideAutofillButton();
    slot_showLoadingNotification();
    // The contest's first page loads again and the steps restart at 1; the 2-second wait keeps its
    // last time.
    m_contestWebView->load(QUrl(m_contest.getPageURL(), QUrl::TolerantMode));
    m_currentAction = 1;
    showCurrentAction();
}

void ContestPage::slot_fullReload()
{
    if (!pageLetsGo())
        return;
    // The id is read first, because closing clears the contest.
    const uint id = m_contest.getID();
    slot_closeContest();
    emit sig_fullReload(id);
}

void ContestPage::slot_showContestErrorDialog()
{
    // Not on the stack: a page deleted while the dialog is up takes the
    // dialog with it, which must not be deleted a second time here.
    const QPointer<ContestErrorDialog> dialog = new ContestErrorDialog(this);
    dialog->load(m_contest.getID());
    dialog->exec();
    delete dialog;
}

void ContestPage::showAutofillButton()
{
    // Built once on first need and kept hidden; later calls only place and show it.
    if (!m_autofillButton) {
        m_autofillButton = makeButton("m_autofillButton", QSize(128, 128),
                                      fourStateStyle(QStringLiteral("autofill"), false), tr("Auto-remplissage"),
                                      this);
        m_autofillButton->hide();
    }
    if (m_autofillButton->isVisible())
        return;
    // Placed at each show, in the same corner the process icon uses.
    m_autofillButton->move(bottomRightCorner(this, m_autofillButton));
    m_autofillButton->show();
    m_autofillButton->raise();
    // Unique, so repeated shows cannot make one click run autofill twice; hideAutofillButton
    // removes the link.
    connect(m_autofillButton, &QPushButton::clicked, m_contestWebView, &ContestWebView::slot_autofill,
            Qt::UniqueConnection);
}

void ContestPage::hideAutofillButton()
{
    if (!m_autofillButton || !m_autofillButton->isVisible())
        return;
    m_autofillButton->hide();
    disconnect(m_autofillButton, &QPushButton::clicked, m_contestWebView, &ContestWebView::slot_autofill);
}

// ---------------------------------------------------------------------------
// Animations, notices, autofill in progress

void ContestPage::slot_startActionsAreaBlinking()
{
    // Restarts the cycle; a second start while blinking keeps the one timer.
    m_blinkProgress = 0;
    if (m_blinkTimerID == 0)
        m_blinkTimerID = startTimer(blinkInterval(), Qt::CoarseTimer);
}

void ContestPage::slot_stopActionsAreaBlinking()
{
    // Progress at 1 and the white style leave the area at rest.
    m_blinkProgress = 1.0f;
    m_actionsDisplay->setStyleSheet(kWhite);
    if (m_blinkTimerID > 0)
        killTimer(m_blinkTimerID);
    m_blinkTimerID = 0;
}

void ContestPage::timerEvent(QTimerEvent *event)
{
    // Only the blink timer is handled here; any other timer goes to the base class.
    if (m_blinkTimerID == 0 || event->timerId() != m_blinkTimerID) {
        QFrame::timerEvent(event);
        return;
    }
    int red = 255;
    int green = 255;
    int blue = 255;
    // A finished cycle paints one white tick and starts again.
    if (m_blinkProgress >= 1.0f) {
        m_blinkProgress = 0;
    } else {
        // White to rgb(90, 180, 250) at half the cycle, and back.
        m_blinkProgress += 0.0125f;
        // t rises from 0 to 1 over the first half of the cycle and falls back; at 0.0125 a tick a
        // cycle takes 80 ticks. Example: progress 0.25 gives t 0.5, base 127.5 and rgb(172, 217,
        // 252).
        float t = 2 * m_blinkProgress;
        if (t > 1)
            t = 2 - t;
        const float base = (1 - t) * 255;
        red = qMin(255, int(base + 90 * t));
        green = qMin(255, int(base + 180 * t));
        blue = qMin(255, int(base + 250 * t));
    }
    m_actionsDisplay->setStyleSheet(
        QStringLiteral("background-color:rgb(%1, %2, %3)").arg(red).arg(green).arg(blue));
}

void ContestPage::startInfosTextFadeIn()
{
    // The text restarts from white at each step; a running timer is reused rather than doubled.
    m_fadeLevel = 255;
    if (m_fadeTimer)
        return;
    m_fadeTimer = new QTimer(this);
    connect(m_fadeTimer, &QTimer::timeout, this, &ContestPage::slot_updateInfosTextFadeIn);
    m_fadeTimer->start(fadeInterval());
}

void ContestPage::slot_updateInfosTextFadeIn()
{
    // One grey level per tick, from 255 down to 0, so the text fades from white to black; at 0 the
    // timer is removed.
    if (m_fadeLevel < 1) {
        endInfosTextFadeIn();
    } else if (--m_fadeLevel == 0) {
        endInfosTextFadeIn();
    }
    m_actionsDisplay->setStyleSheet(
        QStringLiteral("color: rgb(%1, %1, %1)").arg(m_fadeLevel));
}

void ContestPage::endInfosTextFadeIn()
{
    // Level 0 is the final black; the timer is stopped and deleted later, since this may run from
    // the timer's own timeout.
    m_fadeLevel = 0;
    if (!m_fadeTimer)
        return;
    m_fadeTimer->stop();
    m_fadeTimer->deleteLater();
    m_fadeTimer = nullptr;
}

void ContestPage::slot_showLoadingNotification()
{
    // One notice at a time; the web view stays hidden until the notice goes.
    if (m_loadingLabel || m_loadingAnimation)
        return;
    m_contestWebView->hide();

    m_loadingLabel = new QLabel(this);
    m_loadingLabel->setObjectName(QStringLiteral("m_loadingLabel"));
    m_loadingLabel->setTextFormat(Qt::RichText);
    // The site address is escaped because the label renders rich text.
    m_loadingLabel->setText(QStringLiteral("<p style=\"color:#000;font-size:24px\"><center>")
                            + tr("Chargement du concours sur %1 ... ").arg(m_contest.getSiteURL().toHtmlEscaped())
                            + QStringLiteral("</center><br /></p>"));
    // 800 x 32, or taller where the text needs it (a long address wraps).
    m_loadingLabel->setWordWrap(true);
    m_loadingLabel->setFixedSize(800, std::max(32, m_loadingLabel->heightForWidth(800)));
    m_loadingLabel->show();

    m_loadingAnimation = new QLabel(this);
    m_loadingAnimation->setObjectName(QStringLiteral("m_loadingAnimation"));
    m_loadingAnimation->setFixedSize(31, 31);
    // The movie is a child of the animation label and is deleted with it.
    auto *movie = new QMovie(QStringLiteral(":/img/resources/webpage_loading.gif"), QByteArray(), m_loadingAnimation);
    m_loadingAnimation->setMovie(movie);
    m_loadingAnimation->show();
    movie->start();

    // Placed now, since the page need not be resized before the notice shows.
    layoutChildren();
    // Each notice ends after its interval, even when the page is still loading.
    m_loadingNoticeTimer->start(loadingNoticeInterval());
}

void ContestPage::slot_hideLoadingNotification()
{
    // Both notices are deleted later and their pointers nulled, so the next show builds them anew.
    for (QLabel **label : {&m_loadingLabel, &m_loadingAnimation}) {
        if (!*label)
            continue;
        (*label)->hide();
        (*label)->deleteLater();
        *label = nullptr;
    }
    // The web view comes back in every case, even when no notice was up.
    m_contestWebView->show();
}

void ContestPage::slot_processStarted()
{
    // While a process runs, F1 and F2 do nothing and the floating button is hidden; the gears show
    // in the corner instead.
    detachAutofillShortcuts();
    if (useAutofillButton())
        hideAutofillButton();
    showProcessIcon();
}

void ContestPage::slot_processEnded(bool)
{
    // The argument is not used: every end hides the gears and gives back the keys.
    if (m_processIcon)
        m_processIcon->hide();
    attachAutofillShortcuts();
}

void ContestPage::attachAutofillShortcuts()
{
    // Unique: an end without a start must not make a key start two runs.
    connect(m_emailShortcut, &QShortcut::activated, m_contestWebView,
            &ContestWebView::slot_autofillRandomEmailAddress, Qt::UniqueConnection);
    connect(m_autofillShortcut, &QShortcut::activated, m_contestWebView, &ContestWebView::slot_autofill,
            Qt::UniqueConnection);
}

void ContestPage::detachAutofillShortcuts()
{
    disconnect(m_emailShortcut, &QShortcut::activated, m_contestWebView,
               &ContestWebView::slot_autofillRandomEmailAddress);
    disconnect(m_autofillShortcut, &QShortcut::activated, m_contestWebView, &ContestWebView::slot_autofill);
}

void ContestPage::showProcessIcon()
{
    // Built once from the gears picture, at the picture's size; later calls only place and show
    // it.
    if (!m_processIcon) {
        const QPixmap gears(QStringLiteral(":/img/resources/gears.png"));
        m_processIcon = new QLabel(this);
        m_processIcon->setObjectName(QStringLiteral("m_processIcon"));
        m_processIcon->setPixmap(gears);
        m_processIcon->setFixedSize(gears.size());
        m_processIcon->hide();
    }
    if (m_processIcon->isVisible())
        return;
    m_processIcon->move(bottomRightCorner(this, m_processIcon));
    m_processIcon->show();
    m_processIcon->raise();
}

// ---------------------------------------------------------------------------
// Encoder mode

void ContestPage::slot_toggleEncoderMode()
{
    // Each switch swaps what the XML+Refresh button does: in encoder mode it reloads the contest's
    // data for the editor, outside it closes the contest and asks for a full reload. Disconnecting
    // before connecting keeps a single slot on the button.
    m_encoderMode = !m_encoderMode;
    if (m_encoderMode) {
        if (!m_encoderWebView)
            buildEncoderWebView();
        // Reloaded at each switch, for the contest now open.
        m_encoderWebView->load(QUrl(getEncoderURL()));
        m_encoderWebView->show();
        m_fullReloadSubmitterLabel->setText(tr("Reload actions"));
        disconnect(m_fullReloadSubmitterButton, &QPushButton::clicked, this, &ContestPage::slot_fullReload);
        connect(m_fullReloadSubmitterButton, &QPushButton::clicked, this, &ContestPage::slot_reloadEncoder,
                Qt::UniqueConnection);
        // Each report on a wrong detection shows in the editor at once.
        connect(m_contestWebView, &ContestWebView::sig_mismatchReported, m_encoderWebView, &QWebView::reload,
                Qt::UniqueConnection);
        m_contestWebView->startMismatchReporting();
        qDebug() << "[" << Q_FUNC_INFO << "] Encoder mode enabled !";
    } else {
        m_encoderWebView->stop();
        m_encoderWebView->hide();
        m_fullReloadSubmitterLabel->setText(tr("XML+Refresh"));
        disconnect(m_fullReloadSubmitterButton, &QPushButton::clicked, this, &ContestPage::slot_reloadEncoder);
        connect(m_fullReloadSubmitterButton, &QPushButton::clicked, this, &ContestPage::slot_fullReload,
                Qt::UniqueConnection);
        disconnect(m_contestWebView, &ContestWebView::sig_mismatchReported, m_encoderWebView, &QWebView::reload);
        m_contestWebView->stopMismatchReporting();
        qDebug() << "[" << Q_FUNC_INFO << "] Encoder mode disabled !";
    }
    // The views are placed again, side by side or one at full width.
    layoutChildren();
}

void ContestPage::buildEncoderWebView()
{
    qDebug() << "[" << "void ContestPage::slot_toggleEncoderMode()" << "] Building admin encoder webview...";
    m_encoderWebView = new QWebView(this);
    // The editor's address carries the administrator's key: its documents
    // keep it from other sites as every such view's do, its requests follow
    // the program's Referer rule, and its cookies stay its own.
    m_encoderWebView->setPage(new WebPage(WebPage::OriginPolicy::EveryDocument, m_encoderWebView));
    // The manager is a child of the view and the jar a child of the manager, so both are deleted
    // with the view.
    auto *manager = new NetworkAccessManager(m_encoderWebView);
    manager->setCookieJar(new QNetworkCookieJar(manager));
    m_encoderWebView->page()->setNetworkAccessManager(manager);
    // Each finished load exposes the bridge object again.
    connect(m_encoderWebView, &QWebView::loadFinished, this, &ContestPage::slot_encoderWebViewLoaded);
}

QString ContestPage::getEncoderURL() const
{
    // The query carries only_form=1, the contest's id and the account's auth key, each added
    // encoded through ToolBox.
    QUrl address(Connectivity::instance()->getBaseURL() + QStringLiteral("admin/admin_actions_start.php"),
                 QUrl::TolerantMode);
    QUrlQuery query;
    ToolBox::addEncodedQueryItem(query, QStringLiteral("only_form"), QStringLiteral("1"));
    ToolBox::addEncodedQueryItem(query, QStringLiteral("contest_id"), QString::number(m_contest.getID()));
    ToolBox::addEncodedQueryItem(query, QStringLiteral("auth_key"), Globals::instance()->getAccount()->getAuthKey());
    address.setQuery(query);
    return address.toString();
}

void ContestPage::slot_encoderWebViewLoaded(bool)
{
    // The bridge object is made once and kept for every later load.
    if (!m_encoderJS) {
        qDebug() << "[" << Q_FUNC_INFO << "] Building Tolvi encoder JS...";
        m_encoderJS = new TolviEncoderJS(this);
        // Queued: taking the data waits for the service, never inside the
        // page's call.
        connect(m_encoderJS, &TolviEncoderJS::sig_reloadEncoder, this, &ContestPage::slot_reloadEncoder,
                Qt::QueuedConnection);
    }
    QWebFrame *frame = m_encoderWebView->page()->mainFrame();
    // A new document starts without the object, so it is added after each load, and only when the
    // frame's address has the service's origin.
    if (Connectivity::instance()->isServiceOrigin(frame->url()))
        frame->addToJavaScriptWindowObject(QStringLiteral("TolviEncoderJS"), m_encoderJS);
}

void ContestPage::slot_reloadEncoder()
{
    const uint id = m_contest.getID();
    // With no contest (id 0) or a reload already waiting, there is nothing to do; the flag keeps a
    // second click or bridge call from starting another fetch during the wait.
    if (m_encoderReloadPending || id == 0)
        return;
    const QPointer<ContestPage> alive(this);
    m_encoderReloadPending = true;
    const bool loaded = DataLoader::getContestData(id);
    // The page may be destroyed while the data loads; then none of its members is touched.
    if (!alive)
        return;
    m_encoderReloadPending = false;
    if (!loaded) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to reload contest #" << id << " data !";
        return;
    }
    // The member may have left or changed contests while the service answered.
    if (m_contest.getID() != id)
        return;
    // value(id) returns a default-constructed contest when the profile lacks the id. The step
    // number is kept, so the member stays on the same step, or sees the unavailable notice when
    // the new data has fewer steps.
    m_contest = Globals::instance()->getAccount()->getProfile()->getContests().value(id);
    // A contest that now wants a clean jar gets one; the call does nothing when the cookies are
    // already set aside.
    if (m_contest.appDeletesCookies())
        enablePrivateBrowsing();
    updateContestInfos();
    showCurrentAction();
}
