/*
 * Builds a key action, copying the key name into its own string.
 */
#include "KeyAction.h"

KeyAction::KeyAction(std::string_view key, bool shift, bool alt, bool control)
    : Action(Key), key(key), shift(shift), alt(alt), control(control)
{
}
