#ifndef DDSFIELD_H
#define DDSFIELD_H

#include "Detection.h"
#include "FieldType.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// One input element of a detected form: what the detection script saw
// (kind, HTML attributes, options, texts around it, autofill pauses) and
// what an analysis found (one scored Detection per purpose).
//
// Option values: for a SELECT, one entry per option, option key to the text
// shown; for any other kind, the entry under "0" is the element's own value.
// Texts are UTF-8 byte strings; purposes are FieldPurpose ids.
class DDSField
{
public:
    using Values = std::map<std::string, std::string>;
    using Texts = std::vector<std::string>;
    using Detections = std::map<int, Detection>;

    explicit DDSField(int index);

    int getIndex() const { return m_index; }

    FieldType getType() const { return m_type; }
    void setType(FieldType type) { m_type = type; }

    const std::string &getIdAttribute() const { return m_idAttribute; }
    void setIdAttribute(std::string id) { m_idAttribute = std::move(id); }
    const std::string &getNameAttribute() const { return m_nameAttribute; }
    void setNameAttribute(std::string name) { m_nameAttribute = std::move(name); }

    bool isSkippable() const { return m_skippable; }
    void setSkippable(bool skippable) { m_skippable = skippable; }

    // Pauses of the autofill, in milliseconds.
    int getDelayAfterFocus() const { return m_delayAfterFocus; }
    void setDelayAfterFocus(int ms) { m_delayAfterFocus = ms; }
    int getDelayBeforeBlurring() const { return m_delayBeforeBlurring; }
    void setDelayBeforeBlurring(int ms) { m_delayBeforeBlurring = ms; }
    int getDelayBeforeNextField() const { return m_delayBeforeNextField; }
    void setDelayBeforeNextField(int ms) { m_delayBeforeNextField = ms; }

    const Values &getValues() const { return m_values; }
    // Replaces an earlier text under the same key.
    void setValue(const std::string &key, std::string text);
    // Empty when nothing is stored under the key.
    std::string getValue(const std::string &key) const;
    // True as soon as one option value (or the element's own value) exists.
    bool hasMultipleValues() const { return !m_values.empty(); }

    const Texts &getAssociatedTexts() const { return m_associatedTexts; }
    void addAssociatedText(std::string text);
    const Texts &getProbableAssociatedTexts() const { return m_probableAssociatedTexts; }
    void addProbableAssociatedText(std::string text);

    // Ascending by purpose, at most one entry per purpose.
    const Detections &getDetections() const { return m_detections; }
    Detections &getDetections() { return m_detections; }

    // A purpose seen again adds its score to the stored one (so keyword
    // scores and option rules add up); the links form replaces the stored
    // links as a whole, the custom value form the stored custom value.
    void addDetection(int purpose, int score);
    void addDetection(int purpose, int score, Detection::Links links);
    void addDetection(int purpose, int score, const std::string &customValue);
    // A copy; a default Detection (score 0) when the purpose has none.
    Detection getDetection(int purpose) const;

    // The purpose with the highest positive score, the lowest id among
    // equals; 0 when no score is above 0.
    int getBestPurpose() const;
    // The option key linked to the member's value in the purpose's
    // detection; the value itself when there is no such link.
    std::string getLinkedValue(int purpose, const std::string &value) const;
    // What autofill writes into the field, or the option key it chooses, for
    // the purpose, from the member's stored values.
    std::string getAutofillValue(int purpose) const;

    // Exact, case-sensitive names; anything else is UNDEFINED.
    static FieldType typeFromString(const std::string &name);
    static std::string typeToString(FieldType type);

private:
    Detection &scoredDetection(int purpose, int score);
    std::string textValue(int purpose) const;

    int m_index;
    FieldType m_type = FieldType::UNDEFINED;
    std::string m_idAttribute;
    std::string m_nameAttribute;
    Values m_values;
    Texts m_associatedTexts;
    Texts m_probableAssociatedTexts;
    Detections m_detections;
    int m_delayAfterFocus = 0;
    int m_delayBeforeBlurring = 0;
    int m_delayBeforeNextField = 0;
    bool m_skippable = false;
};

#endif // DDSFIELD_H
