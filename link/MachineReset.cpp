#include "link/MachineReset.h"

#include "link/MachineProtocol.h"

namespace velisto::link {

MachineReset::MachineReset(MachineChannel &channel, MachineState &machine) : channel_(channel), machine_(machine) {}

void MachineReset::begin()
{
    if (machine_.waitsForResetMessage) {
        // A hard or soft limit: the machine drops a reset that comes before
        // it says it takes one.
        phase_ = Phase::Message;
        channel_.await(boundMs());
        return;
    }
    send();
}

void MachineReset::send()
{
    phase_ = Phase::StartUp;
    try {
        channel_.sendByte(machine::kStopByte);
    } catch (const LinkError &e) {
        phase_ = Phase::Off;
        dropped(e);
        return;
    }
    machine_.resetSent();
    channel_.await(boundMs());
}

void MachineReset::mayGo()
{
    if (phase_ == Phase::Message)
        send();
}

bool MachineReset::silent()
{
    if (phase_ == Phase::Message) {
        send(); // the message never came: the reset goes all the same
        return true;
    }
    phase_ = Phase::Off;
    machine_.unanswered();
    return false;
}

} // namespace velisto::link
