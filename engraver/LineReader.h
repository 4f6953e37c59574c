#pragma once
// The machine's serial input as GRBL reads it: a ring of 127 bytes that
// loses what does not fit, and the line being read out of it, with
// blanks, control characters and comments left out, letters in upper case,
// and a line past the 80-byte line buffer marked as too long. What it keeps
// of a line is bounded, however long the line runs.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace engraver {

struct Line {
    std::string raw;     // as it came, without its line end (its first kRawBytes)
    std::string text;    // what the parser reads
    bool overflow = false;
};

class LineReader {
public:
    static constexpr size_t kReceiveBytes = 127;
    static constexpr size_t kLineBytes = 80; // with its terminator: 79 characters
    static constexpr size_t kRawBytes = 1024; // kept of a line as it came

    // One byte off the line; false when the receive buffer is full and the
    // byte is lost.
    bool receive(char c);
    // Reads on out of the receive buffer up to the next line end: the line
    // that ended, or nothing when the buffer ran out first.
    std::optional<Line> next();
    // What the receive buffer still has room for.
    size_t freeBytes() const { return kReceiveBytes - count_; }
    // Everything received and the line being read are thrown away.
    void clear();

private:
    void startLine();

    std::array<char, kReceiveBytes> ring_{};
    size_t head_ = 0, count_ = 0;
    Line line_;
    bool paren_ = false, semicolon_ = false;
};

} // namespace engraver
