#ifndef RANDOMACTION_H
#define RANDOMACTION_H

#include "Action.h"

// A random whole number typed as text. The bounds are kept as given, in
// whatever order: the simulator's formula gives reversed bounds a meaning.
class RandomAction : public Action
{
public:
    RandomAction(int min, int max);
    RandomAction(const RandomAction &) = default;
    RandomAction &operator=(const RandomAction &) = default;

    int getMin() const { return min; }
    int getMax() const { return max; }

private:
    int min;
    int max;
};

#endif // RANDOMACTION_H
