#include "JsonTextWriter.h"

#include <utility>

namespace {

// The code point of the (valid) UTF-8 sequence at text[i]; i moves past it.
unsigned decodeUtf8(const std::string &text, size_t &i)
{
    const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned lead = byte(i);
    // The length comes from the lead byte alone, and the mask keeps only its payload bits: for C3
    // A9 the lead gives 0x03, then (3 << 6) | 0x29 = 0xE9.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    unsigned code = lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k)
        code = (code << 6) | (byte(i + k) & 0x3F);
    i += length;
    return code;
}

} // namespace

void JsonTextWriter::beginObject()
{
    separate();
    m_text += '{';
    m_empty.push_back(true);
}

void JsonTextWriter::endObject()
{
    m_text += '}';
    m_empty.pop_back();
}

void JsonTextWriter::beginArray()
{
    separate();
    m_text += '[';
    m_empty.push_back(true);
}

void JsonTextWriter::endArray()
{
    m_text += ']';
    m_empty.pop_back();
}

void JsonTextWriter::key(const std::string &name)
{
    separate();
    appendQuoted(name);
    m_text += ':';
    m_afterKey = true;
}

void JsonTextWriter::value(const std::string &text)
{
    separate();
    appendQuoted(text);
}

void JsonTextWriter::value(bool flag)
{
    separate();
    m_text += flag ? "true" : "false";
}

void JsonTextWriter::value(int number)
{
    separate();
    m_text += std::to_string(number);
}

void JsonTextWriter::value(std::uint64_t number)
{
    separate();
    m_text += std::to_string(number);
}

std::string JsonTextWriter::takeText()
{
    // The moved-from string is cleared explicitly, because its contents after a move are
    // unspecified.
    std::string text = std::move(m_text);
    m_text.clear();
    m_empty.clear();
    m_afterKey = false;
    return text;
}

void JsonTextWriter::separate()
{
    // A value right after its key takes no comma, and this consumes the flag.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // Items at the top level take no comma.
    if (m_empty.empty())
        return;
    if (!m_empty.back())
        m_text += ',';
    m_empty.back() = false;
}

void JsonTextWriter::appendQuoted(const std::string &text)
{
    m_text += '"';
    size_t i = 0;
    while (i < text.size()) {
        // Runs of plain ASCII go in at once.
        size_t plain = i;
        while (plain < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[plain]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                break;
            ++plain;
        }
        m_text.append(text, i, plain - i);
        i = plain;
        if (i == text.size())
            break;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': m_text += "\\\""; ++i; continue;
        case '\\': m_text += "\\\\"; ++i; continue;
        case '\b': m_text += "\\b"; ++i; continue;
        case '\f': m_text += "\\f"; ++i; continue;
        case '\n': m_text += "\\n"; ++i; continue;
        case '\r': m_text += "\\r"; ++i; continue;
        case '\t': m_text += "\\t"; ++i; continue;
        default: break;
        }
        if (c < 0x80) {
            appendEscape(c);
            ++i;
            continue;
        }
        const unsigned code = decodeUtf8(text, i);
        if (code < 0x10000) {
            appendEscape(code);
        } else {
            appendEscape(0xD800 + ((code - 0x10000) >> 10));
            appendEscape(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    m_text += '"';
}

void JsonTextWriter::appendEscape(unsigned codeUnit)
{
    static const char hex[] = "0123456789abcdef";
    m_text += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        m_text += hex[(codeUnit >> shift) & 0xF];
}
