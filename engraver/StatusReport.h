#pragma once
// The realtime status report as GRBL 1.1 words it:
// "<State|MPos:x,y,z|Bf:blocks,bytes|FS:feed,speed>", with "|WCO:x,y,z" in
// the first report after a reset and whenever the work offset has changed.
#include <array>
#include <cstddef>
#include <string>

namespace engraver {

struct MachineReport {
    std::string state;               // "Idle", "Run", "Hold:0", "Hold:1", "Home", "Alarm"
    std::array<double, 3> position;  // machine millimetres
    int freeBlocks = 0;
    size_t freeBytes = 0;
    double feed = 0;                 // mm/min
    double spindle = 0;
    const double *offset = nullptr;  // the G92 offset, three values
};

class StatusReport {
public:
    // The report's line, without its line end.
    std::string text(const MachineReport &r);
    // The controller reset: its next report shows the work offset.
    void controllerReset() { wcoShown_ = false; }

private:
    bool wcoShown_ = false;
    double wcoShownOffset_[3] = {0, 0, 0};
};

} // namespace engraver
