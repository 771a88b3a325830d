#include "KeyAction.h"

#include <utility>

KeyAction::KeyAction(std::string key, bool shift, bool alt, bool control)
    : Action(Key), key(std::move(key)), shift(shift), alt(alt), control(control)
{
}
