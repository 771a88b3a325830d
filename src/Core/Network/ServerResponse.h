#ifndef SERVERRESPONSE_H
#define SERVERRESPONSE_H

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>

class QNetworkReply;

// The service's answer: one JSON envelope ("TYPE", "ERROR", "MESSAGE",
// "CUSTOM_VARIABLES"), or raw bytes for the files of the update channel.
// Reading never logs; a caller reports a failure with getLastError().
class ServerResponse
{
public:
    enum ParseResult {
        Parsed = 0,
        NoReply = 1,
        NetworkError = 2,
        InvalidJson = 3,
        EmptyResponse = 4
    };

    explicit ServerResponse(bool isJson = true);

    const QByteArray &getRawData() const;
    const QString &getType() const;
    const QString &getMessage() const;
    int getError() const;
    // A null value (not an undefined one) when the variable is absent.
    QJsonValue getCustomVariable(const QString &name) const;
    const QString &getLastError() const;
    // Why the reply could not be read, without the reply that the last error
    // quotes after its first line: for a reply that may carry secrets the
    // masking cannot know yet.
    QString getLastErrorReason() const;

    ParseResult parse(const QByteArray &data);
    // A reply that ended with a network error is left to the caller; any
    // other is read and scheduled for deletion.
    ParseResult parse(QNetworkReply *reply);
    // Runs a local event loop until the reply ends or timeoutSeconds have
    // passed (0: no limit); a time-out aborts the reply.
    ParseResult waitForReply(QNetworkReply *reply, int timeoutSeconds);

    void varDump() const;

    // Test seam: the length of one "second" of waitForReply's time limit.
    static void setTimeoutUnitMs(int milliseconds);

private:
    void setLastError(const QString &text, const char *operation);
    void warnIfNotJson(const char *tag) const;

    bool m_isJson;
    QByteArray m_rawData;
    QString m_type;
    QString m_message;
    int m_error = 0;
    QHash<QString, QJsonValue> m_customVariables;
    QString m_lastError;

    static int s_timeoutUnitMs;
};

#endif // SERVERRESPONSE_H
