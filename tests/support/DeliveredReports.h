#ifndef DELIVEREDREPORTS_H
#define DELIVEREDREPORTS_H

#include "TestWaits.h"

#include <QList>
#include <QString>

class FakeService;

// The program's remote error reports as the service's logger page receives
// them, so that a test can check a report's code, file and message. While it
// lives, the report queue sends at once to the fake service.
class DeliveredReports
{
public:
    struct Report {
        uint code;
        int type;
        QString file;
        int line;
        QString message;
    };

    explicit DeliveredReports(FakeService &service);
    ~DeliveredReports();

    DeliveredReports(const DeliveredReports &) = delete;
    DeliveredReports &operator=(const DeliveredReports &) = delete;

    // Processes events until every queued report has been delivered, and at
    // least count since the previous call, then gives those.
    QList<Report> take(int count = 0, int timeoutMs = TestWaits::EventMs);

private:
    FakeService &m_service;
    int m_seen;
};

#endif // DELIVEREDREPORTS_H
