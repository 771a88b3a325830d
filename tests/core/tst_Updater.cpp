/*
 * Runs Updater against FakeService, whose host the connectivity layer is pointed at. The cases
 * cover reading the enciphered server version file and choosing between a forced, a suggested and
 * a published version. They also cover downloading the setup, writing it to a private temporary
 * directory, checking and starting it, and refreshing the script libraries. Harness puts recorders
 * in place of the update windows, the setup check and the process launcher, so cases can inspect
 * what was shown, checked and started. Account fields, the minimized flag and the local-scripts
 * flag live in Globals and are reset by init. Statistics and error reports travel in the
 * background: cleanup waits for them, and getUpdateRequestPaths leaves them out.
 */
#include "TolviTest.h"

#include "Connectivity.h"
#include "FakeService.h"
#include "Globals.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "RemoteLog.h"
#include "ScriptLibraries.h"
#include "ServicePayloads.h"
#include "SetupLauncher.h"
#include "SetupVerifier.h"
#include "UpdateUserInterface.h"
#include "Updater.h"

#include <QAbstractNetworkCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>

Q_DECLARE_METATYPE(FakeService::Reply)

namespace {

// Sent with the forced-version notice as user_id and with statistics as user; both are compared as
// the text 42.
constexpr uint kAccountId = 42;
const QString kChannel = QStringLiteral("/tolvi/v2/");
// Read by getServerVersion. Its body must be enciphered with ServicePayloads::encipherVersionFile.
const QString kVersionFile = QStringLiteral("/tolvi/v2/versionTolvi_win.txt");
// Setup fetched for suggested and published versions; forced versions use forcedSetupPath instead.
const QString kCurrentSetup = QStringLiteral("/tolvi/v2/tolvisetup.exe");
const QString kNotice = QStringLiteral("/app_version_forced.php");
// Statistics and logger requests may be sent at any moment, so the request lists built by
// getUpdateRequestPaths skip these two paths.
const QString kStatistics = QStringLiteral("/app_statistics.php");
const QString kLogger = QStringLiteral("/app_logger.php");
// One byte over MinimumSetupSize, which the logged 1048577 bytes and the exactly-1-MiB row show to
// be 1048576. A download must be strictly larger than that to count as a setup.
const QByteArray kSetup(Updater::MinimumSetupSize + 1, 'S');

FakeService::Reply setupReply()
{
    return FakeService::Reply::text(kSetup, 200, "application/octet-stream");
}

// Example: 0.9.21 gives /tolvi/v2/0.9.21/tolvisetup.exe, with one folder per forced version.
QString forcedSetupPath(const QString &version)
{
    return kChannel + version + QStringLiteral("/tolvisetup.exe");
}

QString libraryPath(const QString &name)
{
    // Libraries are fetched from the folder of the running version, Globals::appVersion, under
    // JSLibraries.
    return kChannel + Globals::appVersion + QStringLiteral("/JSLibraries/") + name;
}

QString localLibrary(const QString &name)
{
    return Globals::instance()->getLocalDataLocation() + name;
}

// The messages handed to the remote error log, as it writes them out.
QStringList reports(const LogCapture &log)
{
    // Only warning lines from RemoteLog::send count as reports, so a plain warning carrying the
    // same text doesn't pass.
    return log.getLines(QtWarningMsg).filter(QStringLiteral("RemoteLog::send"));
}

bool isReported(const LogCapture &log, const QString &text)
{
    return !reports(log).filter(text).isEmpty();
}

// Records each call instead of opening windows. progress keeps every value and maximum pair in
// order, so the last step can be checked.
class RecordingInterface : public UpdateUserInterface
{
public:
    void showInformation(const QString &title, const QString &text) override
    {
        informations.append({title, text});
    }
    void openProgress(QWidget *) override { ++opened; }
    void setProgress(int value, int maximum) override { progress.append({value, maximum}); }
    void closeProgress() override { ++closed; }

    QList<QPair<QString, QString>> informations;
    QList<QPair<int, int>> progress;
    int opened = 0;
    int closed = 0;
};

// Answers with trusted and records every path it was asked about; paths is mutable because
// isTrusted is const.
class FixedVerifier : public SetupVerifier
{
public:
    bool isTrusted(const QString &path) const override
    {
        paths.append(path);
        return trusted;
    }

    bool trusted = true;
    mutable QStringList paths;
};

// Records each program and argument list and returns starts, without starting any process.
class RecordingLauncher : public SetupLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        launches.append({program, arguments});
        return starts;
    }

    bool starts = true;
    QList<QPair<QString, QStringList>> launches;
};

// An updater with recorders in place of the windows and the platform. Built
// on the heap: after a library refresh it releases itself.
struct Harness {
    // The updater takes the three recorders through unique_ptr and owns them. The raw pointers
    // kept here are only for reading and go away with the updater.
    Harness()
        : updater(new Updater)
        , ui(new RecordingInterface)
        , verifier(new FixedVerifier)
        , launcher(new RecordingLauncher)
    {
        updater->setUserInterface(std::unique_ptr<UpdateUserInterface>(ui));
        updater->setSetupVerifier(std::unique_ptr<SetupVerifier>(verifier));
        updater->setSetupLauncher(std::unique_ptr<SetupLauncher>(launcher));
    }
    // QPointer turns null when the updater deletes itself after a script refresh, so this delete
    // then does nothing.
    ~Harness() { delete updater; }

    Harness(const Harness &) = delete;
    Harness &operator=(const Harness &) = delete;

    QPointer<Updater> updater;
    RecordingInterface *ui;
    FixedVerifier *verifier;
    RecordingLauncher *launcher;
};

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void isVersionOlder_data();
    void isVersionOlder();
    void isValidVersion_data();
    void isValidVersion();

    void serverVersion_data();
    void serverVersion();
    void decision_data();
    void decision();
    void announcedUpdate();
    void setupNotStarted_data();
    void setupNotStarted();
    void forcedNoticeFailure_data();
    void forcedNoticeFailure();
    void setupDownload_data();
    void setupDownload();
    void stalledSetupDownload();
    void temporaryFile_data();
    void temporaryFile();
    void temporaryDirectoryUnavailable();
    void silentSwitch_data();
    void silentSwitch();
#ifndef Q_OS_WIN
    void platformVerifierTrustsNothing();
#endif

    void scriptsAllPresent();
    void scriptsRefresh_data();
    void scriptsRefresh();
    void scriptsOneFailure();

private:
    QStringList getUpdateRequestPaths() const;
    QStringList getStatisticsSent() const;

    FakeService m_service;
    QString m_tempPath;
};

void TestUpdater::initTestCase()
{
    QVERIFY(m_service.start());
    // From here on, every request the updater makes goes to the fake service.
    Connectivity::instance()->setHostname(m_service.host());
    // Account 42 with key "key". The key comes back as the auth_key query item checked in
    // serverVersion.
    Globals::instance()->getAccount()->setIdentity(kAccountId, 1, QStringLiteral("key"), 0);

    m_tempPath = TestSandbox::current()->getRoot() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(m_tempPath));
    // Setups written to the temporary directory are expected under m_tempPath, which TMPDIR names.
    qputenv("TMPDIR", m_tempPath.toLocal8Bit());
}

void TestUpdater::init()
{
    m_service.clearReplies();
    m_service.clearRequests();
    Account *account = Globals::instance()->getAccount();
    // Forced and suggested versions start at 0.0.0 in each case; decision and the other cases set
    // their own.
    account->setForceAppVersionTo(QStringLiteral("0.0.0"));
    account->setUpdateAppTo(QStringLiteral("0.0.0"));
    Globals::instance()->setMinimized(false);
    Globals::instance()->setLocalScriptsAvailable(false);
    for (const QString &name : ScriptLibraries::getFileNames())
        QFile::remove(localLibrary(name));
    // Set again because temporaryDirectoryUnavailable points TMPDIR at a missing directory.
    qputenv("TMPDIR", m_tempPath.toLocal8Bit());
    // The toolkit answers a server error with the cached copy of the same
    // address, when an earlier case has left one there.
    Connectivity::instance()->getNetworkAccessManager()->cache()->clear();
}

// Statistics are sent and forgotten: they must all have reached the service
// before the next case looks at what it received.
void TestUpdater::cleanup()
{
    // True while any reply owned by the shared network manager hasn't finished.
    const auto isInFlight = [] {
        const QList<QNetworkReply *> replies
            = Connectivity::instance()->getNetworkAccessManager()->findChildren<QNetworkReply *>();
        return std::any_of(replies.cbegin(), replies.cend(),
                           [](const QNetworkReply *reply) { return !reply->isFinished(); });
    };
    QTRY_VERIFY(!isInFlight());
}

// What reached the service, but for the reports that the program may send
// at any time.
QStringList TestUpdater::getUpdateRequestPaths() const
{
    QStringList paths;
    for (const FakeService::Request &request : m_service.getRequests()) {
        if (request.path != kStatistics && request.path != kLogger)
            paths.append(request.path);
    }
    return paths;
}

QStringList TestUpdater::getStatisticsSent() const
{
    QStringList sent;
    for (const FakeService::Request &request : m_service.getRequests(kStatistics)) {
        // The statistics form field holds a JSON object. Its "14" member carries the event text
        // that announcedUpdate compares.
        const QJsonObject statistics
            = QJsonDocument::fromJson(request.formValue(QStringLiteral("statistics")).toUtf8()).object();
        sent.append(statistics.value(QStringLiteral("14")).toString());
    }
    return sent;
}

void TestUpdater::isVersionOlder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("older");

    QTest::newRow("next revision") << "0.9.20" << "0.9.21" << true;
    QTest::newRow("same") << "0.9.20" << "0.9.20" << false;
    // Parts compare as numbers, so 0.9.20 is older than 0.10.0 because 9 < 10.
    QTest::newRow("parts are numbers") << "0.9.20" << "0.10.0" << true;
    QTest::newRow("next major") << "0.9.20" << "1.0" << true;
    QTest::newRow("earlier") << "0.9.20" << "0.8.99" << false;
    // A part that isn't plain ASCII digits, on either side, makes first count as older; so do an
    // empty part, a plus sign and a final line feed.
    QTest::newRow("second not a number") << "0.9.20" << "0.9.x" << true;
    QTest::newRow("first not a number") << "0.x.20" << "0.9.20" << true;
    QTest::newRow("empty part") << "0..20" << "0.9.20" << true;
    // Missing parts count as zero. 0.9 against 0.9.1 compares 0 with 1, while 0.9 and 0.9.0 are
    // equal, so neither is older.
    QTest::newRow("missing part is zero") << "0.9" << "0.9.1" << true;
    QTest::newRow("trailing zero part") << "0.9" << "0.9.0" << false;
    QTest::newRow("first has more parts") << "0.9.20" << "0.9" << false;
    QTest::newRow("first has a zero more") << "0.9.0" << "0.9" << false;
    QTest::newRow("empty first") << "" << "0.9.20" << true;
    QTest::newRow("signed part") << "0.9.+20" << "0.9.20" << true;
    // Nine-digit parts still compare correctly, with no overflow.
    QTest::newRow("largest parts") << "999999999.999999998" << "999999999.999999999" << true;
    QTest::newRow("final line feed is no number") << "0.9.20\n" << "0.9.20" << true;
}

void TestUpdater::isVersionOlder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, older);
    QCOMPARE(Updater::isVersionOlder(first, second), older);
}

void TestUpdater::isValidVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("valid");

    // A valid version has one to four dot-separated parts of ASCII digits, at most nine digits
    // each. Blanks, separators, encoded characters and empty parts are all refused.
    QTest::newRow("three parts") << "0.9.21" << true;
    QTest::newRow("one part") << "1" << true;
    QTest::newRow("four parts") << "1.2.3.4" << true;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letter") << "0.9.x" << false;
    QTest::newRow("trailing dot") << "0.9." << false;
    QTest::newRow("leading dot") << ".9" << false;
    QTest::newRow("parent directory") << "../0.9" << false;
    QTest::newRow("slash") << "0.9/1" << false;
    QTest::newRow("backslash") << "0.9\\1" << false;
    QTest::newRow("blank") << "0.9.21 " << false;
    QTest::newRow("encoded slash") << "0.9%2F1" << false;
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("0.9.٢") << false;
    QTest::newRow("final line feed") << "1.2.3\n" << false;
    QTest::newRow("nine-digit part") << "1.123456789" << true;
    QTest::newRow("ten-digit part") << "1.1234567890" << false;
    QTest::newRow("part beyond 64 bits") << "99999999999999999999" << false;
}

void TestUpdater::isValidVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, valid);
    QCOMPARE(Updater::isValidVersion(version), valid);
}

void TestUpdater::serverVersion_data()
{
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("report");

    using Reply = FakeService::Reply;
    // Bodies are enciphered as the service would. The plain text must start with the lowercase
    // prefix "version:", and the rest, trimmed of white space, must pass isValidVersion.
    QTest::newRow("prefix, blank, zero bytes")
        << Reply::text(ServicePayloads::encipherVersionFile("version: 0.9.21")) << "0.9.21" << QString();
    QTest::newRow("white space around")
        << Reply::text(ServicePayloads::encipherVersionFile("version:\t0.9.22 \r\n")) << "0.9.22" << QString();
    // A text that breaks those rules makes getServerVersion return 0.0.0 with exactly one report,
    // which names the file.
    QTest::newRow("no prefix") << Reply::text(ServicePayloads::encipherVersionFile("0.9.21")) << "0.0.0"
                               << "] The server version file versionTolvi_win.txt is invalid !";
    QTest::newRow("prefix in capitals") << Reply::text(ServicePayloads::encipherVersionFile("Version: 0.9.21")) << "0.0.0"
                                        << "] The server version file versionTolvi_win.txt is invalid !";
    QTest::newRow("path in the version") << Reply::text(ServicePayloads::encipherVersionFile("version: ../../0.9.21")) << "0.0.0"
                                         << "] The server version file versionTolvi_win.txt is invalid !";
    // An empty version after the prefix is returned as an empty string with no report, unlike the
    // invalid rows.
    QTest::newRow("no version") << Reply::text(ServicePayloads::encipherVersionFile("version: ")) << "" << QString();
    // A plain body fails decryption and a 404 fails reading; both return 0.0.0 with one report.
    // The reason after the colon is left unchecked.
    QTest::newRow("not enciphered") << Reply::text("version: 0.9.21") << "0.0.0"
                                    << "] Unable to decrypt the server version file !";
    QTest::newRow("missing") << Reply::text("Not found", 404) << "0.0.0"
                             << "] Unable to read the response : ";
}

void TestUpdater::serverVersion()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(QString, version);
    QFETCH(QString, report);
    m_service.setReply(kVersionFile, reply);
    // Counts the reports already queued, so only the one this call adds is measured.
    const int queued = RemoteLog::instance()->getQueueSize();

    LogCapture log;
    QCOMPARE(Updater::getServerVersion(), version);

    QCOMPARE(RemoteLog::instance()->getQueueSize() - queued, report.isEmpty() ? 0 : 1);
    if (!report.isEmpty())
        QVERIFY2(isReported(log, QStringLiteral("static QString Updater::getServerVersion()") + report),
                 qPrintable(reports(log).join(QLatin1Char('\n'))));
    const QList<FakeService::Request> requests = m_service.getRequests(kVersionFile);
    // The file is fetched exactly once, carrying the account key as auth_key.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().queryValue(QStringLiteral("auth_key")), QStringLiteral("key"));
}

void TestUpdater::decision_data()
{
    QTest::addColumn<QString>("forced");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("published");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("installed");

    const QString none;
    // The running version in these rows is 0.9.20. A forced version other than 0.0.0 or empty
    // wins: the notice goes first, then the setup from that version's folder, even when it is
    // older. If the forced version equals the running one, nothing is fetched. Otherwise, a
    // suggested version newer than the running one downloads the current setup without reading the
    // version file. Failing both, the published version file decides.
    QTest::newRow("nothing to install") << "0.0.0" << "" << none << int(Updater::NoUpdate)
                                        << QStringList{kVersionFile} << none;
    QTest::newRow("forced first") << "0.9.21" << "0.9.30" << "0.9.40" << int(Updater::SetupLaunched)
                                  << QStringList{kNotice, forcedSetupPath("0.9.21")} << "0.9.21";
    QTest::newRow("forced older") << "0.9.19" << "" << none << int(Updater::SetupLaunched)
                                  << QStringList{kNotice, forcedSetupPath("0.9.19")} << "0.9.19";
    QTest::newRow("forced is running") << "0.9.20" << "0.9.30" << "0.9.40" << int(Updater::NoUpdate)
                                       << QStringList() << none;
    QTest::newRow("forced is running, zero part") << "0.9.20.0" << "" << none << int(Updater::NoUpdate)
                                                  << QStringList() << none;
    // An invalid forced or suggested version fails before any request; a final line feed or a part
    // beyond 64 bits counts as invalid.
    QTest::newRow("forced invalid") << "0.9.21/../../x" << "0.9.30" << "0.9.40" << int(Updater::UpdateFailed)
                                    << QStringList() << none;
    QTest::newRow("suggested newer") << "" << "0.9.21" << "0.9.40" << int(Updater::SetupLaunched)
                                     << QStringList{kCurrentSetup} << "0.9.21";
    // Suggested 0.9.20 isn't newer, so the version file is read and its 0.9.22 is installed.
    QTest::newRow("suggested not newer") << "0.0.0" << "0.9.20" << "0.9.22" << int(Updater::SetupLaunched)
                                         << QStringList{kVersionFile, kCurrentSetup} << "0.9.22";
    QTest::newRow("suggested invalid") << "0.0.0" << "0.9.x" << "0.9.40" << int(Updater::UpdateFailed)
                                       << QStringList() << none;
    QTest::newRow("forced with a final line feed") << "0.9.21\n" << "" << none << int(Updater::UpdateFailed)
                                                   << QStringList() << none;
    QTest::newRow("suggested with a final line feed") << "0.0.0" << "0.9.21\n" << none
                                                      << int(Updater::UpdateFailed) << QStringList() << none;
    QTest::newRow("suggested part beyond 64 bits") << "0.0.0" << "99999999999999999999" << none
                                                   << int(Updater::UpdateFailed) << QStringList() << none;
    // A suggested 0.0.0 is ignored too, and a published version equal to the running one means no
    // update.
    QTest::newRow("published is running") << "0.0.0" << "0.0.0" << "0.9.20" << int(Updater::NoUpdate)
                                          << QStringList{kVersionFile} << none;
    QTest::newRow("published newer") << "0.0.0" << "" << "0.10.0" << int(Updater::SetupLaunched)
                                     << QStringList{kVersionFile, kCurrentSetup} << "0.10.0";
}

void TestUpdater::decision()
{
    QFETCH(QString, forced);
    QFETCH(QString, suggested);
    QFETCH(QString, published);
    QFETCH(int, result);
    QFETCH(QStringList, requests);
    QFETCH(QString, installed);

    Globals::instance()->getAccount()->setForceAppVersionTo(forced);
    Globals::instance()->getAccount()->setUpdateAppTo(suggested);
    if (!published.isEmpty())
        m_service.setReply(kVersionFile, FakeService::Reply::text(ServicePayloads::encipherVersionFile("version: " + published.toUtf8())));
    m_service.setReply(kNotice, FakeService::Reply::json(FakeService::envelope(0)));
    m_service.setReply(kCurrentSetup, setupReply());
    for (const QString &version : {QStringLiteral("0.9.19"), QStringLiteral("0.9.21")})
        m_service.setReply(forcedSetupPath(version), setupReply());

    Harness harness;
    // Compared as int because the data column stores the enum that way.
    QCOMPARE(int(harness.updater->checkForApplicationUpdate(nullptr)), result);
    QCOMPARE(getUpdateRequestPaths(), requests);

    // The notice carries the account id as user_id.
    if (requests.contains(kNotice))
        QCOMPARE(m_service.getRequests(kNotice).first().queryValue(QStringLiteral("user_id")), QStringLiteral("42"));

    if (installed.isEmpty()) {
        QVERIFY(harness.launcher->launches.isEmpty());
        return;
    }
    // Exactly the file that was checked is started, from a directory of its
    // own in the temporary directory.
    QCOMPARE(harness.launcher->launches.size(), 1);
    const QString program = harness.launcher->launches.first().first;
    // The verifier saw one path, and it is the one started.
    QCOMPARE(harness.verifier->paths, QStringList{program});
    QCOMPARE(TestFiles::read(program), kSetup);
    const QFileInfo file(program);
    // Named tolvisetup-<version>- followed by the seconds timestamp described in temporaryFile.
    QVERIFY2(file.fileName().startsWith("tolvisetup-" + installed + "-"), qPrintable(program));
    QCOMPARE(QFileInfo(file.absolutePath()).absolutePath(), QDir(m_tempPath).absolutePath());
}

void TestUpdater::announcedUpdate()
{
    Globals::instance()->getAccount()->setUpdateAppTo(QStringLiteral("0.9.21"));
    m_service.setReply(kCurrentSetup, setupReply());

    Harness harness;
    // Suggested 0.9.21 with nothing forced gives one information message and one progress window,
    // opened and closed. The last progress step reports the whole setup as both value and maximum.
    QCOMPARE(harness.updater->checkForApplicationUpdate(nullptr), Updater::SetupLaunched);

    QCOMPARE(harness.ui->informations.size(), 1);
    QCOMPARE(harness.ui->informations.first().first, QString::fromUtf8("Mise à jour de Tolvi"));
    QCOMPARE(harness.ui->informations.first().second,
             QString::fromUtf8("La mise à jour 0.9.21 est disponible pour Tolvi.\n"
                               "Cliquez sur 'OK' pour mettre à jour votre logiciel."));
    QCOMPARE(harness.ui->opened, 1);
    QCOMPARE(harness.ui->closed, 1);
    QVERIFY(!harness.ui->progress.isEmpty());
    QCOMPARE(harness.ui->progress.last(), qMakePair(kSetup.size(), kSetup.size()));

    // Sent one after the other, the three events may arrive in any order.
    QVERIFY(m_service.waitForRequests(4));
    QStringList events = getStatisticsSent();
    events.sort();
    QCOMPARE(events, QStringList({QString::fromUtf8("0.9.20 enregistrement de la version terminé: 0.9.21"),
                                  QString::fromUtf8("0.9.20 installation lancée vers: 0.9.21"),
                                  QString::fromUtf8("0.9.20 nouvelle version repérée: 0.9.21")}));
    // Statistics carry the account id as the user form field.
    QCOMPARE(m_service.getRequests(kStatistics).first().formValue(QStringLiteral("user")), QStringLiteral("42"));
}

void TestUpdater::setupNotStarted_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("starts");

    QTest::newRow("signature refused") << false << true;
    QTest::newRow("start failed") << true << false;
}

void TestUpdater::setupNotStarted()
{
    QFETCH(bool, trusted);
    QFETCH(bool, starts);
    Globals::instance()->getAccount()->setUpdateAppTo(QStringLiteral("0.9.21"));
    m_service.setReply(kCurrentSetup, setupReply());

    Harness harness;
    harness.verifier->trusted = trusted;
    harness.launcher->starts = starts;
    LogCapture log;
    QCOMPARE(harness.updater->checkForApplicationUpdate(nullptr), Updater::UpdateFailed);

    // A refused setup check stops before the launcher, while a failed start reaches it. Both are
    // reported as a setup that couldn't be launched, naming the checked path, and initUpdate
    // cancels the update.
    QCOMPARE(harness.launcher->launches.size(), trusted ? 1 : 0);
    QVERIFY(isReported(log, QStringLiteral("bool Updater::executeSetupFile(const QString&) const] Unable to launch the setup ")
                                + harness.verifier->paths.value(0)));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral(
        "[ bool Updater::initUpdate(const QString&) ] Setup execution failed, update cancelled...")));
    // The download and two statistics events: one event fewer than when the setup starts.
    QVERIFY(m_service.waitForRequests(3));
    QCOMPARE(getStatisticsSent().size(), 2);
}

void TestUpdater::forcedNoticeFailure_data()
{
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<QString>("report");

    QTest::newRow("refused") << FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("Compte inconnu")))
                             << "] Unable to send forced version notification : Compte inconnu";
    // ERROR given as the text "2" still counts as a refusal, and its MESSAGE is what gets
    // reported.
    QTest::newRow("refused with a numeric text")
        << FakeService::Reply::json(QJsonObject{{"TYPE", "response"}, {"ERROR", "2"}, {"MESSAGE", "Refus"}})
        << "] Unable to send forced version notification : Refus";
    // A 500 and a non-JSON body both fail at reading the response.
    QTest::newRow("server error") << FakeService::Reply::text("", 500) << "] Unable to read the response : ";
    QTest::newRow("not JSON") << FakeService::Reply::text("<html>") << "] Unable to read the response : ";
}

void TestUpdater::forcedNoticeFailure()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(QString, report);
    Globals::instance()->getAccount()->setForceAppVersionTo(QStringLiteral("0.9.21"));
    m_service.setReply(kNotice, reply);
    m_service.setReply(forcedSetupPath("0.9.21"), setupReply());

    Harness harness;
    LogCapture log;
    QCOMPARE(harness.updater->checkForApplicationUpdate(nullptr), Updater::UpdateFailed);

    // A failed notice ends the forced update before its setup is downloaded. Only the notice
    // reached the service, and nothing is launched.
    QCOMPARE(getUpdateRequestPaths(), QStringList{kNotice});
    QVERIFY2(isReported(log, QStringLiteral("bool Updater::forceVersion(const QString&)") + report),
             qPrintable(reports(log).join(QLatin1Char('\n'))));
    QVERIFY(harness.launcher->launches.isEmpty());
}

void TestUpdater::setupDownload_data()
{
    QTest::addColumn<FakeService::Reply>("reply");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("report");

    // %1 is filled with the service's base URL, which ends in a slash.
    const QString tooSmall = QStringLiteral("] Downloaded data from %1tolvi/v2/tolvisetup.exe is empty or invalid !");
    // Exactly MinimumSetupSize bytes is refused as too small, while one byte more is accepted: the
    // limit is strictly greater than.
    QTest::newRow("exactly 1 MiB") << FakeService::Reply::text(QByteArray(Updater::MinimumSetupSize, 'S'))
                                   << false << tooSmall;
    QTest::newRow("1 MiB and a byte") << setupReply() << true << QString();
    // An empty body and a 404 both fail with the read error rather than the size error.
    QTest::newRow("empty") << FakeService::Reply::text("") << false << "] Unable to read response : ";
    QTest::newRow("missing") << FakeService::Reply::text(kSetup, 404) << false << "] Unable to read response : ";
}

void TestUpdater::setupDownload()
{
    QFETCH(FakeService::Reply, reply);
    QFETCH(bool, success);
    QFETCH(QString, report);
    m_service.setReply(kCurrentSetup, reply);

    Harness harness;
    LogCapture log;
    QByteArray data;
    // downloadData is called directly with the full setup URL; data is checked only when the call
    // succeeds.
    QCOMPARE(harness.updater->downloadData(QUrl(m_service.baseUrl() + "tolvi/v2/tolvisetup.exe"), data), success);

    // The progress window is opened and closed once, whatever the outcome.
    QCOMPARE(harness.ui->opened, 1);
    QCOMPARE(harness.ui->closed, 1);
    if (success) {
        QCOMPARE(data, kSetup);
        // The progress handler logs received and expected byte counts; both are the full 1048577
        // bytes here.
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral(
            "[ void Updater::slot_downloadProgress(qlonglong, qlonglong) ] 1048577  bytes received on  1048577 "
            " bytes waited.")));
    }
    if (!report.isEmpty())
        QVERIFY2(isReported(log, QStringLiteral("bool Updater::downloadData(const QUrl&, QByteArray&)")
                                     + report.arg(m_service.baseUrl())),
                 qPrintable(reports(log).join(QLatin1Char('\n'))));
    // The setup request carries no query items, unlike the version file request with its auth_key.
    QVERIFY(m_service.getRequests(kCurrentSetup).first().queryItems.isEmpty());
}

void TestUpdater::stalledSetupDownload()
{
    // The reply is held back a minute. With a 200 ms stall timeout, downloadData gives up long
    // before, reports a read error and still closes the progress window.
    m_service.setReply(kCurrentSetup, setupReply().withDelay(60000));

    Harness harness;
    harness.updater->setStallTimeout(200);
    LogCapture log;
    QByteArray data;
    QVERIFY(!harness.updater->downloadData(QUrl(m_service.baseUrl() + "tolvi/v2/tolvisetup.exe"), data));

    QVERIFY(isReported(log, QStringLiteral("] Unable to read response : ")));
    QCOMPARE(harness.ui->closed, 1);
}

void TestUpdater::temporaryFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("pattern");

    // A seconds timestamp is inserted before the last extension, or appended when there is none,
    // and each slash or backslash becomes an underscore. So tolvisetup-../../x.exe becomes
    // tolvisetup-.._.._x-<seconds>.exe and stays in its directory.
    QTest::newRow("with extension") << "tolvisetup-0.9.21.exe" << "^tolvisetup-0\\.9\\.21-(\\d+)\\.exe$";
    QTest::newRow("without extension") << "tolvisetup" << "^tolvisetup-(\\d+)$";
    QTest::newRow("slash") << "tolvisetup-../../x.exe" << "^tolvisetup-\\.\\._\\.\\._x-(\\d+)\\.exe$";
    QTest::newRow("backslash") << "tolvisetup-..\\x.exe" << "^tolvisetup-\\.\\._x-(\\d+)\\.exe$";
}

void TestUpdater::temporaryFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, pattern);

    Harness harness;
    // The seconds before and after the call bracket the timestamp expected in the name.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QFile file;
    QVERIFY(harness.updater->writeTemporaryFile(fileName, "setup bytes", file));
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    const QFileInfo info(file.fileName());
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(info.fileName());
    QVERIFY2(match.hasMatch(), qPrintable(info.fileName()));
    QVERIFY(match.captured(1).toLongLong() >= before && match.captured(1).toLongLong() <= after);
    QCOMPARE(TestFiles::read(file.fileName()), QByteArray("setup bytes"));

    // A directory of its own, directly in the temporary directory, that only
    // this user can enter.
    const QFileInfo directory(info.absolutePath());
    QCOMPARE(directory.absolutePath(), QDir(m_tempPath).absolutePath());
    // The setup is the only entry in its directory, hidden and system files included.
    QCOMPARE(QDir(directory.absoluteFilePath()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
#ifndef Q_OS_WIN
    // Off Windows, every group and other permission bit must be clear.
    QCOMPARE(directory.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                        | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
#endif
}

void TestUpdater::temporaryDirectoryUnavailable()
{
    // A temporary directory that doesn't exist makes writing fail; init sets TMPDIR back for the
    // next case.
    qputenv("TMPDIR", QByteArray(m_tempPath.toLocal8Bit() + "/missing"));

    Harness harness;
    LogCapture log;
    QFile file;
    QVERIFY2(!harness.updater->writeTemporaryFile(QStringLiteral("tolvisetup-0.9.21.exe"), "setup bytes", file),
             qPrintable(file.fileName()));
    QVERIFY(isReported(log, QStringLiteral("] Unable to open the file ")));
    // No file is left behind after the failure.
    QVERIFY(!file.exists());
}

void TestUpdater::silentSwitch_data()
{
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<QString>("argument");

    // Minimized to the tray, the setup runs with /VERYSILENT, otherwise with /SILENT, and that is
    // its only argument.
    QTest::newRow("in the tray") << true << "/VERYSILENT";
    QTest::newRow("in a window") << false << "/SILENT";
}

void TestUpdater::silentSwitch()
{
    QFETCH(bool, minimized);
    QFETCH(QString, argument);
    Globals::instance()->setMinimized(minimized);

    Harness harness;
    const QString path = m_tempPath + QStringLiteral("/setup.exe");
    // The path needn't exist: the verifier trusts it and the launcher only records it.
    QVERIFY(harness.updater->executeSetupFile(path));
    QCOMPARE(harness.launcher->launches.size(), 1);
    QCOMPARE(harness.launcher->launches.first().first, path);
    QCOMPARE(harness.launcher->launches.first().second, QStringList{argument});
}

#ifndef Q_OS_WIN
void TestUpdater::platformVerifierTrustsNothing()
{
    // No verifier is set, so the platform's own is used. Off Windows it refuses even the test
    // binary: the launcher is never called and the failure is reported.
    Updater updater;
    auto *launcher = new RecordingLauncher;
    updater.setSetupLauncher(std::unique_ptr<SetupLauncher>(launcher));

    LogCapture log;
    QVERIFY(!updater.executeSetupFile(QCoreApplication::applicationFilePath()));
    QVERIFY(launcher->launches.isEmpty());
    QVERIFY(isReported(log, QStringLiteral("] Unable to launch the setup ")));
}
#endif

void TestUpdater::scriptsAllPresent()
{
    for (const QString &name : ScriptLibraries::getFileNames())
        QVERIFY(TestFiles::write(localLibrary(name), "present"));

    Harness harness;
    // With every library present and no force, this returns false, marks local scripts available
    // and fetches nothing, and the updater doesn't delete itself.
    QVERIFY(!harness.updater->checkForServerScriptsUpdate(false));
    QVERIFY(Globals::instance()->isLocalScriptsAvailable());
    // Lets any request that might have been queued go out before checking that none reached the
    // service.
    QCoreApplication::processEvents();
    QVERIFY(getUpdateRequestPaths().isEmpty());
    QVERIFY(harness.updater);
}

void TestUpdater::scriptsRefresh_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QStringList>("fetched");

    const QStringList all = ScriptLibraries::getFileNames();
    QStringList allButAutofill = all;
    allButAutofill.removeOne(ScriptLibraries::Autofill);

    // Without force, only missing libraries are fetched; with force, every one is, present or not.
    QTest::newRow("only autofill missing") << allButAutofill << false << QStringList{ScriptLibraries::Autofill};
    QTest::newRow("none present") << QStringList() << false << all;
    QTest::newRow("forced") << all << true << all;
}

void TestUpdater::scriptsRefresh()
{
    QFETCH(QStringList, present);
    QFETCH(bool, force);
    QFETCH(QStringList, fetched);
    for (const QString &name : present)
        QVERIFY(TestFiles::write(localLibrary(name), "older copy"));
    for (const QString &name : ScriptLibraries::getFileNames())
        m_service.setReply(libraryPath(name), FakeService::Reply::text("new " + name.toUtf8()));

    Harness harness;
    // The spy is set up before the call because the updater signals once when the last download
    // ends and then deletes itself.
    QSignalSpy ended(harness.updater.data(), &Updater::sig_scriptsDownloaded);
    LogCapture log;
    QVERIFY(harness.updater->checkForServerScriptsUpdate(force));
    // The QPointer goes null once the updater has deleted itself, marking the end of the refresh.
    QTRY_VERIFY(!harness.updater);
    QCOMPARE(ended.size(), 1);
    // The signal's argument is true when every library was downloaded.
    QCOMPARE(ended.first().first().toBool(), true);

    QVERIFY(Globals::instance()->isLocalScriptsAvailable());
    QStringList requested = getUpdateRequestPaths();
    requested.sort();
    QStringList expected;
    for (const QString &name : fetched)
        expected.append(libraryPath(name));
    expected.sort();
    QCOMPARE(requested, expected);
    for (const QString &name : fetched)
        QCOMPARE(TestFiles::read(localLibrary(name)), "new " + name.toUtf8());
    // One success line per fetched library.
    QCOMPARE(log.getLines(QtDebugMsg).filter(QStringLiteral("] Script downloaded successfuly to ")).size(),
             fetched.size());
    QVERIFY(reports(log).isEmpty());
}

void TestUpdater::scriptsOneFailure()
{
    QVERIFY(TestFiles::write(localLibrary(ScriptLibraries::FormsChecker), "older copy"));
    for (const QString &name : ScriptLibraries::getFileNames())
        m_service.setReply(libraryPath(name), FakeService::Reply::text("new " + name.toUtf8()));
    // Set after the loop so that FormsChecker alone answers 404.
    m_service.setReply(libraryPath(ScriptLibraries::FormsChecker), FakeService::Reply::text("Not found", 404));

    Harness harness;
    QSignalSpy ended(harness.updater.data(), &Updater::sig_scriptsDownloaded);
    LogCapture log;
    QVERIFY(harness.updater->checkForServerScriptsUpdate(true));
    QTRY_VERIFY(!harness.updater);

    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toBool(), false);
    QVERIFY(!Globals::instance()->isLocalScriptsAvailable());
    // The failed library keeps its older copy while the other three are replaced. The refresh as a
    // whole reports false and leaves local scripts unavailable.
    QCOMPARE(TestFiles::read(localLibrary(ScriptLibraries::FormsChecker)), QByteArray("older copy"));
    for (const QString &name : {ScriptLibraries::DetectorNotifier, ScriptLibraries::Detector, ScriptLibraries::Autofill})
        QCOMPARE(TestFiles::read(localLibrary(name)), "new " + name.toUtf8());

    const QStringList sent = reports(log);
    // Two reports, in this order: the failed download with its address and local path, then the
    // fallback to embedded scripts.
    QCOMPARE(sent.size(), 2);
    QVERIFY2(sent.at(0).contains(QStringLiteral("Unable to download script"))
                 && sent.at(0).contains(m_service.baseUrl() + libraryPath(ScriptLibraries::FormsChecker).mid(1))
                 && sent.at(0).contains(localLibrary(ScriptLibraries::FormsChecker)),
             qPrintable(sent.at(0)));
    QVERIFY(sent.at(1).contains(QStringLiteral(
        "void Updater::slot_scriptDownloadFinished(uint, uint)] Unable to load every scripts ! Forcing the use of "
        "embedded scripts.")));
}

TOLVI_TEST_MAIN(TestUpdater)
#include "tst_Updater.moc"
