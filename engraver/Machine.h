#pragma once
// The machine of velisto-engraver: a GRBL 1.1 controller in software. It takes
// the bytes that arrive on its serial line one at a time, answers in GRBL's
// reply forms and moves its tool in time. Its parts: the line reader (the
// receive and line buffers), the G-code parser, the planner (motion, feed
// hold), the settings, the "$" commands, the status report and the
// machine's own inputs; this class is the controller around them: its
// state, the realtime bytes (status report, feed hold, cycle start, reset)
// and the line waiting for its answer.
//
// Times are seconds on the caller's clock; the caller lets the machine run
// with advance() and asks nextEvent() when it next has something to do.
#include "engraver/GcodeParser.h"
#include "engraver/LineReader.h"
#include "engraver/MachineInputs.h"
#include "engraver/Planner.h"
#include "engraver/Settings.h"
#include "engraver/StatusReport.h"
#include "engraver/SystemCommands.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace engraver {

struct MachineOptions {
    double timeScale = 1;     // every machine time (moves, dwell) times this; 0: moves end at once
    double homingSeconds = 3; // how long the "$H" cycle takes, not scaled
    bool homing = true;       // $22 (soft limits, $20, need it)
    bool softLimits = true;   // $20
    double travel[3] = {150, 150, 40};
    int plannerBlocks = 15;
    // The machine's own hold button and reset input.
    InputPresses presses;
    // How long the controller takes to start again after a soft reset: what
    // the reset answers at once ("ALARM:3", the waiting line's "ok") is
    // written then, the start-up line this much later, not scaled.
    double restartSeconds = 0.005;
};

class Machine {
public:
    enum class State {
        Booting,         // in the boot loader: what arrives is lost
        Restarting,      // after a soft reset, up to the start-up line: no line
                         // is read and the realtime bytes wait for its end
        Ready,           // reads lines; moves as the planner says
        Alarm,           // locked: G-code answers "error:9" until "$H" or "$X"
        Homing,          // the "$H" cycle runs
        LimitStop,       // a line beyond the travel: a feed hold stops the tool first
        LimitAlarm,      // "ALARM:2" said: a reset now is dropped
        ResetToContinue, // "[MSG:Reset to continue]" said: nothing is read until the reset
    };

    explicit Machine(const MachineOptions &options = {});

    // Each line the machine took in, as it came ("<0x18>" for the stop byte).
    std::function<void(const std::string &)> onRecord;
    // Each move as it is planned (a move shorter than a step included).
    std::function<void(const Move &)> onMove;

    // One byte arriving on the serial line at `now`.
    void receive(unsigned char byte, double now);
    // Runs the machine up to `now`.
    void advance(double now);
    // When the machine next does something by itself; infinity: nothing.
    double nextEvent() const;
    // The device was opened at `now`. bootSeconds >= 0: the controller resets
    // (as a USB controller does when its port opens), loses what arrives for
    // that long and then prints its start-up line. freshEeprom: the first
    // start prints "error:7" and the settings first.
    void opened(double now, double bootSeconds, bool freshEeprom);
    // What the machine wrote since the last call.
    std::string takeOutput();

    // After this many answers the machine is switched off (-1: never).
    long answerLimit = -1;
    bool switchedOff() const { return off_; }

    // Where the tool is at `now`, machine millimetres.
    std::array<double, 3> position(double now) const { return planner_.position(now); }

private:
    // The line taken in and not yet answered: it waits for homing, or for
    // all motion to end, then dwells, then waits for room in the planner.
    struct Pending {
        enum class Stage { Homing, Motion, Dwell, Room } stage;
        Command command;
    };

    // Realtime requests that came while the controller could not take
    // them: "?" during homing, and what came while it restarted.
    struct Deferred {
        bool status = false;
        bool hold = false;
        bool reset = false;
    };

    void run(double t);
    void execute(const Line &line, double t);
    bool proceed(double t);
    int system(const std::string &line, double t);
    void endOfState(double t);
    void powerUp();
    void startUp();
    void softLimit(double t);
    void reset(double t, const char *record);
    void restarted(double t);
    void realtime(unsigned char byte, double t);
    void status(double t);
    void hold(double t);
    void cycleStart(double t);
    void input(double t);
    void answer(const std::string &text);
    void write(const std::string &text);

    const MachineOptions options_;
    Settings settings_;
    LineReader reader_;
    GcodeParser parser_;
    Planner planner_;
    SystemCommands commands_;
    StatusReport report_;
    MachineInputs inputs_;

    State state_ = State::Ready;
    double stateUntil_;    // when Booting, Restarting, Homing or LimitAlarm ends by itself
    double dwellUntil_;
    bool restartLocked_ = false; // Restarting: it starts again locked
    Deferred deferred_;
    std::optional<Pending> pending_;
    long linesTaken_ = 0;
    std::string out_;
    long answers_ = 0;
    bool off_ = false;
    bool bootFresh_ = false;
    bool eepromWritten_ = false;
};

} // namespace engraver
