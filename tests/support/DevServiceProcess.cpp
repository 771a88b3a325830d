/*
 * Runs the development service as a child process and treats its standard output as a request log.
 * The constructor's connection appends output to m_log as it arrives, so start, requests and the
 * waits all parse the same growing text. start waits until both address lines appear. requests
 * rebuilds the request list from the whole log on each call, and indexOf and waitForRequest search
 * that list.
 */
#include "DevServiceProcess.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

DevServiceProcess::DevServiceProcess()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_log += QString::fromUtf8(m_process.readAllStandardOutput()); });
}

DevServiceProcess::~DevServiceProcess()
{
    // Nothing to kill once the process has ended by itself.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}

bool DevServiceProcess::start(int timeoutMs)
{
    // Standard error goes straight to the test's own stderr, so only standard output reaches
    // m_log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 leaves the choice of free ports to the service; the ports are known only from its
    // announcements.
    m_process.start(QStringLiteral(TOLVI_DEV_SERVICE), {QStringLiteral("--port"), QStringLiteral("0")});
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    // MultilineOption makes ^ and $ match at each line, so an announcement is found wherever it
    // sits in the output.
    static const QRegularExpression service(QStringLiteral("^Listening on http://(127\\.0\\.0\\.1:\\d+)/$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression organiser(QStringLiteral("^Organisers' site on (http://127\\.0\\.0\\.1:\\d+/)$"),
                                              QRegularExpression::MultilineOption);
    const bool announced = QTest::qWaitFor(
        [this] { return service.match(m_log).hasMatch() && organiser.match(m_log).hasMatch(); }, timeoutMs);
    if (!announced)
        return false;
    m_host = service.match(m_log).captured(1);
    m_organiserBase = organiser.match(m_log).captured(1);
    return true;
}

QStringList DevServiceProcess::logLines() const
{
    return m_log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<DevServiceProcess::Request> DevServiceProcess::requests() const
{
    // Captures the target up to the path, the query without its '?', and the status. For example,
    // "GET /index.php?is_app=1&x=2 200" gives target "GET /index.php", items "is_app=1" and "x=2",
    // and status "200".
    static const QRegularExpression requestLine(QStringLiteral("^(.*? /[^ ?]*)(?:\\?(\\S*))? (\\d{3}|dropped)$"));
    static const QString formPrefix = QStringLiteral("    form: ");
    QList<Request> found;
    for (const QString &line : logLines()) {
        // A form line belongs to the request logged just before it; one that comes before any
        // request line adds no items.
        if (line.startsWith(formPrefix) && !found.isEmpty()) {
            found.last().items += line.mid(formPrefix.size()).split(QLatin1Char('&'));
            continue;
        }
        const QRegularExpressionMatch match = requestLine.match(line);
        if (match.hasMatch())
            found.append({match.captured(1), match.captured(2).split(QLatin1Char('&'), Qt::SkipEmptyParts),
                          match.captured(3)});
    }
    return found;
}

int DevServiceProcess::indexOf(const QString &target, const QStringList &items, int from) const
{
    const QList<Request> all = requests();
    // A negative from is treated as 0.
    for (int i = qMax(0, from); i < all.size(); ++i) {
        const Request &request = all.at(i);
        if (request.target != target || request.status != QLatin1String("200"))
            continue;
        if (std::all_of(items.cbegin(), items.cend(),
                        [&request](const QString &item) { return request.items.contains(item); }))
            return i;
    }
    return -1;
}

bool DevServiceProcess::waitForRequest(const QString &target, const QStringList &items, int timeoutMs)
{
    // indexOf parses the whole log again on each poll, so output that arrives between polls is
    // seen.
    return QTest::qWaitFor([&] { return indexOf(target, items) >= 0; }, timeoutMs);
}
