#ifndef DDSJSONWRITER_H
#define DDSJSONWRITER_H

#include <string>

class DDS;

// Writes a DDS as its detection document (see DDS::toJSON): the JSON
// library's compact text, written straight from the structure, which is
// several times cheaper than building the library's value tree first.
//
// Texts reach the structure from page scripts and may hold any bytes; they
// are written as valid UTF-8 (each byte that starts no valid sequence
// becomes U+FFFD), so that the document reads back, here and at the service.
class DDSJsonWriter
{
public:
    DDSJsonWriter() = delete;

    static std::string write(const DDS &dds, bool createUnitTest);
};

#endif // DDSJSONWRITER_H
