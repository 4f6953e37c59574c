#include "engraver/LineReader.h"

namespace engraver {

bool LineReader::receive(char c)
{
    if (buffer_.size() >= kReceiveBytes)
        return false;
    buffer_.push_back(c);
    return true;
}

std::optional<Line> LineReader::next()
{
    while (!buffer_.empty()) {
        const char c = buffer_.front();
        buffer_.pop_front();
        if (c == '\n' || c == '\r') {
            Line done = std::move(line_);
            startLine();
            return done;
        }
        if (line_.raw.size() < kRawBytes)
            line_.raw.push_back(c);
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
    buffer_.clear();
    startLine();
}

void LineReader::startLine()
{
    line_ = Line{};
    paren_ = semicolon_ = false;
}

} // namespace engraver
