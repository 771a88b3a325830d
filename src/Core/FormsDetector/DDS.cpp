/*
 * Forwards reading and writing of the structure's JSON to DDSJsonReader and DDSJsonWriter, which
 * fill and walk the frames it owns.
 */
#include "DDS.h"

#include "DDSJsonReader.h"
#include "DDSJsonWriter.h"

DDS::DDS(int unitTestId) : m_unitTestId(unitTestId)
{
}

DDSFrame &DDS::addFrame(int index)
{
    m_frames.emplace_back(index, std::string());
    return m_frames.back();
}

bool DDS::fromJSON(const std::string &json)
{
    return DDSJsonReader::read(json, *this);
}

std::string DDS::toJSON(bool createUnitTest) const
{
    return DDSJsonWriter::write(*this, createUnitTest);
}
