/*
 * Encodes bytes to padded Base64 and decodes leniently, both by packing up to four six-bit groups
 * into the low 24 bits of an unsigned. The decoder looks each character up in a 256-entry table
 * built once on first use.
 */
#include "Base64.h"

#include <array>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kNotInAlphabet = 0xFF;

// Indexed by the unsigned byte, so that bytes of 0x80 and above are simply
// foreign characters.
std::array<unsigned char, 256> makeDecodeTable()
{
    std::array<unsigned char, 256> table;
    table.fill(kNotInAlphabet);
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

// Writes the given number of characters from a 24-bit group, most significant six bits first.
void appendGroup(std::string &out, unsigned bits, int characters)
{
    for (int i = 0; i < characters; ++i)
        out += kAlphabet[(bits >> (18 - 6 * i)) & 0x3F];
}

} // namespace

std::string base64Encode(const unsigned char *data, unsigned length)
{
    std::string out;
    // (length + 2) / 3 * 4 is the padded size, e.g. 5 bytes give 8 characters.
    out.reserve((length + 2) / 3 * 4);
    unsigned i = 0;
    // Tested as length - i, which cannot wrap because i never passes length, where i + 3 could for
    // lengths near the maximum.
    for (; length - i >= 3; i += 3)
        appendGroup(out, (data[i] << 16) | (data[i + 1] << 8) | data[i + 2], 4);
    const unsigned rest = length - i;
    if (rest == 0)
        return out;
    unsigned bits = data[i] << 16;
    if (rest == 2)
        bits |= data[i + 1] << 8;
    appendGroup(out, bits, static_cast<int>(rest) + 1);
    // One leftover byte gives two characters and two pads, e.g. "M" becomes "TQ=="; two leftover
    // bytes give three characters and one pad.
    out.append(3 - rest, '=');
    return out;
}

std::string base64Encode(const std::string &data)
{
    return base64Encode(reinterpret_cast<const unsigned char *>(data.data()),
                        static_cast<unsigned>(data.size()));
}

std::string base64Decode(const std::string &text)
{
    static const std::array<unsigned char, 256> table = makeDecodeTable();
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const unsigned char sextet = table[static_cast<unsigned char>(c)];
        // "=" is not in the table, so padding ends the loop like any other foreign character.
        if (sextet == kNotInAlphabet)
            break;
        bits = (bits << 6) | sextet;
        if (++count == 4) {
            out += static_cast<char>((bits >> 16) & 0xFF);
            out += static_cast<char>((bits >> 8) & 0xFF);
            out += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // Two characters carry one whole byte, three carry two.
    if (count >= 2) {
        // Shifts the partial group up as if zeros followed, e.g. "TQ" leaves count at 2 and yields
        // the single byte "M".
        bits <<= 6 * (4 - count);
        out += static_cast<char>((bits >> 16) & 0xFF);
        if (count == 3)
            out += static_cast<char>((bits >> 8) & 0xFF);
    }
    return out;
}
