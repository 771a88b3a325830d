#ifndef ACTIONSPARSER_H
#define ACTIONSPARSER_H

#include <map>
#include <string>

// The actions language of contest steps. Its named replacement values
// ("firstname", "keyring_login", ...) are program-wide: the data loader and
// the contest view fill them, every parser reads them.
class ActionsParser
{
public:
    using Replacements = std::map<std::string, std::string>;

    static void setReplacement(const std::string &name, const std::string &value);
    static const Replacements &getReplacements();

private:
    static Replacements &replacements();
};

#endif // ACTIONSPARSER_H
