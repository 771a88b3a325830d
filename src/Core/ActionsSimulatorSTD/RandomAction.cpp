/*
 * Builds a random-number action, keeping both bounds unchecked and in the order given.
 */
#include "RandomAction.h"

RandomAction::RandomAction(int min, int max)
    : Action(Random), min(min), max(max)
{
}
