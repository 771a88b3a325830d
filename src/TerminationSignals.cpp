/*
 * On Unix, turns SIGTERM, SIGINT and SIGHUP into an application quit. The handler only writes the
 * signal's number as one byte into a socket pair, and a notifier on the other end reads it inside
 * the event loop, where logging and QCoreApplication::quit run. Elsewhere nothing is watched and
 * isReceived() stays false.
 */
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// [0] written by the handler, [1] read in the event loop.
int g_pipe[2] = {-1, -1};

void onSignal(int number)
{
    // write() can change errno under the interrupted code, so the handler restores it before
    // returning.
    const int savedErrno = errno;
    const char byte = char(number);
    // Nothing to do when the pipe is full: a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = savedErrno;
}
#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    // A second object finds the pair open and watches nothing. Its notifier stays null, so its
    // destructor leaves the handlers and the pair to the first object.
    if (g_pipe[0] >= 0)
        return; // one per process
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to watch the termination signals !";
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::receive);

    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
#endif
}

void TerminationSignals::receive()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    ssize_t count;
    int number = 0;
    // Drains every pending byte so the notifier does not fire again for signals already seen. The
    // non-blocking end makes read() fail once empty. Only the last number is logged, so SIGINT
    // followed by SIGTERM logs SIGTERM's.
    while ((count = ::read(g_pipe[1], bytes, sizeof bytes)) > 0)
        number = bytes[count - 1];
    qDebug() << "[" << Q_FUNC_INFO << "] Termination signal" << number << "received, the application quits.";
    m_received = true;
    QCoreApplication::quit();
#endif
}

bool TerminationSignals::isReceived() const
{
    return m_received;
}
