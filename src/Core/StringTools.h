#ifndef STRINGTOOLS_H
#define STRINGTOOLS_H

#include <string>
#include <vector>

// Byte-string helpers for the code that works outside Qt types. Nothing here
// depends on the process locale: texts are UTF-8 bytes and only ASCII
// letters, digits and white space have a meaning.
class StringTools
{
public:
    StringTools() = delete;

    // Text brought in by a replacement is never searched again; an empty
    // search leaves the text as it is.
    static std::string replaceAll(const std::string &search, const std::string &replacement,
                                  const std::string &text);
    static std::string toLower(const std::string &text);
    static std::string toUpper(const std::string &text);
    // A text made only of white space comes back unchanged.
    static std::string trim(const std::string &text);
    // The bytes between the first two delimiters; empty with fewer than two.
    static std::string between(const std::string &text, char delimiter);
    // Drops the first and last byte of a text longer than 2 bytes.
    static std::string stripEnds(std::string text);
    // 0 when the text does not start with a number that fits an int.
    static int toInt(const std::string &text);
    static std::string toString(int value);
    // Empty pieces are dropped; an empty separator gives the whole text.
    static std::vector<std::string> split(const std::string &separator, const std::string &text);
};

#endif // STRINGTOOLS_H
