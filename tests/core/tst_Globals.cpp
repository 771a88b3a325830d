/*
 * Tests the Globals singleton: its initial flags, that destroy discards every changed state so the
 * next instance starts fresh, and how construction checks the local data directory. Each test
 * starts from a destroyed singleton and a reset TestSandbox, so the first instance() call inside a
 * test re-runs the directory check. A directory that cannot be created or written must produce one
 * critical log line and exactly one new RemoteLog queue entry, while a usable directory must log
 * nothing. cleanup restores the directory that dataDirectoryReadOnly made unwritable.
 */
#include "TolviTest.h"

#include "Globals.h"
#include "LogCapture.h"
#include "RemoteLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QString dataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString dataDirectory()
{
    // getLocalDataLocation must equal this string exactly, trailing slash included.
    return dataRoot() + QStringLiteral("/Dunmarel/Tolvi/");
}

// Sets or clears the immutable attribute, which denies writing even to root.
bool setImmutable(const QString &path, bool immutable)
{
    // O_DIRECTORY makes the open fail for anything but a directory, and the function then returns
    // false.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first and only the immutable bit is changed, so other attributes
    // are kept; setting it usually needs privilege, and a refusal returns false.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

class TestGlobals : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void singletonWithInitialState();
    void destroy();
    void usableDataDirectory_data();
    void usableDataDirectory();
    void dataDirectoryCannotBeCreated();
    void dataDirectoryReadOnly();
    void cipherKey();
    void resumeWithoutFilter();

private:
    // Remembers the directory made unwritable so cleanup can restore it even after a failed or
    // skipped test.
    QString m_readOnlyDirectory;
};

void TestGlobals::init()
{
    Globals::destroy();
    TestSandbox::current()->reset();
}

void TestGlobals::cleanup()
{
    Globals::destroy();
    if (!m_readOnlyDirectory.isEmpty()) {
        // Both the immutable bit and the owner permissions are restored, since either method may
        // have been used.
        setImmutable(m_readOnlyDirectory, false);
        QFile::setPermissions(m_readOnlyDirectory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_readOnlyDirectory.clear();
    }
}

void TestGlobals::singletonWithInitialState()
{
    Globals *globals = Globals::instance();
    QCOMPARE(Globals::instance(), globals);
    QVERIFY(globals->isIncompleteProfileWarningEnabled());
    QVERIFY(!globals->isMinimized());
    QVERIFY(!globals->isActivitySuspended());
    QVERIFY(!globals->isServerReachable());
    QVERIFY(!globals->isLocalScriptsAvailable());
    QCOMPARE(globals->getAccount()->getID(), 0u);
}

void TestGlobals::destroy()
{
    Globals::destroy();

    Globals *globals = Globals::instance();
    globals->setMinimized(true);
    globals->setServerReachable(true);
    globals->setIncompleteProfileWarningEnabled(false);
    globals->setLocalScriptsAvailable(true);
    globals->slot_suspendActivity();
    Globals::destroy();

    globals = Globals::instance();
    QVERIFY(globals->isIncompleteProfileWarningEnabled());
    QVERIFY(!globals->isMinimized());
    QVERIFY(!globals->isActivitySuspended());
    QVERIFY(!globals->isServerReachable());
    QVERIFY(!globals->isLocalScriptsAvailable());
}

void TestGlobals::usableDataDirectory_data()
{
    QTest::addColumn<bool>("exists");

    QTest::newRow("existing") << true;
    QTest::newRow("created with its parents") << false;
}

void TestGlobals::usableDataDirectory()
{
    QFETCH(bool, exists);

    // Removing the whole data root means the "created with its parents" row must create every
    // level of the path.
    QDir(dataRoot()).removeRecursively();
    if (exists)
        QVERIFY(QDir().mkpath(dataDirectory()));
    // The queue size is read first so that only entries added by this construction are counted.
    const int queued = RemoteLog::instance()->getQueueSize();

    LogCapture capture;
    const Globals *globals = Globals::instance();
    QCOMPARE(capture.getLines(), QStringList());
    QCOMPARE(RemoteLog::instance()->getQueueSize(), queued);
    QCOMPARE(globals->getLocalDataLocation(), dataDirectory());
    QVERIFY(QFileInfo(dataDirectory()).isDir());
}

void TestGlobals::dataDirectoryCannotBeCreated()
{
    // A file where the organisation's directory should be.
    QFile blocker(dataRoot() + QStringLiteral("/Dunmarel"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int queued = RemoteLog::instance()->getQueueSize();

    LogCapture capture;
    const Globals *globals = Globals::instance();
    QCOMPARE(globals, Globals::instance());
    QCOMPARE(globals->getLocalDataLocation(), dataDirectory());
    QCOMPARE(capture.getLines(QtCriticalMsg), QStringList{
        QStringLiteral("[ bool Globals::checkLocalDataLocation() ] Unable to create  \"%1\"  directory !")
            .arg(dataDirectory())});
    // The failure adds exactly one entry to the remote log queue.
    QCOMPARE(RemoteLog::instance()->getQueueSize(), queued + 1);
    QCOMPARE(capture.getLines(QtWarningMsg), QStringList{
        QStringLiteral("[ void RemoteLog::send(Log::ErrorType, uint, QString, const char*, int) ]  "
                       "\"[Globals::Globals()] Local data directory \\\"%1\\\" is unusable for this user !\" \n")
            .arg(dataDirectory())});
}

void TestGlobals::dataDirectoryReadOnly()
{
    QVERIFY(QDir().mkpath(dataDirectory()));
    m_readOnlyDirectory = dataDirectory();
    if (!setImmutable(m_readOnlyDirectory, true))
        QFile::setPermissions(m_readOnlyDirectory, QFile::ReadOwner | QFile::ExeOwner);
    // A user who ignores permission bits can still write, so the test is skipped instead of
    // failing.
    if (QFileInfo(m_readOnlyDirectory).isWritable())
        QSKIP("No way to make a directory read-only for this user");
    const int queued = RemoteLog::instance()->getQueueSize();

    LogCapture capture;
    Globals::instance();
    QCOMPARE(capture.getLines(QtCriticalMsg), QStringList{
        QStringLiteral("[ bool Globals::checkLocalDataLocation() ] Writting in  \"%1\"  directory is denied !")
            .arg(dataDirectory())});
    QCOMPARE(RemoteLog::instance()->getQueueSize(), queued + 1);
}

void TestGlobals::cipherKey()
{
    const QByteArray key = Globals::instance()->getCipherKey();
    // The key is 32 lowercase hexadecimal characters, and VERIFY2 prints the whole key if any
    // character is outside that range.
    QCOMPARE(key.size(), 32);
    for (const char c : key)
        QVERIFY2((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'), key.constData());
}

void TestGlobals::resumeWithoutFilter()
{
    Globals *globals = Globals::instance();
    globals->slot_suspendActivity();
    QVERIFY(globals->isActivitySuspended());
    // Resuming clears the suspended state set just before.
    globals->slot_resumeActivity();
    QVERIFY(!globals->isActivitySuspended());
}

TOLVI_TEST_MAIN(TestGlobals)
#include "tst_Globals.moc"
