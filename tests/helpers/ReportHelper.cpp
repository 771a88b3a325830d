// A stand-in for the program's entry function, run as a child process by the
// tests of the crash and running-contest watchers and of the credential
// store, so that a run can really be killed (or end) and the next one really
// starts afresh.
//
//   tolvi_report_helper watch <host> hang|exit
//   tolvi_report_helper watch-member <host> <password>   (logs the password, hangs)
//   tolvi_report_helper log-member <host> <key>          (logs the key without the debug log, ends)
//   tolvi_report_helper remember <host> <password>       (the store has not answered: hangs)
//   tolvi_report_helper remember-proxy <host> <password> (the proxy's: gives up waiting, then ends)
//   tolvi_report_helper contest <host> <contest id>
//   tolvi_report_helper check <host> -
//   tolvi_report_helper contest-check <host> <contest id>
//
// "ready" on standard output tells the test that the run reached the point
// where it may be killed.

#include "AppWatcher.h"
#include "Connectivity.h"
#include "CredentialStore.h"
#include "TolviIdentity.h"
#include "DiskCache.h"
#include "ContestWatcher.h"
#include "Globals.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const int kReplyWaitMs = 20000;

// Reports are sent and forgotten: keep the process until every reply of the
// shared manager (its children) has ended, and the start's sweep of the disk
// cache.
bool hasUnfinishedWork()
{
    if (Connectivity::instance()->getDiskCache()->isSweeping())
        return true;
    const auto replies = Connectivity::instance()->getNetworkAccessManager()
                             ->findChildren<QNetworkReply *>();
    return std::any_of(replies.cbegin(), replies.cend(),
                       [](const QNetworkReply *reply) { return !reply->isFinished(); });
}

void waitForReplies()
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(kReplyWaitMs);
    QEventLoop loop;
    while (hasUnfinishedWork() && deadline.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

// The test kills the run once it is ready: what the run still writes to the
// settings (the start's sweep of the disk cache records its rule when it
// ends; the settings write what changed at the next turn of the event loop)
// is written first, or the kill could leave the settings' lock to the next
// run to wait out.
void announceReady()
{
    waitForReplies();
    QCoreApplication::sendPostedEvents();
    QTextStream(stdout) << "ready" << Qt::endl;
}

int watch(AppWatcher &watcher, const QString &ending)
{
    watcher.init();
    waitForReplies();
    qWarning() << "[" << Q_FUNC_INFO << "] running";
    if (ending == QLatin1String("hang")) {
        announceReady();
        return QCoreApplication::exec();
    }
    return 0;
}

// A member logged in, whose password the run writes to its log the way the
// message log quotes a text.
int watchMember(AppWatcher &watcher, const QString &password)
{
    watcher.init();
    waitForReplies();
    Globals::instance()->getAccount()->setCredentials(QStringLiteral("bob"), password);
    qWarning() << "[" << Q_FUNC_INFO << "] running with" << password;
    announceReady();
    return QCoreApplication::exec();
}

// A run without the debug option, as the entry function starts every run: a
// member logged in, whose key the GUI thread and then a worker write to the
// message log, as addresses, page lines and threads write it.
int logMember(AppWatcher &watcher, const QString &key)
{
    watcher.installMessageHandler();
    Globals::instance()->getAccount()->setIdentity(7, 8, key, 1);
    qDebug().noquote() << "URL changed : http://h/p.php?x=1#auth_key=" + key;
    qWarning() << "page wrote" << key.toUpper();
    std::unique_ptr<QThread> worker(QThread::create([&key] { qDebug().noquote() << "worker wrote " + key; }));
    worker->start();
    worker->wait();
    return 0;
}

// The run ends while the store has not answered: the member's password is
// handed to it and the run waits to be killed; the proxy's is waited for
// briefly, given up on, then the run ends.
int rememberThenEnd(const QString &password)
{
    Globals::instance()->getLocalSettings()->setPassword(password);
    announceReady();
    return QCoreApplication::exec();
}

int rememberProxyThenEnd(const QString &password)
{
    CredentialStore::setTimeout(3000);
    LocalSettings *settings = Globals::instance()->getLocalSettings();
    settings->setProxyPassword(password);
    QTextStream(stdout) << (settings->value(LocalSettings::KeyProxyPassword).toString().isEmpty() ? "not remembered"
                                                                                                   : "remembered")
                        << Qt::endl;
    return 0;
}

int playContest(uint contestId)
{
    ContestWatcher watcher;
    watcher.start(contestId);
    watcher.nextStep();
    watcher.nextStep();
    Globals::instance()->getLocalSettings()->sync();
    announceReady();
    return QCoreApplication::exec();
}

// The contest page refreshes twice after a start.
int checkTwice()
{
    ContestWatcher::checkForCrashedContest();
    ContestWatcher::checkForCrashedContest();
    waitForReplies();
    return 0;
}

int checkOwnContest(uint contestId)
{
    ContestWatcher watcher;
    watcher.start(contestId);
    ContestWatcher::checkForCrashedContest();
    waitForReplies();
    return 0;
}

int run(AppWatcher &watcher, const QString &mode, const QString &argument)
{
    if (mode == QLatin1String("watch"))
        return watch(watcher, argument);
    if (mode == QLatin1String("watch-member"))
        return watchMember(watcher, argument);
    if (mode == QLatin1String("log-member"))
        return logMember(watcher, argument);
    if (mode == QLatin1String("remember"))
        return rememberThenEnd(argument);
    if (mode == QLatin1String("remember-proxy"))
        return rememberProxyThenEnd(argument);
    if (mode == QLatin1String("contest"))
        return playContest(argument.toUInt());
    if (mode == QLatin1String("check"))
        return checkTwice();
    if (mode == QLatin1String("contest-check"))
        return checkOwnContest(argument.toUInt());
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Outlives the application object, as in the program's entry function.
    AppWatcher watcher;
    QCoreApplication app(argc, argv);
    TolviIdentity::set();

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return 2;
    Connectivity::instance()->setHostname(arguments.at(2));
    const int exitCode = run(watcher, arguments.at(1), arguments.at(3));
    // As the application object does at its end: the settings reach the disk.
    Connectivity::destroy();
    Globals::destroy();
    return exitCode;
}
