#pragma once
// The "$" commands as GRBL 1.1 answers them: help, settings, parameters,
// parser modes, build info, start-up lines, unlock and homing. They read the
// settings and the parser; what they start (unlock, homing) is the
// controller's to do.
#include "engraver/GcodeParser.h"
#include "engraver/Settings.h"

#include <string>

namespace engraver {

class SystemCommands {
public:
    enum class Effect {
        None,
        Unlock, // "$X" on a locked machine
        Home,   // "$H": the homing cycle starts, its answer comes at its end
    };
    struct Result {
        int status = 0;
        Effect effect = Effect::None;
        std::string text; // the lines written before the answer, each with its line end
    };

    SystemCommands(Settings &settings, const GcodeParser &parser, int plannerBlocks)
        : settings_(settings), parser_(parser), plannerBlocks_(plannerBlocks)
    {
    }

    // One "$" line; busy: the machine moves or holds; locked: in its alarm.
    Result run(const std::string &line, bool busy, bool locked) const;

private:
    Settings &settings_;
    const GcodeParser &parser_;
    const int plannerBlocks_;
};

} // namespace engraver
