#include "TolviGuiTest.h"

#include "LogCapture.h"
#include "TestFiles.h"
#include "TolviFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>

namespace {

const QString TimerFunction = QStringLiteral("[ virtual void Tolvi::timerEvent(QTimerEvent*) ] ");
const QString UpdateFunction = QStringLiteral("[ void Tolvi::slot_updateUserData(DataLoader::SetType, bool) ] ");
const QString NoMemberLine = TimerFunction + "Update user data. Aborted, no user connected.";
// Long enough for a tick of 20 ms to have come several times.
const int QuietMs = 300;

} // namespace

// The hidden automatic login, the periodic reload of the member's data and
// the periodic update check, each on its own timer; and the reload itself.
class TestTolviTimers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void autoConnexionGivesUp_data();
    void autoConnexionGivesUp();
    void autoConnexionStopsAfterSuccess();
    void refreshTick_data();
    void refreshTick();
    void ticksAreLost_data();
    void ticksAreLost();
    void overlappingUpdateTickIsSkipped();
    void throttle();
    void alreadyOnUpdate();
    void fullReloadOpensItsContest_data();
    void fullReloadOpensItsContest();
    void autostartAfterFirstRunLoad_data();
    void autostartAfterFirstRunLoad();

private:
    void updateUserData(DataLoader::SetType set, bool force);

    TolviFixture m_fixture;
    qint64 m_now = 1700000000;
};

void TestTolviTimers::init()
{
    QVERIFY(m_fixture.setUp());
    m_now = 1700000000;
    Clock::setNowProvider([this] { return QDateTime::fromSecsSinceEpoch(m_now); });
}

void TestTolviTimers::cleanup()
{
    m_fixture.tearDown();
}

void TestTolviTimers::updateUserData(DataLoader::SetType set, bool force)
{
    QVERIFY(QMetaObject::invokeMethod(m_fixture.tolvi.get(), "slot_updateUserData", Qt::DirectConnection,
                                      Q_ARG(DataLoader::SetType, set), Q_ARG(bool, force)));
}

void TestTolviTimers::autoConnexionGivesUp_data()
{
    QTest::addColumn<bool>("windowShown");

    QTest::newRow("login window hidden") << false;
    QTest::newRow("login window shown") << true;
}

// A wrong stored password in the quiet start: six silent attempts; then the
// program ends, unless the member has the login window on screen.
void TestTolviTimers::autoConnexionGivesUp()
{
    QFETCH(bool, windowShown);

    m_fixture.service->setReply(TolviFixture::LoginPage, TolviFixture::loginReply(3));
    m_fixture.remember();
    Clock::setInterval("autoconnect", 20);
    LogCapture log;
    Tolvi *tolvi = m_fixture.start("-a");
    if (windowShown)
        QVERIFY(QMetaObject::invokeMethod(tolvi, "slot_wakeUp"));
    const QString stays = TimerFunction + "No automatic connexion, the login window stays.";
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&log, &stays] {
        if (log.contains(QtDebugMsg, stays))
            QCoreApplication::exit(42);
    });
    watcher.start(10);

    QCOMPARE(m_fixture.runEventLoop(), windowShown ? 42 : 0);
    QStringList attempts = log.getLines(QtDebugMsg).filter("Automatic connexion attempt");
    QCOMPARE(attempts.size(), 6);
    for (int attempt = 0; attempt < 6; ++attempt)
        QCOMPARE(attempts.at(attempt), TimerFunction + "Automatic connexion attempt # " + QString::number(attempt));
    QCOMPARE(log.contains(QtWarningMsg, TimerFunction + "No connexion app abort ..."), !windowShown);
    QCOMPARE(TolviFixture::loginWindow()->isVisible(), windowShown);
    QVERIFY(m_fixture.dialogs->boxes().isEmpty());
    // No seventh attempt: the timer is gone.
    QTest::qWait(QuietMs);
    QCOMPARE(m_fixture.service->getRequests(TolviFixture::LoginPage).size(), 6);
}

void TestTolviTimers::autoConnexionStopsAfterSuccess()
{
    m_fixture.remember();
    Clock::setInterval("autoconnect", 20);
    m_fixture.start("-a -c 42");
    QSignalSpy opened(m_fixture.tolvi.get(), &Tolvi::sig_openContest);
    QTRY_VERIFY(TolviFixture::account()->isConnected());
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toUInt(), 42u);
    QTest::qWait(QuietMs);
    QCOMPARE(m_fixture.service->getRequests(TolviFixture::LoginPage).size(), 1);
    QVERIFY(TolviFixture::loginWindow()->isHidden());
}

void TestTolviTimers::refreshTick_data()
{
    QTest::addColumn<bool>("member");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("loads");

    QTest::newRow("nobody") << false << 3600 << int(QtWarningMsg) << NoMemberLine << 0;
    QTest::newRow("member, half an hour later") << true << 1800 << int(QtDebugMsg)
                                                << UpdateFunction + "User data updated !" << 2;
    QTest::newRow("member, soon after the login") << true << 1799 << int(QtDebugMsg)
                                                   << UpdateFunction + "Already called recently ..." << 1;
}

// Each tick reloads the member's data, not forced: the login's own load
// counts as the last one.
void TestTolviTimers::refreshTick()
{
    QFETCH(bool, member);
    QFETCH(int, secondsLater);
    QFETCH(int, level);
    QFETCH(QString, line);
    QFETCH(int, loads);

    if (member)
        m_fixture.remember();
    Clock::setInterval("userDataUpdate", 20);
    m_fixture.start(member ? "-x" : "");
    QVERIFY(m_fixture.waitForLogins(member ? 1 : 0));
    QCOMPARE(TolviFixture::account()->isConnected(), member);
    LogCapture log;
    m_now += secondsLater;

    QTRY_VERIFY(log.contains(QtMsgType(level), line));
    if (member)
        QVERIFY(log.contains(QtDebugMsg, TimerFunction + "Update user data."));
    QTest::qWait(QuietMs);
    QCOMPARE(m_fixture.service->getRequests(TolviFixture::UserDataPage).size(), loads);
}

void TestTolviTimers::ticksAreLost_data()
{
    QTest::addColumn<bool>("suspended");

    QTest::newRow("service unreachable") << false;
    QTest::newRow("activity suspended") << true;
}

// Ticks in such a period are dropped without a word; the timers run on, and
// the next tick after it acts.
void TestTolviTimers::ticksAreLost()
{
    QFETCH(bool, suspended);

    Clock::setInterval("userDataUpdate", 20);
    m_fixture.start(QString());
    Globals *globals = Globals::instance();
    LogCapture log;
    if (suspended)
        globals->slot_suspendActivity();
    else
        globals->setServerReachable(false);
    QTest::qWait(QuietMs);
    QCOMPARE(log.getLines().filter(TimerFunction).size(), 0);

    if (suspended)
        globals->slot_resumeActivity();
    else
        globals->setServerReachable(true);
    QTRY_VERIFY(log.contains(QtWarningMsg, NoMemberLine));
}

// The login's update check waits for the version file in a nested loop,
// where the update timer's tick comes: it leaves the running check alone.
void TestTolviTimers::overlappingUpdateTickIsSkipped()
{
    m_fixture.remember();
    Clock::setInterval("appUpdateCheck", 20);
    Tolvi *tolvi = m_fixture.create("-x");
    LogCapture log;
    // A start-up login comes before the timers start: the tick meets the
    // check of a later login.
    tolvi->init();
    QVERIFY(m_fixture.waitForLogins(1));
    QVERIFY(QMetaObject::invokeMethod(tolvi, "slot_disconnectUser"));
    m_fixture.service->clearRequests();
    log.clear();
    // The checks of the ticks get the version file at once; the login's own
    // check (the one no tick announced) only once a tick was seen skipped.
    m_fixture.service->setReply(TolviFixture::VersionFile,
                                ServicePayloads::versionFileReply(Globals::appVersion).heldUntilReleased());
    const QString skipped = QStringLiteral("[ bool Tolvi::launchApplicationUpdater(bool) ] An update check is "
                                           "already running, this one is skipped.");
    const auto loginCheckWaits = [&] {
        return m_fixture.service->getRequests(TolviFixture::VersionFile).size()
               > log.getLines(QtDebugMsg).filter(TimerFunction + "Check for app update").size();
    };
    // The login's request may reach the service while the counts are read:
    // only what came before the reading is released.
    QTimer release;
    connect(&release, &QTimer::timeout, this, [&] {
        const quint64 received = m_fixture.service->getReceived();
        if (!loginCheckWaits() || log.contains(QtDebugMsg, skipped))
            m_fixture.service->releaseHeld(received);
    });
    release.start(5);
    QTest::mouseClick(TolviFixture::loginWindow()->findChild<QPushButton *>("m_inputConnect"), Qt::LeftButton);

    QVERIFY(TolviFixture::account()->isConnected());
    QVERIFY(log.contains(QtDebugMsg, TimerFunction + "Check for app update"));
    QVERIFY(log.contains(QtDebugMsg, skipped));
    // Every check that ran read its own version file; the skipped one asked
    // for none.
    QCOMPARE(m_fixture.service->getRequests(TolviFixture::VersionFile).size(),
             log.getLines(QtDebugMsg).filter("] Server version : ").size());
}

// Unforced reloads less than half an hour after the last good one are
// dropped; a forced one always loads and starts the half hour again; a
// failed one moves nothing.
void TestTolviTimers::throttle()
{
    struct Step {
        int at;
        bool force;
        bool serviceUp;
        bool loads;
    };
    const Step steps[] = {
        {0, false, true, true},       {100, false, true, false},  {200, true, true, true},
        {1999, false, true, false},   {2000, false, true, true},  {3000, true, false, false},
        {3800, false, true, true},
    };
    m_fixture.start(QString());
    QSignalSpy updated(m_fixture.tolvi.get(), &Tolvi::sig_userDataUpdated);
    const qint64 start = m_now;
    int loads = 0;
    int requests = 0;
    for (const Step &step : steps) {
        const QString row = QStringLiteral("at %1 s").arg(step.at);
        m_now = start + step.at;
        m_fixture.service->setReply(TolviFixture::UserDataPage, step.serviceUp ? ServicePayloads::userDataReply()
                                                                                : FakeService::Reply::text("", 500));
        LogCapture log;
        updateUserData(DataLoader::All, step.force);
        loads += step.loads;
        requests += step.loads || step.force;
        QVERIFY2(updated.size() == loads, qPrintable(row));
        QVERIFY2(m_fixture.service->getRequests(TolviFixture::UserDataPage).size() == requests, qPrintable(row));
        const bool throttled = !step.loads && !step.force;
        QVERIFY2(log.contains(QtDebugMsg, UpdateFunction + "Already called recently ...") == throttled,
                 qPrintable(row));
        QVERIFY2(log.contains(QtCriticalMsg, UpdateFunction + "Unable to load user data ...") == !step.serviceUp,
                 qPrintable(row));
    }
}

// A reload asked again while the first waits for the service, as a timer or
// a page can, is refused.
void TestTolviTimers::alreadyOnUpdate()
{
    m_fixture.start(QString());
    m_fixture.service->setReply(TolviFixture::UserDataPage, ServicePayloads::userDataReply().heldUntilReleased());
    QSignalSpy updated(m_fixture.tolvi.get(), &Tolvi::sig_userDataUpdated);
    LogCapture log;
    QTimer::singleShot(50, this, [this] {
        updateUserData(DataLoader::Options, true);
        // Released once received: a release before would let nothing go.
        QVERIFY(QTest::qWaitFor(
            [this] { return !m_fixture.service->getRequests(TolviFixture::UserDataPage).isEmpty(); },
            TestWaits::EventMs));
        m_fixture.service->releaseHeld();
    });
    updateUserData(DataLoader::All, true);

    QVERIFY(log.contains(QtDebugMsg, UpdateFunction + "Already on update !"));
    QCOMPARE(updated.size(), 1);
    QCOMPARE(m_fixture.service->getRequests(TolviFixture::UserDataPage).size(), 1);
}

void TestTolviTimers::fullReloadOpensItsContest_data()
{
    QTest::addColumn<bool>("serviceUp");

    QTest::newRow("loaded") << true;
    QTest::newRow("load failed") << false;
}

void TestTolviTimers::fullReloadOpensItsContest()
{
    QFETCH(bool, serviceUp);

    m_fixture.remember();
    QVERIFY(m_fixture.startLoggedIn("-x"));
    if (!serviceUp)
        m_fixture.service->setReply(TolviFixture::UserDataPage, FakeService::Reply::text("", 500));
    QSignalSpy opened(m_fixture.tolvi.get(), &Tolvi::sig_openContest);
    QSignalSpy updated(m_fixture.tolvi.get(), &Tolvi::sig_userDataUpdated);
    // Right after the login's own load: a full reload is never throttled.
    QVERIFY(QMetaObject::invokeMethod(m_fixture.tolvi.get(), "slot_fullReload", Q_ARG(uint, 7)));

    QCOMPARE(m_fixture.service->getRequests(TolviFixture::UserDataPage).size(), 2);
    QCOMPARE(updated.size(), serviceUp ? 1 : 0);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toUInt(), 7u);
}

void TestTolviTimers::autostartAfterFirstRunLoad_data()
{
    QTest::addColumn<int>("executions");
    QTest::addColumn<QString>("option");
    QTest::addColumn<DataLoader::SetType>("set");
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<QString>("entry");

    const QString exec = "Exec=\"" + QCoreApplication::applicationFilePath() + "\" -a";
    const QString earlier = QStringLiteral("earlier");
    QTest::newRow("first run, on") << 0 << "1" << DataLoader::All << true << exec;
    QTest::newRow("first run, off") << 0 << "0" << DataLoader::All << true << QString();
    QTest::newRow("first run, options only") << 0 << "1" << DataLoader::Options << true << exec;
    QTest::newRow("first run, no options") << 0 << "1" << DataLoader::Essential << true << earlier;
    QTest::newRow("first run, load failed") << 0 << "1" << DataLoader::All << false << earlier;
    QTest::newRow("later run") << 4 << "1" << DataLoader::All << true << earlier;
}

// The member's choice of starting with the session is applied once, on the
// machine's first run, as the desktop's own autostart entry; afterwards the
// entry is theirs to change. entry: a line of the entry written, empty when
// it was removed, "earlier" when the entry found was left as it was.
void TestTolviTimers::autostartAfterFirstRunLoad()
{
    QFETCH(int, executions);
    QFETCH(QString, option);
    QFETCH(DataLoader::SetType, set);
    QFETCH(bool, serviceUp);
    QFETCH(QString, entry);

    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/fr.dunmarel.Tolvi.desktop";
    const QByteArray earlier = "[Desktop Entry]\nType=Application\nName=Tolvi\nExec=earlier\n";
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(TestFiles::write(path, earlier));

    TolviFixture::settings()->setValue(LocalSettings::KeyAppExecutionsCount, executions);
    m_fixture.service->setReply(TolviFixture::UserDataPage,
                                serviceUp ? ServicePayloads::userDataReply(ServicePayloads::userData({{"app_autostart", option}}))
                                          : FakeService::Reply::text("", 500));
    m_fixture.start(QString());
    updateUserData(set, true);

    QCOMPARE(Tolvi::getAutostartLocation(), path);
    if (entry.isEmpty()) {
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    const QByteArray written = TestFiles::read(path);
    if (entry == QLatin1String("earlier"))
        QCOMPARE(written, earlier);
    else
        QVERIFY2(written.split('\n').contains(entry.toUtf8()), written.constData());
}

TOLVI_TEST_GUI_MAIN(TestTolviTimers)
#include "tst_TolviTimers.moc"
