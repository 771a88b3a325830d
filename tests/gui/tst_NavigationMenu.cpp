/*
 * Tests NavigationMenu on its own, parented to a bare WindowStandIn widget that only carries the
 * two signals the log-out and quit buttons drive. Buttons are found by the picture they show
 * together with their hover image path, and badges by their 36x24 size and x position. A
 * QSignalSpy records each sig_gotoFrame, so frames() lists the pages asked for in order. init logs
 * in an identity with key "k3y", clears the stored play mode and the profile, then build makes a
 * fresh 1100x70 bar; the fake service started once in initTestCase answers the config page and
 * gives the host of the contact URL.
 */
#include "TolviGuiTest.h"

#include "BrowserSeam.h"
#include "ContestFixtures.h"
#include "LogCapture.h"
#include "NavigationButton.h"
#include "NavigationMenu.h"
#include "Screenshots.h"
#include "ServiceFixture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace ContestFixtures;

namespace {

// Service page ServerSettings::load reads; chatColumnIsFixedAtConstruction scripts its enable_chat
// value.
const char *const ConfigPage = "/app_config.php";

// What the bar needs of the main window: the two signals its last buttons
// drive.
class WindowStandIn : public QWidget
{
    Q_OBJECT

signals:
    void sig_disconnectUser();
    void sig_quit();
};

QImage picture(const QString &path)
{
    // Both sides are converted to one format, so QImage equality compares pixels only.
    return QPixmap(path).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage shown(const NavigationButton *button)
{
    return button->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void completeProfile(Profile &member)
{
    // Fills the profile so badges() can count it as complete.
    member.setFirstname(QStringLiteral("Ana"));
    member.setLastname(QStringLiteral("Lopes"));
    member.setNumber(QStringLiteral("3"));
    member.setAddress(QStringLiteral("rue Haute"));
    member.setCity(QStringLiteral("Namur"));
    member.setPostalCode(QStringLiteral("5000"));
    member.setCountry(QStringLiteral("be"));
    member.setEmail(QStringLiteral("ana@example.invalid"));
    member.setBirthdate(QDate(1990, 4, 2));
}

} // namespace

class TestNavigationMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonsAskForTheirFrames_data();
    void buttonsAskForTheirFrames();
    void selectionFollowsClicks();
    void hoverImages();
    void disabledButtonsStaySilent();
    void logOutAndQuitDriveTheWindow();
    void chatColumnIsFixedAtConstruction();
    void badges_data();
    void badges();
    void badgeSetters();
    void contactHotspotOpensTheContactPage();
    void contactHotspotRefusesAnInvalidAddress();
    void screenshot();

private:
    NavigationMenu *bar() const { return m_window->findChild<NavigationMenu *>(); }
    NavigationButton *button(const QString &image) const;
    QLabel *badge(int x) const;
    QList<FrameType> frames() const;
    void build();

    // Started once for the whole case; its host appears in the contact URL.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<WindowStandIn> m_window;
    // Records each sig_gotoFrame of the current bar; rebuilt with it.
    std::unique_ptr<QSignalSpy> m_frames;
};

void TestNavigationMenu::initTestCase()
{
    m_service = startServiceForClient();
    QVERIFY(m_service);
}

void TestNavigationMenu::init()
{
    Account *account = Globals::instance()->getAccount();
    account->clear();
    // The key k3y is the one expected in the contact page URL.
    account->setIdentity(12, 34, QStringLiteral("k3y"), 0);
    // Each test starts with no play mode stored.
    Globals::instance()->getLocalSettings()->remove(QStringLiteral("UserConfig/LastPlayMode"));
    clearProfile();
    build();
}

void TestNavigationMenu::cleanup()
{
    // The spy goes before the window, which owns the bar it watches.
    m_frames.reset();
    m_window.reset();
}

void TestNavigationMenu::build()
{
    m_frames.reset();
    m_window.reset(new WindowStandIn);
    auto *menu = new NavigationMenu(m_window.get());
    m_frames.reset(new QSignalSpy(menu, &NavigationMenu::sig_gotoFrame));
    // The window keeps the bar as wide as itself.
    m_window->resize(1100, 70);
    menu->resize(1100, 70);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), TestWaits::EventMs));
}

// A button matches when it shows the image's normal or hover picture (the selected one shows its
// hover) and its hover path is the image's _hover file; null when none does, as for the chat
// button with chat off.
NavigationButton *TestNavigationMenu::button(const QString &image) const
{
    const QString path = QStringLiteral(":img/resources/%1.png").arg(image);
    for (NavigationButton *candidate : bar()->findChildren<NavigationButton *>()) {
        const QImage normal = picture(path);
        if (shown(candidate) == normal || shown(candidate) == picture(candidate->getHoverImage())) {
            if (candidate->getHoverImage() == QStringLiteral(":img/resources/%1_hover.png").arg(image))
                return candidate;
        }
    }
    return nullptr;
}

QLabel *TestNavigationMenu::badge(int x) const
{
    for (QLabel *label : bar()->findChildren<QLabel *>()) {
        // NavigationButtons are labels too, so they are excluded; badges sit at y 0 and x 120, 200
        // or 280 for profile, contests and wheel.
        if (!qobject_cast<NavigationButton *>(label) && label->size() == QSize(36, 24) && label->pos() == QPoint(x, 0))
            return label;
    }
    return nullptr;
}

QList<FrameType> TestNavigationMenu::frames() const
{
    QList<FrameType> asked;
    // The first argument of each recorded emission is the frame asked for.
    for (const QList<QVariant> &signal : *m_frames)
        asked.append(signal.first().value<FrameType>());
    return asked;
}

void TestNavigationMenu::buttonsAskForTheirFrames_data()
{
    QTest::addColumn<QVariant>("storedMode");
    QTest::addColumn<FrameType>("contests");

    // With nothing stored the play button asks for prizes; 6 does too, while 5, 7 and a non-number
    // ask for the list.
    QTest::newRow("no mode stored") << QVariant() << FrameType::PlayByPrizes;
    QTest::newRow("by list") << QVariant(5) << FrameType::PlayByContestsList;
    QTest::newRow("by prizes") << QVariant(6) << FrameType::PlayByPrizes;
    QTest::newRow("another frame") << QVariant(7) << FrameType::PlayByContestsList;
    QTest::newRow("not a number") << QVariant("six") << FrameType::PlayByContestsList;
}

void TestNavigationMenu::buttonsAskForTheirFrames()
{
    QFETCH(QVariant, storedMode);
    QFETCH(FrameType, contests);

    if (storedMode.isValid()) // read at the click, not at construction
        Globals::instance()->getLocalSettings()->setValue(QStringLiteral("UserConfig/LastPlayMode"), storedMode);
    // Clicked in this order, so the frames below follow it.
    for (const char *image : {"account_button", "play_button", "wheel_game_button", "home_button"})
        QTest::mouseClick(button(QLatin1String(image)), Qt::LeftButton);
    QCOMPARE(frames(), (QList<FrameType>{FrameType::AccountSettings, contests, FrameType::WheelGame,
                                         FrameType::Index}));
}

void TestNavigationMenu::selectionFollowsClicks()
{
    NavigationButton *home = button(QStringLiteral("home_button"));
    NavigationButton *profile = button(QStringLiteral("account_button"));
    // Home starts selected and shows its hover picture.
    QVERIFY(home->isSelected());
    QCOMPARE(shown(home), picture(QStringLiteral(":img/resources/home_button_hover.png")));

    QTest::mouseClick(profile, Qt::LeftButton);
    QVERIFY(profile->isSelected());
    QVERIFY(!home->isSelected());
    QCOMPARE(shown(home), picture(QStringLiteral(":img/resources/home_button.png")));
    QCOMPARE(shown(profile), picture(QStringLiteral(":img/resources/account_button_hover.png")));

    QTest::mouseClick(profile, Qt::LeftButton); // again: the frame is asked again
    QCOMPARE(frames(), (QList<FrameType>{FrameType::AccountSettings, FrameType::AccountSettings}));
    // A right click asks for nothing.
    QTest::mouseClick(profile, Qt::RightButton);
    QCOMPARE(m_frames->count(), 2);
}

void TestNavigationMenu::hoverImages()
{
    NavigationButton *home = button(QStringLiteral("home_button"));
    NavigationButton *wheel = button(QStringLiteral("wheel_game_button"));
    const QImage wheelNormal = picture(QStringLiteral(":img/resources/wheel_game_button.png"));
    const QImage wheelHover = picture(QStringLiteral(":img/resources/wheel_game_button_hover.png"));
    // The two pictures differ, so a missed change would be caught.
    QVERIFY(wheelNormal != wheelHover);

    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(wheel, &enter);
    QCOMPARE(shown(wheel), wheelHover);
    QApplication::sendEvent(wheel, &leave);
    QCOMPARE(shown(wheel), wheelNormal);

    // The selected button keeps its hover image when the pointer leaves.
    QApplication::sendEvent(home, &enter);
    QApplication::sendEvent(home, &leave);
    QCOMPARE(shown(home), picture(QStringLiteral(":img/resources/home_button_hover.png")));
}

void TestNavigationMenu::disabledButtonsStaySilent()
{
    Account *account = Globals::instance()->getAccount();
    // A new user disables the profile, play and wheel buttons; clicks on them select nothing and
    // ask for no frame.
    account->setNewUser(true);
    account->setFreeWheelGame(true);
    add(contest(1));
    bar()->updateGUI(*account);

    for (const char *image : {"account_button", "play_button", "wheel_game_button"}) {
        NavigationButton *page = button(QLatin1String(image));
        QVERIFY(!page->isEnabled());
        QTest::mouseClick(page, Qt::LeftButton);
        QVERIFY(!page->isSelected());
    }
    QCOMPARE(m_frames->count(), 0);
    QVERIFY(button(QStringLiteral("home_button"))->isSelected());
    // The tutorial leaves the badges to their own rules.
    QCOMPARE(badge(120)->text(), QStringLiteral("1"));
    QCOMPARE(badge(200)->text(), QStringLiteral("1"));
    QCOMPARE(badge(280)->text(), QStringLiteral("1"));

    // A click on home skips the disabled ones: they stay as they were.
    QTest::mouseClick(button(QStringLiteral("home_button")), Qt::LeftButton);
    QCOMPARE(frames(), QList<FrameType>{FrameType::Index});

    // Re-enabled, play asks for prizes, as no mode is stored.
    account->setNewUser(false);
    bar()->updateGUI(*account);
    QTest::mouseClick(button(QStringLiteral("play_button")), Qt::LeftButton);
    QCOMPARE(frames().last(), FrameType::PlayByPrizes);
}

void TestNavigationMenu::logOutAndQuitDriveTheWindow()
{
    QSignalSpy disconnect(m_window.get(), &WindowStandIn::sig_disconnectUser);
    QSignalSpy quit(m_window.get(), &WindowStandIn::sig_quit);
    NavigationButton *logOut = button(QStringLiteral("disconnect_button"));
    NavigationButton *leave = button(QStringLiteral("quit_button"));

    QTest::mouseClick(logOut, Qt::LeftButton);
    QTest::mouseClick(leave, Qt::LeftButton);
    QCOMPARE(disconnect.count(), 1);
    QCOMPARE(quit.count(), 1);
    QVERIFY(button(QStringLiteral("home_button"))->isSelected()); // no page change
    QCOMPARE(m_frames->count(), 0);

    // The window disables the whole bar while a contest is open.
    bar()->setEnabled(false);
    QTest::mouseClick(logOut, Qt::LeftButton);
    QTest::mouseClick(leave, Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("home_button")), Qt::LeftButton);
    QCOMPARE(disconnect.count(), 1);
    QCOMPARE(quit.count(), 1);
    QCOMPARE(m_frames->count(), 0);
}

void TestNavigationMenu::chatColumnIsFixedAtConstruction()
{
    ServerSettings *settings = Globals::instance()->getServerSettings();
    // Chat is off by default: six buttons and no chat button.
    QVERIFY(!settings->isChatEnabled());
    QCOMPARE(bar()->findChildren<NavigationButton *>().size(), 6);
    QVERIFY(!button(QStringLiteral("chat_button")));

    m_service->setReply(QLatin1String(ConfigPage),
                        FakeService::Reply::json(FakeService::envelope(0, QString(), {{"enable_chat", "true"}})));
    QSignalSpy loaded(settings, &ServerSettings::sig_loaded);
    // load is asynchronous; sig_loaded says when the new value is in.
    QVERIFY(settings->load());
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QVERIFY(settings->isChatEnabled());
    QCOMPARE(bar()->findChildren<NavigationButton *>().size(), 6); // the bar built stays as it is

    // Only a rebuilt bar gains the chat button.
    build();
    NavigationButton *chat = button(QStringLiteral("chat_button"));
    QVERIFY(chat);
    QCOMPARE(chat->toolTip(), QStringLiteral("Parler avec les autres membres de Tolvi"));
    QTest::mouseClick(chat, Qt::LeftButton);
    QCOMPARE(frames(), QList<FrameType>{FrameType::Chat});
    QVERIFY(chat->isSelected());
    QVERIFY(!button(QStringLiteral("home_button"))->isSelected());

    // Chat is turned off again, as the settings are shared by later tests.
    m_service->setReply(QLatin1String(ConfigPage),
                        FakeService::Reply::json(FakeService::envelope(0, QString(), {{"enable_chat", "false"}})));
    QVERIFY(settings->load());
    QVERIFY(loaded.wait(TestWaits::EventMs));
    QVERIFY(!settings->isChatEnabled());
}

void TestNavigationMenu::badges_data()
{
    QTest::addColumn<bool>("emailValidated");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("freeWheel");
    QTest::addColumn<int>("pending");
    // Badge texts for profile, contests and wheel; empty means hidden.
    QTest::addColumn<QStringList>("expected"); // profile, contests, wheel; empty: hidden

    QTest::newRow("all done") << true << true << false << 0 << QStringList{"", "", ""};
    QTest::newRow("e-mail to validate") << false << true << false << 0 << QStringList{"1", "", ""};
    QTest::newRow("profile incomplete") << true << false << false << 0 << QStringList{"1", "", ""};
    // With 12 pending, contests 1 to 14 are added, 13 played and 14 ignored, leaving 12 on the
    // contests badge; with 0, both contests are decided and the badge is hidden.
    QTest::newRow("contests and wheel") << true << true << true << 12 << QStringList{"", "12", "1"};
}

void TestNavigationMenu::badges()
{
    QFETCH(bool, emailValidated);
    QFETCH(bool, complete);
    QFETCH(bool, freeWheel);
    QFETCH(int, pending);
    QFETCH(QStringList, expected);

    Account *account = Globals::instance()->getAccount();
    if (emailValidated)
        account->setEmailValidated();
    if (complete)
        completeProfile(*account->getProfile());
    account->setFreeWheelGame(freeWheel);
    for (int id = 1; id <= pending + 2; ++id)
        add(contest(uint(id)));
    // ContestFixtures::setStatus, as this class has no setStatus of its own.
    setStatus(uint(pending + 1), DataContestStatus::Played);
    setStatus(uint(pending + 2), DataContestStatus::Ignored);

    LogCapture log;
    bar()->updateGUI(*account);
    // updateGUI logs this debug line once done.
    QVERIFY(log.contains(QtDebugMsg,
                         QStringLiteral("[ void NavigationMenu::updateGUI(const Account&) ] GUI updated !")));
    const QList<QLabel *> badges{badge(120), badge(200), badge(280)};
    for (int i = 0; i < badges.size(); ++i) {
        QVERIFY(badges.at(i));
        QCOMPARE(badges.at(i)->isVisible(), !expected.at(i).isEmpty());
        if (!expected.at(i).isEmpty())
            QCOMPARE(badges.at(i)->text(), expected.at(i));
    }
}

void TestNavigationMenu::badgeSetters()
{
    QLabel *contests = badge(200);
    QVERIFY(!contests->isVisible());
    bar()->setContestsBadge(12);
    QVERIFY(contests->isVisible());
    QCOMPARE(contests->text(), QStringLiteral("12"));
    // Zero hides the badge.
    bar()->setContestsBadge(0);
    QVERIFY(!contests->isVisible());
    bar()->setWheelBadge(1);
    bar()->setProfileBadge(3);
    QCOMPARE(badge(280)->text(), QStringLiteral("1"));
    QCOMPARE(badge(120)->text(), QStringLiteral("3"));
    QVERIFY(badge(120)->isVisible());
    const QString family = badge(120)->font().family();
    // Either Arial or the application's own font family.
    QVERIFY2(family == QLatin1String("Arial") || family == Globals::appFontFamily, qPrintable(family));
}

void TestNavigationMenu::contactHotspotOpensTheContactPage()
{
    QWidget *hotspot = bar()->findChild<QWidget *>(QStringLiteral("contactHotspot"));
    QVERIFY(hotspot);
    // The hotspot is 132x29.
    QCOMPARE(hotspot->size(), QSize(132, 29));

    // Painted with its picture: the filter lets paint events through.
    const QImage grabbed = hotspot->grab().toImage();
    const QImage expected = QImage(QStringLiteral(":/img/resources/bug.png"));
    QCOMPARE(grabbed.pixelColor(10, 14), expected.pixelColor(10, 14));
    QCOMPARE(grabbed.pixelColor(70, 5), expected.pixelColor(70, 5));

    BrowserSeam browser;
    // A right click opens nothing.
    QTest::mouseClick(hotspot, Qt::RightButton);
    QVERIFY(browser.getOpened().isEmpty());
    QTest::mouseClick(hotspot, Qt::LeftButton);
    QCOMPARE(browser.getOpened().size(), 1);
    // The service host, the member's key and os_type=windows make up the contact page URL.
    QCOMPARE(browser.getOpened().first().toString(),
             QStringLiteral("http://%1/page_contact.php?type=tolvi&auth_key=k3y&os_type=windows")
                 .arg(m_service->host()));

    // A key holding the query's delimiters stays one item.
    browser.clear();
    Globals::instance()->getAccount()->setIdentity(12, 34, QStringLiteral("a&b=c d+e"), 0);
    QTest::mouseClick(hotspot, Qt::LeftButton);
    const QUrlQuery query(browser.getOpened().first());
    // Three items: type, auth_key and os_type.
    QCOMPARE(query.queryItems().size(), 3);
    QCOMPARE(query.queryItemValue(QStringLiteral("auth_key"), QUrl::FullyDecoded), QStringLiteral("a&b=c d+e"));
    // The service reads a bare '+' as a blank.
    QVERIFY(browser.getOpened().first().toEncoded().contains("auth_key=a%26b%3Dc%20d%2Be&"));
}

void TestNavigationMenu::contactHotspotRefusesAnInvalidAddress()
{
    QWidget *hotspot = bar()->findChild<QWidget *>(QStringLiteral("contactHotspot"));
    // A host with a blank makes the URL invalid; the real host is restored right after the click.
    Connectivity::instance()->setHostname(QStringLiteral("bad host"));
    BrowserSeam browser;
    LogCapture log;
    QTest::mouseClick(hotspot, Qt::LeftButton);
    Connectivity::instance()->setHostname(m_service->host());

    // Nothing is opened, and one warning from the event filter names the address but never the
    // key.
    QVERIFY(browser.getOpened().isEmpty());
    const QStringList warnings = log.getLines(QtWarningMsg).filter(QStringLiteral("NavigationMenu::"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().startsWith(
        QStringLiteral("[ virtual bool NavigationMenu::eventFilter(QObject*, QEvent*) ]")));
    QVERIFY(warnings.first().contains(QStringLiteral("bad host/page_contact.php")));
    QVERIFY(warnings.first().endsWith(QStringLiteral(", is not valid !")));
    QVERIFY(!warnings.first().contains(QStringLiteral("k3y")));
}

void TestNavigationMenu::screenshot()
{
    // A free wheel game and seven new contests, so the contests and wheel badges show in the
    // picture.
    Globals::instance()->getAccount()->setFreeWheelGame(true);
    for (uint id = 1; id <= 7; ++id)
        add(contest(id));
    bar()->updateGUI(*Globals::instance()->getAccount());
    QVERIFY(!Screenshots::grab(m_window.get(), QStringLiteral("navigation-bar")).isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestNavigationMenu)
#include "tst_NavigationMenu.moc"
