#ifndef FIELDPURPOSE_H
#define FIELDPURPOSE_H

#include <QtGlobal>

#include <string>

// What a detected form field asks for. The names travel in the detection
// data and in custom-value expressions, so they must never change.
class FieldPurpose
{
public:
    enum Purpose {
        Undetermined = 0,
        FirstName = 1,
        LastName = 2,
        Name = 3,
        Sexe = 4,
        BirthDate = 5,
        BirthDay = 6,
        BirthMonth = 7,
        BirthYear = 8,
        AddressFull = 9,
        AddressNumber = 10,
        AddressRoad = 11,
        AddressBoxNumber = 12,
        PostalCode = 13,
        City = 14,
        Region = 15,
        Country = 16,
        Email = 17,
        Phone = 18,
        PhonePrefix = 19,
        Answer = 20,
        Random = 21,
        Age = 22,
        DefaultLogin = 23,
        DefaultPassword = 24,
        Javascript = 98,
        Custom = 99,
        Useless = 100
    };

    FieldPurpose() = delete;

    // Exact, case-sensitive match of the whole name; 0 when none matches.
    static int fromString(const std::string &name);
    // "Undetermined" for 0 and every unused number.
    static std::string toString(uint purpose);
};

#endif // FIELDPURPOSE_H
