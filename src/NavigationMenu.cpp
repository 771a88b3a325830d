/*
 * Builds the top bar from two grids and three free-standing badges, and drives it. The constructor
 * lays out the page buttons on the left and the contact hotspot, log-out and quit buttons on the
 * right, then wires them. Page buttons go through slot_selectedChange, which keeps exactly the
 * clicked one selected and emits sig_gotoFrame. Log-out and quit reach the parent's signals by
 * name. updateGUI turns an Account into enabled buttons and badge counts, and the event filter
 * opens the contact page when the hotspot is clicked.
 */
#include "NavigationMenu.h"

#include "Connectivity.h"
#include "Globals.h"
#include "NavigationButton.h"
#include "SecretMask.h"
#include "ToolBox.h"

#include <QDebug>
#include <QDesktopServices>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QUrlQuery>

namespace {

// Width that row 2 of every button column keeps, whatever the width of its caption.
constexpr int ColumnWidth = 80;

QSpacerItem *columnSpacer(int width)
{
    // One pixel tall and fixed horizontally, so it sets only the column's width.
    return new QSpacerItem(width, 1, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

QGridLayout *tightGrid()
{
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    return grid;
}

// The events that the hotspot filter keeps away from the hotspot.
bool isMouseEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

// The badges are drawn in Arial where it exists.
QString badgeFontFamily()
{
    const QString arial = QStringLiteral("Arial");
    return QFontDatabase().families().contains(arial) ? arial : Globals::appFontFamily;
}

} // namespace

NavigationMenu::NavigationMenu(QWidget *parent)
    : QWidget(parent)
{
    // First child, so that every other one lies above it.
    auto *background = new QWidget(this);
    background->setObjectName(QStringLiteral("navigationBackground"));
    // Not in any layout: placed by hand at the bar's maximum width and fixed height, 1920 by 70.
    background->setGeometry(0, 0, 1920, 70);
    background->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    background->setStyleSheet(
        QStringLiteral("background-image:url(:/img/resources/navigation_menu_background.png);"));

    auto *outer = tightGrid();
    // Rows 0 and 2 are 8-pixel margins spanning the columns; in row 1 a spacer that can grow to
    // 1920 pixels pushes the right grid to the right edge.
    outer->addItem(new QSpacerItem(8, 8, QSizePolicy::Minimum, QSizePolicy::Minimum), 0, 0, 1, 5);
    // The server setting is read only here: without chat, m_chatButton stays null, which is why
    // every loop over the buttons checks for null.
    outer->addLayout(buildLeftGrid(Globals::instance()->getServerSettings()->isChatEnabled()), 1, 0);
    outer->addItem(new QSpacerItem(1920, 40, QSizePolicy::Maximum, QSizePolicy::Minimum), 1, 1);
    outer->addLayout(buildRightGrid(), 1, 2);
    outer->addItem(new QSpacerItem(8, 8, QSizePolicy::Minimum, QSizePolicy::Minimum), 2, 0, 1, 5);

    setMinimumWidth(800);
    setMaximumWidth(1920);
    setFixedHeight(70);
    setLayout(outer);

    for (NavigationButton *button : {m_homeButton, m_profileButton, m_playButton, m_wheelButton, m_chatButton}) {
        if (button)
            connect(button, &NavigationButton::clicked, this, &NavigationMenu::slot_selectedChange);
    }
    // Log-out and quit stay out of slot_selectedChange, so they never change which page button is
    // selected.
    connectToParent(m_disconnectButton, "sig_disconnectUser()");
    connectToParent(m_quitButton, "sig_quit()");

    // Created after the layout, so they lie above the buttons. With 80-pixel columns starting at x
    // 0, each badge starts halfway across its column: profile spans 80 to 160, and its badge 120
    // to 156.
    m_profileBadge = addBadge(120);
    m_contestsBadge = addBadge(200);
    m_wheelBadge = addBadge(280);
}

// Button in row 0, caption in row 1, width spacer in row 2 of the given column; the caption label
// is handed back through label.
NavigationButton *NavigationMenu::addButton(QGridLayout *grid, int column, const QString &image,
                                            const QString &toolTip, const QString &caption, QLabel **label)
{
    auto *button = new NavigationButton(image, this);
    button->setToolTip(toolTip);
    *label = new QLabel(caption, this);
    (*label)->setFont(QFont(Globals::appFontFamily, 10, QFont::Bold));
    grid->addWidget(button, 0, column, Qt::AlignCenter);
    grid->addWidget(*label, 1, column, Qt::AlignCenter);
    grid->addItem(columnSpacer(ColumnWidth), 2, column);
    return button;
}

QGridLayout *NavigationMenu::buildLeftGrid(bool withChat)
{
    QGridLayout *grid = tightGrid();
    m_homeButton = addButton(grid, 0, QStringLiteral(":img/resources/home_button.png"),
                             tr("Afficher l'accueil de Tolvi"), tr("Accueil"), &m_homeLabel);
    // Home is the page shown first, so it starts selected.
    m_homeButton->setSelected(true);
    m_profileButton = addButton(grid, 1, QStringLiteral(":img/resources/account_button.png"),
                                tr("Modifier votre compte et les options de Tolvi"), tr("Profil"),
                                &m_profileLabel);
    m_playButton = addButton(grid, 2, QStringLiteral(":img/resources/play_button.png"),
                             tr("Jouer aux concours en choisissant vos cadeaux"), tr("Concours"), &m_playLabel);
    m_wheelButton = addButton(grid, 3, QStringLiteral(":img/resources/wheel_game_button.png"),
                              tr("Tenter de remporter des cadeaux grâce à la roue"), tr("La roue"),
                              &m_wheelLabel);
    if (withChat) {
        m_chatButton = addButton(grid, 4, QStringLiteral(":img/resources/chat_button.png"),
                                 tr("Parler avec les autres membres de Tolvi"), tr("Chat"), &m_chatLabel);
    }
    return grid;
}

QGridLayout *NavigationMenu::buildRightGrid()
{
    QGridLayout *grid = tightGrid();
    m_contactHotspot = new QWidget(this);
    m_contactHotspot->setObjectName(QStringLiteral("contactHotspot"));
    m_contactHotspot->setFixedSize(132, 29);
    m_contactHotspot->setStyleSheet(QStringLiteral("background-image:url(:img/resources/bug.png)"));
    m_contactHotspot->installEventFilter(this);
    // The hotspot spans the two rows of column 0, which the 256-pixel spacer widens.
    grid->addWidget(m_contactHotspot, 0, 0, 2, 1, Qt::AlignCenter);
    grid->addItem(columnSpacer(256), 2, 0);
    m_disconnectButton = addButton(grid, 1, QStringLiteral(":img/resources/disconnect_button.png"),
                                   tr("Déconnexion de l'utilisateur"), tr("Déconnexion"), &m_disconnectLabel);
    m_quitButton = addButton(grid, 2, QStringLiteral(":img/resources/quit_button.png"),
                             tr("Quitter Tolvi"), tr("Quitter"), &m_quitLabel);
    return grid;
}

// Signal to signal, by name: the bar must not know the main window's class.
void NavigationMenu::connectToParent(NavigationButton *button, const char *signal)
{
    QObject *window = parent();
    // Without a parent, or with one lacking the signal, the button stays unconnected and does
    // nothing.
    if (!window || window->metaObject()->indexOfSignal(signal) < 0)
        return;
    // Rebuilds the string that SIGNAL() would make, code prefix followed by the signature, so the
    // old string-based connect accepts a name known only at run time.
    const QByteArray target = QByteArray::number(QSIGNAL_CODE) + signal;
    connect(button, SIGNAL(clicked()), window, target.constData());
}

QLabel *NavigationMenu::addBadge(int x)
{
    // Child of the bar but outside its layouts: move places it and nothing resizes it; hidden
    // until a count is set.
    auto *badge = new QLabel(this);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background-image:url(:img/resources/badge.png);color:#FFFFFF"));
    badge->setFont(QFont(badgeFontFamily(), 9, QFont::Bold));
    badge->setFixedSize(36, 24);
    badge->move(x, 0);
    badge->hide();
    return badge;
}

void NavigationMenu::updateGUI(const Account &account)
{
    // A new user can reach only the home page; log-out and quit are left enabled.
    const bool enabled = !account.isNewUser();
    for (NavigationButton *button : {m_profileButton, m_playButton, m_wheelButton, m_chatButton}) {
        if (button)
            button->setEnabled(enabled);
    }
    // The profile badge shows 1 until the email is validated and the profile is complete.
    if (account.isEmailValidated() && account.getProfile()->isComplete())
        m_profileBadge->hide();
    else
        setProfileBadge(1);
    setContestsBadge(account.getPendingContestsCount());
    setWheelBadge(account.isFreeWheelGame() ? 1 : 0);
    qDebug() << "[" << Q_FUNC_INFO << "] GUI updated !";
}

void NavigationMenu::setProfileBadge(int count)
{
    setBadge(m_profileBadge, count);
}

void NavigationMenu::setContestsBadge(int count)
{
    setBadge(m_contestsBadge, count);
}

void NavigationMenu::setWheelBadge(int count)
{
    setBadge(m_wheelBadge, count);
}

void NavigationMenu::setBadge(QLabel *badge, int count)
{
    // Only zero hides the badge; any other count, negative included, is shown as its number.
    if (count == 0) {
        badge->hide();
        return;
    }
    badge->setText(QString::number(count));
    badge->show();
}

void NavigationMenu::slot_selectedChange()
{
    const auto *clickedButton = qobject_cast<NavigationButton *>(sender());
    // No sender when the slot is called directly: nothing changes.
    if (!clickedButton)
        return;
    // The play page is looked up at each click, from the last play mode kept in local settings.
    const struct {
        NavigationButton *button;
        FrameType frame;
    } pages[] = {
        {m_homeButton, FrameType::Index},
        {m_profileButton, FrameType::AccountSettings},
        {m_playButton, Globals::instance()->getLocalSettings()->getLastPlayMode()},
        {m_wheelButton, FrameType::WheelGame},
        {m_chatButton, FrameType::Chat},
    };
    for (const auto &page : pages) {
        // Disabled buttons keep whatever selection they had; every enabled one except the clicked
        // one is deselected.
        if (!page.button || !page.button->isEnabled())
            continue;
        if (page.button == clickedButton) {
            page.button->setSelected(true);
            emit sig_gotoFrame(page.frame);
        } else {
            page.button->setSelected(false);
        }
    }
}

QUrl NavigationMenu::getContactURL()
{
    // Parsed tolerantly; an address that still does not parse is returned untouched.
    QUrl url(Connectivity::instance()->getURL(Connectivity::PageContact, QString()), QUrl::TolerantMode);
    if (!url.isValid())
        return url; // a query set now would clear the parse error
    QUrlQuery query;
    // The page is told the client type, the member's auth key and the operating system.
    ToolBox::addEncodedQueryItem(query, QStringLiteral("type"), QStringLiteral("tolvi"));
    ToolBox::addEncodedQueryItem(query, QStringLiteral("auth_key"), Globals::instance()->getAccount()->getAuthKey());
    ToolBox::addEncodedQueryItem(query, QStringLiteral("os_type"), Globals::osType);
    url.setQuery(query);
    return url;
}

bool NavigationMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse events on the hotspot are handled here; everything else follows the usual path.
    if (watched != m_contactHotspot || !isMouseEvent(event->type()))
        return QWidget::eventFilter(watched, event);
    const bool leftPress = event->type() == QEvent::MouseButtonPress
                           && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    // Other mouse events on the hotspot are swallowed, so only a left press acts.
    if (!leftPress)
        return true;
    const QUrl url = getContactURL();
    if (!ToolBox::isWebAddress(url)) {
        // An address that did not parse has no query yet, so no key either.
        const QString shown = url.isValid() ? SecretMask::maskUrl(url)
                                            : Connectivity::instance()->getURL(Connectivity::PageContact);
        qWarning() << "[" << Q_FUNC_INFO << "]" << shown << ", is not valid !";
        // Returning false lets the press reach the hotspot as if it had not been handled.
        return false;
    }
    // Opens the page in the system's default browser.
    QDesktopServices::openUrl(url);
    return true;
}
