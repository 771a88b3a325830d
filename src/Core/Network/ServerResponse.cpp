/*
 * Reads the service's answer from a finished reply, or from a reply it waits for in a local event
 * loop. parse(reply) turns a network error into NetworkError and leaves that reply with the
 * caller. Otherwise it reads the bytes, schedules the reply for deletion and, for JSON, hands them
 * to parse(data), which fills the envelope fields and custom variables. Each failure writes
 * m_lastError, prefixed by setLastError, and returns its ParseResult without logging.
 */
#include "ServerResponse.h"

#include "SecretMask.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

#include <cmath>
#include <limits>

// Milliseconds per unit of waitForReply's limit, 1000 unless setTimeoutUnitMs changes it.
int ServerResponse::s_timeoutUnitMs = 1000;

namespace {

const char *const kEmptyResponse = "Server response is an empty string, parsing cancelled !";

// A whole number is taken as it is; anything else reads as 0, as toInt does.
int wholeNumber(double number)
{
    // Example: 3.0 gives 3, while 3.5, or 3e10 beyond the int range, gives 0.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

// The service sometimes writes its error code as text: a numeric text counts
// as that number, so that a refusal is never read as a success.
int readError(const QJsonValue &value)
{
    if (value.isDouble())
        return wholeNumber(value.toDouble());
    if (!value.isString())
        return 0;
    bool isNumber = false;
    // Example: " 12 " trims to 12 and a non-numeric text gives 0.
    const double number = value.toString().trimmed().toDouble(&isNumber);
    return isNumber ? wholeNumber(number) : 0;
}

} // namespace

ServerResponse::ServerResponse(bool isJson)
    : m_isJson(isJson)
{
}

const QByteArray &ServerResponse::getRawData() const
{
    return m_rawData;
}

const QString &ServerResponse::getType() const
{
    warnIfNotJson(Q_FUNC_INFO);
    return m_type;
}

const QString &ServerResponse::getMessage() const
{
    warnIfNotJson(Q_FUNC_INFO);
    return m_message;
}

int ServerResponse::getError() const
{
    warnIfNotJson(Q_FUNC_INFO);
    return m_error;
}

QJsonValue ServerResponse::getCustomVariable(const QString &name) const
{
    warnIfNotJson(Q_FUNC_INFO);
    return m_customVariables.value(name, QJsonValue(QJsonValue::Null));
}

const QString &ServerResponse::getLastError() const
{
    return m_lastError;
}

QString ServerResponse::getLastErrorReason() const
{
    // Only the first line is kept: the operation prefix plus the text's first line. For invalid
    // JSON, the quoted reply after the line break is dropped.
    return m_lastError.section(QLatin1Char('\n'), 0, 0);
}

ServerResponse::ParseResult ServerResponse::parse(const QByteArray &data)
{
    if (data.isEmpty()) {
        setLastError(QLatin1String(kEmptyResponse), "parse");
        return EmptyResponse;
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        setLastError(QStringLiteral("Unable to parse JSON response from server.\nJSON response :\n")
                         + QString::fromUtf8(data.constData()),
                     "parse");
        return InvalidJson;
    }

    // A document that is not an object reads as an empty one, giving an empty type and message,
    // error 0 and the result Parsed.
    const QJsonObject envelope = document.object();
    const QJsonValue type = envelope.value(QLatin1String("TYPE"));
    const QJsonValue message = envelope.value(QLatin1String("MESSAGE"));
    m_type = type.isString() ? type.toString() : QString();
    m_error = readError(envelope.value(QLatin1String("ERROR")));
    m_message = message.isString() ? message.toString() : QString();

    const QJsonObject variables = envelope.value(QLatin1String("CUSTOM_VARIABLES")).toObject();
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
        m_customVariables.insert(it.key(), it.value());
    return Parsed;
}

ServerResponse::ParseResult ServerResponse::parse(QNetworkReply *reply)
{
    if (!reply)
        return NoReply;

    // A network error returns before the reply is read or deleted.
    if (reply->error() != QNetworkReply::NoError) {
        const QUrl url = reply->url();
        setLastError(QStringLiteral("A network error occurs with the request to \"")
                         + SecretMask::maskUrl(url) + QStringLiteral("\" : ")
                         + SecretMask::maskText(reply->errorString(), url)
                         + QStringLiteral(" (Qt errno:") + QString::number(reply->error())
                         + QLatin1Char(')'),
                     "parse");
        return NetworkError;
    }

    // The reply is scheduled for deletion right after it is read, so every later return leaves no
    // reply with the caller.
    m_rawData = reply->readAll();
    reply->deleteLater();

    if (m_isJson)
        return parse(m_rawData);
    if (m_rawData.isEmpty()) {
        setLastError(QLatin1String(kEmptyResponse), "parse");
        return EmptyResponse;
    }
    return Parsed;
}

ServerResponse::ParseResult ServerResponse::waitForReply(QNetworkReply *reply, int timeoutSeconds)
{
    if (!reply)
        return NoReply;

    // A reply that ended inside an earlier nested loop sends no more signal.
    // The error signal is not waited for: finished() always follows it, and
    // leaving before that would hand the caller a reply still running, which
    // the failure accounting of the shared manager would never see end.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // A time-out aborts the reply, and the abort ends it with its own finished signal, which
        // quits the loop.
        QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // 0 leaves the timer unstarted, so there is no limit. Example: 5 with the default unit
        // waits 5000 ms.
        if (timeoutSeconds != 0)
            timer.start(timeoutSeconds * s_timeoutUnitMs);
        loop.exec();
    }
    // The reply is parsed however it ended; an aborted reply carries an error and so reads as
    // NetworkError.
    return parse(reply);
}

void ServerResponse::varDump() const
{
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "Type : " << m_type << "\n"
             << "Error code : " << m_error << "\n"
             << "Message : " << m_message << "\n"
             << "Custom variables : ";
    for (auto it = m_customVariables.cbegin(); it != m_customVariables.cend(); ++it) {
        // One qDebug per variable puts each on its own line; a name that SecretMask calls secret
        // prints masked.
        QDebug line = qDebug();
        line << " - " << it.key() << " = ";
        if (SecretMask::isSecretName(it.key()))
            line << SecretMask::mask();
        else
            line << it.value();
    }
}

void ServerResponse::setTimeoutUnitMs(int milliseconds)
{
    s_timeoutUnitMs = milliseconds;
}

void ServerResponse::setLastError(const QString &text, const char *operation)
{
    // Example: operation "parse" puts "[ServerResponse::parse] " before the text.
    m_lastError = QStringLiteral("[ServerResponse::") + QLatin1String(operation)
                  + QStringLiteral("] ") + text;
}

void ServerResponse::warnIfNotJson(const char *tag) const
{
    if (!m_isJson)
        qWarning() << "[" << tag << "] This ServerResponse was declared as non JSON !";
}
