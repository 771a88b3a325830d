#include "TolviGuiTest.h"

#include "LogCapture.h"
#include "ScriptLibraries.h"
#include "SetupLauncher.h"
#include "SetupVerifier.h"
#include "TestFiles.h"
#include "TolviFixture.h"
#include "Updater.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <memory>

namespace {

const QString UpdaterFunction = QStringLiteral("[ bool Tolvi::launchApplicationUpdater(bool) ] ");
const QString AcknowledgementPage = QStringLiteral("/app_set_command_processed.php");
const QString SetupPath = QStringLiteral("/tolvi/v2/tolvisetup.exe");
const QString NewerVersion = QStringLiteral("9.9.9");

QString libraryPath(const QString &name)
{
    return QStringLiteral("/tolvi/v2/") + Globals::appVersion + QStringLiteral("/JSLibraries/") + name;
}

QString localLibrary(const QString &name)
{
    return Globals::instance()->getLocalDataLocation() + name;
}

// The platform's side of a setup start: every setup counts as signed, and
// starting one is only written down.
class TrustingVerifier : public SetupVerifier
{
public:
    bool isTrusted(const QString &) const override { return true; }
};

class RecordingLauncher : public SetupLauncher
{
public:
    explicit RecordingLauncher(QStringList &started) : m_started(started) {}
    bool startDetached(const QString &program, const QStringList &) override
    {
        m_started << program;
        return true;
    }

private:
    QStringList &m_started;
};

} // namespace

// The self-update after each login and on the update timer, and the refresh
// of the script libraries that may follow it.
class TestTolviUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scriptLibraries_data();
    void scriptLibraries();
    void failureBoxOnlyWhenInteractive_data();
    void failureBoxOnlyWhenInteractive();
    void startedSetupEndsTheProgram_data();
    void startedSetupEndsTheProgram();

private:
    void offerNewerVersion(bool setupServed);

    TolviFixture m_fixture;
    QStringList m_started;
};

void TestTolviUpdates::initTestCase()
{
    // The setup is written under the temporary directory: the sandbox's.
    const QString temporary = TestSandbox::current()->getRoot() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(temporary));
    qputenv("TMPDIR", temporary.toLocal8Bit());
}

void TestTolviUpdates::init()
{
    QVERIFY(m_fixture.setUp());
    m_started.clear();
    Tolvi::setUpdaterPreparation([this](Updater &updater) {
        updater.setSetupVerifier(std::make_unique<TrustingVerifier>());
        updater.setSetupLauncher(std::make_unique<RecordingLauncher>(m_started));
    });
}

void TestTolviUpdates::cleanup()
{
    m_fixture.tearDown();
}

void TestTolviUpdates::offerNewerVersion(bool setupServed)
{
    m_fixture.service->setReply(TolviFixture::VersionFile, ServicePayloads::versionFileReply(NewerVersion));
    m_fixture.service->setReply(SetupPath, setupServed ? FakeService::Reply::text(QByteArray(Updater::MinimumSetupSize + 1, 'S'),
                                                                                   200, "application/octet-stream")
                                                       : FakeService::Reply::text("Not found", 404));
}

void TestTolviUpdates::scriptLibraries_data()
{
    QTest::addColumn<bool>("serverScripts");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("oneFails");
    QTest::addColumn<int>("downloads");
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<QString>("line");

    QTest::newRow("built-in libraries") << false << false << true << false << 0 << false
                                        << UpdaterFunction + "Embedded script usage forced. Check cancelled !";
    QTest::newRow("all present") << true << true << false << false << 0 << false
                                 << UpdaterFunction + "No script download needed.";
    QTest::newRow("missing") << true << false << false << false << 4 << true
                             << UpdaterFunction + "Downloading scripts ...";
    QTest::newRow("replacement forced") << true << true << true << false << 4 << true
                                        << UpdaterFunction + "Scripts replacement forced.";
    QTest::newRow("replacement forced, one fails") << true << true << true << true << 4 << false
                                                   << UpdaterFunction + "Scripts update incomplete, not acknowledged.";
}

// The libraries are fetched when the service lets the program use its own
// and some are missing or a replacement is asked for; the service hears
// that the replacement was done once every library has arrived, never
// before, and never after a failure.
void TestTolviUpdates::scriptLibraries()
{
    QFETCH(bool, serverScripts);
    QFETCH(bool, present);
    QFETCH(bool, forced);
    QFETCH(bool, oneFails);
    QFETCH(int, downloads);
    QFETCH(bool, acknowledged);
    QFETCH(QString, line);

    const QJsonObject settings{{"disable_server_scripts_usage", serverScripts ? "false" : "true"}};
    m_fixture.service->setReply(TolviFixture::ConfigPage, FakeService::Reply::json(FakeService::envelope(0, {}, settings)));
    m_fixture.service->setReply(TolviFixture::UserDataPage, ServicePayloads::userDataReply(ServicePayloads::userData(
                                                                {{"app_scripts_update_request", forced ? "1" : "0"}})));
    const QStringList names = ScriptLibraries::getFileNames();
    for (const QString &name : names) {
        if (present)
            QVERIFY(TestFiles::write(localLibrary(name), "older copy"));
        m_fixture.service->setReply(libraryPath(name), FakeService::Reply::text("new " + name.toUtf8()));
    }
    // The last library comes late; the acknowledgement looks whether it is
    // there when it arrives.
    m_fixture.service->setReply(libraryPath(names.last()),
                                oneFails ? FakeService::Reply::text("Not found", 404)
                                         : FakeService::Reply::text("new " + names.last().toUtf8()).withDelay(300));
    // The service records a request before its handler runs, on its own
    // thread: the test waits for the handler's verdict, which must outlive
    // this function should a late request still come.
    enum Verdict { NotAsked, LastMissing, LastThere };
    const QString lastLibrary = localLibrary(names.last());
    const auto verdict = std::make_shared<std::atomic<int>>(NotAsked);
    m_fixture.service->setHandler(AcknowledgementPage, [verdict, lastLibrary](const FakeService::Request &) {
        *verdict = TestFiles::read(lastLibrary).startsWith("new ") ? LastThere : LastMissing;
        return FakeService::Reply::json(FakeService::envelope(0));
    });
    m_fixture.remember();
    LogCapture log;
    QVERIFY(m_fixture.startLoggedIn("-x"));
    QVERIFY(TolviFixture::account()->isConnected());

    QTRY_VERIFY(log.contains(line.contains("incomplete") ? QtWarningMsg : QtDebugMsg, line));
    if (acknowledged)
        QTRY_COMPARE(m_fixture.service->getRequests(AcknowledgementPage).size(), 1);
    int fetched = 0;
    for (const QString &name : names)
        fetched += m_fixture.service->getRequests(libraryPath(name)).size();
    QCOMPARE(fetched, downloads);
    const QList<FakeService::Request> acknowledgements = m_fixture.service->getRequests(AcknowledgementPage);
    QCOMPARE(acknowledgements.size(), acknowledged ? 1 : 0);
    if (!acknowledged)
        return;
    QTRY_VERIFY(*verdict != NotAsked);
    QCOMPARE(verdict->load(), int(LastThere));
    const FakeService::Request &sent = acknowledgements.first();
    QCOMPARE(sent.method, QString("GET"));
    QCOMPARE(sent.queryValue("user_id"), QString("1001"));
    QCOMPARE(sent.queryValue("cmd_name"), QString("scripts_update"));
    QCOMPARE(sent.queryValue("cmd_value"), QString("true"));
    QCOMPARE(sent.queryValue("auth_key"), QString("key-1001"));
}

void TestTolviUpdates::failureBoxOnlyWhenInteractive_data()
{
    QTest::addColumn<bool>("interactive");

    QTest::newRow("interactive") << true;
    QTest::newRow("not interactive") << false;
}

// A newer version whose setup cannot be fetched: the member who is watching
// is told where to get it.
void TestTolviUpdates::failureBoxOnlyWhenInteractive()
{
    QFETCH(bool, interactive);

    offerNewerVersion(false);
    Tolvi *tolvi = m_fixture.start(QString());
    LogCapture log;
    QVERIFY(!tolvi->launchApplicationUpdater(interactive));

    QVERIFY(log.contains(QtDebugMsg, UpdaterFunction + "Update search failed !"));
    QStringList failureTexts;
    for (const Dialogs::Box &box : m_fixture.dialogs->boxes()) {
        if (box.title == QString("Mise à jour"))
            failureTexts << box.text;
    }
    const QString text = "La recherche d'une mise à jour a échouée.\nVous pouvez visiter notre site à l'adresse "
                         + m_fixture.service->baseUrl() + "telechargement.html pour plus d'informations.";
    QCOMPARE(failureTexts, interactive ? QStringList(text) : QStringList());
    QVERIFY(m_started.isEmpty());
    QVERIFY(TolviFixture::loginWindow()->isVisible());
}

void TestTolviUpdates::startedSetupEndsTheProgram_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("byTimer");

    QTest::newRow("update timer") << "" << true;
    QTest::newRow("start-up login") << "-x" << false;
}

// The new setup replaces the program: it ends at once, before a login's
// completion goes any further.
void TestTolviUpdates::startedSetupEndsTheProgram()
{
    QFETCH(QString, options);
    QFETCH(bool, byTimer);

    offerNewerVersion(true);
    if (byTimer)
        Clock::setInterval("appUpdateCheck", 20);
    else
        m_fixture.remember();
    LogCapture log;
    Tolvi *tolvi = m_fixture.create(options);
    int frames = 0;
    connect(tolvi, &Tolvi::sig_gotoFrame, this, [&frames] { ++frames; });
    tolvi->init();

    QCOMPARE(m_fixture.runEventLoop(), 0);
    QCOMPARE(m_started.size(), 1);
    QVERIFY(log.contains(QtDebugMsg, UpdaterFunction + "New setup executed. Exiting ..."));
    QVERIFY(TolviFixture::loginWindow()->isHidden());
    QCOMPARE(frames, 0);
    // The statistics of the setup's progress go; the login's own do not.
    for (const FakeService::Request &request : m_fixture.service->getRequests(TolviFixture::StatisticsPage))
        QVERIFY(!request.formValue("statistics").contains("\"21\""));
}

TOLVI_TEST_GUI_MAIN(TestTolviUpdates)
#include "tst_TolviUpdates.moc"
