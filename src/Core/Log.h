#ifndef LOG_H
#define LOG_H

#include <QList>
#include <QPair>
#include <QString>

class ServerRequest;

// One error report for the service, with the client's context as it was when
// the failure happened (not when the report is delivered).
class Log
{
public:
    enum ErrorType : qint32 {
        GeneralError = 1,
        // Only for the detector notifier script library that failed to load.
        NotifierScriptError = 2
    };

    Log(ErrorType type, const QString &file, int line, uint errorNumber, const QString &message);

    // The report's request variables, named and ordered as the service's
    // logger page reads them.
    QList<QPair<QString, QString>> getVariables() const;

    // Writes the report's variables into the request's form body and counts
    // one attempt more.
    bool fillRequest(ServerRequest &request);

    uint getAttempts() const;

private:
    // The network context of the report: address, bearer and the request
    // counters of the service client.
    void readNetworkContext();

    ErrorType m_errorType;
    quint32 m_timestamp;
    QString m_filename;
    qint32 m_lineNumber;
    quint32 m_errorNumber;
    QString m_message;
    quint32 m_userId;
    QString m_ip;
    QString m_homePath;
    QString m_executablePath;
    QString m_platform;
    QString m_platformVersion;
    QString m_networkType;
    quint32 m_requestsCount;
    quint32 m_badRequestsCount;
    qint32 m_startupCount;
    bool m_wasMinimized;
    quint32 m_uptime;
    quint32 m_attempts;
};

#endif // LOG_H
