/*
 * Tests the program's watcher of its run: where its data directory lies, how initDebugFile empties
 * the debug log, narrows its permissions and reports a directory it cannot make, the line
 * messageHandler writes for each message type, that lines from several threads stay whole, what
 * sendPreviousDebugFile warns with no log to send, and that an uninitialised watcher leaves the
 * running flag alone.
 */
#include "AppWatcher.h"
#include "LogCapture.h"
#include "TolviTest.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// The log the watcher writes; tests that write it make its directory first.
QString debugFilePath()
{
    return AppWatcher::getDataDirectory() + QStringLiteral("/debug.log");
}

// The whole log as UTF-8, or an empty string when it cannot be opened, so a missing file reads
// like an empty one.
QString readDebugFile()
{
    QFile file(debugFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void writeDebugFile(const QByteArray &content)
{
    QFile file(debugFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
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
    void destructor_withoutInitDoesNothing();
};

// Each test starts from the sandbox's fresh state.
void TestAppWatcher::init()
{
    TestSandbox::current()->reset();
}

void TestAppWatcher::dataDirectory()
{
    // The generic data location plus the organisation's and the program's directories.
    QCOMPARE(AppWatcher::getDataDirectory(),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                 + QStringLiteral("/Dunmarel/Tolvi"));
}

void TestAppWatcher::initDebugFile_truncatesAndLogs()
{
    // The stale content must be gone, and exactly one debug line names the path, with the double
    // space and quotes that qDebug puts around a QString.
    QDir().mkpath(AppWatcher::getDataDirectory());
    writeDebugFile("left by an earlier run\n");

    LogCapture capture;
    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());

    QCOMPARE(readDebugFile(), QString());
    QCOMPARE(capture.getLines(QtDebugMsg),
             QStringList{QStringLiteral("[ bool AppWatcher::initDebugFile() ] Log file initialized in  \"")
                         + debugFilePath() + QLatin1Char('"')});
}

void TestAppWatcher::initDebugFile_ownerOnly()
{
    QDir().mkpath(AppWatcher::getDataDirectory());
    writeDebugFile("x");
    // Starts at 0644, group and others able to read, so the test sees initDebugFile take those
    // bits away rather than find them absent.
    QFile::setPermissions(debugFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());

    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Only the group and other bits are checked; none of the four may remain.
    QCOMPARE(QFileInfo(debugFilePath()).permissions() & others, QFileDevice::Permissions());
}

void TestAppWatcher::initDebugFile_directoryUnusable()
{
    // A file where the organisation directory should be.
    const QString organisation = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Dunmarel");
    // A plain file at the organisation's path makes creating the data directory below it fail.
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
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The suffix for a full context: its file, line and function, then a newline.
    const QString position = QStringLiteral(" (File: src/Core/Thing.cpp, Line: 42, Function: void Thing::run())\n");
    const QString none = QStringLiteral(" (File: , Line: 0, Function: )\n");

    // Debug and info lines carry no tag; warning, critical and fatal get a bracketed one.
    QTest::newRow("debug") << int(QtDebugMsg) << true << "hello" << "hello" + position;
    QTest::newRow("info") << int(QtInfoMsg) << true << "hello" << "hello" + position;
    QTest::newRow("warning") << int(QtWarningMsg) << true << "hello" << "[WARNING] hello" + position;
    QTest::newRow("critical") << int(QtCriticalMsg) << true << "hello" << "[CRITICAL] hello" + position;
    QTest::newRow("fatal") << int(QtFatalMsg) << true << "hello" << "[FATAL] hello" + position;
    QTest::newRow("debug, no context") << int(QtDebugMsg) << false << "hello" << "hello" + none;
    QTest::newRow("warning, no context") << int(QtWarningMsg) << false << "hello" << "[WARNING] hello" + none;
    QTest::newRow("critical, no context") << int(QtCriticalMsg) << false << "hello" << "[CRITICAL] hello" + none;
    QTest::newRow("fatal, no context") << int(QtFatalMsg) << false << "hello" << "[FATAL] hello" + none;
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
    // The category "default" does not appear in the expected line.
    const QMessageLogContext context = withContext
        ? QMessageLogContext("src/Core/Thing.cpp", 42, "void Thing::run()", "default")
        : QMessageLogContext();
    AppWatcher::messageHandler(QtMsgType(type), context, text);

    QCOMPARE(readDebugFile(), expected);
}

void TestAppWatcher::messageHandler_keepsLinesWhole()
{
    AppWatcher watcher;
    QVERIFY(watcher.initDebugFile());

    // Four threads each write 200 warnings of 300 characters at once; 800 lines must come out,
    // each exactly the expected one, so none was split or mixed with another.
    const int threadsCount = 4;
    const int linesPerThread = 200;
    const QString text(300, QLatin1Char('x'));
    QList<QThread *> threads;
    for (int i = 0; i < threadsCount; ++i) {
        // text is captured by reference; it outlives every thread, which is waited for below.
        threads << QThread::create([&text] {
            for (int line = 0; line < linesPerThread; ++line)
                AppWatcher::messageHandler(QtWarningMsg, QMessageLogContext(), text);
        });
        threads.last()->start();
    }
    for (QThread *thread : qAsConst(threads)) {
        thread->wait();
        delete thread;
    }

    const QString expectedLine = QStringLiteral("[WARNING] ") + text
        + QStringLiteral(" (File: , Line: 0, Function: )");
    // Each line ends with a newline, which leaves an empty last part to skip.
    const QStringList lines = readDebugFile().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), threadsCount * linesPerThread);
    for (const QString &line : lines)
        QCOMPARE(line, expectedLine);
}

void TestAppWatcher::sendPreviousDebugFile_nothingToSend_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("expected");

    // A missing file and an empty one each give one warning of their own.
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

void TestAppWatcher::destructor_withoutInitDoesNothing()
{
    {
        LogCapture capture;
        AppWatcher watcher;
        Q_UNUSED(watcher);
        QSettings().setValue(QStringLiteral("AppWatcher/AppRunning"), true);
    }
    QVERIFY(QSettings().value(QStringLiteral("AppWatcher/AppRunning")).toBool());
}

TOLVI_TEST_MAIN(TestAppWatcher)
#include "tst_AppWatcher.moc"
