#ifndef DEVSERVICEPROCESS_H
#define DEVSERVICEPROCESS_H

#include <QProcess>
#include <QString>

// The development service program (prizmora-dev-service), run as a child
// process on free loopback ports, with everything it writes (its request
// log) kept. Waits turn the caller's event loop, so that a client in the
// test process goes on meanwhile. Killed with the object.
//
//     DevServiceProcess service;
//     QVERIFY(service.start());
//     ... point the client at service.host() ...
//     QVERIFY(service.waitForLog("GET /index.php?"));
class DevServiceProcess
{
public:
    DevServiceProcess();
    ~DevServiceProcess();

    DevServiceProcess(const DevServiceProcess &) = delete;
    DevServiceProcess &operator=(const DevServiceProcess &) = delete;

    // True once both sites announced their addresses.
    bool start(int timeoutMs = 10000);

    QString host() const { return m_host; }                      // "127.0.0.1:PORT"
    QString organiserBase() const { return m_organiserBase; }    // "http://127.0.0.1:PORT/"
    const QString &log() const { return m_log; }
    QStringList logLines() const;

    // Until some line of the log contains text.
    bool waitForLog(const QString &text, int timeoutMs = 10000);

private:
    QProcess m_process;
    QString m_log;
    QString m_host;
    QString m_organiserBase;
};

#endif // DEVSERVICEPROCESS_H
