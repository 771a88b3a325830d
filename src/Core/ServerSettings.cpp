#include "ServerSettings.h"

#include <QDebug>

ServerSettings::ServerSettings(QObject *parent)
    : QObject(parent)
{
}

const QVector<ServerSettings::Setting> &ServerSettings::getSettings()
{
    static const QVector<Setting> settings = {
        {"enable_contest_timing_statistics", &ServerSettings::m_contestTimingStatisticsEnabled},
        {"enable_statistics", &ServerSettings::m_statisticsEnabled},
        {"enable_chat", &ServerSettings::m_chatEnabled},
        {"app_update_check_interval", &ServerSettings::m_appUpdateCheckInterval},
        {"userdata_update_interval", &ServerSettings::m_userdataUpdateInterval},
        {"delay_before_autoconnexion", &ServerSettings::m_delayBeforeAutoconnexion},
        {"disable_server_scripts_usage", &ServerSettings::m_serverScriptsUsageDisabled},
        {"use_autofill_button", &ServerSettings::m_useAutofillButton},
        {"use_autofill_disabling_rules", &ServerSettings::m_useAutofillDisablingRules},
        {"quiet_autofill_disabling_rules", &ServerSettings::m_quietAutofillDisablingRules},
        {"autofill_tries_limit", &ServerSettings::m_autofillTriesLimit},
        {"autofill_tries_reset_interval", &ServerSettings::m_autofillTriesResetInterval},
    };
    return settings;
}

void ServerSettings::varDump() const
{
    QString text = QStringLiteral("[ ") + QLatin1String(Q_FUNC_INFO) + QStringLiteral(" ] Configuration :");
    for (const Setting &setting : getSettings()) {
        QString value;
        if (const auto flag = std::get_if<bool ServerSettings::*>(&setting.member))
            value = this->**flag ? QStringLiteral("true") : QStringLiteral("false");
        else
            value = QString::number(this->*std::get<quint32 ServerSettings::*>(setting.member));
        text += QStringLiteral("\n\"%1\" = %2").arg(QLatin1String(setting.key), value);
    }
    text += QStringLiteral("\n\n");
    qDebug().noquote() << text;
}
