#ifndef FUNCTION_H
#define FUNCTION_H

#include "Parameter.h"

#include <string>
#include <vector>

// One parsed call of a custom value expression: random, if, strcmp or time.
class Function
{
public:
    using Parameters = std::vector<Parameter>;

    explicit Function(const std::string &name = std::string());

    const std::string &getName() const { return m_name; }
    // Stored trimmed.
    void setName(const std::string &name);
    const Parameters &getParameters() const { return m_parameters; }
    // Stored trimmed.
    void addParameter(const std::string &text);
    void clear();

    // The call's result, or the error text that takes its place:
    //   random(a, b)      a number from the smaller to the larger bound, the
    //                     same within one second;
    //   if(c, a[, b])     a when c is true, else b (empty without b);
    //   strcmp(a, b)      "1" when the texts are byte for byte equal, else "0";
    //   time(...)         seconds since the epoch;
    //   any other name    "UNKNOW_FUNC".
    std::string execute() const;

private:
    std::string random() const;
    std::string condition() const;
    std::string compare() const;

    std::string m_name;
    Parameters m_parameters;
};

#endif // FUNCTION_H
