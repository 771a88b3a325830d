/*
 * Holds one analysis result for a field purpose: a score, member-value-to-option links and a
 * custom value.
 */
#include "Detection.h"

#include <utility>

Detection::Detection(int score, Links links, std::string customValue)
    : m_score(score), m_links(std::move(links)), m_customValue(std::move(customValue))
{
}

void Detection::setLink(const std::string &memberValue, const std::string &optionKey)
{
    m_links[memberValue] = optionKey;
}
