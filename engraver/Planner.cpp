/*
 * Keeps a queue of straight moves and times the front one against the caller's clock. append turns
 * a target into a block with its speed, acceleration and corner limit. replan then works back from
 * a final stop to find how fast the front block may leave, and profile lays out its speed-up,
 * cruise and slow-down. hold swaps that profile for slowDown. nextEvent and advance end blocks one
 * by one, each next block entering at the speed carried over. position and speed read the front
 * profile through progress without changing it.
 */
#include "engraver/Planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engraver {

namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();
}

Planner::Planner(const Settings &settings, int blocks, double timeScale)
    : settings_(settings), blocks_(blocks), timeScale_(timeScale)
{
}

void Planner::append(const double target[3], bool rapid, double feed, double t)
{
    Block b;
    double d[3];
    double length2 = 0;
    bool steps = false;
    for (int a = 0; a < 3; ++a) {
        b.target[a] = target[a];
        d[a] = target[a] - planned_[a];
        length2 += d[a] * d[a];
        const double perMm = settings_.stepsPerMm(a);
        // Both ends are rounded to steps on each axis: at 250 steps/mm a 0.001 mm move is a
        // quarter step, so both ends mostly round to the same step.
        steps = steps || std::lround(target[a] * perMm) != std::lround(planned_[a] * perMm);
    }
    // planned_ moves on even when no block is made, so the next block's distance is measured from
    // this target.
    for (int a = 0; a < 3; ++a)
        planned_[a] = target[a];
    // A move shorter than a step is no block (GRBL plans it as nothing).
    if (!steps)
        return;
    b.length = std::sqrt(length2);
    double rate = kNever, accel = kNever;
    for (int a = 0; a < 3; ++a) {
        b.unit[a] = b.length > 0 ? d[a] / b.length : 0;
        const double u = std::fabs(b.unit[a]);
        if (u > 1e-12) {
            // Each axis bounds the speed along the line by its limit over its share of the
            // direction: 1000/60 mm/s on X with a unit of 0.6 on X allows about 27.8 mm/s.
            rate = std::min(rate, settings_.rate(a) / u);
            accel = std::min(accel, settings_.acceleration(a) / u);
        }
    }
    b.nominal = rapid ? rate : std::min(rate, feed / 60.0);
    // The floor keeps a zero acceleration setting from dividing by zero in the profile.
    b.accel = std::max(accel, 1e-3);
    if (queue_.empty()) {
        b.junctionMax = 0;
    } else {
        // The corner: the tighter it turns, the slower it is taken.
        const double cosTheta = -(lastUnit_[0] * b.unit[0] + lastUnit_[1] * b.unit[1] + lastUnit_[2] * b.unit[2]);
        double vj;
        if (cosTheta > 0.999999) {
            vj = 0;
        } else if (cosTheta < -0.999999) {
            vj = kNever;
        } else {
            const double sinHalf = std::sqrt(0.5 * (1 - cosTheta));
            const double a = std::min(b.accel, queue_.back().accel);
            // At a right angle sinHalf is about 0.707, so with 10 mm/s² and a deviation of 0.010
            // vj is sqrt(10 * 0.010 * 2.414), about 0.49 mm/s.
            vj = std::sqrt(a * settings_.junctionDeviation() * sinHalf / (1 - sinHalf));
        }
        b.junctionMax = std::min({vj, b.nominal, lastNominal_});
    }
    for (int a = 0; a < 3; ++a)
        lastUnit_[a] = b.unit[a];
    lastNominal_ = b.nominal;
    queue_.push_back(b);
    // An idle planner starts the new block from standing; in a hold the block only waits.
    if (motion_ == Motion::Idle) {
        motion_ = Motion::Run;
        start(t, 0);
    } else if (motion_ == Motion::Run) {
        replan(t);
    }
}

void Planner::hold(double t)
{
    if (motion_ == Motion::Idle) {
        motion_ = Motion::Held;
    } else if (motion_ == Motion::Run) {
        Block &f = queue_.front();
        double s = 0, v = 0;
        // The tool's present distance and speed become the start of the slow-down.
        progress(f, t, s, v);
        motion_ = Motion::Stopping;
        slowDown(f, t, s, v);
    }
}

void Planner::cycleStart(double t)
{
    if (motion_ != Motion::Held)
        return;
    if (queue_.empty()) {
        motion_ = Motion::Idle;
        return;
    }
    motion_ = Motion::Run;
    Block &f = queue_.front();
    // A block queued while the hold stood begins from its start; a block stopped inside keeps its
    // s0 and goes on from standing.
    if (!f.started) {
        start(t, 0);
    } else {
        f.t0 = t;
        f.v0 = 0;
        replan(t);
    }
}

double Planner::nextEvent() const
{
    if ((motion_ == Motion::Run || motion_ == Motion::Stopping) && !queue_.empty() && queue_.front().started)
        return endTime(queue_.front());
    return kNever;
}

void Planner::advance(double t)
{
    Block &f = queue_.front();
    if (f.endsShort) {
        // The hold stands inside the block: the rest waits for the cycle start.
        double s = 0, v = 0;
        progress(f, t, s, v);
        f.endsShort = false;
        f.t0 = t;
        f.s0 = s;
        f.v0 = f.peak = f.exitSpeed = 0;
        f.tAccel = f.tCruise = f.tDecel = 0;
        motion_ = Motion::Held;
        return;
    }
    const double exit = f.exitSpeed;
    for (int a = 0; a < 3; ++a)
        position_[a] = f.target[a];
    queue_.pop_front();
    // A block that ends still moving hands the hold to the next block, where start sees Stopping
    // and calls slowDown.
    if (motion_ == Motion::Stopping && (queue_.empty() || exit <= 0)) {
        motion_ = Motion::Held;
    } else if (queue_.empty()) {
        motion_ = Motion::Idle;
    } else {
        // The next block enters at the lower of the carried speed and its own corner limit.
        start(t, std::min(exit, queue_.front().junctionMax));
    }
}

void Planner::stop(double t)
{
    // Read before clearing, since the position comes from the front block's profile.
    const std::array<double, 3> p = position(t);
    queue_.clear();
    place(p);
    motion_ = Motion::Idle;
}

void Planner::place(const std::array<double, 3> &p)
{
    for (int a = 0; a < 3; ++a)
        position_[a] = planned_[a] = p[a];
}

std::array<double, 3> Planner::position(double t) const
{
    std::array<double, 3> p = {position_[0], position_[1], position_[2]};
    if (!queue_.empty() && queue_.front().started) {
        const Block &f = queue_.front();
        double s = 0, v = 0;
        progress(f, t, s, v);
        for (int a = 0; a < 3; ++a)
            p[a] = f.start[a] + f.unit[a] * s;
    }
    return p;
}

double Planner::speed(double t) const
{
    if (queue_.empty() || !queue_.front().started)
        return 0;
    double s = 0, v = 0;
    progress(queue_.front(), t, s, v);
    return v;
}

void Planner::start(double t, double entry)
{
    Block &f = queue_.front();
    f.started = true;
    for (int a = 0; a < 3; ++a)
        f.start[a] = f.target[a] - f.unit[a] * f.length;
    f.t0 = t;
    f.s0 = 0;
    f.v0 = entry;
    if (motion_ == Motion::Stopping)
        slowDown(f, t, 0, entry);
    else
        replan(t);
}

// The fastest speed the block in motion may leave with, from the last block
// planned (which must be able to stop) backwards; its profile from where it
// is now.
void Planner::replan(double t)
{
    if (motion_ != Motion::Run || queue_.empty() || !queue_.front().started)
        return;
    double exitMax = 0;
    // From the last block, which must end standing, each block may be entered no faster than its
    // corner and than braking over its length allows. Corner 20, acceleration 10 and length 5
    // behind the front give min(20, sqrt(0 + 100)) = 10. With one block queued, the front must
    // stop.
    for (size_t k = queue_.size() - 1; k >= 1; --k) {
        const Block &b = queue_[k];
        exitMax = std::min(b.junctionMax, std::sqrt(exitMax * exitMax + 2 * b.accel * b.length));
    }
    Block &f = queue_.front();
    double s = f.s0, v = f.v0;
    // Only past t0: a block started at t keeps its s0 and v0.
    if (t > f.t0)
        progress(f, t, s, v);
    profile(f, std::max(t, f.t0), s, v, exitMax);
}

void Planner::profile(Block &b, double t, double s, double v, double exit) const
{
    const double a = b.accel;
    const double r = std::max(0.0, b.length - s);
    // The exit lies between braking and accelerating over the whole remaining distance r.
    exit = std::min(exit, std::sqrt(v * v + 2 * a * r));
    exit = std::max(exit, std::sqrt(std::max(0.0, v * v - 2 * a * r)));
    // Where rising and falling speeds meet, capped at nominal. With a = 100, r = 10, v = exit = 0
    // and nominal 20, they would meet at 31.6, so the peak is 20. That gives 2 mm to speed up and
    // 2 to slow down, 0.2 s each, and 0.3 s cruising.
    double peak = std::min(b.nominal, std::sqrt((2 * a * r + v * v + exit * exit) / 2));
    // Keeps the phase times from going negative when entry or exit is above the peak.
    peak = std::max({peak, v, exit});
    b.t0 = t;
    b.s0 = s;
    b.v0 = v;
    b.exitSpeed = exit;
    b.peak = peak;
    const double sa = (peak * peak - v * v) / (2 * a);
    const double sd = (peak * peak - exit * exit) / (2 * a);
    b.tAccel = (peak - v) / a;
    b.tDecel = (peak - exit) / a;
    b.tCruise = peak > 0 ? std::max(0.0, r - sa - sd) / peak : 0;
}

// A hold: from distance s at speed v down as fast as the block allows, to a
// stop inside it or to its end at what speed is left.
void Planner::slowDown(Block &b, double t, double s, double v) const
{
    const double a = b.accel;
    const double r = std::max(0.0, b.length - s);
    b.t0 = t;
    b.s0 = s;
    b.v0 = b.peak = v;
    b.tAccel = b.tCruise = 0;
    // Braking from v = 10 at a = 100 needs 0.5 mm, so with r = 1 it stops inside after 0.1 s.
    b.endsShort = v * v < 2 * a * r;
    b.exitSpeed = b.endsShort ? 0 : std::sqrt(std::max(0.0, v * v - 2 * a * r));
    b.tDecel = (v - b.exitSpeed) / a;
}

double Planner::endTime(const Block &b) const
{
    return b.t0 + (b.tAccel + b.tCruise + b.tDecel) * timeScale_;
}

void Planner::progress(const Block &b, double t, double &s, double &v) const
{
    // A standing hold is at s0 with no speed, whatever t is.
    if (motion_ == Motion::Held) {
        s = b.s0;
        v = 0;
        return;
    }
    const double a = b.accel;
    const double total = b.tAccel + b.tCruise + b.tDecel;
    // A time scale of 0 puts every block at its end at once.
    const double tau = timeScale_ > 0 ? std::clamp((t - b.t0) / timeScale_, 0.0, total) : total;
    if (tau < b.tAccel) {
        v = b.v0 + a * tau;
        s = b.s0 + b.v0 * tau + a * tau * tau / 2;
    } else if (tau < b.tAccel + b.tCruise) {
        v = b.peak;
        s = b.s0 + (b.peak * b.peak - b.v0 * b.v0) / (2 * a) + b.peak * (tau - b.tAccel);
    } else {
        const double u = tau - b.tAccel - b.tCruise;
        v = b.peak - a * u;
        s = b.s0 + (b.peak * b.peak - b.v0 * b.v0) / (2 * a) + b.peak * b.tCruise + b.peak * u - a * u * u / 2;
    }
    // A finished block is set to its exact end and exit, hiding rounding in the phase sums; a
    // short block keeps the distance it reached.
    if (tau >= total && !b.endsShort) {
        s = b.length;
        v = b.exitSpeed;
    }
    s = std::min(s, b.length);
}

} // namespace engraver
