/*
 * Bytes are stored in a 127-byte ring at head_ + count_. next() drains them one at a time into
 * line_, which is handed back and started afresh at each '\n' or '\r'. clear() empties both the
 * ring and the line.
 */
#include "engraver/LineReader.h"

namespace engraver {

bool LineReader::receive(char c)
{
    if (count_ >= kReceiveBytes)
        return false;
    // For example, with head_ 120 and count_ 10, the byte goes to slot 3.
    ring_[(head_ + count_++) % kReceiveBytes] = c;
    return true;
}

std::optional<Line> LineReader::next()
{
    while (count_ > 0) {
        const char c = ring_[head_];
        head_ = (head_ + 1) % kReceiveBytes;
        --count_;
        if (c == '\n' || c == '\r') {
            Line done = std::move(line_);
            startLine();
            return done;
        }
        if (line_.raw.size() < kRawBytes)
            line_.raw.push_back(c);
        // Inside a comment or after overflow, bytes still go to raw but not to text. Only ')' ends
        // a parenthesised comment, so a ';' comment lasts to the line end.
        if (paren_ || semicolon_ || line_.overflow) {
            if (c == ')')
                paren_ = false;
            continue;
        }
        if (static_cast<unsigned char>(c) <= ' ' || c == '/')
            continue;
        if (c == '(')
            paren_ = true;
        else if (c == ';')
            semicolon_ = true;
        else if (line_.text.size() >= kLineBytes - 1)
            line_.overflow = true;
        else
            line_.text.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    return std::nullopt;
}

void LineReader::clear()
{
    head_ = count_ = 0;
    startLine();
}

void LineReader::startLine()
{
    line_ = Line{};
    paren_ = semicolon_ = false;
}

} // namespace engraver
