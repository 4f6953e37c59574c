#pragma once
// How long the machine may take before it answers a line: GRBL plans up to
// 15 moves ahead and holds a line's "ok" while its planner is full, and
// M3, M5 and G92 wait for all motion to end. The moves are timed from the
// rates and accelerations the machine reported for "$$" ($110-$112 in
// mm/min, $120-$122 in mm/s²).
#include "link/LineInterpreter.h"

#include <QString>
#include <deque>

namespace velisto::link {

struct MachineRates {
    // GRBL's defaults until "$$" says otherwise.
    double rate[3] = {500, 500, 500};  // mm/min
    double accel[3] = {10, 10, 10};    // mm/s²
    enum class Read {
        Other,      // not a settings line
        Taken,      // a settings line (a rate or acceleration taken, or another setting)
        KeptDefault // a rate or acceleration no move can be timed by: the default stays
    };
    // Takes one settings line ("$110=1000.000"). A rate or acceleration is
    // taken only when it is a positive number whose moves take a finite time.
    Read read(const QString &settingLine);
};

// Seconds the machine takes for the move, accelerating from rest and
// braking to rest; rapid moves at the axes' rates, others at the feed.
// Always finite.
double machineSeconds(const MachinePosition &from, const MachinePosition &to, bool rapid, const MachineRates &rates);

// Milliseconds to wait for what takes the machine `seconds`: times the
// factor, rounded up, never below the floor, within a timer's range
// whatever the number.
qint64 replyBoundMs(double seconds, double factor, int floorMs);

// The moves the machine may still hold: the last 15 accepted lines that move.
class PlannedMoves {
public:
    static constexpr int kBlocks = 15;
    void accept(double seconds);
    void clear()
    {
        moves_.clear();
        total_ = 0;
    }
    double seconds() const { return total_; }

private:
    std::deque<double> moves_;
    double total_ = 0;
};

} // namespace velisto::link
