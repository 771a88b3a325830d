/*
 * Builds a typing action, copying the text into its own string beside the modifier flags.
 */
#include "StringAction.h"

StringAction::StringAction(std::string_view text, bool shift, bool alt, bool control)
    : Action(String), text(text), shift(shift), alt(alt), control(control)
{
}
