/*
 * Parses the detection document with the JSON library and copies it level by level into the
 * structure: the root, then frames, forms, fields and each field's detections. Each level is read
 * through helpers that test a value's kind before converting it, so a value of the wrong kind
 * reads as empty, zero or false. Frames, forms and fields are appended to their parent as they are
 * met, so reading into a non-empty structure adds to it. A field's description is read before its
 * detections, because links are kept only for a field that already holds values.
 */
#include "DDSJsonReader.h"

#include "Base64.h"
#include "DDS.h"
#include "FieldPurpose.h"

#include <json/json.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <utility>

namespace {

// A valid document nests about ten deep: deeper ones are refused early
// instead of being walked by the library's recursive reader.
constexpr int kNestingLimit = 64;

void report(const char *message)
{
    std::cerr << message << '\n';
}

// find is called only on an object; any other value, and a missing key, give the shared null
// value, so lookups can be chained through absent parts.
const Json::Value &member(const Json::Value &object, const char *key)
{
    if (!object.isObject())
        return Json::Value::nullSingleton();
    const Json::Value *found = object.find(key, key + std::strlen(key));
    return found ? *found : Json::Value::nullSingleton();
}

// The library's own conversions (a number or a boolean read as text, a
// number as a boolean), but a value that would make it throw is missing.
std::string text(const Json::Value &value)
{
    return value.isConvertibleTo(Json::stringValue) ? value.asString() : std::string();
}

int integer(const Json::Value &value)
{
    return value.isConvertibleTo(Json::intValue) ? value.asInt() : 0;
}

bool boolean(const Json::Value &value)
{
    return value.isConvertibleTo(Json::booleanValue) && value.asBool();
}

// The library counts null as convertible to an unsigned number, so null is refused here, and a
// missing "delay_before_next_field" can then fall back to "delay". Negative numbers fail the
// unsigned test, and numbers beyond int fail the int test.
bool isDelay(const Json::Value &value)
{
    return !value.isNull() && value.isConvertibleTo(Json::uintValue)
           && value.isConvertibleTo(Json::intValue);
}

int delay(const Json::Value &value)
{
    return isDelay(value) ? value.asInt() : 0;
}

// The counts only open the gate: the lists are read as far as they go.
bool isPositiveCount(const Json::Value &value)
{
    // For example, "fields_count": 0 leaves the fields unread even when they are listed, while 1
    // with five fields listed reads all five; a true boolean also opens the gate.
    if (value.isBool())
        return value.asBool();
    return value.isNumeric() && value.asDouble() > 0;
}

bool isList(const Json::Value &value)
{
    return value.isArray() || value.isObject();
}

// An array's positions or an object's member names, with the elements'
// texts; anything else holds nothing.
template<typename Store>
void readKeyedTexts(const Json::Value &list, Store store)
{
    if (!isList(list))
        return;
    // Array elements are keyed by position: ["a", "b"] stores "0" to "a" and "1" to "b".
    const bool isArray = list.isArray();
    for (auto it = list.begin(); it != list.end(); ++it)
        store(isArray ? std::to_string(it.index()) : it.name(), text(*it));
}

// An object's members count as elements, in key order.
template<typename Store>
void readTexts(const Json::Value &list, Store store)
{
    if (!isList(list))
        return;
    for (const Json::Value &element : list)
        store(text(element));
}

void readDescription(const Json::Value &object, DDSField &field)
{
    // An unknown or missing type name leaves the field UNDEFINED.
    field.setType(DDSField::typeFromString(text(member(object, "type"))));
    field.setIdAttribute(text(member(object, "id")));
    field.setNameAttribute(text(member(object, "name")));
    readKeyedTexts(member(object, "values"),
                   [&field](const std::string &key, std::string value) {
                       field.setValue(key, std::move(value));
                   });
    readTexts(member(object, "associated_texts"),
              [&field](std::string value) { field.addAssociatedText(std::move(value)); });
    readTexts(member(object, "probable_associated_texts"),
              [&field](std::string value) { field.addProbableAssociatedText(std::move(value)); });
    field.setDelayAfterFocus(delay(member(object, "delay_after_focus")));
    field.setDelayBeforeBlurring(delay(member(object, "delay_before_blurring")));
    const Json::Value &next = member(object, "delay_before_next_field");
    // The newer key wins when it holds a usable delay; otherwise the older "delay" key is read,
    // and the delay is 0 when neither is usable.
    field.setDelayBeforeNextField(delay(isDelay(next) ? next : member(object, "delay")));
}

void readDetection(const std::string &name, const Json::Value &object, DDSField &field)
{
    const int purpose = FieldPurpose::fromString(name);
    const int score = integer(member(object, "score"));
    // These two purposes carry a custom value instead of links.
    if (purpose == FieldPurpose::Javascript || purpose == FieldPurpose::Custom) {
        field.addDetection(purpose, score, text(member(object, "custom_value")));
        return;
    }
    const Json::Value &links = member(object, "links");
    // Links matter only for a field with option values, and those are read before the detections;
    // otherwise, or when there is no links member, the detection gets a score only.
    if (!field.hasMultipleValues() || links.isNull()) {
        field.addDetection(purpose, score);
        return;
    }
    Detection::Links read;
    readKeyedTexts(links, [&read](const std::string &key, std::string value) {
        read[key] = std::move(value);
    });
    field.addDetection(purpose, score, std::move(read));
}

void readDetections(const Json::Value &detections, DDSField &field)
{
    if (!detections.isObject())
        return;
    for (auto it = detections.begin(); it != detections.end(); ++it) {
        if (!it->isObject()) {
            report("A detection is not an json object, skipped.");
            continue;
        }
        readDetection(it.name(), *it, field);
    }
}

void readField(const Json::Value &object, DDSForm &form)
{
    // The field is appended before its members are checked, so a skippable or malformed object
    // still takes its place in the form.
    DDSField &field = form.addField(integer(member(object, "index")));
    field.setSkippable(boolean(member(object, "is_skippable")));
    // A skippable field keeps only its index, its flag and its detections.
    if (!field.isSkippable())
        readDescription(object, field);
    readDetections(member(object, "detections"), field);
}

// Calls read for each object of the list, with a message for the others.
template<typename Read>
void forEachObject(const Json::Value &list, const char *skipMessage, Read read)
{
    // For an object list, its member values are walked in key order.
    for (const Json::Value &element : list) {
        if (element.isObject())
            read(element);
        else
            report(skipMessage);
    }
}

// The objects of a list behind a count, which only opens the gate.
template<typename Read>
void readCountedList(const Json::Value &object, const char *countKey, const char *listKey,
                     const char *notListMessage, const char *skipMessage, Read read)
{
    if (!isPositiveCount(member(object, countKey)))
        return;
    const Json::Value &list = member(object, listKey);
    if (!isList(list)) {
        report(notListMessage);
        return;
    }
    forEachObject(list, skipMessage, read);
}

void readForm(const Json::Value &object, DDSFrame &frame)
{
    DDSForm &form = frame.addForm(integer(member(object, "index")));
    form.setSkippable(boolean(member(object, "is_skippable")));
    readCountedList(object, "fields_count", "fields", "\"fields\" is not an json array/object.",
                    "A field is not an json object, skipped.",
                    [&form](const Json::Value &field) { readField(field, form); });
}

void readFrame(const Json::Value &object, DDS &dds)
{
    DDSFrame &frame = dds.addFrame(integer(member(object, "index")));
    frame.setSkippable(boolean(member(object, "is_skippable")));
    readCountedList(object, "forms_count", "forms", "\"forms\" is not an json array/object.",
                    "A form is not an json object, skipped.",
                    [&frame](const Json::Value &form) { readForm(form, frame); });
}

bool parse(const std::string &json, Json::Value &root)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = true;
    // Applies the nesting bound to the recursive reader.
    builder["stackLimit"] = kNestingLimit;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Errors are not collected; a parse failure shows only as false.
    return reader->parse(json.data(), json.data() + json.size(), &root, nullptr);
}

bool readRoot(const std::string &json, DDS &dds)
{
    Json::Value root;
    if (!parse(json, root)) {
        report("Unable to parse JSON.");
        return false;
    }
    // Empty objects and any root that is not an object, such as a list or a number, are refused.
    if (root.empty() || !root.isObject()) {
        report("JSON seems empty.");
        return false;
    }
    // The main address travels base64-encoded; the writer encodes it the same way.
    dds.setMainUrl(base64Decode(text(member(root, "main_url"))));
    dds.setUnitTestId(integer(member(root, "unit_test_id")));
    // The main address and test id are already set when a missing frames list makes this fail.
    const Json::Value &frames = member(root, "frames");
    if (!isList(frames)) {
        report("\"frames\" is not an json array or object. The parsing cannot continue !");
        return false;
    }
    forEachObject(frames, "A frame is not an json object, skipped.",
                  [&dds](const Json::Value &frame) { readFrame(frame, dds); });
    return true;
}

} // namespace

bool DDSJsonReader::read(const std::string &json, DDS &dds)
{
    try {
        return readRoot(json, dds);
    } catch (const Json::Exception &) {
        // Past the nesting limit the parser throws rather than failing.
        report("Unable to parse JSON.");
        return false;
    }
}
