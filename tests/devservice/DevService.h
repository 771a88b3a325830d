#ifndef DEVSERVICE_H
#define DEVSERVICE_H

#include "DemoState.h"
#include "FakeService.h"

#include <QString>

// The development service: the service's origin (login and configuration,
// the member's data, contests, statuses, acknowledgements, reports, the
// update channel and the pages of the HTML application) and, on another
// port of the same loopback host, the organisers' site of its contests.
// Every request is written to standard output (RequestLog).
class DevService
{
public:
    DevService();

    // Port 0 lets the system choose. False when either site cannot listen.
    bool start(const QString &host, quint16 port, quint16 organiserPort);

    quint16 getServicePort() const { return m_service.port(); }
    QString getOrganiserBase() const { return m_organiser.baseUrl(); }

private:
    using Request = FakeService::Request;
    using Reply = FakeService::Reply;

    void addAccountPages();
    void addContestPages();
    void addUpdateChannel();
    void addFormsDetectorPages();

    Reply userData(const Request &request) const;
    Reply contestData(const Request &request) const;
    Reply statuses(const Request &request);
    Reply acknowledgement(const Request &request);
    // The member's data and contests as the service sends them: compressed,
    // enciphered under the processed key and written as Base64.
    static Reply payload(const QString &authKey, const QString &field, const QJsonObject &data);

    DemoState m_state;
    // Last, so that their threads stop before the state they read goes.
    FakeService m_service;
    FakeService m_organiser;
};

#endif // DEVSERVICE_H
