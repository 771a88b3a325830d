#ifndef DELAYACTION_H
#define DELAYACTION_H

#include "Action.h"

// A pause in milliseconds.
class DelayAction : public Action
{
public:
    // No single pause may hold the simulator longer than this.
    static constexpr int MaximumDelay = 2500;

    // A longer pause is cut to the maximum, not refused.
    explicit DelayAction(int delay);
    DelayAction(const DelayAction &) = default;
    DelayAction &operator=(const DelayAction &) = default;

    int getDelay() const { return delay; }

private:
    int delay;
};

#endif // DELAYACTION_H
