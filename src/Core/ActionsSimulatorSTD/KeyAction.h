#ifndef KEYACTION_H
#define KEYACTION_H

#include "Action.h"

#include <string>
#include <string_view>

// One named key ("TAB", "ENTER"...), pressed and released with the flagged
// modifiers. The name is kept as given: the simulator decides what it means.
class KeyAction : public Action
{
public:
    KeyAction(std::string_view key, bool shift, bool alt, bool control);
    KeyAction(const KeyAction &) = default;
    KeyAction &operator=(const KeyAction &) = default;

    const std::string &getKey() const { return key; }
    bool isShiftPressed() const { return shift; }
    bool isAltPressed() const { return alt; }
    bool isControlPressed() const { return control; }

private:
    std::string key;
    bool shift;
    bool alt;
    bool control;
};

#endif // KEYACTION_H
