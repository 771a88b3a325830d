/*
 * Captures one error report at construction: the failure's place and message plus the client's
 * clock, account, paths, platform, uptime, network counters, start count and window state. Later
 * calls only read these back, so a report sent again carries its first context. fillRequest copies
 * getVariables's pairs into a request and counts the attempt.
 */
#include "Log.h"

#include "Connectivity.h"
#include "Globals.h"
#include "ServerRequest.h"
#include "SystemInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

namespace {

quint32 now()
{
    // Seconds since the epoch, narrowed to unsigned 32 bits.
    return static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
}

} // namespace

// Uptime is the difference from Globals::startupTime in whole minutes, so a difference of 150
// gives 2.
Log::Log(ErrorType type, const QString &file, int line, uint errorNumber, const QString &message)
    : m_errorType(type)
    , m_timestamp(now())
    , m_filename(file)
    , m_lineNumber(line)
    , m_errorNumber(errorNumber)
    , m_message(message)
    , m_userId(0)
    , m_homePath(QDir::homePath())
    , m_executablePath(QCoreApplication::applicationFilePath())
    , m_platform(SystemInfo::getPlatform())
    , m_platformVersion(SystemInfo::getPlatformVersion())
    , m_uptime((now() - Globals::startupTime) / 60)
    , m_attempts(0)
{
    // Sets the address, bearer and both request counters, which the initializer list leaves unset.
    readNetworkContext();
    // While the program state is being built, this reads the object under
    // construction, never a second one.
    const Globals *globals = Globals::instance();
    // The start count and minimized flag below have no initializer and get their only values here.
    m_userId = globals->getAccount()->getID();
    m_startupCount = globals->getLocalSettings()->getAppExecutionsCount();
    m_wasMinimized = globals->isMinimized();
}

QList<QPair<QString, QString>> Log::getVariables() const
{
    return {
        {QStringLiteral("error_type"), QString::number(m_errorType)},
        {QStringLiteral("timestamp"), QString::number(m_timestamp)},
        {QStringLiteral("filename"), m_filename},
        {QStringLiteral("line_number"), QString::number(static_cast<quint32>(m_lineNumber))},
        {QStringLiteral("error_number"), QString::number(m_errorNumber)},
        {QStringLiteral("message"), m_message},
        {QStringLiteral("user_id"), QString::number(m_userId)},
        {QStringLiteral("ip"), m_ip},
        {QStringLiteral("home_path"), m_homePath},
        {QStringLiteral("executable_path"), m_executablePath},
        {QStringLiteral("platform"), m_platform},
        {QStringLiteral("platform_version"), m_platformVersion},
        {QStringLiteral("network_type"), m_networkType},
        {QStringLiteral("requests_count"), QString::number(m_requestsCount)},
        {QStringLiteral("bad_requests_count"), QString::number(m_badRequestsCount)},
        {QStringLiteral("startup_count"), QString::number(static_cast<quint32>(m_startupCount))},
        {QStringLiteral("was_minimized"), m_wasMinimized ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("uptime"), QString::number(m_uptime)},
    };
}

bool Log::fillRequest(ServerRequest &request)
{
    for (const auto &variable : getVariables())
        request.addPOSTVariable(variable.first, variable.second, true);
    // Counted on every fill, whatever the request's outcome.
    ++m_attempts;
    return true;
}

uint Log::getAttempts() const
{
    return m_attempts;
}

void Log::readNetworkContext()
{
    const Connectivity *connectivity = Connectivity::instance();
    m_ip = Connectivity::getLocalIPAddress();
    m_networkType = connectivity->getNetworkType();
    m_requestsCount = connectivity->getRequestsCount();
    m_badRequestsCount = connectivity->getBadRequestsCount();
}
