#ifndef PARAMETER_H
#define PARAMETER_H

#include <string>

// One argument of a call in a custom value expression, as written (trimmed).
class Parameter
{
public:
    explicit Parameter(const std::string &value);

    const std::string &getValue() const { return m_value; }
    // False for "", "0", "false", "False" and "FALSE"; true for anything
    // else ("no" and "0.0" included).
    bool toBool() const;
    // The leading decimal number (after white space, with an optional sign),
    // held to the int limits; 0 when the text does not start with one.
    int toInt() const;

private:
    std::string m_value;
};

#endif // PARAMETER_H
