/*
 * Writes the structure as the analysis document through JsonTextWriter, emitting member names in
 * byte order by hand, and returns the text with a final line feed. Every text from the page passes
 * a UTF-8 check first: valid text is written as it is, otherwise a repaired copy is written with
 * each bad byte replaced. Map names are repaired the same way and then sorted again. Addresses are
 * base64-encoded, and counts are written from the real container sizes.
 */
#include "DDSJsonWriter.h"

#include "Base64.h"
#include "DDS.h"
#include "FieldPurpose.h"
#include "JsonTextWriter.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut
// short).
size_t sequenceLength(const std::string &text, size_t i)
{
    const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Lead bytes C0, C1 and F5 to FF fall to the last branch, since they start only overlong or
    // out-of-range sequences.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 needs a second byte of A0 or more, which rules out overlong forms (E0 80 80 returns
        // 0); ED allows at most 9F, which rules out surrogates.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 needs a second byte of 90 or more against overlong forms, and F4 at most 8F, which
        // caps the code point at U+10FFFF.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Callers pass only an i below the size, so the subtraction cannot wrap; a sequence cut off by
    // the end counts as invalid.
    if (text.size() - i < length)
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    return length;
}

size_t validPrefixLength(const std::string &text)
{
    size_t i = 0;
    size_t length;
    // For example, "ab" followed by FF gives 2.
    while (i < text.size() && (length = sequenceLength(text, i)) > 0)
        i += length;
    return i;
}

// The text itself when it is valid UTF-8 (nearly always, and then nothing is
// copied), otherwise its repaired copy in scratch.
const std::string &utf8(const std::string &text, std::string &scratch)
{
    size_t i = validPrefixLength(text);
    if (i == text.size())
        return text;

    size_t length;
    // The valid prefix is copied once, then the rest is walked sequence by sequence.
    scratch.assign(text, 0, i);
    while (i < text.size()) {
        length = sequenceLength(text, i);
        if (length == 0) {
            // One replacement sequence per bad byte, then the scan resumes at the next byte, so a
            // cut-short lead costs one replacement and its trailing bytes are checked afresh.
            scratch += "\xEF\xBF\xBD";
            ++i;
        } else {
            scratch.append(text, i, length);
            i += length;
        }
    }
    // The returned reference points into scratch, which the caller must keep alive while it is
    // used.
    return scratch;
}

void writeText(JsonTextWriter &out, const std::string &text)
{
    // scratch lives until the end of this call, past the write that uses it.
    std::string scratch;
    out.value(utf8(text, scratch));
}

void writeTextList(JsonTextWriter &out, const std::vector<std::string> &list)
{
    out.beginArray();
    for (const std::string &text : list)
        writeText(out, text);
    out.endArray();
}

// Member names in byte order, as the map holds them. Names that had to be
// repaired may change places or fall together (the later one wins), so
// those maps are sorted again.
void writeTextMap(JsonTextWriter &out, const std::map<std::string, std::string> &map)
{
    // Values are repaired by writeText; only names are checked here.
    const bool valid = std::all_of(map.begin(), map.end(), [](const auto &entry) {
        return validPrefixLength(entry.first) == entry.first.size();
    });
    if (!valid) {
        std::string scratch;
        std::map<std::string, std::string> repaired;
        for (const auto &entry : map)
            repaired[utf8(entry.first, scratch)] = entry.second;
        // The repaired map holds only valid names, so this second call writes it directly.
        writeTextMap(out, repaired);
        return;
    }
    out.beginObject();
    for (const auto &entry : map) {
        out.key(entry.first);
        writeText(out, entry.second);
    }
    out.endObject();
}

// Under the purpose names, in their byte order; unused ids share the name
// "Undetermined" with 0, the highest id winning.
void writeDetections(JsonTextWriter &out, const DDSField::Detections &detections)
{
    std::map<std::string, const Detection *> byName;
    for (const auto &entry : detections)
        byName[FieldPurpose::toString(static_cast<uint>(entry.first))] = &entry.second;
    out.beginObject();
    for (const auto &entry : byName) {
        out.key(entry.first);
        out.beginObject();
        // Links are written for every detection, an empty map as {}.
        out.key("links");
        writeTextMap(out, entry.second->getLinks());
        out.key("score");
        out.value(entry.second->getScore());
        out.endObject();
    }
    out.endObject();
}

// Members of every object in byte order of their names.
void writeField(JsonTextWriter &out, const DDSField &field)
{
    out.beginObject();
    out.key("associated_texts");
    writeTextList(out, field.getAssociatedTexts());
    // The next-field delay is written under both "delay" and "delay_before_next_field", the two
    // keys the reader accepts.
    out.key("delay");
    out.value(field.getDelayBeforeNextField());
    out.key("delay_after_focus");
    out.value(field.getDelayAfterFocus());
    out.key("delay_before_blurring");
    out.value(field.getDelayBeforeBlurring());
    out.key("delay_before_next_field");
    out.value(field.getDelayBeforeNextField());
    out.key("detections");
    writeDetections(out, field.getDetections());
    out.key("has_multiple_values");
    out.value(field.hasMultipleValues());
    out.key("id");
    writeText(out, field.getIdAttribute());
    out.key("index");
    out.value(field.getIndex());
    out.key("is_skippable");
    out.value(field.isSkippable());
    out.key("name");
    writeText(out, field.getNameAttribute());
    out.key("probable_associated_texts");
    writeTextList(out, field.getProbableAssociatedTexts());
    out.key("type");
    out.value(DDSField::typeToString(field.getType()));
    out.key("values");
    writeTextMap(out, field.getValues());
    out.endObject();
}

void writeForm(JsonTextWriter &out, const DDSForm &form)
{
    out.beginObject();
    out.key("fields");
    out.beginArray();
    for (const DDSField &field : form.getFields())
        writeField(out, field);
    out.endArray();
    out.key("fields_count");
    // The count is the real size, so the reader's count gate opens exactly when fields exist.
    out.value(static_cast<std::uint64_t>(form.getFields().size()));
    out.key("index");
    out.value(form.getIndex());
    out.key("is_skippable");
    out.value(form.isSkippable());
    out.endObject();
}

void writeFrame(JsonTextWriter &out, const DDSFrame &frame)
{
    out.beginObject();
    out.key("forms");
    out.beginArray();
    for (const DDSForm &form : frame.getForms())
        writeForm(out, form);
    out.endArray();
    out.key("forms_count");
    out.value(static_cast<std::uint64_t>(frame.getForms().size()));
    out.key("index");
    out.value(frame.getIndex());
    out.key("is_skippable");
    out.value(frame.isSkippable());
    out.key("url");
    // Encoded like the main address.
    out.value(base64Encode(frame.getUrl()));
    out.endObject();
}

} // namespace

std::string DDSJsonWriter::write(const DDS &dds, bool createUnitTest)
{
    JsonTextWriter out;
    out.beginObject();
    out.key("base_unit_test_id");
    out.value(dds.getBaseUnitTestId());
    out.key("create_unit_test");
    out.value(createUnitTest);
    out.key("frame_count");
    out.value(static_cast<std::uint64_t>(dds.getFrames().size()));
    out.key("frames");
    out.beginArray();
    for (const DDSFrame &frame : dds.getFrames())
        writeFrame(out, frame);
    out.endArray();
    out.key("main_url");
    out.value(base64Encode(dds.getMainUrl()));
    out.key("unit_test_device");
    // The device name is always "desktop".
    out.value(std::string("desktop"));
    out.key("unit_test_id");
    out.value(dds.getUnitTestId());
    out.endObject();
    std::string text = out.takeText();
    text += '\n';
    return text;
}
