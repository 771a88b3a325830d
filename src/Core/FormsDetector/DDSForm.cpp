/*
 * Creates forms and appends their fields in the order the reader meets them.
 */
#include "DDSForm.h"

DDSForm::DDSForm(int index) : m_index(index)
{
}

DDSField &DDSForm::addField(int index)
{
    m_fields.emplace_back(index);
    return m_fields.back();
}
