#include "DDSJsonWriter.h"

#include "Base64.h"
#include "DDS.h"
#include "FieldPurpose.h"

#include <json/json.h>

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
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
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

std::string utf8(const std::string &text)
{
    size_t i = 0;
    size_t length;
    while (i < text.size() && (length = sequenceLength(text, i)) > 0)
        i += length;
    if (i == text.size())
        return text;

    std::string repaired(text, 0, i);
    while (i < text.size()) {
        length = sequenceLength(text, i);
        if (length == 0) {
            repaired += "\xEF\xBF\xBD";
            ++i;
        } else {
            repaired.append(text, i, length);
            i += length;
        }
    }
    return repaired;
}

Json::Value textMap(const std::map<std::string, std::string> &map)
{
    Json::Value object(Json::objectValue);
    for (const auto &entry : map)
        object[utf8(entry.first)] = utf8(entry.second);
    return object;
}

Json::Value textList(const std::vector<std::string> &list)
{
    Json::Value array(Json::arrayValue);
    for (const std::string &text : list)
        array.append(utf8(text));
    return array;
}

Json::Value size(size_t count)
{
    return Json::Value(static_cast<Json::UInt64>(count));
}

Json::Value detections(const DDSField::Detections &detections)
{
    Json::Value object(Json::objectValue);
    for (const auto &entry : detections) {
        Json::Value detection(Json::objectValue);
        detection["score"] = entry.second.getScore();
        detection["links"] = textMap(entry.second.getLinks());
        object[FieldPurpose::toString(static_cast<uint>(entry.first))] = std::move(detection);
    }
    return object;
}

Json::Value field(const DDSField &field)
{
    Json::Value object(Json::objectValue);
    object["index"] = field.getIndex();
    object["type"] = DDSField::typeToString(field.getType());
    object["id"] = utf8(field.getIdAttribute());
    object["name"] = utf8(field.getNameAttribute());
    object["has_multiple_values"] = field.hasMultipleValues();
    object["values"] = textMap(field.getValues());
    object["associated_texts"] = textList(field.getAssociatedTexts());
    object["probable_associated_texts"] = textList(field.getProbableAssociatedTexts());
    object["detections"] = detections(field.getDetections());
    object["delay"] = field.getDelayBeforeNextField();
    object["delay_after_focus"] = field.getDelayAfterFocus();
    object["delay_before_blurring"] = field.getDelayBeforeBlurring();
    object["delay_before_next_field"] = field.getDelayBeforeNextField();
    object["is_skippable"] = field.isSkippable();
    return object;
}

Json::Value form(const DDSForm &form)
{
    Json::Value fields(Json::arrayValue);
    for (const DDSField &item : form.getFields())
        fields.append(field(item));
    Json::Value object(Json::objectValue);
    object["index"] = form.getIndex();
    object["fields_count"] = size(form.getFields().size());
    object["fields"] = std::move(fields);
    object["is_skippable"] = form.isSkippable();
    return object;
}

Json::Value frame(const DDSFrame &frame)
{
    Json::Value forms(Json::arrayValue);
    for (const DDSForm &item : frame.getForms())
        forms.append(form(item));
    Json::Value object(Json::objectValue);
    object["index"] = frame.getIndex();
    object["url"] = base64Encode(frame.getUrl());
    object["forms_count"] = size(frame.getForms().size());
    object["forms"] = std::move(forms);
    object["is_skippable"] = frame.isSkippable();
    return object;
}

Json::Value document(const DDS &dds, bool createUnitTest)
{
    Json::Value frames(Json::arrayValue);
    for (const DDSFrame &item : dds.getFrames())
        frames.append(frame(item));
    Json::Value root(Json::objectValue);
    root["frame_count"] = size(dds.getFrames().size());
    root["frames"] = std::move(frames);
    root["main_url"] = base64Encode(dds.getMainUrl());
    root["create_unit_test"] = createUnitTest;
    root["base_unit_test_id"] = dds.getBaseUnitTestId();
    root["unit_test_id"] = dds.getUnitTestId();
    root["unit_test_device"] = "desktop";
    return root;
}

} // namespace

std::string DDSJsonWriter::write(const DDS &dds, bool createUnitTest)
{
    try {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["commentStyle"] = "None";
        return Json::writeString(builder, document(dds, createUnitTest)) + '\n';
    } catch (const Json::Exception &) {
        return std::string();
    }
}
