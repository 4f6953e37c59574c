/*
 * Answers one "$" line by its second character: lines to print collect in text, a refusal sets
 * status, and unlock or homing come back as an effect for the controller.
 */
#include "engraver/SystemCommands.h"

#include "engraver/Grbl.h"

namespace engraver {

SystemCommands::Result SystemCommands::run(const std::string &s, bool busy, bool locked) const
{
    Result r;
    const auto line = [&r](const std::string &text) { r.text += text + "\r\n"; };
    const auto status = [&r](int code) {
        r.status = code;
        return r;
    };
    if (s.size() == 1) {
        line("[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]");
        return r;
    }
    const char c = s[1];
    // These take nothing after them; $G and $X answer even while busy.
    if (c == '$' || c == 'G' || c == 'X') {
        if (s.size() != 2)
            return status(kInvalidStatement);
        if (c == '$') {
            if (busy)
                return status(kIdleError);
            r.text = settings_.text();
        } else if (c == 'G') {
            line(parser_.modesText());
        } else if (locked) {
            line("[MSG:Caution: Unlocked]");
            // Only a locked machine is unlocked; otherwise "$X" is a plain answer.
            r.effect = Effect::Unlock;
        }
        return r;
    }
    // Everything below is refused while the machine moves or holds.
    if (busy)
        return status(kIdleError);
    switch (c) {
    case '#':
        if (s.size() != 2)
            return status(kInvalidStatement);
        // Only the G92 offset is real; every other coordinate set and the probe read as zero.
        for (int g = 54; g <= 59; ++g)
            line("[G" + std::to_string(g) + ":0.000,0.000,0.000]");
        line("[G28:0.000,0.000,0.000]");
        line("[G30:0.000,0.000,0.000]");
        line("[G92:" + formatPoint(parser_.offset()) + "]");
        line("[TLO:0.000]");
        line("[PRB:0.000,0.000,0.000:0]");
        return r;
    case 'H':
        // Homing off is reported before the line's length is looked at.
        if (!settings_.homing())
            return status(kSettingDisabled);
        if (s.size() != 2)
            return status(kInvalidStatement);
        r.effect = Effect::Home;
        return r;
    case 'I':
        if (s.size() != 2)
            return status(kInvalidStatement);
        line("[VER:1.1h.20190830:]");
        line("[OPT:V," + std::to_string(plannerBlocks_) + ",128]");
        return r;
    case 'N':
        if (s.size() != 2)
            break; // a start-up line to store: not kept by this machine
        line("$N0=");
        line("$N1=");
        return r;
    default:
        break;
    }
    // Anything else is taken as a setting assignment, with its status as the answer.
    return status(settings_.assign(s));
}

} // namespace engraver
