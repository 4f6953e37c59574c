#pragma once
// The machine's own inputs, pressed as the options say: the hold button
// (down when a given line has come, let go some seconds later) and the reset
// input (pressed some seconds after a given line has come). Each is pressed
// once; lines are counted as the controller takes them in, over every open
// and reset.
//
// Times are seconds on the controller's clock, real seconds (not scaled).
#include <limits>

namespace engraver {

struct InputPresses {
    long holdAtLine = 0; // 0: the hold button is never pressed
    double holdSeconds = 0;
    long resetAtLine = 0; // 0: the reset input is never pressed
    double resetSeconds = 0;
};

class MachineInputs {
public:
    enum class Event {
        None,
        LetGoOfHold, // the hold button comes up: a cycle start
        Reset,       // the reset input is pressed
    };

    explicit MachineInputs(const InputPresses &presses) : presses_(presses) {}

    // The n-th line has come at `t`; true when the hold button goes down now.
    bool lineTaken(long n, double t);
    // When an input next changes; infinity: never.
    double nextEvent() const { return letGoAt_ < resetAt_ ? letGoAt_ : resetAt_; }
    // The change due at `t` (nextEvent()), taken.
    Event take(double t);
    // The hold button's let-go is to be seen again at `t` (the tool still
    // slows down: the cycle start is taken once the hold stands).
    void letGoAgainAt(double t) { letGoAt_ = t; }
    // The controller reset: a hold button still down has nothing to resume.
    void controllerReset() { letGoAt_ = kNever; }

private:
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    const InputPresses presses_;
    double letGoAt_ = kNever;
    double resetAt_ = kNever;
};

} // namespace engraver
