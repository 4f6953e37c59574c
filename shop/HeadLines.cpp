#include "shop/HeadLines.h"

namespace velisto::shopserver {

HeadLines::Verdict HeadLines::read(std::string_view received)
{
    for (; at_ < received.size(); ++at_) {
        if (received[at_] != '\n')
            continue;
        const std::string_view line = received.substr(lineStart_, at_ - lineStart_);
        // The empty line ends the head (the parser judges the rest of it).
        if (line.empty() || line == "\r")
            return Verdict::Whole;
        // Whether the next line begins with white space shows once it has come.
        if (at_ + 1 == received.size())
            return Verdict::Incomplete;
        const char next = received[at_ + 1];
        if (next == ' ' || next == '\t')
            return Verdict::Folded;
        lineStart_ = at_ + 1;
    }
    return Verdict::Incomplete;
}

} // namespace velisto::shopserver
