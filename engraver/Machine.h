#pragma once
// The machine of velisto-engraver: a GRBL 1.1 controller in software. It takes
// the bytes that arrive on its serial line one at a time, answers in GRBL's
// reply forms and moves its tool in time: a receive buffer of 127 bytes that
// drops what does not fit, a line buffer of 80, a planner of 15 blocks with
// acceleration and cornering, commands that wait for motion to end, homing,
// soft limits, the realtime bytes and the reset byte.
//
// Times are seconds on the caller's clock; the caller lets the machine run
// with advance() and asks nextEvent() when it next has something to do.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engraver {

struct Move {
    bool rapid = false;
    double x = 0, y = 0, z = 0; // work coordinates at the end of the move
};

struct MachineOptions {
    double timeScale = 1;     // every machine time (moves, dwell) times this; 0: moves end at once
    double homingSeconds = 3; // how long the "$H" cycle takes, not scaled
    bool homing = true;       // $22 (soft limits, $20, need it)
    bool softLimits = true;   // $20
    double travel[3] = {150, 150, 40};
};

class Machine {
public:
    static constexpr int kPlannerBlocks = 15;
    static constexpr size_t kReceiveBytes = 127;
    static constexpr size_t kLineBytes = 80; // with its terminator: 79 characters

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

    // Lines answered ("ok" or "error:N") so far.
    long answers() const { return answers_; }
    // After this many answers the machine is switched off (-1: never).
    long answerLimit = -1;
    bool switchedOff() const { return off_; }

    // Where the tool is at `now`, machine millimetres.
    std::array<double, 3> position(double now) const;

private:
    struct Block {
        double target[3] = {0, 0, 0}; // machine millimetres
        double unit[3] = {0, 0, 0};
        double length = 0;
        double nominal = 0;     // mm/s
        double accel = 0;       // mm/s²
        double junctionMax = 0; // highest entry speed at the corner with the block before
        Move move;
        // The profile of the block in motion: from distance s0 at speed v0
        // (at time t0) up to its end, leaving at exitSpeed.
        bool started = false;
        double t0 = 0, s0 = 0, v0 = 0, exitSpeed = 0, peak = 0;
        double tAccel = 0, tCruise = 0, tDecel = 0; // machine seconds
        double start[3] = {0, 0, 0};
    };
    // A line taken in and not yet answered: it waits for motion to end, then
    // dwells, then for room in the planner.
    struct Pending {
        bool sync = false;
        double dwell = 0;
        bool dwelling = false;
        std::optional<Block> block;
        bool homing = false;
        bool programEnd = false;
    };
    struct Setting {
        int id;
        double value;
        bool decimals;
    };

    double setting(int id) const;
    void setSetting(int id, double value);
    std::string settingsText() const;

    void run(double t);
    void take(char c, double t);
    void execute(double t);
    void answer(const std::string &text);
    void write(const std::string &text);
    int system(double t);
    int gcode(double t);
    bool resume(double t);
    void reset(double t);
    void resetParser();
    void startUp();
    void softLimitAlarm(double t);
    void status(double t);
    void hold(double t);
    void cycleStart(double t);

    Block makeBlock(const double target[3], bool rapid, double feed) const;
    void append(Block b, double t);
    void startFront(double t, double entry);
    void replan(double t);
    void profile(Block &b, double t, double s, double v, double exit) const;
    double endTime(const Block &b) const;
    void progress(const Block &b, double t, double &s, double &v) const;
    void stopMotion(double t);

    MachineOptions options_;
    std::vector<Setting> settings_;
    std::string out_;
    long answers_ = 0;
    bool off_ = false;

    // Serial input and the line being read.
    std::deque<char> ring_;
    std::string raw_, line_;
    bool paren_ = false, semicolon_ = false, overflow_ = false;
    std::optional<Pending> pending_;

    // State.
    bool alarm_ = false;    // locked: G-code answers "error:9"
    bool critical_ = false; // after a limit: nothing is read until the reset
    bool hold_ = false;
    double bootUntil_;
    double homingUntil_;
    double dwellUntil_;
    bool bootFresh_ = false;
    bool eepromWritten_ = false;
    bool wcoShown_ = false;

    // Motion.
    std::deque<Block> planner_;
    double planned_[3] = {0, 0, 0}; // where the last planned move ends
    double position_[3] = {0, 0, 0}; // where the tool stands when nothing moves
    double lastUnit_[3] = {0, 0, 0};
    double lastNominal_ = 0;

    // The parser's modal state.
    double offset_[3] = {0, 0, 0}; // G92: work = machine - offset
    double feed_ = 0;              // mm/min
    double speed_ = 0;             // S
    int motion_ = 0;               // 0, 1, 80
    bool absolute_ = true;
    bool inches_ = false;
    int plane_ = 17;
    int coordinates_ = 54;
    int spindle_ = 5;
    int coolant_ = 9;
    int tool_ = 0;
};

} // namespace engraver
