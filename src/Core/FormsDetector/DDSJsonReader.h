#ifndef DDSJSONREADER_H
#define DDSJSONREADER_H

#include <string>

class DDS;

// Reads the detection document into a DDS (see DDS::fromJSON).
//
// Documents come from page scripts and from the service, so nothing in them
// is trusted: every member is tested for its kind before it is converted,
// a member of the wrong kind reads as missing, and nesting is bounded, so
// the JSON library never throws out of here.
class DDSJsonReader
{
public:
    DDSJsonReader() = delete;

    static bool read(const std::string &json, DDS &dds);
};

#endif // DDSJSONREADER_H
