/*
 * Keeps one trimmed call argument and reads it as a bool or an int. toInt parses by hand rather
 * than through a library call, so text that overflows clamps to the int limits.
 */
#include "Parameter.h"

#include "StringTools.h"

#include <climits>

Parameter::Parameter(const std::string &value) : m_value(StringTools::trim(value))
{
}

bool Parameter::toBool() const
{
    return !(m_value.empty() || m_value == "0" || m_value == "false" || m_value == "False"
             || m_value == "FALSE");
}

int Parameter::toInt() const
{
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t i = 0;
    while (i < m_value.size() && isSpace(m_value[i]))
        ++i;
    bool negative = false;
    if (i < m_value.size() && (m_value[i] == '+' || m_value[i] == '-'))
        negative = m_value[i++] == '-';
    // Accumulated on the negative side, which holds INT_MIN.
    long long value = 0;
    for (; i < m_value.size() && m_value[i] >= '0' && m_value[i] <= '9'; ++i) {
        value = value * 10 - (m_value[i] - '0');
        // This is checked on each digit, so a very long run of digits stops before the long long
        // itself can overflow.
        if (value < INT_MIN)
            return negative ? INT_MIN : INT_MAX;
    }
    if (negative)
        return static_cast<int>(value);
    return value < -INT_MAX ? INT_MAX : static_cast<int>(-value);
}
