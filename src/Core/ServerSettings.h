#ifndef SERVERSETTINGS_H
#define SERVERSETTINGS_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <variant>

class QNetworkReply;
class ServerResponse;

// Client settings that the service may override at start-up. Each holds its
// built-in default until the service's configuration has been read.
class ServerSettings : public QObject
{
    Q_OBJECT

public:
    explicit ServerSettings(QObject *parent = nullptr);

    bool isContestTimingStatisticsEnabled() const { return m_contestTimingStatisticsEnabled; }
    bool isStatisticsEnabled() const { return m_statisticsEnabled; }
    bool isChatEnabled() const { return m_chatEnabled; }
    // The three intervals are in minutes.
    quint32 getAppUpdateCheckInterval() const { return m_appUpdateCheckInterval; }
    quint32 getUserdataUpdateInterval() const { return m_userdataUpdateInterval; }
    quint32 getDelayBeforeAutoconnexion() const { return m_delayBeforeAutoconnexion; }
    bool isServerScriptsUsageDisabled() const { return m_serverScriptsUsageDisabled; }
    bool useAutofillButton() const { return m_useAutofillButton; }
    bool useAutofillDisablingRules() const { return m_useAutofillDisablingRules; }
    bool quietAutofillDisablingRules() const { return m_quietAutofillDisablingRules; }
    quint32 getAutofillTriesLimit() const { return m_autofillTriesLimit; }
    // In milliseconds; 0 means the tries are never reset.
    quint32 getAutofillTriesResetInterval() const { return m_autofillTriesResetInterval; }

    void varDump() const;

    // Asks the service for its configuration without waiting; sig_loaded
    // tells how the reply went. False when the request could not be sent.
    bool load();

    // Writes the setting from the reply's text under key; false, and the
    // setting left alone, when the reply holds no text there. Only the exact
    // text "true" is true; a number that does not convert reads as 0.
    static bool getConfig(const ServerResponse &response, const QString &key, bool &setting);
    static bool getConfig(const ServerResponse &response, const QString &key, uint &setting);

signals:
    void sig_loaded(bool success);

private slots:
    void slot_processServerResponse();

private:
    // One setting under its key in the service's configuration, in the
    // order the configuration is read and dumped.
    // What the service may send for a number setting.
    enum class Range {
        Any,        // any number, 0 included
        NoZero,     // a period in minutes: 0 would make a timer that never rests
        ZeroIsOff,  // a period where 0 means "none"
    };

    struct Setting {
        const char *key;
        std::variant<bool ServerSettings::*, quint32 ServerSettings::*> member;
        Range range = Range::Any;
    };
    static const QVector<Setting> &getSettings();

    void readSettings(const ServerResponse &response);
    void readNumber(const ServerResponse &response, const Setting &setting);

    // Guarded: the access manager deletes its replies when it goes first.
    QPointer<QNetworkReply> m_pendingReply;

    bool m_contestTimingStatisticsEnabled = true;
    bool m_statisticsEnabled = true;
    bool m_chatEnabled = false;
    quint32 m_appUpdateCheckInterval = 720;
    quint32 m_userdataUpdateInterval = 240;
    quint32 m_delayBeforeAutoconnexion = 10;
    bool m_serverScriptsUsageDisabled = true;
    bool m_useAutofillButton = false;
    bool m_useAutofillDisablingRules = false;
    bool m_quietAutofillDisablingRules = false;
    quint32 m_autofillTriesLimit = 2;
    quint32 m_autofillTriesResetInterval = 5000;
};

#endif // SERVERSETTINGS_H
