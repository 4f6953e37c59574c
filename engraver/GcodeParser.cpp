/*
 * Parses one G-code line in a GRBL-like dialect and keeps the modal state between lines: motion,
 * plane, units, distance mode, coordinate system, spindle, coolant, feed, speed, tool and the G92
 * offsets. parse reads every word, then makes all its checks before any state changes. Only then
 * does it apply the line and fill a Command with the move and a sync flag for state changes. reset
 * restores the starting modes and programEnd the modes that a program end restores. modesText
 * reports the current modes as a [GC:...] line.
 */
#include "engraver/GcodeParser.h"

#include "engraver/Grbl.h"

#include <cmath>

namespace engraver {

void GcodeParser::reset()
{
    // The G92 offsets are cleared only here and by G92.1. programEnd leaves them as they are.
    for (double &o : offset_)
        o = 0;
    feed_ = 0;
    speed_ = 0;
    motion_ = 0;
    absolute_ = true;
    inches_ = false;
    plane_ = 17;
    coordinates_ = 54;
    spindle_ = 5;
    coolant_ = 9;
    tool_ = 0;
}

void GcodeParser::programEnd()
{
    // programEnd sets motion to G1, whereas reset sets G0. Feed, speed, tool and units are kept.
    motion_ = 1;
    plane_ = 17;
    absolute_ = true;
    coordinates_ = 54;
    spindle_ = 5;
    coolant_ = 9;
}

std::string GcodeParser::modesText() const
{
    // G94 is always reported, since units-per-minute is the only feed mode parse accepts. Feed and
    // speed are printed through formatNumber with 0 decimals.
    return "[GC:G" + std::to_string(motion_) + " G" + std::to_string(coordinates_) + " G" + std::to_string(plane_)
           + (inches_ ? " G20" : " G21") + (absolute_ ? " G90" : " G91") + " G94 M" + std::to_string(spindle_)
           + " M" + std::to_string(coolant_) + " T" + std::to_string(tool_) + " F" + formatNumber(feed_, 0) + " S"
           + formatNumber(speed_, 0) + "]";
}

int GcodeParser::parse(const std::string &s, const double planned[3], Command &command)
{
    enum Group { kMotion, kPlane, kDistance, kFeedMode, kUnits, kCoordinates, kNonModal, kStop, kSpindle, kCoolant };
    enum AxisCommand { kNone, kMotionMode, kNonModalAxes };
    // One bit per Group. A second word from the same modal group, such as "G90G91", is refused.
    unsigned groups = 0;
    int motion = -1, nonModal = -1, plane = -1, distance = -1, units = -1, coordinates = -1;
    int stop = -1, spindle = -1, coolant = -1;
    AxisCommand axisCommand = kNone;
    unsigned seen = 0; // value words, one bit a letter
    double value[26] = {};

    size_t i = 0;
    while (i < s.size()) {
        const char letter = s[i];
        // Each word must begin with an uppercase letter, so lowercase letters and spaces are
        // rejected.
        if (letter < 'A' || letter > 'Z')
            return kExpectedCommandLetter;
        ++i;
        double v = 0;
        // readNumber gives the count of characters it consumed, and 0 means no number followed the
        // letter.
        const size_t n = readNumber(s, i, v);
        if (n == 0)
            return kBadNumberFormat;
        i += n;
        const int whole = int(std::trunc(v));
        // mantissa holds hundredths of the fraction. Example: G92.1 gives whole 92 and mantissa
        // 10.
        const int mantissa = int(std::lround(100 * (v - whole)));
        Group group;
        if (letter == 'G') {
            switch (whole) {
            case 0:
            case 1:
                // G0, G1 and G92 all use the axis words, so only one of them may appear on a line.
                if (axisCommand != kNone)
                    return kAxisCommandConflict;
                axisCommand = kMotionMode;
                group = kMotion;
                motion = whole;
                break;
            case 80:
                group = kMotion;
                motion = whole;
                break;
            case 92:
                if (mantissa == 0) {
                    if (axisCommand != kNone)
                        return kAxisCommandConflict;
                    axisCommand = kNonModalAxes;
                } else if (mantissa != 10) {
                    return kUnsupportedCommand;
                }
                group = kNonModal;
                // 921 stands for G92.1 inside this method.
                nonModal = mantissa == 10 ? 921 : 92;
                break;
            case 4:
                group = kNonModal;
                nonModal = 4;
                break;
            case 17:
            case 18:
            case 19:
                group = kPlane;
                plane = whole;
                break;
            case 90:
            case 91:
                group = kDistance;
                distance = whole;
                break;
            case 94:
                group = kFeedMode;
                break;
            case 20:
            case 21:
                group = kUnits;
                units = whole;
                break;
            case 54:
            case 55:
            case 56:
            case 57:
            case 58:
            case 59:
                group = kCoordinates;
                coordinates = whole;
                break;
            default:
                return kUnsupportedCommand;
            }
            // Any other fractional G word is refused. For example, G1.5 gives mantissa 50 and
            // fails here.
            if (mantissa > 0 && nonModal != 921)
                return kCommandValueNotInteger;
        } else if (letter == 'M') {
            if (mantissa > 0)
                return kCommandValueNotInteger;
            switch (whole) {
            case 2:
            case 30:
                group = kStop;
                stop = whole;
                break;
            case 3:
            case 4:
            case 5:
                group = kSpindle;
                spindle = whole;
                break;
            case 8:
            case 9:
                group = kCoolant;
                coolant = whole;
                break;
            default:
                return kUnsupportedCommand;
            }
        } else {
            // Only these value letters are accepted; A or H, for example, are unsupported.
            static const std::string words = "FIJKLNPRSTXYZ";
            if (words.find(letter) == std::string::npos)
                return kUnsupportedCommand;
            const unsigned bit = 1u << (letter - 'A');
            if (seen & bit)
                return kWordRepeated;
            if ((letter == 'F' || letter == 'N' || letter == 'P' || letter == 'T' || letter == 'S') && v < 0)
                return kNegativeValue;
            seen |= bit;
            value[letter - 'A'] = v;
            // A value word belongs to no modal group, so it skips the group check below.
            continue;
        }
        if (groups & (1u << group))
            return kModalGroupViolation;
        groups |= 1u << group;
    }

    const auto has = [&](char l) { return (seen & (1u << (l - 'A'))) != 0; };
    const bool axisWords = has('X') || has('Y') || has('Z');
    // Axis words with no G0, G1 or G92 on the line move in the current motion mode.
    if (axisWords && axisCommand == kNone)
        axisCommand = kMotionMode;
    // A G20 or G21 on the line applies to that line's own words. Example: G20 X1 gives 25.4 mm.
    const bool inches = units >= 0 ? units == 20 : inches_;
    const double unit = inches ? 25.4 : 1.0;
    const double feed = has('F') ? value['F' - 'A'] * unit : feed_;

    // Checks, as GRBL makes them, before anything changes.
    if (nonModal == 4 && !has('P'))
        return kValueWordMissing;
    if (nonModal == 92 && !axisWords)
        return kNoAxisWords;
    const int motionMode = motion >= 0 ? motion : motion_;
    bool moves = false;
    if (axisCommand == kMotionMode) {
        if (motionMode == 80) {
            if (axisWords)
                return kAxisWordsExist;
        } else {
            // A G1 move is refused until some feed has been set, while G0 needs none.
            if (motionMode == 1 && feed == 0)
                return kUndefinedFeedRate;
            moves = axisWords;
        }
    }
    if (has('P') && nonModal != 4)
        return kUnusedWords;
    // Arc and canned-cycle words are accepted by the reader but refused here.
    if (has('I') || has('J') || has('K') || has('L') || has('R'))
        return kUnusedWords;

    // The line is good: it takes effect.
    Command p;
    if (has('F'))
        feed_ = feed;
    if (has('T'))
        tool_ = int(value['T' - 'A']);
    if (has('S')) {
        // A new S value with the spindle running and no spindle M word on the line needs a sync.
        if (value['S' - 'A'] != speed_ && spindle_ != 5 && spindle < 0)
            p.sync = true;
        speed_ = value['S' - 'A'];
    }
    if (spindle >= 0 && spindle != spindle_) {
        p.sync = true;
        spindle_ = spindle;
    }
    if (coolant >= 0 && coolant != coolant_) {
        p.sync = true;
        coolant_ = coolant;
    }
    if (nonModal == 4) {
        p.sync = true;
        p.dwell = value['P' - 'A'];
    }
    if (plane >= 0)
        plane_ = plane;
    if (units >= 0)
        inches_ = units == 20;
    if (distance >= 0)
        absolute_ = distance == 90;
    if (coordinates >= 0 && coordinates != coordinates_) {
        p.sync = true;
        coordinates_ = coordinates;
    }
    if (nonModal == 92 || nonModal == 921) {
        p.sync = true;
        for (int a = 0; a < 3; ++a) {
            if (nonModal == 921)
                offset_[a] = 0;
            else if (has(char('X' + a)))
                offset_[a] = planned[a] - value['X' + a - 'A'] * unit;
        }
    }
    if (motion >= 0)
        motion_ = motion;
    if (moves) {
        double target[3];
        for (int a = 0; a < 3; ++a) {
            const char l = char('X' + a);
            // An axis not named on the line keeps its planned position.
            if (!has(l))
                target[a] = planned[a];
            else if (absolute_)
                target[a] = value[l - 'A'] * unit + offset_[a];
            else
                target[a] = planned[a] + value[l - 'A'] * unit;
        }
        Move m;
        m.rapid = motionMode == 0;
        // p.target holds the target in the offset frame used by planned, and the Move holds it
        // with the G92 offsets taken away. Example: offset 8 and target 10 give m.x = 2.
        m.x = target[0] - offset_[0];
        m.y = target[1] - offset_[1];
        m.z = target[2] - offset_[2];
        p.move = m;
        for (int a = 0; a < 3; ++a)
            p.target[a] = target[a];
        // feed_ already includes this line's F word, which was applied above.
        p.feed = feed_;
    }
    if (stop >= 0) {
        p.sync = true;
        // Only the programEnd flag is set. This method does not reset the modes.
        p.programEnd = true;
    }
    // command is assigned only here, so a line that returns an error leaves both command and the
    // parser's state unchanged.
    command = p;
    return kOk;
}

} // namespace engraver
