#include "link/EngraverCommands.h"

#include "link/EngraverMessages.h"
#include "link/MachineCommands.h"

namespace velisto::link {

// ---- Creation and activation.

void EngraverCommands::FormCreate(int previewSide) { create(previewSide); }

void EngraverCommands::FormActivate()
{
    // A running stream keeps its queue: an activation must not cut a job
    // short without the stop byte and the closing "M5".
    if (jobRuns(doing_))
        return;
    soshin_naiyo.clear();
    soshin_naiyoIndex = -1;
}

// ---- The machine's commands but "彫刻" and "停止" (with the session):
// each refused first as the window says, then a job or a reset.

void EngraverCommands::Button14Click() { leave(Switch::EngraverEnd); }

void EngraverCommands::Button10Click() { leave(Switch::EngraverClose); }

void EngraverCommands::leave(Switch to)
{
    if (refusedWhileBusy())
        return;
    closeLink();
    hooks.route(to);
}

void EngraverCommands::Button13Click()
{
    if (!mayCommand())
        return;
    jobPasses();
    bladeUpNext_ = false;
    if (!machine_.locked) {
        startJob(JobKind::Home, homeCommand());
        return;
    }
    // Locked after an alarm or a reset: the reset first, read to its
    // start-up line, then homing.
    preview_.clear(0xFFFFFFFF);
    display_.lastLine.clear();
    beginReset(Doing::ResettingToHome);
}

void EngraverCommands::Button4Click()
{
    if (!mayCommand())
        return;
    refuseWhileLocked();
    if (Button4Text() == kMountCaption) {
        const LineText mount = mountCommands(Edit1, Edit2, Edit3);
        jobPasses(); // refused before the toggle changes
        bladeUpNext_ = true;
        startJob(JobKind::Mount, mount);
    } else {
        jobPasses();
        bladeUpNext_ = false;
        startJob(JobKind::BladeUp, bladeUpCommand());
    }
}

void EngraverCommands::Button1Click()
{
    if (refusedWhileBusy())
        return;
    requireLink();
    startJob(JobKind::Plain, LineText(soshin_naiyo));
}

void EngraverCommands::Button5Click()
{
    if (refusedWhileBusy())
        return;
    channel_.readArrived();
}

// ---- The preview.

void EngraverCommands::Button11Click()
{
    if (jobRuns(doing_)) {
        refuse(messages::kPreviewWhileSending);
        return;
    }
    preview();
}

} // namespace velisto::link
