// Detection documents come from page scripts and from the service. Any text
// is read without an exception leaving the reader, and a refused one adds no
// frame. Whatever the structure then holds is written as JSON that the
// library reads strictly, in the library's own compact form, with every text
// valid UTF-8 once read; that text reads back without a message into a
// structure that writes it again byte for byte.
#include "FuzzSupport.h"

#include "DDS.h"

#include <json/json.h>

#include <exception>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

QString shown(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF, nothing
// cut short.
bool isValidUtf8(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else
            return false;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        if (text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

// Every member name and every text of the document, as the library decoded
// them from their escapes.
void checkTexts(const Json::Value &value, const std::string &written)
{
    if (value.isString()) {
        FUZZ_CHECK(isValidUtf8(value.asString()), shown(written));
        return;
    }
    if (value.isObject()) {
        for (const std::string &name : value.getMemberNames())
            FUZZ_CHECK(isValidUtf8(name), shown(written));
    }
    if (value.isObject() || value.isArray()) {
        for (const Json::Value &element : value)
            checkTexts(element, written);
    }
}

// What JsonCpp accepts at its strictest: no comments, no duplicate names,
// nothing after the document.
bool readStrictly(const std::string &text, Json::Value &root)
{
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    } catch (const Json::Exception &) {
        return false;
    }
}

std::string libraryText(const Json::Value &root)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    return Json::writeString(builder, root) + "\n";
}

bool readWithoutThrowing(DDS &dds, const std::string &json)
{
    try {
        return dds.fromJSON(json);
    } catch (const std::exception &exception) {
        Fuzz::fail("no exception out of the reader", __FILE__, __LINE__, QString::fromUtf8(exception.what()));
    }
}

std::string writtenWithoutThrowing(const DDS &dds)
{
    try {
        return dds.toJSON(false);
    } catch (const std::exception &exception) {
        Fuzz::fail("no exception out of the writer", __FILE__, __LINE__, QString::fromUtf8(exception.what()));
    }
}

// Reads the text with the messages of the reader kept in messages.
bool readListening(DDS &dds, const std::string &json, std::string &messages)
{
    std::ostringstream stream;
    std::streambuf *const previous = std::cerr.rdbuf(stream.rdbuf());
    const bool read = readWithoutThrowing(dds, json);
    std::cerr.rdbuf(previous);
    messages = stream.str();
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string document(reinterpret_cast<const char *>(data), size);
    DDS dds(0);
    if (!readWithoutThrowing(dds, document))
        FUZZ_CHECK(dds.getFrames().empty(), shown(document));

    const std::string written = writtenWithoutThrowing(dds);
    FUZZ_CHECK(isValidUtf8(written), shown(written));
    Json::Value root;
    FUZZ_CHECK(readStrictly(written, root) && root.isObject(), shown(written));
    checkTexts(root, written);
    FUZZ_CHECK(libraryText(root) == written, shown(written));

    DDS reread(0);
    std::string messages;
    FUZZ_CHECK(readListening(reread, written, messages), shown(written));
    FUZZ_CHECK(messages.empty(), shown(messages));
    FUZZ_CHECK(writtenWithoutThrowing(reread) == written, shown(written));
    return 0;
}
