#ifndef RANDOMDRAW_H
#define RANDOMDRAW_H

#include <cstdint>

// The pseudo-random numbers of autofill values and of the random()
// expression: one draw from 0 to 32767, the same for every call within one
// second of the program clock. Each draw seeds a generator of its own, so that
// nothing touches the process-wide C generator other code relies on.
class RandomDraw
{
public:
    static constexpr int Max = 32767;

    RandomDraw() = delete;

    static int perSecond();
    // The draw of one whole second since the epoch.
    static int forSecond(std::int64_t seconds);
};

#endif // RANDOMDRAW_H
