#pragma once
// The machine's reset: the reset byte (held back after a hard or soft limit
// until the machine says it takes one), then the wait for its start-up
// line. A reset counts as done only when the start-up line has come; what
// follows it is the session's to say.
#include "link/MachineChannel.h"
#include "link/MachineState.h"

#include <functional>

namespace velisto::link {

class MachineReset {
public:
    MachineReset(MachineChannel &channel, MachineState &machine);
    MachineReset(const MachineReset &) = delete;
    MachineReset &operator=(const MachineReset &) = delete;

    // The bound of each wait (for the unlock message, for the start-up line).
    std::function<int()> boundMs = [] { return 10000; };
    std::function<void(const LinkError &)> dropped;

    bool running() const { return phase_ != Phase::Off; }
    // Sends the reset byte, or waits for the machine to take one.
    void begin();
    // "[MSG:Reset to continue]": a reset held back goes now.
    void mayGo();
    // The start-up line has come: the reset is done.
    void end() { phase_ = Phase::Off; }
    // The bound passed: true when the reset went anyway (the message never
    // came), false when the machine answered the reset with nothing.
    bool silent();

private:
    enum class Phase {
        Off,
        Message, // waits for "[MSG:Reset to continue]"
        StartUp, // the reset sent, its start-up line awaited
    };
    void send();

    MachineChannel &channel_;
    MachineState &machine_;
    Phase phase_ = Phase::Off;
};

} // namespace velisto::link
