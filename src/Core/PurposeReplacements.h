#ifndef PURPOSEREPLACEMENTS_H
#define PURPOSEREPLACEMENTS_H

#include <map>
#include <string>

// The member's value for each field purpose, shared by the whole program.
// The data loader fills it on every profile load; entries are replaced, never
// removed, so a value outlives a logout until the next load. GUI thread only.
class PurposeReplacements
{
public:
    PurposeReplacements() = delete;

    // "ERRONEOUS_RPL" when no value was ever stored for the purpose.
    static std::string getValue(int purpose);
    static void setValue(int purpose, const std::string &value);

private:
    static std::map<int, std::string> &values();
};

#endif // PURPOSEREPLACEMENTS_H
