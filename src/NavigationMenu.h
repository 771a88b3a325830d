#ifndef NAVIGATIONMENU_H
#define NAVIGATIONMENU_H

#include "FrameType.h"

#include <QUrl>
#include <QWidget>

class Account;
class NavigationButton;
class QGridLayout;
class QLabel;

// The strip of page buttons at the top of the main window, with the contact
// hotspot, the log-out and quit buttons and three numbered badges. It shows
// no page itself: it asks for one with sig_gotoFrame. Its parent is the main
// window, whose log-out and quit signals its two last buttons drive.
class NavigationMenu : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationMenu(QWidget *parent);

    void updateGUI(const Account &account);
    void setProfileBadge(int count);
    void setContestsBadge(int count);
    void setWheelBadge(int count);

    // The service's contact page for the logged-in member.
    static QUrl getContactURL();

signals:
    void sig_gotoFrame(FrameType frame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void slot_selectedChange();

private:
    NavigationButton *addButton(QGridLayout *grid, int column, const QString &image,
                                const QString &toolTip, const QString &caption, QLabel **label);
    QGridLayout *buildLeftGrid(bool withChat);
    QGridLayout *buildRightGrid();
    void connectToParent(NavigationButton *button, const char *signal);
    QLabel *addBadge(int x);
    static void setBadge(QLabel *badge, int count);

    NavigationButton *m_homeButton = nullptr;
    QLabel *m_homeLabel = nullptr;
    NavigationButton *m_profileButton = nullptr;
    QLabel *m_profileLabel = nullptr;
    NavigationButton *m_playButton = nullptr;
    QLabel *m_playLabel = nullptr;
    NavigationButton *m_wheelButton = nullptr;
    QLabel *m_wheelLabel = nullptr;
    NavigationButton *m_chatButton = nullptr;
    QLabel *m_chatLabel = nullptr;
    QWidget *m_contactHotspot = nullptr;
    NavigationButton *m_disconnectButton = nullptr;
    QLabel *m_disconnectLabel = nullptr;
    NavigationButton *m_quitButton = nullptr;
    QLabel *m_quitLabel = nullptr;
    QLabel *m_profileBadge = nullptr;
    QLabel *m_contestsBadge = nullptr;
    QLabel *m_wheelBadge = nullptr;
};

#endif // NAVIGATIONMENU_H
