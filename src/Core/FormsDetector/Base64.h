#ifndef BASE64_H
#define BASE64_H

#include <string>

// The Base64 of the page addresses in the detection data (RFC 4648
// alphabet, "=" padding).

std::string base64Encode(const unsigned char *data, unsigned length);
std::string base64Encode(const std::string &data);

// Lenient: decoding stops at the end, at the first "=" or at the first
// character outside the alphabet (white space included), and keeps what
// came before. A last group of two or three characters gives one or two
// bytes, of one character nothing. Never fails; the result may be empty.
std::string base64Decode(const std::string &text);

#endif // BASE64_H
