#pragma once
// GRBL 1.1's G-code parser for the words this machine knows: it checks a
// line as GRBL does before anything changes, keeps the modal state (feed,
// units, distance mode, spindle, the G92 offset...) and says what the line
// asks of the machine.
#include <optional>
#include <string>

namespace engraver {

struct Move {
    bool rapid = false;
    double x = 0, y = 0, z = 0; // work coordinates at the end of the move
};

// What a good line asks of the machine, in the order it is done.
struct Command {
    bool sync = false;       // waits for all motion to end (spindle, coolant, dwell, offset, program end)
    double dwell = 0;        // then dwells this many seconds
    bool programEnd = false; // M2/M30: then the program's end resets the modes
    // Then a move to `target` (machine millimetres) at `feed` (mm/min).
    std::optional<Move> move;
    double target[3] = {0, 0, 0};
    double feed = 0;
};

class GcodeParser {
public:
    GcodeParser() { reset(); }

    // One line as the line reader keeps it (upper case, no blanks, no
    // comments); `planned` is where the last planned move ends, in machine
    // millimetres. GRBL's status code; on kOk the modes have changed and
    // `command` holds what the machine is to do.
    int parse(const std::string &line, const double planned[3], Command &command);

    // The modes after a reset: G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0, no
    // G92 offset.
    void reset();
    // The modes M2/M30 reset when the program ends.
    void programEnd();

    // "[GC:…]" for "$G".
    std::string modesText() const;
    // The G92 offset: work = machine - offset.
    const double *offset() const { return offset_; }
    // The spindle's speed as it turns (0 when stopped).
    double spindleSpeed() const { return spindle_ == 5 ? 0 : speed_; }

private:
    double offset_[3];
    double feed_;  // mm/min
    double speed_; // S
    int motion_;   // 0, 1, 80
    bool absolute_;
    bool inches_;
    int plane_;
    int coordinates_;
    int spindle_;
    int coolant_;
    int tool_;
};

} // namespace engraver
