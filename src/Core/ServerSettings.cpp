/*
 * Reads the client's settings from the service's configuration. load sends one request and keeps
 * its reply; slot_processServerResponse parses that reply when it finishes; readSettings then
 * walks the settings table and writes each bool or number member through its member pointer. The
 * table from getSettings is the one list of keys, shared by reading and by varDump, and its Range
 * tells readNumber which numbers to refuse. A setting missing from the reply keeps what it held.
 * sig_loaded reports false for an unreadable or erroneous reply, before any setting is touched.
 */
#include "ServerSettings.h"

#include "Connectivity.h"
#include "RemoteLog.h"
#include "ServerRequest.h"
#include "ServerResponse.h"

#include <QDebug>
#include <QJsonValue>
#include <QNetworkReply>

namespace {

void reportFailure(uint code, const char *function, const QString &text, int line)
{
    RemoteLog::instance()->sendError(code, function, text, "Core/ServerSettings", line);
}

// A missing key, or a value that is not a JSON string, gives an empty text.
QString readText(const ServerResponse &response, const QString &key)
{
    return response.getCustomVariable(key).toString();
}

} // namespace

ServerSettings::ServerSettings(QObject *parent)
    : QObject(parent)
{
}

// Built on the first call and shared by every instance. Each entry pairs a key with a pointer to a
// member, so one object's value is reached as this->*member. Number entries without a Range take
// Range::Any.
const QVector<ServerSettings::Setting> &ServerSettings::getSettings()
{
    static const QVector<Setting> settings = {
        {"enable_contest_timing_statistics", &ServerSettings::m_contestTimingStatisticsEnabled},
        {"enable_statistics", &ServerSettings::m_statisticsEnabled},
        {"enable_chat", &ServerSettings::m_chatEnabled},
        {"app_update_check_interval", &ServerSettings::m_appUpdateCheckInterval, Range::NoZero},
        {"userdata_update_interval", &ServerSettings::m_userdataUpdateInterval, Range::NoZero},
        {"delay_before_autoconnexion", &ServerSettings::m_delayBeforeAutoconnexion, Range::NoZero},
        {"disable_server_scripts_usage", &ServerSettings::m_serverScriptsUsageDisabled},
        {"use_autofill_button", &ServerSettings::m_useAutofillButton},
        {"use_autofill_disabling_rules", &ServerSettings::m_useAutofillDisablingRules},
        {"quiet_autofill_disabling_rules", &ServerSettings::m_quietAutofillDisablingRules},
        {"autofill_tries_limit", &ServerSettings::m_autofillTriesLimit},
        {"autofill_tries_reset_interval", &ServerSettings::m_autofillTriesResetInterval, Range::ZeroIsOff},
    };
    return settings;
}

void ServerSettings::varDump() const
{
    QString text = QStringLiteral("[ ") + QLatin1String(Q_FUNC_INFO) + QStringLiteral(" ] Configuration :");
    for (const Setting &setting : getSettings()) {
        QString value;
        // std::get_if picks a bool member; every other entry holds a quint32 member, so the
        // std::get below always finds its alternative.
        if (const auto flag = std::get_if<bool ServerSettings::*>(&setting.member))
            value = this->**flag ? QStringLiteral("true") : QStringLiteral("false");
        else
            value = QString::number(this->*std::get<quint32 ServerSettings::*>(setting.member));
        text += QStringLiteral("\n\"%1\" = %2").arg(QLatin1String(setting.key), value);
    }
    text += QStringLiteral("\n\n");
    qDebug().noquote() << text;
}

bool ServerSettings::load()
{
    // generateRequest(false) gives the reply to watch, or null when no request could be made.
    m_pendingReply = ServerRequest(Connectivity::AppConfig, true).generateRequest(false);
    if (!m_pendingReply) {
        reportFailure(1018, Q_FUNC_INFO,
                      QStringLiteral("Unable to generate request to get settings from server !"), __LINE__);
        return false;
    }
    connect(m_pendingReply, &QNetworkReply::finished, this, &ServerSettings::slot_processServerResponse);
    return true;
}

void ServerSettings::slot_processServerResponse()
{
    QNetworkReply *reply = m_pendingReply;
    // Taken and cleared before parsing, so the member never names a reply that has already been
    // handled.
    m_pendingReply = nullptr;

    ServerResponse response(true);
    const int result = response.parse(reply);
    if (result != ServerResponse::Parsed) {
        // A reply that ended in a network error is left to its sender.
        if (result == ServerResponse::NetworkError)
            reply->deleteLater();
        reportFailure(1017, Q_FUNC_INFO,
                      QStringLiteral("Unable to read response : ") + response.getLastError(), __LINE__);
        emit sig_loaded(false);
        return;
    }
    // A parsed reply can still carry the service's own error flag; any value of 1 or more leaves
    // every setting at its current value.
    if (response.getError() >= 1) {
        reportFailure(3011, Q_FUNC_INFO,
                      QStringLiteral("An error occurs on the server. The configuration is not available."),
                      __LINE__);
        emit sig_loaded(false);
        return;
    }
    readSettings(response);
    emit sig_loaded(true);
}

void ServerSettings::readSettings(const ServerResponse &response)
{
    for (const Setting &setting : getSettings()) {
        // Flags are written straight from the text; numbers go through readNumber, which can
        // refuse a value.
        if (const auto flag = std::get_if<bool ServerSettings::*>(&setting.member))
            getConfig(response, QLatin1String(setting.key), this->**flag);
        else
            readNumber(response, setting);
    }
}

void ServerSettings::readNumber(const ServerResponse &response, const Setting &setting)
{
    const QString key = QLatin1String(setting.key);
    quint32 &target = this->*std::get<quint32 ServerSettings::*>(setting.member);
    // value starts as the current setting, so when the key is missing, getConfig leaves it
    // untouched and the early return changes nothing.
    quint32 value = target;
    if (!getConfig(response, key, value))
        return;

    // A period that does not convert keeps its built-in value rather than
    // turning into 0, and a period in minutes never becomes a 0 ms timer.
    bool converts = false;
    // The text is converted a second time only to learn whether it converts, since getConfig reads
    // a failed conversion as 0. With Range::NoZero, "abc" (no conversion) and "0" (value 0) are
    // both refused, and a target of, say, 720 stays 720. With Range::ZeroIsOff, "0" is kept and
    // "abc" refused. With Range::Any, "abc" is stored as 0.
    readText(response, key).toUInt(&converts);
    const bool refused = setting.range != Range::Any
        && (!converts || (value == 0 && setting.range == Range::NoZero));
    if (refused) {
        qWarning() << "[" << Q_FUNC_INFO << "]" << key << "value" << readText(response, key)
                   << "is not a usable period, keeping" << target;
        return;
    }
    target = value;
}

bool ServerSettings::getConfig(const ServerResponse &response, const QString &key, bool &setting)
{
    const QString text = readText(response, key);
    // readText gives an empty text for a missing key, so a missing key and an empty value both
    // leave the setting alone.
    if (text.isEmpty()) {
        qDebug() << "[" << Q_FUNC_INFO << "] " << key << " variable not found ! Leave to default app value.";
        return false;
    }
    setting = text == QLatin1String("true");
    return true;
}

bool ServerSettings::getConfig(const ServerResponse &response, const QString &key, uint &setting)
{
    const QString text = readText(response, key);
    if (text.isEmpty()) {
        qDebug() << "[" << Q_FUNC_INFO << "] " << key << " variable not found ! Leave to default app value.";
        return false;
    }
    // toUInt gives 0 for any text that is not a whole non-negative number in range, such as "-5"
    // or "12abc". readNumber is what refuses such values for ranged settings.
    setting = text.toUInt();
    return true;
}
