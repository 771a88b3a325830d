/*
 * Builds a pause action, cutting any delay above MaximumDelay down to it.
 */
#include "DelayAction.h"

#include <algorithm>

DelayAction::DelayAction(int delay)
    : Action(Delay), delay(std::min(delay, MaximumDelay))
{
}
