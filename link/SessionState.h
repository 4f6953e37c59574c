#pragma once
// What the engraver session is doing: one value. Each button and each
// thing the machine says is handled by it, and the status line is derived
// from it and from the machine's state.
namespace velisto::link {

enum class Doing {
    Idle,
    Calibrating,          // the wait calibration alone ("待ち時間")
    // The connect, in its order.
    ConnectCalibrating,   // the wait calibration, before the link opens
    Opening,              // the link is open, not yet carrying bytes (a Bluetooth socket connecting)
    ReadingStartUp,       // what the machine says when it is opened
    AskingSettings,       // "$$" in flight
    ResettingForSettings, // "$$" got nothing: the reset sent, its start-up line awaited
    AskingSettingsAgain,  // "$$" in flight after that reset: no second reset
    Settling,             // the pause between "$$"'s answer and the connect's homing
    // A job's lines go out (the connect's homing is a job too).
    Streaming,
    WaitingOutHold, // the job sends nothing while the machine is held
    // A reset is read to its start-up line; what follows it.
    ResettingToReport, // the job's message (a line nobody answered)
    ResettingToStop,   // "停止"
    ResettingToHome,   // "機械原点" on a locked machine: homing follows
};

// The connect's steps before its homing.
constexpr bool connectStep(Doing d) { return d >= Doing::ConnectCalibrating && d <= Doing::Settling; }
// A job runs: its lines go out, or wait for the machine.
constexpr bool jobRuns(Doing d) { return d == Doing::Streaming || d == Doing::WaitingOutHold; }
// A reset is being read.
constexpr bool resetting(Doing d) { return d == Doing::ResettingForSettings || d >= Doing::ResettingToReport; }
// What the machine says goes to the link log: the connect reads it.
constexpr bool connectReads(Doing d) { return d >= Doing::ReadingStartUp && d <= Doing::AskingSettingsAgain; }

} // namespace velisto::link
