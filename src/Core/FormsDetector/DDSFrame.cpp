/*
 * Creates frames and appends their forms in the order the reader meets them.
 */
#include "DDSFrame.h"

DDSFrame::DDSFrame(int index, const std::string &url) : m_index(index), m_url(url)
{
}

DDSForm &DDSFrame::addForm(int index)
{
    m_forms.emplace_back(index);
    return m_forms.back();
}
