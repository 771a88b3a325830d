/*
 * Builds one contest step from JSON, checks its numbers and turns the autofill mode name into its
 * enumerator. clear sets a step to a state different from a fresh step, with number 0 and mode
 * None, so callers can tell that no step was loaded.
 */
#include "DataContestStep.h"

#include "DataRow.h"

#include <QDebug>

namespace {

enum Field {
    ContestIdField, ActionNumberField, DescriptionField, AutofillModeField, ListField,
    AutofillLibJsCacheField, SimplifiedStringField, DisableFocusingField, DisableEventsGenerationField,
    EnableSmartAutofillField
};

} // namespace

DataContestStep::DataContestStep(const QJsonObject &json)
{
    static const DataRow::Keys keys = DataRow::makeKeys({
        "contest_id", "action_number", "description", "autofill_mode", "list", "autofill_lib_js_cache",
        "simplified_string", "disable_focusing", "disable_events_generation", "enable_smart_autofill"});
    const DataRow row(json, keys);
    setContestID(row.getUInt(ContestIdField, 0));
    // A missing action number defaults to 1, the same as a fresh step.
    setNumber(row.getUInt(ActionNumberField, 1));
    m_description = row.getString(DescriptionField, QString());
    // A missing mode reads as KeyboardSimulation. An unknown name only logs a warning, so the step
    // keeps the member default OnlineDetection.
    setAutofillMode(row.getString(AutofillModeField, QStringLiteral("KeyboardSimulation")));
    m_ksInstructions = row.getString(ListField, QString());
    m_autofillLibJSCache = row.getString(AutofillLibJsCacheField, QString());
    m_simplifiedString = row.getBool(SimplifiedStringField, false);
    m_focusingDisabled = row.getBool(DisableFocusingField, false);
    m_eventsGenerationDisabled = row.getBool(DisableEventsGenerationField, false);
    m_smartAutofillEnabled = row.getBool(EnableSmartAutofillField, false);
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
    // Tries each enumerator from KeyboardSimulation to None; the name table must keep the same
    // order and count as the enumeration.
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
    // Set after the reset, because a fresh step has number 1 and mode OnlineDetection.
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
