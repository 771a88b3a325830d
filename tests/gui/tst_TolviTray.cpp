#include "TolviGuiTest.h"

#include "LogCapture.h"
#include "TolviFixture.h"

namespace {

const QString TrayFunction = QStringLiteral("[ void Tolvi::slot_fromSystemTray(QSystemTrayIcon::ActivationReason) ] ");
const QString WakeUpFunction = QStringLiteral("[ void Tolvi::slot_wakeUp() ] ");
const QString NotifyFunction = QStringLiteral(
    "[ void Tolvi::slot_notify(const QString&, const QString&, QSystemTrayIcon::MessageIcon, int) ] ");

} // namespace

// The tray's side of the program. The headless platform offers no tray, so
// the icon's signals are played by calling the slots they reach.
class TestTolviTray : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noTrayHere();
    void activation_data();
    void activation();
    void wakeUp_data();
    void wakeUp();
    void notify();

private:
    TolviFixture m_fixture;
};

void TestTolviTray::init()
{
    QVERIFY(m_fixture.setUp());
}

void TestTolviTray::cleanup()
{
    m_fixture.tearDown();
}

void TestTolviTray::noTrayHere()
{
    Tolvi *tolvi = m_fixture.start(QString());
    QVERIFY(!tolvi->createSystemTrayIcon());
    QVERIFY(!tolvi->findChild<QSystemTrayIcon *>());
}

void TestTolviTray::activation_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("wakesUp");

    QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << "Unknown" << false;
    QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << "Context" << false;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << "DoubleClick" << false;
    QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << "Trigger" << true;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << "MiddleClick" << false;
}

// Only a single click brings the window back; every reason is written
// down.
void TestTolviTray::activation()
{
    QFETCH(int, reason);
    QFETCH(QString, line);
    QFETCH(bool, wakesUp);

    m_fixture.start(QString());
    Login *login = TolviFixture::loginWindow();
    login->hide();
    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(m_fixture.tolvi.get(), "slot_fromSystemTray",
                                      Q_ARG(QSystemTrayIcon::ActivationReason,
                                            QSystemTrayIcon::ActivationReason(reason))));

    QCOMPARE(log.getLines().filter(TrayFunction), QStringList(TrayFunction + line));
    QCOMPARE(log.contains(QtDebugMsg, WakeUpFunction + "Wake up message received."), wakesUp);
    QCOMPARE(login->isVisible(), wakesUp);
}

void TestTolviTray::wakeUp_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("critical");

    QTest::newRow("nobody, window hidden") << "hidden" << true << "";
    QTest::newRow("nobody, window minimized") << "minimized" << true << "";
    QTest::newRow("member") << "member" << false << "";
    QTest::newRow("member, window shown") << "member, window shown" << false << "";
    QTest::newRow("program ending") << "ending" << false << "Fatal error, Login object is not allocated !";
}

// The program leaves the tray: the login window for nobody, the main window
// for a member, maximized even when it was shown in another state.
void TestTolviTray::wakeUp()
{
    QFETCH(QString, state);
    QFETCH(bool, shown);
    QFETCH(QString, critical);

    // Remembered: the quiet start keeps the login window hidden.
    const bool member = state.startsWith("member");
    m_fixture.remember();
    Tolvi *tolvi = m_fixture.start(member ? "-x" : "-a");
    QVERIFY(m_fixture.waitForLogins(member ? 1 : 0));
    Login *login = TolviFixture::loginWindow();
    QVERIFY(login->isHidden());
    if (state == "member, window shown") {
        TolviFixture::mainWindow()->showNormal();
        QVERIFY(!TolviFixture::mainWindow()->isMaximized());
    }
    Globals::instance()->setMinimized(true);
    if (state == "minimized") {
        login->showMinimized();
        QTRY_VERIFY(login->isMinimized());
    }
    if (state == "ending")
        QVERIFY(QMetaObject::invokeMethod(tolvi, "slot_shutdown"));
    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(tolvi, "slot_wakeUp"));

    QVERIFY(!Globals::instance()->isMinimized());
    QCOMPARE(login->isVisible(), shown);
    if (shown) {
        QVERIFY(!login->isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(login, TestWaits::EventMs));
    }
    QCOMPARE(log.getLines(QtCriticalMsg).filter(WakeUpFunction),
             critical.isEmpty() ? QStringList() : QStringList(WakeUpFunction + critical));
    // A member gets the main window, brought forward.
    MainWindow *window = TolviFixture::mainWindow();
    QCOMPARE(window && window->isVisible(), member);
    if (member)
        QVERIFY(window->isMaximized());
}

// Balloons are written down; with no tray there is nothing more to show.
// The started program's workers write meanwhile: only the balloon's line is
// looked at.
void TestTolviTray::notify()
{
    Tolvi *tolvi = m_fixture.start(QString());
    LogCapture log;
    QVERIFY(QMetaObject::invokeMethod(tolvi, "slot_notify", Q_ARG(QString, "Rappel"),
                                      Q_ARG(QString, "Un concours vous attend"),
                                      Q_ARG(QSystemTrayIcon::MessageIcon, QSystemTrayIcon::Information),
                                      Q_ARG(int, 2000)));
    QCOMPARE(log.getLines(QtDebugMsg).filter(NotifyFunction),
             QStringList(NotifyFunction + "Rappel : Un concours vous attend"));
}

TOLVI_TEST_GUI_MAIN(TestTolviTray)
#include "tst_TolviTray.moc"
