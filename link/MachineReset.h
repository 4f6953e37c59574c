#pragma once
// The machine's reset and the reading of what it says after it: the reset
// byte (held back after a hard or soft limit until the machine says it
// takes one), then the wait for its start-up line. A reset counts as done
// only when the start-up line has come.
#include "link/MachineChannel.h"
#include "link/MachineState.h"

#include <QString>
#include <functional>

namespace velisto::link {

// What follows a reset's start-up line: the message that ended the job,
// the end of a stop (a note unless it cut a lift short), or homing.
enum class AfterReset { Report, Stop, Home };

class MachineReset {
public:
    MachineReset(MachineChannel &channel, MachineState &machine);
    MachineReset(const MachineReset &) = delete;
    MachineReset &operator=(const MachineReset &) = delete;

    // The bound of each wait (for the unlock message, for the start-up line).
    std::function<int()> boundMs = [] { return 10000; };
    std::function<void()> changed = [] {};
    // The start-up line came: what was to follow, and the message of the
    // job the reset ended.
    std::function<void(AfterReset, const QString &message)> done;
    // No start-up line within the bound.
    std::function<void(const QString &message)> failed;
    std::function<void(const LinkError &)> dropped;

    bool running() const { return phase_ != Phase::Off; }
    void begin(AfterReset after, const QString &message);
    // The reset byte and the wait for its start-up line, outside any reset
    // begun here (the connect's); false when the link dropped.
    bool send();
    // "[MSG:Reset to continue]": true when it let the reset go.
    bool heard(const Reply &r);
    // A start-up line: true when it ended the reset.
    bool restarted();
    // The bound passed: true when the reset handled it.
    bool silent();
    // "停止" while the reset is read: it is read to its end, and nothing
    // follows it.
    void stopPressed();
    void end() { phase_ = Phase::Off; }

private:
    enum class Phase {
        Off,
        Message, // waits for "[MSG:Reset to continue]"
        StartUp, // the reset sent, its start-up line awaited
    };
    void sendNow();

    MachineChannel &channel_;
    MachineState &machine_;
    Phase phase_ = Phase::Off;
    AfterReset after_ = AfterReset::Report;
    QString message_;
};

} // namespace velisto::link
