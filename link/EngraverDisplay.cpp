/*
 * Builds the window's status line from the session's step, the machine state and the job, with a
 * held machine ranking above every step.
 */
#include "link/EngraverDisplay.h"

namespace velisto::link {

QString statusLine(Doing doing, const MachineState &machine, bool linkOpen, const EngraverJob &job,
                   const EngraverDisplay &display)
{
    // A hold counts only while the link is open; with the link closed, the step decides.
    if (linkOpen && machine.held())
        return machine.activity == MachineActivity::Door ? kDoorOpenText : kHeldText;
    switch (doing) {
    case Doing::ConnectCalibrating:
    case Doing::Opening:
        return kConnectCalibrationText;
    case Doing::ReadingStartUp:
        return kConnectListenText;
    case Doing::AskingSettings:
    case Doing::ResettingForSettings:
    case Doing::AskingSettingsAgain:
    case Doing::Settling:
        return kConnectSettingsText;
    case Doing::Streaming:
    case Doing::WaitingOutHold: {
        if (machine.homing)
            return kHomingText;
        const QString progress = job.progressText();
        // While streaming without an estimate, the line left by what ended last stays shown.
        return progress.isEmpty() ? display.lastLine : progress;
    }
    default:
        return display.lastLine;
    }
}

} // namespace velisto::link
