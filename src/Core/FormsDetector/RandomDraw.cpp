/*
 * Seeds a Mersenne Twister with a second count and keeps the top 15 bits of its first output.
 */
#include "RandomDraw.h"

#include "Clock.h"

#include <random>

int RandomDraw::perSecond()
{
    return forSecond(Clock::currentSecsSinceEpoch());
}

int RandomDraw::forSecond(std::int64_t seconds)
{
    std::mt19937 generator(static_cast<std::mt19937::result_type>(seconds));
    // The top bits: 32 - 17 leaves 15 bits, 0 to 32767.
    return static_cast<int>(generator() >> 17);
}
