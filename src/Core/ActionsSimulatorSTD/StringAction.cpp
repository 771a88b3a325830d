#include "StringAction.h"

#include <utility>

StringAction::StringAction(std::string text, bool shift, bool alt, bool control)
    : Action(String), text(std::move(text)), shift(shift), alt(alt), control(control)
{
}
