#pragma once
// The machine of velisto-engraver: reads lines, answers in GRBL 1.1's reply
// forms, keeps the tool position and reports every move.
#include <functional>
#include <string>
#include <vector>

namespace engraver {

struct Move {
    bool rapid = false;
    double x = 0, y = 0, z = 0; // work coordinates after the move
    double seconds = 0;         // motion time at the feed
};

class Machine {
public:
    double travel[3] = {150, 150, 40}; // soft limits: |machine coordinate| <= travel
    double rapidFeed = 1000;           // mm/min of G0

    // Answers one line (without its line end). Moves are reported through
    // `onMove` before the reply is written; a move may be cut short there.
    std::vector<std::string> line(const std::string &text, const std::function<bool(const Move &)> &onMove);
    // The stop byte: an immediate reset. inMotion: a move was cut short.
    std::vector<std::string> reset(bool inMotion);

private:
    std::vector<std::string> gcode(const std::string &text, const std::function<bool(const Move &)> &onMove);
    double machine_[3] = {0, 0, 0};
    double offset_[3] = {0, 0, 0}; // work = machine - offset
    double feed_ = 0;
    int motion_ = 0; // 0: G0, 1: G1
    bool absolute_ = true;
    bool alarm_ = false;
};

} // namespace engraver
