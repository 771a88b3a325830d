#ifndef DATAINTERFACE_H
#define DATAINTERFACE_H

// Base of the records built from the service's JSON rows. Records are plain
// values: copied member by member, kept by value in Qt containers.
class DataInterface
{
public:
    virtual ~DataInterface() {}

    // Puts the record back into its cleared state (each record says what
    // clearing resets and what it keeps).
    virtual void clear() = 0;

    // Writes the record's fields to the message log, one labelled line each.
    virtual void varDump() const = 0;

protected:
    DataInterface() = default;
    DataInterface(const DataInterface &) = default;
    DataInterface &operator=(const DataInterface &) = default;
};

#endif // DATAINTERFACE_H
