#ifndef DDSFRAME_H
#define DDSFRAME_H

#include "DDSForm.h"

#include <string>
#include <vector>

// One frame of a detected page, with its forms in page order.
class DDSFrame
{
public:
    using Forms = std::vector<DDSForm>;

    DDSFrame(int index, const std::string &url);

    int getIndex() const { return m_index; }
    const std::string &getUrl() const { return m_url; }
    // A skippable frame is left alone by analysis and autofill.
    bool isSkippable() const { return m_skippable; }
    void setSkippable(bool skippable) { m_skippable = skippable; }

    const Forms &getForms() const { return m_forms; }
    Forms &getForms() { return m_forms; }
    // The new form, appended; the reference is valid until the next form is
    // added to this frame.
    DDSForm &addForm(int index);

private:
    Forms m_forms;
    int m_index;
    std::string m_url;
    bool m_skippable = false;
};

#endif // DDSFRAME_H
