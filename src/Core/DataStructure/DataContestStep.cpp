#include "DataContestStep.h"

#include "DataLoader.h"

#include <QDebug>

DataContestStep::DataContestStep(const QJsonObject &json)
{
    setContestID(DataLoader::getUInt(json, QStringLiteral("contest_id"), 0));
    setNumber(DataLoader::getUInt(json, QStringLiteral("action_number"), 1));
    m_description = DataLoader::getString(json, QStringLiteral("description"), QString());
    setAutofillMode(DataLoader::getString(json, QStringLiteral("autofill_mode"),
                                          QStringLiteral("KeyboardSimulation")));
    m_ksInstructions = DataLoader::getString(json, QStringLiteral("list"), QString());
    m_autofillLibJSCache = DataLoader::getString(json, QStringLiteral("autofill_lib_js_cache"), QString());
    m_simplifiedString = DataLoader::getBool(json, QStringLiteral("simplified_string"), false);
    m_focusingDisabled = DataLoader::getBool(json, QStringLiteral("disable_focusing"), false);
    m_eventsGenerationDisabled = DataLoader::getBool(json, QStringLiteral("disable_events_generation"), false);
    m_smartAutofillEnabled = DataLoader::getBool(json, QStringLiteral("enable_smart_autofill"), false);
}

void DataContestStep::setContestID(uint contestID)
{
    if (contestID == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] Contest ID can't be 0 !";
    m_contestID = contestID;
}

void DataContestStep::setNumber(uint number)
{
    if (number == 0)
        qCritical() << "[" << Q_FUNC_INFO << "] Action number can't be 0 !";
    m_number = number;
}

void DataContestStep::setAutofillMode(const QString &mode)
{
    // Same order as the enumeration, so the index is the value.
    static const char *const names[] = {
        "KeyboardSimulation", "OnlineDetection", "OfflineDetection", "AutofillLibJSCache", "None"
    };
    for (int value = KeyboardSimulation; value <= None; ++value) {
        if (mode == QLatin1String(names[value])) {
            m_autofillMode = static_cast<AutofillMode>(value);
            return;
        }
    }
    qWarning() << "[" << Q_FUNC_INFO << "] Unknow autofill mode " << mode << " !";
}

void DataContestStep::clear()
{
    *this = DataContestStep();
    m_number = 0;
    m_autofillMode = None;
}

void DataContestStep::varDump() const
{
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "Contest ID: " << m_contestID << "\n"
             << "Action number: " << m_number << "\n"
             << "Description: " << m_description << "\n"
             << "Autofill mode: " << static_cast<int>(m_autofillMode) << "\n"
             << "Autofill KS Instructions: " << m_ksInstructions << "\n"
             << "Autofill Lib JS cache: " << m_autofillLibJSCache << "\n"
             << "Simplified string: " << m_simplifiedString << "\n"
             << "Disable focusing: " << m_focusingDisabled << "\n"
             << "Enable smart autofill: " << m_smartAutofillEnabled;
}
