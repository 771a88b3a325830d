#ifndef STRINGACTION_H
#define STRINGACTION_H

#include "Action.h"

#include <string>
#include <string_view>

// A text typed one character at a time, each with the flagged modifiers.
class StringAction : public Action
{
public:
    StringAction(std::string_view text, bool shift, bool alt, bool control);
    StringAction(const StringAction &) = default;
    StringAction &operator=(const StringAction &) = default;

    // UTF-8.
    const std::string &getText() const { return text; }
    bool isShiftPressed() const { return shift; }
    bool isAltPressed() const { return alt; }
    bool isControlPressed() const { return control; }

private:
    std::string text;
    bool shift;
    bool alt;
    bool control;
};

#endif // STRINGACTION_H
