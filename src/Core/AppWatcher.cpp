#include "AppWatcher.h"

#include "Connectivity.h"
#include "Globals.h"
#include "SecretMask.h"
#include "ServerRequest.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString kAppRunningKey = QStringLiteral("AppWatcher/AppRunning");
const QString kCrashesCountKey = QStringLiteral("AppWatcher/CrashesCount");
const QString kDebugFileName = QStringLiteral("debug.log");

// The one file object of the process and the lock that keeps lines whole:
// the handler also runs on worker threads. A worker may still write while
// the entry function ends, so these objects are never destroyed: a message
// must not reach a destroyed file or lock.
QFile &debugFile()
{
    static QFile *const file = new QFile;
    return *file;
}

// Where messages went before the handler: the toolkit's own output
// (standard error), which a run without the debug log still writes to.
QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

QMutex &debugFileLock()
{
    static QMutex *const lock = new QMutex;
    return *lock;
}

QString debugFilePath()
{
    return AppWatcher::getDataDirectory() + QLatin1Char('/') + kDebugFileName;
}

const char *levelPrefix(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return "[WARNING] ";
    case QtCriticalMsg:
        return "[CRITICAL] ";
    case QtFatalMsg:
        return "[FATAL] ";
    default:
        return "";
    }
}

// The log may be read by anyone who can read the data directory's files, and
// it travels to the service after a crash: keep it to its owner from the
// moment it exists, also when an older copy was laxer.
bool openOwnerOnlyForWriting(QFile &file, const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0
        || !file.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
#endif
}

void forwardToPreviousHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (previousHandler())
        previousHandler()(type, context, text);
}

} // namespace

AppWatcher::AppWatcher()
    : m_initialised(false)
{
}

AppWatcher::~AppWatcher()
{
    if (m_initialised) {
        qDebug() << "[" << Q_FUNC_INFO << "] App quits without segfault.";
        QSettings().setValue(kAppRunningKey, false);
    }
    // The process then destroys its statics, the masking's among them: what
    // it writes from here on goes where the toolkit writes it. Only when no
    // one put a handler of their own in front meanwhile.
    if (!m_handlerInstalled)
        return;
    const QtMessageHandler current = qInstallMessageHandler(previousHandler());
    if (current != &AppWatcher::messageHandler)
        qInstallMessageHandler(current);
}

void AppWatcher::init()
{
    QSettings settings;
    if (settings.value(kAppRunningKey, false).toBool()) {
        qWarning() << "[" << Q_FUNC_INFO << "] App doesn't stopped correctly !";
        const int crashesCount = settings.value(kCrashesCountKey, 0).toInt() + 1;
        settings.setValue(kCrashesCountKey, crashesCount);
        settings.sync();
        // Before initDebugFile() truncates what the crashed run left.
        sendPreviousDebugFile(crashesCount);
    } else {
        settings.setValue(kAppRunningKey, true);
        settings.sync();
    }

    // The handler is in place before the log opens, so that the log's own
    // first line reaches it; a log that did not open leaves the lines where
    // they went before.
    installMessageHandler();
    initDebugFile();
    m_initialised = true;
}

QString AppWatcher::getDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1Char('/') + Globals::organizationName + QStringLiteral("/Tolvi");
}

bool AppWatcher::initDebugFile()
{
    const QString directory = getDataDirectory();
    if (!QDir().mkpath(directory)) {
        qCritical() << "[" << Q_FUNC_INFO << "] Unable to create " << directory << " directory !";
        return false;
    }

    const QString path = debugFilePath();
    bool opened;
    {
        QMutexLocker locker(&debugFileLock());
        QFile &file = debugFile();
        if (file.isOpen())
            file.close();
        opened = openOwnerOnlyForWriting(file, path);
    }
    if (opened)
        qDebug() << "[" << Q_FUNC_INFO << "] Log file initialized in " << path;
    else
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to open log file !";
    return opened;
}

void AppWatcher::sendPreviousDebugFile(int crashesCount)
{
    QFile file(debugFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to open debug file !";
        return;
    }
    QByteArray content;
    while (!file.atEnd())
        content += file.readLine();
    if (content.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] Debug file empty !";
        return;
    }

    // A log written before its lines were masked must not carry secrets away.
    const QString report =
        SecretMask::maskKnownSecrets(QString::fromUtf8(content.constData()), Globals::getKnownSecrets());
    ServerRequest request(Connectivity::AppCrashReport, false);
    request.addPOSTVariable(QStringLiteral("crash_report"), report, true);
    request.addPOSTVariable(QStringLiteral("crashes_count"), QString::number(crashesCount), true);
    if (!request.generateRequest(false))
        qCritical() << "[" << Q_FUNC_INFO << "] Unable to generate the request !";
}

void AppWatcher::installMessageHandler()
{
    const QtMessageHandler previous = qInstallMessageHandler(&AppWatcher::messageHandler);
    if (previous != &AppWatcher::messageHandler)
        previousHandler() = previous;
    m_handlerInstalled = true;
}

// Every line is masked, whatever its destination and whichever thread wrote
// it: the page's log lines, the addresses shown and the replies quoted are
// written with the member's key as they come.
void AppWatcher::messageHandler(QtMsgType type, const QMessageLogContext &context,
                                const QString &text)
{
    const QString masked = SecretMask::maskKnownSecrets(text, Globals::getKnownSecrets());

    QMutexLocker locker(&debugFileLock());
    QFile &file = debugFile();
    if (!file.isOpen()) {
        locker.unlock();
        forwardToPreviousHandler(type, context, masked);
        return;
    }
    const QString line = QLatin1String(levelPrefix(type)) + masked
        + QStringLiteral(" (File: ") + QString::fromUtf8(context.file)
        + QStringLiteral(", Line: ") + QString::number(context.line)
        + QStringLiteral(", Function: ") + QString::fromUtf8(context.function)
        + QStringLiteral(")\n");
    file.write(line.toUtf8());
    file.flush();
}
