#pragma once
// The machine's motion: GRBL's planner in short. Each block runs at its
// nominal speed with the axes' accelerations, enters at the speed the block
// before left with and leaves as fast as the corner to the next block and
// the blocks still planned (which must always be able to stop) allow. A
// feed hold slows the tool to a stop at the same accelerations and keeps
// the rest planned until the cycle starts again.
//
// Times are seconds on the caller's clock; machine times (moves) are scaled
// by the time scale (0: every move ends at once).
#include "engraver/Settings.h"

#include <array>
#include <deque>

namespace engraver {

class Planner {
public:
    enum class Motion {
        Idle,     // nothing planned, nothing held
        Run,      // the front block moves
        Stopping, // a feed hold slows the tool down ("Hold:0")
        Held,     // a feed hold stands ("Hold:1"): planned blocks wait
    };

    Planner(const Settings &settings, int blocks, double timeScale);

    Motion motion() const { return motion_; }
    int freeBlocks() const { return blocks_ - int(queue_.size()); }
    bool empty() const { return queue_.empty(); }
    // Where the last planned move ends, machine millimetres.
    const double *planned() const { return planned_; }

    // Plans a move to `target` (machine millimetres) at `feed` mm/min (a
    // rapid at the axes' rates). A move shorter than a step takes no block.
    // The caller checks for room first.
    void append(const double target[3], bool rapid, double feed, double t);

    // The feed hold and the cycle start: a hold while moving slows to a stop
    // (Stopping, then Held), a hold with nothing moving stands at once; the
    // cycle start goes on only from a hold that stands (as in GRBL, it is
    // ignored while the tool still slows down).
    void hold(double t);
    void cycleStart(double t);

    // When the motion next changes by itself (a block ends, a hold stands);
    // infinity: never.
    double nextEvent() const;
    // Takes the change due at `t` (nextEvent()).
    void advance(double t);

    // Everything stops where it is at `t`; what was planned is gone.
    void stop(double t);
    // The tool stands at `p` (after homing, after a power-up).
    void place(const std::array<double, 3> &p);

    // Where the tool is at `t`, machine millimetres, and its speed, mm/s.
    std::array<double, 3> position(double t) const;
    double speed(double t) const;

private:
    struct Block {
        double target[3] = {0, 0, 0};
        double unit[3] = {0, 0, 0};
        double length = 0;
        double nominal = 0;     // mm/s
        double accel = 0;       // mm/s²
        double junctionMax = 0; // highest entry speed at the corner with the block before
        // The profile of the block in motion: from distance s0 at speed v0
        // (at time t0) up to `peak`, on at it, and down to leave at
        // exitSpeed; a block a hold stops inside ends short at speed 0.
        bool started = false;
        bool endsShort = false;
        double t0 = 0, s0 = 0, v0 = 0, exitSpeed = 0, peak = 0;
        double tAccel = 0, tCruise = 0, tDecel = 0; // machine seconds
        double start[3] = {0, 0, 0};
    };

    void start(double t, double entry);
    void replan(double t);
    void profile(Block &b, double t, double s, double v, double exit) const;
    void slowDown(Block &b, double t, double s, double v) const;
    double endTime(const Block &b) const;
    void progress(const Block &b, double t, double &s, double &v) const;

    const Settings &settings_;
    const int blocks_;
    const double timeScale_;
    Motion motion_ = Motion::Idle;
    std::deque<Block> queue_;
    double planned_[3] = {0, 0, 0};  // where the last planned move ends
    double position_[3] = {0, 0, 0}; // where the tool stands when nothing moves
    double lastUnit_[3] = {0, 0, 0};
    double lastNominal_ = 0;
};

} // namespace engraver
