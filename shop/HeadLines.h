#pragma once
// The lines of a request's head as they come, before the parser reads them:
// a line that begins with a space or a tab is a folded field value
// (obs-fold) or white space before the first field. Boost.Beast 1.74 takes
// a folded value silently (it joins the lines), while HTTP/1.1 says a server
// refuses it; so the head is looked at here first.
#include <cstddef>
#include <string_view>

namespace velisto::shopserver {

class HeadLines {
public:
    enum class Verdict {
        Incomplete, // no empty line yet, none folded
        Whole,      // up to its empty line, none folded
        Folded,     // a line begins with a space or a tab
    };
    // Looks at the bytes received so far (all of them, from the first; each
    // call goes on where the last stopped).
    Verdict read(std::string_view received);

private:
    std::size_t at_ = 0;        // the next byte to look at
    std::size_t lineStart_ = 0; // where the line of at_ began
};

} // namespace velisto::shopserver
