#ifndef DETECTIONCOUNTS_H
#define DETECTIONCOUNTS_H

#include "DDS.h"

#include <QString>

#include <chrono>
#include <cstddef>

// What the detection benchmarks count and time by.

// The fields of a detection or analysis document, read into a DDS.
inline size_t fieldsOf(const QString &document)
{
    DDS dds(0);
    dds.fromJSON(document.toStdString());
    size_t fields = 0;
    for (const DDSFrame &frame : dds.getFrames()) {
        for (const DDSForm &form : frame.getForms())
            fields += form.getFields().size();
    }
    return fields;
}

inline double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

#endif // DETECTIONCOUNTS_H
