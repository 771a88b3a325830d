#ifndef FIELDTYPE_H
#define FIELDTYPE_H

// The kind of a detected input element. The numbers and the names (see
// DDSField::typeToString) are those of the detection data: never renumber.
enum class FieldType {
    UNDEFINED = 0,
    TEXT = 1,
    RADIO = 2,
    CHECKBOX = 3,
    SELECT = 4,
    SUBMIT = 5
};

#endif // FIELDTYPE_H
