/*
 * Keeps the per-purpose strings in one function-local map reached through values(). getValue looks
 * up without inserting, so unknown purposes stay absent, and setValue inserts or overwrites.
 */
#include "PurposeReplacements.h"

std::string PurposeReplacements::getValue(int purpose)
{
    const std::map<int, std::string> &map = values();
    const auto found = map.find(purpose);
    if (found == map.end())
        return "ERRONEOUS_RPL";
    return found->second;
}

void PurposeReplacements::setValue(int purpose, const std::string &value)
{
    values()[purpose] = value;
}

std::map<int, std::string> &PurposeReplacements::values()
{
    static std::map<int, std::string> map;
    return map;
}
