#ifndef DEVSERVICEPROCESS_H
#define DEVSERVICEPROCESS_H

#include "TestWaits.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// The development service program (prizmora-dev-service), run as a child
// process on free loopback ports, with everything it writes (its request
// log) kept and read back. Waits turn the caller's event loop, so that a
// client in the test process goes on meanwhile. Killed with the object.
//
//     DevServiceProcess service;
//     QVERIFY(service.start());
//     ... point the client at service.host() ...
//     QVERIFY(service.waitForRequest("GET /index.php", {"is_app=1", "auth_key=********"}));
class DevServiceProcess
{
public:
    // One request of the log. The client writes query and form items in no
    // fixed order: they are kept as logged ("name=value", secrets masked),
    // query then form.
    struct Request {
        QString target;   // "GET /index.php", "organiser POST /velo/participation"
        QStringList items;
        QString status;   // "200", "dropped"
    };

    DevServiceProcess();
    ~DevServiceProcess();

    DevServiceProcess(const DevServiceProcess &) = delete;
    DevServiceProcess &operator=(const DevServiceProcess &) = delete;

    // True once both sites announced their addresses.
    bool start(int timeoutMs = TestWaits::EventMs);

    QString host() const { return m_host; }                      // "127.0.0.1:PORT"
    QString organiserBase() const { return m_organiserBase; }    // "http://127.0.0.1:PORT/"
    const QString &log() const { return m_log; }
    QStringList logLines() const;

    QList<Request> requests() const;
    // The first request from index on to that target holding every item and
    // answered 200; -1 when none.
    int indexOf(const QString &target, const QStringList &items = {}, int from = 0) const;
    bool waitForRequest(const QString &target, const QStringList &items = {}, int timeoutMs = TestWaits::EventMs);

private:
    QProcess m_process;
    QString m_log;
    QString m_host;
    QString m_organiserBase;
};

#endif // DEVSERVICEPROCESS_H
