/*
 * Collects the error reports that the remote log sends to the fake service's logger page. The
 * constructor counts the logger requests already made, answers that page with an envelope of error
 * 0, marks the server reachable and shortens the send interval; the destructor restores both
 * settings. Each take waits for the report queue to empty and for enough new requests. It then
 * decodes the form fields of every request past the last one counted.
 */
#include "DeliveredReports.h"

#include "FakeService.h"
#include "Globals.h"
#include "RemoteLog.h"

#include <QTest>

namespace {

const QString LoggerPage = QStringLiteral("/app_logger.php");

} // namespace

DeliveredReports::DeliveredReports(FakeService &service)
    : m_service(service)
    , m_seen(service.getRequests(LoggerPage).size())
{
    m_service.setReply(LoggerPage, FakeService::Reply::json(FakeService::envelope(0)));
    Globals::instance()->setServerReachable(true);
    RemoteLog::instance()->setSendInterval(5);
}

DeliveredReports::~DeliveredReports()
{
    RemoteLog::instance()->setSendInterval(RemoteLog::SendInterval);
    Globals::instance()->setServerReachable(false);
}

QList<DeliveredReports::Report> DeliveredReports::take(int count, int timeoutMs)
{
    // A report still missing after the time-out is missing from the result,
    // which the caller's count shows.
    const bool delivered = QTest::qWaitFor([this, count] {
        // Both conditions must hold together: an empty queue alone could still have a request in
        // flight.
        return RemoteLog::instance()->getQueueSize() == 0
            && m_service.getRequests(LoggerPage).size() >= m_seen + count;
    }, timeoutMs);
    Q_UNUSED(delivered)

    const QList<FakeService::Request> requests = m_service.getRequests(LoggerPage);
    QList<Report> reports;
    for (int i = m_seen; i < requests.size(); ++i) {
        const FakeService::Request &request = requests.at(i);
        reports.append({request.formValue(QStringLiteral("error_number")).toUInt(),
                        request.formValue(QStringLiteral("error_type")).toInt(),
                        request.formValue(QStringLiteral("filename")),
                        request.formValue(QStringLiteral("line_number")).toInt(),
                        request.formValue(QStringLiteral("message"))});
    }
    // The next take starts after these, so each request is returned by only one call.
    m_seen = requests.size();
    return reports;
}
