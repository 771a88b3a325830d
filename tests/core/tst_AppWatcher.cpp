/*
 * Checks AppWatcher's debug log: where the data directory is, and how initDebugFile creates,
 * truncates and protects debug.log or fails when its directory is unusable. It checks the exact
 * line format written by messageHandler, that lines written from several threads stay whole, and
 * that passwords, authentication keys and default passwords are replaced by ******** in plain,
 * encoded, quoted and escaped forms and on worker threads. It also checks crash detection across
 * real processes of the TOLVI_REPORT_HELPER program: a killed run leaves AppWatcher/AppRunning
 * set, and the next run posts the previous log, masked, to /app_crashreport.php on m_service.
 * init() prepares the sandbox and service before every test, and the helpers in the anonymous
 * namespace read and write debug.log and read settings written by other processes.
 */
#include "AppWatcher.h"
#include "FakeService.h"
#include "Globals.h"
#include "LogCapture.h"
#include "TolviTest.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <memory>

namespace {

// Every test that inspects logged output reads this path, so it must stay in step with
// getDataDirectory.
QString debugFilePath()
{
    return AppWatcher::getDataDirectory() + QStringLiteral("/debug.log");
}

// Returns an empty string both for a missing file and for an empty one, so comparing against
// QString() cannot tell the two apart.
QString readDebugFile()
{
    QFile file(debugFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Truncate means the file holds exactly the given bytes afterwards; the data directory must
// already exist, which callers ensure with mkpath.
void writeDebugFile(const QByteArray &content)
{
    QFile file(debugFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QVariant storedValue(const QString &key)
{
    QSettings settings;
    // sync() rereads persistent storage, so values written by a helper process since this process
    // last read its settings are seen.
    settings.sync();
    return settings.value(key);
}

// One run of the stand-in entry function with the debug option; "hang" runs
// until killed, "exit" ends normally.
void startRun(QProcess &process, const QString &host, const QString &ending)
{
    // The service host is passed so that any crash report the helper's watcher sends reaches
    // m_service, whose requests the tests then count.
    process.start(QStringLiteral(TOLVI_REPORT_HELPER), {QStringLiteral("watch"), host, ending});
    QVERIFY(process.waitForStarted());
}

void waitUntilReady(QProcess &process)
{
    // waitForReadyRead may deliver a partial line, so the loop waits until a whole line is
    // buffered; on timeout the helper's standard error becomes the failure text.
    while (!process.canReadLine())
        QVERIFY2(process.waitForReadyRead(), qPrintable(process.readAllStandardError()));
    // "ready" tells the test that the helper's watcher has started and written to the log, so the
    // settings and file can be inspected.
    QCOMPARE(process.readLine().trimmed(), QByteArray("ready"));
}

void waitForNormalEnd(QProcess &process)
{
    // Uses the default waitForFinished timeout; a crash or a non-zero exit code fails the test.
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

class TestAppWatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void dataDirectory();
    void initDebugFile_truncatesAndLogs();
    void initDebugFile_ownerOnly();
    void initDebugFile_directoryUnusable();
    void messageHandler_lineFormat_data();
    void messageHandler_lineFormat();
    void messageHandler_keepsLinesWhole();
    void sendPreviousDebugFile_nothingToSend_data();
    void sendPreviousDebugFile_nothingToSend();
    void messageHandler_masksSecrets_data();
    void messageHandler_masksSecrets();
    void messageHandler_masksQuotedSecrets_data();
    void messageHandler_masksQuotedSecrets();
    void messageHandler_workerHasCurrentSecrets_data();
    void messageHandler_workerHasCurrentSecrets();
    void destructor_withoutInitDoesNothing();
    void run_firstStartMarksRunning();
    void run_cleanEndClearsMark();
    void run_afterKillReportsCrash();
    void run_afterKillReportsNoPassword();
    void run_withoutDebugLogMasksEveryLine();

private:
    // A single service lives across all tests: init starts it only once and clears its requests,
    // so requestCount and getRequests see only the current test's traffic.
    FakeService m_service;
};

void TestAppWatcher::init()
{
    TestSandbox::current()->reset();
    if (!m_service.isRunning())
        QVERIFY(m_service.start());
    m_service.clearRequests();
    // Crash report posts get an envelope built with 0 as reply, which the report-sending tests
    // rely on for the restarted run to end normally.
    m_service.setReply(QStringLiteral("/app_crashreport.php"),
                       FakeService::Reply::json(FakeService::envelope(0)));
}

void TestAppWatcher::dataDirectory()
{
    // The expected directory is the generic data location followed by the organisation and
    // application subdirectories.
    QCOMPARE(AppWatcher::getDataDirectory(),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                 + QStringLiteral("/Dunmarel/Tolvi"));
}

void TestAppWatcher::initDebugFile_truncatesAndLogs()
{
    QDir().mkpath(AppWatcher::getDataDirectory());
    writeDebugFile("left by an earlier run\n");

    // LogCapture receives initDebugFile's own message, so that message is checked here and does
    // not land in debug.log.
    LogCapture capture;
    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());

    // An empty file proves the earlier content was truncated away.
    QCOMPARE(readDebugFile(), QString());
    QCOMPARE(capture.getLines(QtDebugMsg),
             QStringList{QStringLiteral("[ bool AppWatcher::initDebugFile() ] Log file initialized in  \"")
                         + debugFilePath() + QLatin1Char('"')});
}

void TestAppWatcher::initDebugFile_ownerOnly()
{
    QDir().mkpath(AppWatcher::getDataDirectory());
    writeDebugFile("x");
    // Group and others are given read access first, so the check below shows initDebugFile removes
    // it rather than finding it absent.
    QFile::setPermissions(debugFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());

    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Only group and other bits are compared; the owner's bits may be anything.
    QCOMPARE(QFileInfo(debugFilePath()).permissions() & others, QFileDevice::Permissions());
}

void TestAppWatcher::initDebugFile_directoryUnusable()
{
    // A file where the organisation directory should be.
    const QString organisation = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Dunmarel");
    // A plain file with the organisation directory's name makes creating the data directory
    // beneath it fail.
    QFile blocker(organisation);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LogCapture capture;
    AppWatcher watcher;
    QVERIFY(!watcher.initDebugFile());
    QCOMPARE(capture.getLines(QtCriticalMsg),
             QStringList{QStringLiteral("[ bool AppWatcher::initDebugFile() ] Unable to create  \"")
                         + AppWatcher::getDataDirectory() + QStringLiteral("\"  directory !")});
}

void TestAppWatcher::messageHandler_lineFormat_data()
{
    // Each row gives a message type, whether the context is filled, the text and the exact file
    // content: debug and info lines have no prefix, the other types a bracketed level, and the
    // position suffix is always appended.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString position = QStringLiteral(" (File: src/Core/Thing.cpp, Line: 42, Function: void Thing::run())\n");
    const QString none = QStringLiteral(" (File: , Line: 0, Function: )\n");

    QTest::newRow("debug") << int(QtDebugMsg) << true << "hello" << "hello" + position;
    QTest::newRow("info") << int(QtInfoMsg) << true << "hello" << "hello" + position;
    QTest::newRow("warning") << int(QtWarningMsg) << true << "hello" << "[WARNING] hello" + position;
    QTest::newRow("critical") << int(QtCriticalMsg) << true << "hello" << "[CRITICAL] hello" + position;
    QTest::newRow("fatal") << int(QtFatalMsg) << true << "hello" << "[FATAL] hello" + position;
    QTest::newRow("debug, no context") << int(QtDebugMsg) << false << "hello" << "hello" + none;
    QTest::newRow("warning, no context") << int(QtWarningMsg) << false << "hello" << "[WARNING] hello" + none;
    QTest::newRow("critical, no context") << int(QtCriticalMsg) << false << "hello" << "[CRITICAL] hello" + none;
    QTest::newRow("fatal, no context") << int(QtFatalMsg) << false << "hello" << "[FATAL] hello" + none;
    // The file is read back with fromUtf8, so this row checks that non-ASCII text is written as
    // UTF-8.
    QTest::newRow("non-ASCII text") << int(QtDebugMsg) << false << QStringLiteral("à l'étape 3")
                                    << QStringLiteral("à l'étape 3") + none;
}

void TestAppWatcher::messageHandler_lineFormat()
{
    QFETCH(int, type);
    QFETCH(bool, withContext);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());
    const QMessageLogContext context = withContext
        ? QMessageLogContext("src/Core/Thing.cpp", 42, "void Thing::run()", "default")
        : QMessageLogContext();
    // Called directly rather than installed, so only this one line reaches the file.
    AppWatcher::messageHandler(QtMsgType(type), context, text);

    QCOMPARE(readDebugFile(), expected);
}

void TestAppWatcher::messageHandler_keepsLinesWhole()
{
    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());

    // 4 threads writing 200 lines each must give exactly 800 identical lines; bytes interleaved
    // between threads within a line would change a line or the count.
    const int threadsCount = 4;
    const int linesPerThread = 200;
    const QString text(300, QLatin1Char('x'));
    QList<QThread *> threads;
    for (int i = 0; i < threadsCount; ++i) {
        threads << QThread::create([&text] {
            for (int line = 0; line < linesPerThread; ++line)
                AppWatcher::messageHandler(QtWarningMsg, QMessageLogContext(), text);
        });
        threads.last()->start();
    }
    // Each thread is waited for before it is deleted, since deleting a QThread that is still
    // running is not allowed.
    for (QThread *thread : qAsConst(threads)) {
        thread->wait();
        delete thread;
    }

    const QString expectedLine = QStringLiteral("[WARNING] ") + text
        + QStringLiteral(" (File: , Line: 0, Function: )");
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = readDebugFile().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), threadsCount * linesPerThread);
    for (const QString &line : lines)
        QCOMPARE(line, expectedLine);
}

void TestAppWatcher::sendPreviousDebugFile_nothingToSend_data()
{
    // Both rows leave nothing to send: a missing file yields the open warning, a zero-byte file
    // the empty warning, each as the only warning.
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing") << false
        << "[ void AppWatcher::sendPreviousDebugFile(int) ] Unable to open debug file !";
    QTest::newRow("empty") << true
        << "[ void AppWatcher::sendPreviousDebugFile(int) ] Debug file empty !";
}

void TestAppWatcher::sendPreviousDebugFile_nothingToSend()
{
    QFETCH(bool, fileExists);
    QFETCH(QString, expected);

    if (fileExists) {
        QDir().mkpath(AppWatcher::getDataDirectory());
        writeDebugFile(QByteArray());
    }
    LogCapture capture;
    AppWatcher watcher;
    watcher.sendPreviousDebugFile(1);
    QCOMPARE(capture.getLines(QtWarningMsg), QStringList{expected});
}

void TestAppWatcher::messageHandler_masksSecrets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Values after auth_key= and pwd= are replaced up to the next & or the end of the text.
    QTest::newRow("address") << "GET http://h/p.php?is_app=1&auth_key=k3y&pwd=pw"
                             << "GET http://h/p.php?is_app=1&auth_key=********&pwd=********";
    QTest::newRow("form body") << "password=S3cret!&login=bob" << "password=********&login=bob";
    // The key is found by its value anywhere in the text, not only after a parameter name.
    QTest::newRow("authentication key") << "key is AuthKey123456 here" << "key is ******** here";
    QTest::newRow("member's password") << "typed correct horse" << "typed ********";
    // Masking by name alone would stop at the blank and leave " horse".
    QTest::newRow("password after its name") << "pwd=correct horse&x=1" << "pwd=********&x=1";
    // The password is found in percent-encoded form as well as decoded, up to the closing quote of
    // the address.
    QTest::newRow("percent-encoded in a quoted address")
        << "\"http://h/p?password=correct%20horse\" failed" << "\"http://h/p?password=********\" failed";
    QTest::newRow("decoded in a quoted address")
        << "\"http://h/p?password=correct horse\" failed" << "\"http://h/p?password=********\" failed";
    // Form encoding turns the blank into +, and that form is masked too.
    QTest::newRow("form-encoded") << "login=bob&password=correct+horse" << "login=bob&password=********";
    QTest::newRow("default password") << "filled DefaultPass in" << "filled ******** in";
    QTest::newRow("nothing secret") << "login bob" << "login bob";
}

void TestAppWatcher::messageHandler_masksSecrets()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // The secrets come from the global account; it is cleared after logging so the next row and
    // test start without them.
    Account *account = Globals::instance()->getAccount();
    account->setCredentials(QStringLiteral("bob"), QStringLiteral("correct horse"));
    account->setIdentity(7, 8, QStringLiteral("AuthKey123456"), 1);
    account->getProfile()->setDefaultPassword(QStringLiteral("DefaultPass"));

    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());
    AppWatcher::messageHandler(QtDebugMsg, QMessageLogContext(), text);
    account->clear();

    // Every secret becomes exactly eight asterisks whatever its length: the 7-character "S3cret!"
    // and the 3-character "k3y" both give ********.
    QCOMPARE(readDebugFile(), expected + QStringLiteral(" (File: , Line: 0, Function: )\n"));
}

// The message log quotes a text before the line reaches the log file: a
// password's quotes, backslashes and control characters come escaped, once
// more when the text was itself a quoted one.
void TestAppWatcher::messageHandler_masksQuotedSecrets_data()
{
    QTest::addColumn<QString>("password");
    // The form decides how qWarning receives the password: as a QString, as UTF-8 bytes, or inside
    // compact JSON bytes.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("expected");

    const QString quoteAndBackslash = QStringLiteral("pa\"ss\\word");
    QTest::newRow("text") << quoteAndBackslash << "text" << "typed \"********\"";
    QTest::newRow("bytes") << quoteAndBackslash << "bytes" << "typed \"********\"";
    // toJson escapes the quote and backslash once and QDebug's quoting of the byte array escapes
    // them again, so the secret appears doubly escaped while JSON's own quotes around it remain.
    QTest::newRow("JSON text") << quoteAndBackslash << "json" << "typed \"{\\\"p\\\":\\\"********\\\"}\"";
    QTest::newRow("control characters") << QStringLiteral("tab\there\x01") << "text" << "typed \"********\"";
    // QDebug writes the non-ASCII bytes of a QByteArray in escaped form, so the masking must
    // recognise the password in that form too.
    QTest::newRow("accents as bytes") << QString::fromUtf8("é1\"xé1") << "bytes" << "typed \"********\"";
}

void TestAppWatcher::messageHandler_masksQuotedSecrets()
{
    QFETCH(QString, password);
    QFETCH(QString, form);
    QFETCH(QString, expected);

    Account *account = Globals::instance()->getAccount();
    account->setCredentials(QStringLiteral("bob"), password);
    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());
    // Installing the handler sends the text through QDebug's quoting first; the previous handler
    // is restored before any check, so failures are reported as usual.
    const QtMessageHandler previous = qInstallMessageHandler(&AppWatcher::messageHandler);
    if (form == QLatin1String("bytes"))
        qWarning() << "typed" << password.toUtf8();
    else if (form == QLatin1String("json"))
        qWarning() << "typed" << QJsonDocument(QJsonObject{{"p", password}}).toJson(QJsonDocument::Compact);
    else
        qWarning() << "typed" << password;
    qInstallMessageHandler(previous);
    account->clear();

    const QString logged = readDebugFile();
    // Only the start up to " (File: " is checked, since the position of a qWarning call depends on
    // how the build fills the context.
    QVERIFY2(logged.startsWith(QStringLiteral("[WARNING] ") + expected + QStringLiteral(" (File: ")),
             qPrintable(logged));
}

// A worker's line hides the secrets as they are now, though the GUI thread
// wrote no line since they changed: after a login, and after a logout and
// the next member's login.
void TestAppWatcher::messageHandler_workerHasCurrentSecrets_data()
{
    // earlierMember has alice log in and out before bob; loggedOut clears bob's account before the
    // worker writes.
    QTest::addColumn<bool>("earlierMember");
    QTest::addColumn<bool>("loggedOut");

    QTest::newRow("login") << false << false;
    QTest::newRow("another member's login") << true << false;
    // What the engine still receives after a logout may reach the log.
    QTest::newRow("after the logout") << false << true;
}

// A worker masks with the secrets of every member logged in during the run,
// and the run's program state only knows them: each row is a run of its own.
void TestAppWatcher::messageHandler_workerHasCurrentSecrets()
{
    QFETCH(bool, earlierMember);
    QFETCH(bool, loggedOut);

    // Destroyed before instance() is called again, so the account below is a fresh one holding
    // nothing from earlier rows.
    Globals::destroy();
    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());
    Account *account = Globals::instance()->getAccount();
    if (earlierMember) {
        account->setCredentials(QStringLiteral("alice"), QStringLiteral("alice's secret"));
        // Written on this thread while alice is logged in, before her account is cleared.
        AppWatcher::messageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("alice logged in"));
        account->clear();
    }
    account->setCredentials(QStringLiteral("bob"), QStringLiteral("correct horse"));
    account->setIdentity(7, 8, QStringLiteral("AuthKey123456"), 1);
    if (loggedOut)
        account->clear();
    // The worker writes while this thread has written nothing since bob's secrets were set or
    // cleared, so its masking cannot depend on a line from this thread.
    std::unique_ptr<QThread> worker(QThread::create([] {
        AppWatcher::messageHandler(QtWarningMsg, QMessageLogContext(),
                                   QStringLiteral("typed correct horse, AuthKey123456, alice's secret"));
    }));
    worker->start();
    // The bounded wait fails the row instead of hanging if the worker's write blocks.
    QVERIFY(worker->wait(TestWaits::EventMs));
    // A line from this thread afterwards shows the key is still masked here too.
    AppWatcher::messageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("key AuthKey123456"));
    account->clear();

    // alice's secret is masked only when alice was logged in during this run; otherwise it is
    // ordinary text and must appear unchanged.
    const QString alice = earlierMember ? QStringLiteral("********") : QStringLiteral("alice's secret");
    const QString place = QStringLiteral(" (File: , Line: 0, Function: )\n");
    // endsWith skips the initialisation line; the worker's line must come first, then this
    // thread's.
    QVERIFY2(readDebugFile().endsWith(QStringLiteral("[WARNING] typed ********, ********, ") + alice + place
                                      + QStringLiteral("key ********") + place),
             qPrintable(readDebugFile()));
}

void TestAppWatcher::destructor_withoutInitDoesNothing()
{
    {
        LogCapture capture;
        AppWatcher watcher;
        Q_UNUSED(watcher);
        // The watcher is destroyed at the end of this block after the value is set, so a surviving
        // true shows its destructor leaves the mark alone when initDebugFile never ran.
        QSettings().setValue(QStringLiteral("AppWatcher/AppRunning"), true);
    }
    QVERIFY(QSettings().value(QStringLiteral("AppWatcher/AppRunning")).toBool());
}

void TestAppWatcher::run_firstStartMarksRunning()
{
    QProcess run;
    startRun(run, m_service.host(), QStringLiteral("hang"));
    waitUntilReady(run);

    // The mark was written by the helper process, which is why storedValue syncs before reading.
    QCOMPARE(storedValue(QStringLiteral("AppWatcher/AppRunning")).toBool(), true);
    const QStringList lines = readDebugFile().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.first().startsWith(QStringLiteral("[ bool AppWatcher::initDebugFile() ] Log file initialized in ")),
             qPrintable(lines.first()));
    // Killing the run skips its clean-end code; no report is sent because nothing marked an
    // earlier run.
    run.kill();
    run.waitForFinished();
    QCOMPARE(m_service.requestCount(), 0);
}

void TestAppWatcher::run_cleanEndClearsMark()
{
    QProcess run;
    startRun(run, m_service.host(), QStringLiteral("exit"));
    waitForNormalEnd(run);

    // A normal end clears the running mark and leaves the crash count at 0, and the destructor's
    // quit message is the last line.
    QCOMPARE(storedValue(QStringLiteral("AppWatcher/AppRunning")).toBool(), false);
    QCOMPARE(storedValue(QStringLiteral("AppWatcher/CrashesCount")).toInt(), 0);
    const QStringList lines = readDebugFile().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().startsWith(QStringLiteral("[ AppWatcher::~AppWatcher() ] App quits without segfault.")),
             qPrintable(lines.last()));
    QCOMPARE(m_service.requestCount(), 0);
}

void TestAppWatcher::run_afterKillReportsCrash()
{
    QProcess crashed;
    startRun(crashed, m_service.host(), QStringLiteral("hang"));
    waitUntilReady(crashed);
    crashed.kill();
    QVERIFY(crashed.waitForFinished());
    // CrashExit confirms the run ended without its clean-end code, leaving the mark set for the
    // next run.
    QCOMPARE(crashed.exitStatus(), QProcess::CrashExit);

    // A line as an older, unmasking version would have left it.
    QFile log(debugFilePath());
    QVERIFY(log.open(QIODevice::Append | QIODevice::Text));
    // An unmasked line appended after the crash shows the sender masks the previous file again
    // when reading it, not only when writing.
    log.write("GET http://h/p.php?auth_key=LeakedKey\n");
    log.close();
    const QString previousLog = readDebugFile();
    // The helper's "] running" line lets the test count which runs' lines a log holds.
    QVERIFY(previousLog.contains(QStringLiteral("] running")));

    QProcess restarted;
    startRun(restarted, m_service.host(), QStringLiteral("exit"));
    waitForNormalEnd(restarted);
    // The restarted run's detection warning is read from its standard error.
    QVERIFY(QString::fromUtf8(restarted.readAllStandardError())
                .contains(QStringLiteral("[ void AppWatcher::init() ] App doesn't stopped correctly !")));

    const QList<FakeService::Request> reports = m_service.getRequests(QStringLiteral("/app_crashreport.php"));
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().method, QStringLiteral("POST"));
    QCOMPARE(reports.first().formValue(QStringLiteral("crashes_count")), QStringLiteral("1"));
    QString expectedReport = previousLog;
    // Only the appended key differs from the posted report; every other line was already masked
    // when the crashed run wrote it.
    expectedReport.replace(QStringLiteral("LeakedKey"), QStringLiteral("********"));
    QCOMPARE(reports.first().formValue(QStringLiteral("crash_report")), expectedReport);

    // The count rises from 0 to 1 with this one detected crash and is sent as crashes_count.
    QCOMPARE(storedValue(QStringLiteral("AppWatcher/CrashesCount")).toInt(), 1);
    QCOMPARE(storedValue(QStringLiteral("AppWatcher/AppRunning")).toBool(), false);
    const QString newLog = readDebugFile();
    QVERIFY(newLog.startsWith(QStringLiteral("[ bool AppWatcher::initDebugFile() ] Log file initialized in ")));
    // Exactly one running line remains, the restarted run's own, so the crashed run's content was
    // truncated from the new log.
    QCOMPARE(newLog.count(QStringLiteral("] running")), 1);
}

// A run that logged the member's password, as the message log quotes it,
// is killed: neither its log nor the crash report the next run sends carries
// the password, although the next run does not know it.
void TestAppWatcher::run_afterKillReportsNoPassword()
{
    // A quote and a backslash make the message log escape the password before it is written.
    const QString password = QStringLiteral("pa\"ss\\word");
    QProcess crashed;
    crashed.start(QStringLiteral(TOLVI_REPORT_HELPER), {QStringLiteral("watch-member"), m_service.host(), password});
    QVERIFY(crashed.waitForStarted());
    waitUntilReady(crashed);
    crashed.kill();
    QVERIFY(crashed.waitForFinished());
    const QString previousLog = readDebugFile();
    QVERIFY2(previousLog.contains(QStringLiteral("running with \"********\"")), qPrintable(previousLog));

    QProcess restarted;
    startRun(restarted, m_service.host(), QStringLiteral("exit"));
    waitForNormalEnd(restarted);
    const QList<FakeService::Request> reports = m_service.getRequests(QStringLiteral("/app_crashreport.php"));
    QCOMPARE(reports.size(), 1);
    const QString report = reports.first().formValue(QStringLiteral("crash_report"));
    // The report equals the crashed run's log unchanged, so masking happened at write time
    // although the restarted run never learns the password.
    QCOMPARE(report, previousLog);
    // Besides the raw password, its fragments with an escaped quote and with an escaped backslash
    // must be absent.
    for (const QString &written : {password, QStringLiteral("pa\\\"ss"), QStringLiteral("ss\\\\word")})
        QVERIFY2(!report.contains(written), qPrintable(report));
}

// Without the debug option the lines go where the toolkit writes them,
// standard error, which a desktop session keeps in a file: masked all the
// same, on the GUI thread and on a worker, the key in any case, in a
// fragment too.
void TestAppWatcher::run_withoutDebugLogMasksEveryLine()
{
    const QString key = QStringLiteral("9e107d9d372bb6826bd81d3542a419d6");
    QProcess run;
    // The helper's log-member mode runs without the debug option and receives the key to log.
    run.start(QStringLiteral(TOLVI_REPORT_HELPER), {QStringLiteral("log-member"), m_service.host(), key});
    waitForNormalEnd(run);

    const QString written = QString::fromUtf8(run.readAllStandardError());
    // Each expected line shows a different place the key appeared: a URL fragment, a quoted page
    // text, and a worker's line.
    for (const QString &line : {QStringLiteral("URL changed : http://h/p.php?x=1#auth_key=********"),
                                QStringLiteral("page wrote \"********\""), QStringLiteral("worker wrote ********")})
        QVERIFY2(written.contains(line), qPrintable(written));
    // CaseInsensitive also catches a copy of the key with its letters in another case.
    QVERIFY2(!written.contains(key, Qt::CaseInsensitive), qPrintable(written));
    // Without the debug option no debug.log is created at all.
    QVERIFY(!QFile::exists(debugFilePath()));
}

TOLVI_TEST_MAIN(TestAppWatcher)
#include "tst_AppWatcher.moc"
