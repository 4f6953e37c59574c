#pragma once
// The step every pinch zoom shares: how far the fingers moved apart since
// the gesture's last event.

namespace velisto {

// One zoom-gesture event with finger distance d: the change since the last
// event, or 0 for the first event of a gesture and for a shrink of 50 or
// more in one event (ignored). The last distance becomes d in every case.
inline int pinchChange(int &FLastDistance, int d, bool first)
{
    const int change = first ? 0 : d - FLastDistance;
    FLastDistance = d;
    return change > -50 ? change : 0;
}

} // namespace velisto
