#ifndef DDSFORM_H
#define DDSFORM_H

#include "DDSField.h"

#include <vector>

// One form of a detected frame, with its fields in page order.
class DDSForm
{
public:
    using Fields = std::vector<DDSField>;

    explicit DDSForm(int index);

    int getIndex() const { return m_index; }
    // A skippable form is left alone by analysis and autofill.
    bool isSkippable() const { return m_skippable; }
    void setSkippable(bool skippable) { m_skippable = skippable; }

    const Fields &getFields() const { return m_fields; }
    Fields &getFields() { return m_fields; }
    // The new field, appended; the reference is valid until the next field
    // is added to this form.
    DDSField &addField(int index);

private:
    Fields m_fields;
    int m_index;
    bool m_skippable = false;
};

#endif // DDSFORM_H
