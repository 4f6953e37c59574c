#include "link/MachineReset.h"

#include "link/EngraverMessages.h"
#include "link/MachineProtocol.h"

namespace velisto::link {

MachineReset::MachineReset(MachineChannel &channel, MachineState &machine) : channel_(channel), machine_(machine) {}

void MachineReset::begin(AfterReset after, const QString &message)
{
    after_ = after;
    message_ = message;
    if (machine_.waitsForResetMessage) {
        // A hard or soft limit: the machine drops a reset that comes before
        // it says it takes one.
        phase_ = Phase::Message;
        channel_.await(boundMs());
        changed();
        return;
    }
    sendNow();
}

bool MachineReset::send()
{
    try {
        channel_.sendByte(machine::kStopByte);
    } catch (const LinkError &e) {
        phase_ = Phase::Off;
        dropped(e);
        return false;
    }
    machine_.resetSent();
    channel_.await(boundMs());
    return true;
}

void MachineReset::sendNow()
{
    if (!send())
        return;
    phase_ = Phase::StartUp;
    changed();
}

bool MachineReset::heard(const Reply &r)
{
    if (phase_ != Phase::Message || r.text != QLatin1String(machine::kResetToContinue))
        return false;
    sendNow();
    return true;
}

bool MachineReset::restarted()
{
    if (!running())
        return false;
    channel_.forget();
    phase_ = Phase::Off;
    done(after_, message_);
    return true;
}

bool MachineReset::silent()
{
    switch (phase_) {
    case Phase::Message:
        sendNow(); // the message never came: the reset goes all the same
        return true;
    case Phase::StartUp:
        phase_ = Phase::Off;
        machine_.unanswered();
        failed(messages::resetUnanswered(message_, boundMs()));
        return true;
    default:
        return false;
    }
}

void MachineReset::stopPressed()
{
    if (after_ == AfterReset::Home)
        after_ = AfterReset::Stop;
}

} // namespace velisto::link
