#ifndef JSONTEXTWRITER_H
#define JSONTEXTWRITER_H

#include <cstdint>
#include <string>
#include <vector>

// Writes JSON text as it goes, in the compact form of the JSON library (no
// white space; characters outside ASCII and controls as lower-case \u
// escapes), without building a value tree first.
//
// The caller writes each object's members in the order they are to appear,
// and gives texts as valid UTF-8.
class JsonTextWriter
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the object member whose value comes next.
    void key(const std::string &name);

    void value(const std::string &text);
    void value(bool flag);
    void value(int number);
    void value(std::uint64_t number);

    const std::string &getText() const { return m_text; }
    std::string takeText();

private:
    void separate();
    void appendQuoted(const std::string &text);
    void appendEscape(unsigned codeUnit);

    std::string m_text;
    // Per open object or array: whether nothing was written in it yet.
    std::vector<bool> m_empty;
    bool m_afterKey = false;
};

#endif // JSONTEXTWRITER_H
