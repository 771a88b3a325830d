#ifndef DDS_H
#define DDS_H

#include "DDSFrame.h"

#include <string>
#include <vector>

// The detection data structure: the frames, forms and fields of one page as
// the detection script described them, with what an analysis found for
// every field. A plain value: it owns everything below it, and copies are
// deep.
//
// Its JSON is the document the detection script hands over and the analyses
// give back. Reading and writing never throw; diagnostics go to the standard
// error stream.
class DDS
{
public:
    using Frames = std::vector<DDSFrame>;

    explicit DDS(int unitTestId = 0);

    const Frames &getFrames() const { return m_frames; }
    Frames &getFrames() { return m_frames; }
    // The new frame, with an empty address, appended; the reference is valid
    // until the next frame is added.
    DDSFrame &addFrame(int index);

    const std::string &getMainUrl() const { return m_mainUrl; }
    void setMainUrl(const std::string &url) { m_mainUrl = url; }
    int getUnitTestId() const { return m_unitTestId; }
    void setUnitTestId(int id) { m_unitTestId = id; }
    int getBaseUnitTestId() const { return m_baseUnitTestId; }

    // Fills a new structure from a detection or analysis document (frames
    // are appended). False, with a message, when the document does not
    // parse, is not a non-empty object, or has no "frames" list; elements
    // that cannot be used are skipped with a message and reading goes on.
    bool fromJSON(const std::string &json);
    // The compact document, keys in byte order, one final line feed; empty
    // only if the JSON library fails.
    std::string toJSON(bool createUnitTest) const;

private:
    Frames m_frames;
    std::string m_mainUrl;
    int m_unitTestId;
    int m_baseUnitTestId = 0;
};

#endif // DDS_H
