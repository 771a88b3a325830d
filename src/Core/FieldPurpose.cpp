/*
 * Converts field purposes between their enum values and the fixed names used in detection data, by
 * a linear scan of one table of pairs in both directions.
 */
#include "FieldPurpose.h"

namespace {

struct PurposeName {
    FieldPurpose::Purpose purpose;
    const char *name;
};

// One entry per named purpose; Undetermined has none, so both lookups reach their default for it.
// A purpose left out here would print as Undetermined and its name would not parse.
const PurposeName kPurposeNames[] = {
    {FieldPurpose::FirstName, "FirstName"},
    {FieldPurpose::LastName, "LastName"},
    {FieldPurpose::Name, "Name"},
    {FieldPurpose::Sexe, "Sexe"},
    {FieldPurpose::BirthDate, "BirthDate"},
    {FieldPurpose::BirthDay, "BirthDay"},
    {FieldPurpose::BirthMonth, "BirthMonth"},
    {FieldPurpose::BirthYear, "BirthYear"},
    {FieldPurpose::AddressFull, "AddressFull"},
    {FieldPurpose::AddressNumber, "AddressNumber"},
    {FieldPurpose::AddressRoad, "AddressRoad"},
    {FieldPurpose::AddressBoxNumber, "AddressBoxNumber"},
    {FieldPurpose::PostalCode, "PostalCode"},
    {FieldPurpose::City, "City"},
    {FieldPurpose::Region, "Region"},
    {FieldPurpose::Country, "Country"},
    {FieldPurpose::Email, "Email"},
    {FieldPurpose::Phone, "Phone"},
    {FieldPurpose::PhonePrefix, "PhonePrefix"},
    {FieldPurpose::Answer, "Answer"},
    {FieldPurpose::Random, "Random"},
    {FieldPurpose::Age, "Age"},
    {FieldPurpose::DefaultLogin, "DefaultLogin"},
    {FieldPurpose::DefaultPassword, "DefaultPassword"},
    {FieldPurpose::Javascript, "Javascript"},
    {FieldPurpose::Custom, "Custom"},
    {FieldPurpose::Useless, "Useless"},
};

} // namespace

// Returns the enum as an int, e.g. "City" gives 14 while "city" gives 0.
int FieldPurpose::fromString(const std::string &name)
{
    for (const PurposeName &entry : kPurposeNames) {
        if (name == entry.name)
            return entry.purpose;
    }
    return Undetermined;
}

// Any number outside the table, such as 25 or 97, falls through to the default name.
std::string FieldPurpose::toString(uint purpose)
{
    for (const PurposeName &entry : kPurposeNames) {
        if (purpose == static_cast<uint>(entry.purpose))
            return entry.name;
    }
    return "Undetermined";
}
