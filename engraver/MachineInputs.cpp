/*
 * lineTaken arms the reset and let-go times from the counted line, and take hands out each due
 * change once, with the reset first when both are due.
 */
#include "engraver/MachineInputs.h"

namespace engraver {

bool MachineInputs::lineTaken(long n, double t)
{
    if (n == presses_.resetAtLine)
        resetAt_ = t + presses_.resetSeconds;
    if (n != presses_.holdAtLine)
        return false;
    letGoAt_ = t + presses_.holdSeconds;
    return true;
}

MachineInputs::Event MachineInputs::take(double t)
{
    if (t >= resetAt_) {
        resetAt_ = kNever;
        return Event::Reset;
    }
    if (t >= letGoAt_) {
        letGoAt_ = kNever;
        return Event::LetGoOfHold;
    }
    return Event::None;
}

} // namespace engraver
