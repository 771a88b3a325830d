/*
 * Stores one field's description and its scored detections, and turns a purpose into the value
 * autofill uses. Detections sit in a map keyed by purpose, and all three addDetection forms go
 * through scoredDetection, which creates the entry on first use and adds the score with
 * saturation. getAutofillValue chooses between an option key reached through the links, for fields
 * that hold values, and a typed text built from the purpose replacements.
 */
#include "DDSField.h"

#include "FieldPurpose.h"
#include "PurposeReplacements.h"
#include "RandomDraw.h"

#include <climits>
#include <iterator>
#include <utility>

namespace {

// Positions must match FieldType's numeric values, since typeFromString and typeToString cast
// between a position and the enum.
const char *const kTypeNames[] = {"UNDEFINED", "TEXT", "RADIO", "CHECKBOX", "SELECT", "SUBMIT"};

// Scores of a hostile document may reach the int limits; adding two of
// them must not overflow.
int saturatedSum(int a, int b)
{
    // Widened to long long, then clamped: INT_MAX plus 5 gives INT_MAX, and INT_MIN plus -1 gives
    // INT_MIN.
    const long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

// The first exact match in the table wins; an unknown value comes back unchanged, so "de" stays
// "de" with the country table.
std::string translated(const std::string &value,
                       std::initializer_list<std::pair<const char *, const char *>> table)
{
    for (const auto &entry : table) {
        if (value == entry.first)
            return entry.second;
    }
    return value;
}

} // namespace

DDSField::DDSField(int index) : m_index(index)
{
}

void DDSField::setValue(const std::string &key, std::string text)
{
    m_values[key] = std::move(text);
}

std::string DDSField::getValue(const std::string &key) const
{
    const auto found = m_values.find(key);
    return found == m_values.end() ? std::string() : found->second;
}

void DDSField::addAssociatedText(std::string text)
{
    m_associatedTexts.push_back(std::move(text));
}

void DDSField::addProbableAssociatedText(std::string text)
{
    m_probableAssociatedTexts.push_back(std::move(text));
}

Detection &DDSField::scoredDetection(int purpose, int score)
{
    // operator[] creates a default Detection with score 0 for a new purpose, so the first score is
    // added to 0.
    Detection &detection = m_detections[purpose];
    detection.setScore(saturatedSum(detection.getScore(), score));
    return detection;
}

void DDSField::addDetection(int purpose, int score)
{
    scoredDetection(purpose, score);
}

void DDSField::addDetection(int purpose, int score, Detection::Links links)
{
    scoredDetection(purpose, score).setLinks(std::move(links));
}

void DDSField::addDetection(int purpose, int score, const std::string &customValue)
{
    scoredDetection(purpose, score).setCustomValue(customValue);
}

Detection DDSField::getDetection(int purpose) const
{
    const auto found = m_detections.find(purpose);
    return found == m_detections.end() ? Detection() : found->second;
}

int DDSField::getBestPurpose() const
{
    int bestPurpose = 0;
    int bestScore = 0;
    for (const auto &entry : m_detections) {
        if (entry.second.getScore() > bestScore) {
            bestScore = entry.second.getScore();
            bestPurpose = entry.first;
        }
    }
    return bestPurpose;
}

std::string DDSField::getLinkedValue(int purpose, const std::string &value) const
{
    const auto detection = m_detections.find(purpose);
    if (detection == m_detections.end())
        return value;
    const Detection::Links &links = detection->second.getLinks();
    const auto link = links.find(value);
    return link == links.end() ? value : link->second;
}

std::string DDSField::getAutofillValue(int purpose) const
{
    // A field with values gets an option key: the member's stored value mapped through the
    // detection's links, so a link from "fr" to "3" gives "3", and with no link the result is
    // "fr".
    if (hasMultipleValues())
        return getLinkedValue(purpose, PurposeReplacements::getValue(purpose));
    return textValue(purpose);
}

// The value of a field without options: typed text, not an option key.
std::string DDSField::textValue(int purpose) const
{
    switch (purpose) {
    case FieldPurpose::Undetermined:
    case FieldPurpose::Useless:
        return std::string();
    case FieldPurpose::Name:
        // With both names empty this is a single space.
        return PurposeReplacements::getValue(FieldPurpose::FirstName) + " "
               + PurposeReplacements::getValue(FieldPurpose::LastName);
    case FieldPurpose::Sexe:
        // Only a TEXT field gets the spelled-out word; any other kind breaks out to the stored
        // value itself.
        if (m_type != FieldType::TEXT)
            break;
        return translated(PurposeReplacements::getValue(purpose),
                          {{"0", "Madame"}, {"1", "Monsieur"}});
    case FieldPurpose::Country:
        if (m_type != FieldType::TEXT)
            break;
        return translated(PurposeReplacements::getValue(purpose),
                          {{"be", "Belgique"}, {"fr", "France"}, {"ca", "Canada"},
                           {"ch", "Suisse"}, {"lu", "Luxembourg"}});
    case FieldPurpose::Random:
        // For a non-negative draw this is a number from 100 to 100000.
        return std::to_string(RandomDraw::perSecond() % 99901 + 100);
    default:
        break;
    }
    return PurposeReplacements::getValue(purpose);
}

FieldType DDSField::typeFromString(const std::string &name)
{
    for (int type = 0; type < static_cast<int>(std::size(kTypeNames)); ++type) {
        if (name == kTypeNames[type])
            return static_cast<FieldType>(type);
    }
    return FieldType::UNDEFINED;
}

std::string DDSField::typeToString(FieldType type)
{
    const int number = static_cast<int>(type);
    // Any number outside the table reads as UNDEFINED.
    if (number < 0 || number >= static_cast<int>(std::size(kTypeNames)))
        return kTypeNames[0];
    return kTypeNames[number];
}
