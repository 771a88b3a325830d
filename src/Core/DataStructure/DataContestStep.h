/*
 * Declares one page of a contest to fill in, with its autofill mode, the instructions or cached
 * script it uses, and flags that change how the page is filled. Steps are keyed by their number
 * within a contest, so the number decides which step an insert replaces.
 */
#ifndef DATACONTESTSTEP_H
#define DATACONTESTSTEP_H

#include "DataInterface.h"

#include <QJsonObject>
#include <QString>

// One page of a contest to fill in, and how to fill it.
class DataContestStep : public DataInterface
{
public:
    // The service sends these as their enumerator names.
    enum AutofillMode {
        // The values must match the order of the name table in setAutofillMode.
        KeyboardSimulation = 0,
        OnlineDetection = 1,
        OfflineDetection = 2,
        AutofillLibJSCache = 3,
        None = 4
    };

    DataContestStep() = default;
    explicit DataContestStep(const QJsonObject &json);

    uint getContestID() const { return m_contestID; }
    uint getNumber() const { return m_number; }
    const QString &getDescription() const { return m_description; }
    AutofillMode getAutofillMode() const { return m_autofillMode; }
    const QString &getKSInstructions() const { return m_ksInstructions; }
    const QString &getAutofillLibJSCache() const { return m_autofillLibJSCache; }
    bool isSimplifiedString() const { return m_simplifiedString; }
    bool isFocusingDisabled() const { return m_focusingDisabled; }
    bool isEventsGenerationDisabled() const { return m_eventsGenerationDisabled; }
    bool isSmartAutofillEnabled() const { return m_smartAutofillEnabled; }

    void setContestID(uint contestID);
    void setNumber(uint number);
    void setDescription(const QString &description) { m_description = description; }
    // Takes the enumerator name; an unknown name keeps the current mode and is logged.
    void setAutofillMode(const QString &mode);
    void setAutofillMode(AutofillMode mode) { m_autofillMode = mode; }
    void setKSInstructions(const QString &instructions) { m_ksInstructions = instructions; }
    void setAutofillLibJSCache(const QString &cache) { m_autofillLibJSCache = cache; }
    void setSimplifiedString(bool enabled) { m_simplifiedString = enabled; }
    void setFocusingDisabled(bool disabled) { m_focusingDisabled = disabled; }
    void setEventsGenerationDisabled(bool disabled) { m_eventsGenerationDisabled = disabled; }
    void setSmartAutofillEnabled(bool enabled) { m_smartAutofillEnabled = enabled; }

    // Number 0 and mode None: "no step loaded yet", unlike a fresh step.
    void clear() override;
    void varDump() const override;

private:
    uint m_contestID = 0;
    // Starts at 1, while clear sets it to 0.
    uint m_number = 1;
    QString m_description;
    // OnlineDetection for a fresh step, while JSON without a mode gives KeyboardSimulation.
    AutofillMode m_autofillMode = OnlineDetection;
    QString m_ksInstructions;
    QString m_autofillLibJSCache;
    bool m_simplifiedString = false;
    bool m_focusingDisabled = false;
    bool m_eventsGenerationDisabled = false;
    bool m_smartAutofillEnabled = false;
};

#endif // DATACONTESTSTEP_H
