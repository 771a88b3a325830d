/*
 * Evaluates one parsed call by dispatching on its trimmed name. Each helper checks its parameter
 * count first, and every failure writes the signature and a message to standard error, then
 * returns an error token as the call's text.
 */
#include "Function.h"

#include "Clock.h"
#include "RandomDraw.h"
#include "StringTools.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

namespace {

const char *const kSignature = "std::string Function::execute()";

// The signature and message are joined with no separator, since each message starts with its own
// comma.
std::string failed(const char *message, const char *errorText)
{
    std::cerr << kSignature << message << '\n';
    return errorText;
}

} // namespace

Function::Function(const std::string &name) : m_name(StringTools::trim(name))
{
}

void Function::setName(const std::string &name)
{
    m_name = StringTools::trim(name);
}

void Function::addParameter(const std::string &text)
{
    m_parameters.emplace_back(text);
}

void Function::clear()
{
    m_name.clear();
    m_parameters.clear();
}

std::string Function::execute() const
{
    if (m_name == "random")
        return random();
    if (m_name == "if")
        return condition();
    if (m_name == "strcmp")
        return compare();
    // Any parameters given to time are ignored.
    if (m_name == "time")
        return std::to_string(Clock::currentSecsSinceEpoch());
    return "UNKNOW_FUNC";
}

std::string Function::random() const
{
    if (m_parameters.size() != 2)
        return failed(", random() function requires two parameters !", "RANDOM_FUNC_BAD_PARAMS");
    const int first = m_parameters[0].toInt();
    const int second = m_parameters[1].toInt();
    if (first == second)
        return failed(", bad parameters for random() function.", "RANDOM_FUNC_BAD_PARAMS");
    // The bounds may come in either order: random(5, 1) gives low 1 and span 5, so the result lies
    // from 1 to 5.
    const std::int64_t low = std::min(first, second);
    // In 64 bits: between the int limits the span does not fit an int.
    const std::int64_t span = static_cast<std::int64_t>(std::max(first, second)) - low + 1;
    return std::to_string(low + RandomDraw::perSecond() % span);
}

std::string Function::condition() const
{
    if (m_parameters.size() < 2 || m_parameters.size() > 3)
        return failed(", if() function requires two or three parameters !", "IF_FUNC_BAD_PARAMS");
    if (m_parameters[0].toBool())
        return m_parameters[1].getValue();
    // With only two parameters there is no else branch, so a false condition yields an empty text.
    return m_parameters.size() == 3 ? m_parameters[2].getValue() : std::string();
}

std::string Function::compare() const
{
    if (m_parameters.size() != 2)
        return failed(", strcmp() function requires two parameters !", "STRCMP_FUNC_BAD_PARAMS");
    // The parameters' values are compared, not their raw texts.
    return m_parameters[0].getValue() == m_parameters[1].getValue() ? "1" : "0";
}
