#include "ActionsParser.h"

void ActionsParser::setReplacement(const std::string &name, const std::string &value)
{
    replacements()[name] = value;
}

const ActionsParser::Replacements &ActionsParser::getReplacements()
{
    return replacements();
}

ActionsParser::Replacements &ActionsParser::replacements()
{
    // Built on first use, so that no static initialisation order matters;
    // never emptied, a disconnection included.
    static Replacements table;
    return table;
}
