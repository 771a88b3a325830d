/*
 * Tests the main window through MainWindowFixture, which init starts and cleanup stops, so each
 * test function gets a fresh window and service. Helpers read the menu bar into pairs of menu
 * title and entry texts, find an entry by its text, move the pointer through the window system,
 * and read what the status bar shows. Tests log in through the fixture at a member level (1) or an
 * administrator level (255), call slots by name with invokeMethod, record boxes and input prompts
 * with DialogSeam, and watch signals with QSignalSpy. Version "0.9.20" is expected wherever the
 * version shows.
 */
#include "TolviGuiTest.h"

#include "ContestFixtures.h"
#include "DialogSeam.h"
#include "LogCapture.h"
#include "MainWindowFixture.h"
#include "NavigationMenu.h"
#include "Screenshots.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <qwebkitglobal.h>

namespace {

using MenuEntries = QList<QPair<QString, QStringList>>;

// Builds the menus in menu bar order; each menu bar action is dereferenced as having a menu.
MenuEntries menusOf(const QMainWindow *window)
{
    MenuEntries menus;
    for (const QAction *action : window->menuBar()->actions()) {
        QStringList entries;
        // Entry texts are kept in menu order, so a reordering fails the comparison too.
        for (const QAction *entry : action->menu()->actions())
            entries << entry->text();
        menus.append({action->text(), entries});
    }
    return menus;
}

// Returns the first entry with exactly this text across all menus, or null when none matches,
// which callers check with QVERIFY.
QAction *menuEntry(const QMainWindow *window, const QString &text)
{
    for (const QAction *menu : window->menuBar()->actions()) {
        for (QAction *entry : menu->menu()->actions()) {
            if (entry->text() == text)
                return entry;
        }
    }
    return nullptr;
}

// The pointer moved over a point of a widget, through the window system's
// queue to the widget's window, as a member's pointer is.
void hover(QWidget *widget, const QPoint &point)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint global = widget->mapToGlobal(point);
    // Each move takes a timestamp one past the last one QTest used, so no event looks older than
    // an earlier one.
    qt_handleMouseEvent(window, window->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove,
                        Qt::NoModifier, int(++QTest::lastMouseTimestamp));
    // Delivers the queued move before returning, so the caller can check the hovered action right
    // away.
    QCoreApplication::processEvents();
}

// What the status bar shows: its message, else its own widgets' texts.
QString statusShown(const QMainWindow *window)
{
    const QStatusBar *bar = window->statusBar();
    if (!bar->currentMessage().isEmpty())
        return bar->currentMessage();
    QStringList texts;
    // Only direct QLabel children that are visible within the window count, joined with '|'. A
    // single visible label reading "Version: 0.9.20" comes back alone.
    for (const QLabel *label : bar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->isVisibleTo(window))
            texts << label->text();
    }
    // If the message and the visible labels are both empty, the result is an empty string.
    return texts.join(QLatin1Char('|'));
}

// Expected entries for each menu. Options appears only when app options are shown, and
// Administration only at level 255.
const QStringList kFileEntries{"Afficher mon compte", "Changer d'utilisateur", "Quitter"};
const QStringList kOptionsEntries{"Vider le cache de navigation",
                                  "Supprimer mes données de navigation (Cookies et LocalStorage)",
                                  "Configurer le proxy"};
const QStringList kAdminEntries{"Recharger le XML",
                                "Afficher le concours",
                                "Ouvrir une URL",
                                "Ouvrir une URL en spécifiant un referer",
                                "Ouvrir le détecteur de formulaire",
                                "Executer du javascript"};
const QStringList kHelpEntries{"Afficher le tutorial", "Contact", "A propos de Tolvi"};

} // namespace

// MenuEntries and the tray icon type become QTest column or signal argument types only through
// these declarations.
Q_DECLARE_METATYPE(MenuEntries)
Q_DECLARE_METATYPE(QSystemTrayIcon::MessageIcon)

// The window itself: its form, menus, status bar, loading area, lock and
// events, and the boxes of its menus.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void construction_data();
    void construction();
    void menusPerAccountKind_data();
    void menusPerAccountKind();
    void menuEntries_data();
    void menuEntries();
    void versionOutlivesMenus();
    void resizeFitsTheNavigationBar();
    void closingHides_data();
    void closingHides();
    void activationAsksANonForcedReload();
    void lockOverlay();
    void loadingArea();
    void aboutBox();
    void javascriptBox_data();
    void javascriptBox();
    void optionsErases_data();
    void optionsErases();
    void screenshotOnTheHomePage();

private:
    MainWindowFixture m_fixture;
};

void TestMainWindow::init()
{
    // Registered so QSignalSpy can record the icon argument of sig_notify in closingHides.
    qRegisterMetaType<QSystemTrayIcon::MessageIcon>();
    QVERIFY(m_fixture.start());
}

void TestMainWindow::cleanup()
{
    m_fixture.stop();
}

void TestMainWindow::construction_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("status");

    // The "-d" argument adds " [D]" after the version in the status bar.
    QTest::newRow("plain") << "" << "Version: 0.9.20";
    QTest::newRow("debug") << "-d" << "Version: 0.9.20 [D]";
}

void TestMainWindow::construction()
{
    QFETCH(QString, arguments);
    QFETCH(QString, status);

    // init has already started a window with default arguments, so it is stopped and started again
    // with the row's arguments.
    m_fixture.stop();
    QVERIFY(m_fixture.start(arguments));
    MainWindow *window = m_fixture.window();
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    // The starting size is also the minimum, so the window cannot be shrunk below 1024 by 600.
    QCOMPARE(window->size(), QSize(1024, 600));
    QCOMPARE(window->minimumSize(), QSize(1024, 600));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tolvi"));
    // The window is built hidden; tests that need it visible call show themselves.
    QVERIFY(window->isHidden());
    QCOMPARE(window->menuBar()->objectName(), QStringLiteral("m_menuBar"));
    QCOMPARE(window->statusBar()->objectName(), QStringLiteral("m_statusBar"));
    QCOMPARE(statusShown(window), status);
    QCOMPARE(window->getCurrentFrame(), FrameType::Blank);
    auto *stack = qobject_cast<QStackedWidget *>(window->centralWidget());
    QVERIFY(stack);
    QCOMPARE(stack->currentWidget(), m_fixture.appView());
    QCOMPARE(window->contextMenuPolicy(), Qt::NoContextMenu);
    // The view is empty: no request reached the service.
    QCOMPARE(m_fixture.service().requestCount(), 0);
}

void TestMainWindow::menusPerAccountKind_data()
{
    QTest::addColumn<bool>("showOptions");
    QTest::addColumn<int>("level");
    QTest::addColumn<MenuEntries>("menus");

    // Level 1 is a member and 255 an administrator; showOptions adds the Options menu between
    // Fichier and the others.
    QTest::newRow("member") << false << 1 << MenuEntries{{"Fichier", kFileEntries}, {"Aide", kHelpEntries}};
    QTest::newRow("member with options")
        << true << 1 << MenuEntries{{"Fichier", kFileEntries}, {"Options", kOptionsEntries}, {"Aide", kHelpEntries}};
    QTest::newRow("administrator")
        << false << 255 << MenuEntries{{"Fichier", kFileEntries}, {"Administration", kAdminEntries}, {"Aide", kHelpEntries}};
    QTest::newRow("administrator with options")
        << true << 255
        << MenuEntries{{"Fichier", kFileEntries}, {"Options", kOptionsEntries}, {"Administration", kAdminEntries},
                       {"Aide", kHelpEntries}};
}

void TestMainWindow::menusPerAccountKind()
{
    QFETCH(bool, showOptions);
    QFETCH(int, level);
    QFETCH(MenuEntries, menus);

    Account *account = Globals::instance()->getAccount();
    account->setShowAppOptions(showOptions);
    MainWindowFixture::logIn(MainWindowFixture::MemberId, QStringLiteral("key-1001"), level);
    m_fixture.window()->show();
    QCOMPARE(menusOf(m_fixture.window()), menus);

    // Rebuilt, never added to, by each refresh; a level change shows then.
    MainWindowFixture::logIn(MainWindowFixture::MemberId, QStringLiteral("key-1001"), 1);
    account->setShowAppOptions(false);
    // Before a refresh, neither the lower level nor the hidden options changes what the menu bar
    // shows.
    QCOMPARE(menusOf(m_fixture.window()), menus);
    // Two refreshes in a row must still give one copy of each menu.
    m_fixture.window()->slot_updateGUI();
    m_fixture.window()->slot_updateGUI();
    QCOMPARE(menusOf(m_fixture.window()), (MenuEntries{{"Fichier", kFileEntries}, {"Aide", kHelpEntries}}));
}

void TestMainWindow::menuEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("page");

    // Each row names an entry and either the signal it must emit, or the service page it must load
    // in the app view, the other column left empty.
    QTest::newRow("account") << "Afficher mon compte" << QByteArray() << "/member_account.php";
    QTest::newRow("contact") << "Contact" << QByteArray() << "/page_contact.php";
    QTest::newRow("change user") << "Changer d'utilisateur" << QByteArray(SIGNAL(sig_disconnectUser())) << "";
    QTest::newRow("quit") << "Quitter" << QByteArray(SIGNAL(sig_quit())) << "";
    QTest::newRow("proxy") << "Configurer le proxy" << QByteArray(SIGNAL(sig_openProxyDialog())) << "";
    QTest::newRow("reload")
        << "Recharger le XML" << QByteArray(SIGNAL(sig_updateUserData(DataLoader::SetType, bool))) << "";
}

void TestMainWindow::menuEntries()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, signal);
    QFETCH(QString, page);

    Globals::instance()->getAccount()->setShowAppOptions(true);
    MainWindowFixture::logIn(MainWindowFixture::MemberId, QStringLiteral("key-1001"), 255);
    m_fixture.window()->show();
    // The spy exists only for rows that expect a signal, so page rows check only the service's
    // log.
    std::unique_ptr<QSignalSpy> spy;
    if (!signal.isEmpty())
        spy = std::make_unique<QSignalSpy>(m_fixture.window(), signal.constData());

    QAction *action = menuEntry(m_fixture.window(), entry);
    QVERIFY(action);
    action->trigger();
    if (spy) {
        QCOMPARE(spy->size(), 1);
        // Only the reload signal has two arguments; it must ask for every data set with the forced
        // flag set.
        if (spy->first().size() == 2)
            QCOMPARE(spy->first(), (QList<QVariant>{QVariant::fromValue(DataLoader::All), true}));
    }
    if (!page.isEmpty()) {
        QVERIFY(m_fixture.waitForAppPage(page));
        // The loaded page must carry the logged-in member's key as its auth_key query value.
        const FakeService::Request request = m_fixture.service().getRequests(page).first();
        QCOMPARE(request.queryValue(QStringLiteral("auth_key")), QStringLiteral("key-1001"));
    }
}

// The pointer passes over the menu bar's titles, opens the first menu and
// passes over its entries, across each from its left, as the member's
// would: each entry tells the status bar its tip, empty here.
void TestMainWindow::versionOutlivesMenus()
{
    MainWindow *window = m_fixture.window();
    window->show();
    // Pointer events go to the active window, so the window must be active before hovering.
    QVERIFY(QTest::qWaitForWindowActive(window, TestWaits::EventMs));
    QMenuBar *bar = window->menuBar();
    for (QAction *title : bar->actions()) {
        hover(bar, bar->actionGeometry(title).center());
        QCOMPARE(bar->activeAction(), title);
    }
    QAction *first = bar->actions().first();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(first).center());
    QMenu *menu = first->menu();
    QTRY_VERIFY(menu->isVisible());
    for (QAction *entry : menu->actions()) {
        const QRect place = menu->actionGeometry(entry);
        // Each entry is entered at its left edge and then crossed to its centre, which gives it
        // two moves to show its tip.
        hover(menu, QPoint(place.left() + 4, place.center().y()));
        hover(menu, place.center());
        QCOMPARE(menu->activeAction(), entry);
    }
    menu->close();
    QTRY_VERIFY(!menu->isVisible());
    // Once the menu closes, the status bar must show the version again rather than the empty tips
    // left by the entries.
    QCOMPARE(statusShown(window), QStringLiteral("Version: 0.9.20"));
}

void TestMainWindow::resizeFitsTheNavigationBar()
{
    MainWindow *window = m_fixture.window();
    window->show();
    window->resize(1200, 800);
    // The navigation bar follows the window's width; the resize is applied asynchronously, hence
    // the retry.
    QTRY_COMPARE(window->findChild<NavigationMenu *>()->width(), 1200);
}

void TestMainWindow::closingHides_data()
{
    QTest::addColumn<bool>("tray");

    QTest::newRow("with a tray") << true;
    QTest::newRow("without a tray") << false;
}

void TestMainWindow::closingHides()
{
    QFETCH(bool, tray);

    MainWindow *window = m_fixture.window();
    // The tray flag decides whether closing hides the window or only minimizes it.
    window->setTrayAvailable(tray);
    window->show();
    QSignalSpy notified(window, &MainWindow::sig_notify);
    QSignalSpy quit(window, &MainWindow::sig_quit);
    // close returns false because the window ignores the close request in both rows, and sig_quit
    // never fires.
    QVERIFY(!window->close());

    QCOMPARE(quit.size(), 0);
    if (tray) {
        QVERIFY(window->isHidden());
        // With a tray the global minimized state is set and one notice is sent, with an empty
        // title, the still-active text, the Information icon and 2000.
        QVERIFY(Globals::instance()->isMinimized());
        QCOMPARE(notified.size(), 1);
        QCOMPARE(notified.first(), (QList<QVariant>{QString(), QStringLiteral("Tolvi est toujours actif"),
                                                    QVariant::fromValue(QSystemTrayIcon::Information), 2000}));
    } else {
        // Nowhere to come back from: down to the task bar, still there.
        QVERIFY(!window->isHidden());
        // Without a tray the window stays shown but minimized, and no notice is sent.
        QVERIFY(window->isMinimized());
        QCOMPARE(notified.size(), 0);
    }
}

void TestMainWindow::activationAsksANonForcedReload()
{
    MainWindow *window = m_fixture.window();
    QSignalSpy reloads(window, &MainWindow::sig_updateUserData);
    // The same activation event is sent twice.
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(window, &activation);
    QCoreApplication::sendEvent(window, &activation);
    // Each activation asks for a reload, with no merging of the two, and every reload asks for all
    // data with the forced flag false.
    QCOMPARE(reloads.size(), 2);
    for (const QList<QVariant> &reload : qAsConst(reloads))
        QCOMPARE(reload, (QList<QVariant>{QVariant::fromValue(DataLoader::All), false}));
}

void TestMainWindow::lockOverlay()
{
    MainWindow *window = m_fixture.window();
    window->show();
    // Laid out with its menus, as the member sees it, before the lock.
    QVERIFY(QTest::qWaitForWindowExposed(window, TestWaits::EventMs));
    AppWebView *view = m_fixture.appView();
    // Locking covers the app view with a text overlay, disables the window and sets a wait cursor.
    window->lockInterface();
    // The overlay is looked up as the app view's only QTextEdit child.
    auto *overlay = view->findChild<QTextEdit *>();
    QVERIFY(overlay);
    QVERIFY(overlay->isVisible());
    QVERIFY(!window->isEnabled());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The overlay fills the view from its top-left corner.
    QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), view->size()));
    QCOMPARE(overlay->toPlainText().trimmed(),
             QStringLiteral("Chargement des concours depuis notre serveur en cours.\n"
                            "Veuillez patienter, merci."));
    Screenshots::grab(window, QStringLiteral("mainwindow-locked"));

    // Unlocking hides the overlay, enables the window again and leaves no override cursor behind.
    window->unlockInterface();
    QVERIFY(!overlay->isVisible());
    QVERIFY(window->isEnabled());
    QVERIFY(!QApplication::overrideCursor());

    // The next lock reuses the overlay at the view's new size.
    window->resize(1300, 900);
    QTRY_COMPARE(window->width(), 1300);
    window->lockInterface();
    // A second lock must not create a second overlay.
    QCOMPARE(view->findChildren<QTextEdit *>().size(), 1);
    QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), view->size()));
    window->unlockInterface();
}

void TestMainWindow::loadingArea()
{
    MainWindow *window = m_fixture.window();
    auto *bar = window->findChild<QProgressBar *>();
    // The progress bar shares a stacked area with the notice label; the test fails if its parent
    // is anything else.
    auto *area = qobject_cast<QStackedWidget *>(bar->parentWidget());
    QVERIFY(area);

    // A 404 page checks that even a failed load leaves the area in its finished state.
    m_fixture.service().setReply(QStringLiteral("/missing.php"), FakeService::Reply::text("gone", 404));
    QSignalSpy progress(m_fixture.appView(), &QWebView::loadProgress);
    m_fixture.appView()->load(m_fixture.serviceUrl(QStringLiteral("missing.php")));
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/missing.php")));
    // The view reported progress at least once during the load.
    QVERIFY(!progress.isEmpty());
    // Whatever the load's result, the bar ends full behind the notice.
    QCOMPARE(bar->value(), 100);
    QVERIFY(area->currentWidget() != bar);
    // When no load is running, the label shows the legal notice and the area is capped at 180 by
    // 16.
    QCOMPARE(qobject_cast<QLabel *>(area->currentWidget())->text(), Globals::legalNotice);
    QCOMPARE(area->maximumSize(), QSize(180, 16));

    // Starting a load brings the bar forward, resets it to 0 and widens the area to 400.
    QMetaObject::invokeMethod(window, "slot_loadingBarBegin");
    QCOMPARE(area->currentWidget(), bar);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(area->maximumSize(), QSize(400, 16));
}

void TestMainWindow::aboutBox()
{
    DialogSeam dialogs;
    // The about box is recorded during the call, so it is checked without waiting.
    QMetaObject::invokeMethod(m_fixture.window(), "slot_showAboutWindow");
    QCOMPARE(dialogs.boxes().size(), 1);
    const QString site = m_fixture.service().baseUrl();
    // The text is built from the Qt version, the WebKit version, the build date, the service's
    // base URL used as both link and label, and the legal notice.
    const QString expected = QStringLiteral("<p style=\"font-size:18px\">Tolvi</p><p>Version : 0.9.20 windows Release</p>"
                                            "<p>Version QtSDK : ")
                             + QT_VERSION_STR + QStringLiteral("</p><p>Version QtWebKit : ") + qWebKitVersion()
                             + QStringLiteral("</p><p>Date de compilation : ") + Globals::buildDate
                             + QStringLiteral("</p><p>Site web : <a href=\"") + site
                             + QStringLiteral("\" title=\"Site web\">") + site + QStringLiteral("</a></p><p>")
                             + Globals::legalNotice + QStringLiteral("</p>");
    QCOMPARE(dialogs.boxes().first().text, expected);
}

void TestMainWindow::javascriptBox_data()
{
    // Each row gives what the input prompt returns and the page title expected after it.
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("title");

    QTest::newRow("run") << QVariant(QStringLiteral("document.title = 'ran'")) << "ran";
    // A null QVariant plays a cancelled prompt, and an empty string plays an empty entry; neither
    // changes the title.
    QTest::newRow("cancelled") << QVariant() << "";
    QTest::newRow("empty") << QVariant(QString()) << "";
}

void TestMainWindow::javascriptBox()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, title);

    MainWindow *window = m_fixture.window();
    // Moving to a frame first gives the script a page in the app view to run on.
    window->slot_gotoFrame(FrameType::PlayByDetailedList);
    DialogSeam dialogs;
    // The queued answer is handed to the one input prompt the slot opens.
    dialogs.answerInputs({answer});
    QMetaObject::invokeMethod(window, "slot_executeJavascriptOnAppFrame");

    QCOMPARE(dialogs.inputRequests().size(), 1);
    QCOMPARE(dialogs.inputRequests().first().title, QStringLiteral("Executer du javascript"));
    QCOMPARE(dialogs.inputRequests().first().label, QStringLiteral("Source"));
    // Running the script must leave the app view as the central stack's current widget.
    QCOMPARE(qobject_cast<QStackedWidget *>(window->centralWidget())->currentWidget(), m_fixture.appView());
    // Only the "run" row's script sets the title, to "ran".
    QCOMPARE(m_fixture.appView()->title(), title);
}

void TestMainWindow::optionsErases_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cookiesGone");
    QTest::addColumn<bool>("cacheGone");

    // Each row names a slot, the expected warning text, the role of the button clicked, and which
    // stored data must be gone afterwards.
    const QString cache = "Vous êtes sur le point de vider le cache de navigation de Tolvi. Voulez-vous continuer ?";
    const QString data = "Vous êtes sur le point de supprimer toutes vos données personnelles de navigation de Tolvi. "
                         "Voulez-vous continuer ?";
    // Clearing the cache keeps cookies, erasing personal data keeps the cached page, and answering
    // No keeps both.
    QTest::newRow("cache, yes") << "slot_eraseCache" << cache << int(QMessageBox::YesRole) << false << true;
    QTest::newRow("cache, no") << "slot_eraseCache" << cache << int(QMessageBox::NoRole) << false << false;
    QTest::newRow("data, yes") << "slot_eraseUserLocalData" << data << int(QMessageBox::YesRole) << true << false;
    QTest::newRow("data, no") << "slot_eraseUserLocalData" << data << int(QMessageBox::NoRole) << false << false;
}

void TestMainWindow::optionsErases()
{
    QFETCH(QString, slot);
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(bool, cookiesGone);
    QFETCH(bool, cacheGone);

    // Cookies and a cached page are planted first so that their removal can be observed.
    QVERIFY(m_fixture.plantWebData());

    DialogSeam dialogs;
    // The recorded box answers with the row's button role.
    dialogs.answerBoxes({QMessageBox::ButtonRole(answer)});
    // invokeMethod takes the slot name as a Latin-1 C string.
    QMetaObject::invokeMethod(m_fixture.window(), slot.toLatin1().constData());
    QCOMPARE(dialogs.boxes().size(), 1);
    QCOMPARE(dialogs.boxes().first().title, QStringLiteral("Attention"));
    QCOMPARE(dialogs.boxes().first().text, text);
    QCOMPARE(!m_fixture.hasServiceCookies(), cookiesGone);
    QCOMPARE(m_fixture.hasCachedPage(), !cacheGone);
}

void TestMainWindow::screenshotOnTheHomePage()
{
    // A small stub home page gives the screenshot visible content.
    m_fixture.service().setReply(QStringLiteral("/index.php"),
                                 FakeService::Reply::text("<html><body style='font-family:sans-serif'>"
                                                          "<h1>Bonjour Camille</h1><p>Trois concours vous attendent."
                                                          "</p></body></html>"));
    MainWindow *window = m_fixture.window();
    window->show();
    // Moving to the Index frame is what makes the app view request /index.php.
    window->slot_gotoFrame(FrameType::Index);
    QVERIFY(m_fixture.waitForAppPage(QStringLiteral("/index.php")));
    // The window is captured only after the page request has been seen; an empty capture fails the
    // test.
    QVERIFY(!Screenshots::grab(window, QStringLiteral("mainwindow-home")).isEmpty());
}

TOLVI_TEST_GUI_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
