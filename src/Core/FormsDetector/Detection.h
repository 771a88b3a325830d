#ifndef DETECTION_H
#define DETECTION_H

#include <map>
#include <string>
#include <utility>

// What one analysis found for one purpose of one field.
//
// The links go from the member's value for the purpose, in the form the
// purpose replacements hold it ("0"/"1" for the civility, "05" for a day,
// "be" for a country...), to the key of the field's option that stands for
// it. The custom value only matters for the purposes Javascript (a script)
// and Custom (an expression for the Evaluator).
class Detection
{
public:
    using Links = std::map<std::string, std::string>;

    Detection() = default;
    Detection(int score, Links links, std::string customValue);

    int getScore() const { return m_score; }
    void setScore(int score) { m_score = score; }

    const Links &getLinks() const { return m_links; }
    void setLinks(Links links) { m_links = std::move(links); }
    // Adds or replaces the link of one member value.
    void setLink(const std::string &memberValue, const std::string &optionKey);

    const std::string &getCustomValue() const { return m_customValue; }
    void setCustomValue(std::string customValue) { m_customValue = std::move(customValue); }

private:
    int m_score = 0;
    Links m_links;
    std::string m_customValue;
};

#endif // DETECTION_H
