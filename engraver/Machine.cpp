#include "engraver/Machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace engraver {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr const char *kStartUp = "Grbl 1.1h ['$' for help]";
constexpr const char *kUnlock = "[MSG:'$H'|'$X' to unlock]";

// GRBL's status codes used here.
enum Status {
    kOk = 0,
    kExpectedCommandLetter = 1,
    kBadNumberFormat = 2,
    kInvalidStatement = 3,
    kNegativeValue = 4,
    kSettingDisabled = 5,
    kIdleError = 8,
    kSystemLocked = 9,
    kSoftLimitNeedsHoming = 10,
    kUnsupportedCommand = 20,
    kModalGroupViolation = 21,
    kUndefinedFeedRate = 22,
    kCommandValueNotInteger = 23,
    kAxisCommandConflict = 24,
    kWordRepeated = 25,
    kNoAxisWords = 26,
    kValueWordMissing = 28,
    kAxisWordsExist = 31,
    kUnusedWords = 36,
    kWaiting = -1, // the line waits; its answer comes later
};

// GRBL's number: an optional sign, digits and one optional '.'; no exponent.
// Returns the characters read (0: no number).
size_t readNumber(const std::string &s, size_t i, double &value)
{
    const size_t begin = i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    double v = 0, scale = 0;
    bool digit = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            digit = true;
            if (scale > 0) {
                v += (s[i] - '0') * scale;
                scale /= 10;
            } else {
                v = v * 10 + (s[i] - '0');
            }
        } else if (s[i] == '.' && scale == 0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    if (!digit)
        return 0;
    value = negative ? -v : v;
    return i - begin;
}

std::string number(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

} // namespace

Machine::Machine(const MachineOptions &options)
    : options_(options), bootUntil_(kNever), homingUntil_(kNever), dwellUntil_(kNever)
{
    // GRBL 1.1's settings in its order; this machine homes X and Y towards
    // their minimum and Z up ($23=3) and keeps soft limits on.
    settings_ = {
        {0, 10, false},     {1, 25, false},     {2, 0, false},      {3, 0, false},      {4, 0, false},
        {5, 0, false},      {6, 0, false},      {10, 1, false},     {11, 0.010, true},  {12, 0.002, true},
        {13, 0, false},     {20, 1, false},     {21, 0, false},     {22, 1, false},     {23, 3, false},
        {24, 25, true},     {25, 500, true},    {26, 250, false},   {27, 1, true},      {30, 1000, false},
        {31, 0, false},     {32, 0, false},     {100, 250, true},   {101, 250, true},   {102, 250, true},
        {110, 1000, true},  {111, 1000, true},  {112, 500, true},   {120, 10, true},    {121, 10, true},
        {122, 10, true},    {130, 0, true},     {131, 0, true},     {132, 0, true},
    };
    for (int a = 0; a < 3; ++a)
        setSetting(130 + a, options_.travel[a]);
    if (!options_.homing)
        setSetting(22, 0);
    if (!options_.homing || !options_.softLimits)
        setSetting(20, 0); // soft limits need homing
}

double Machine::setting(int id) const
{
    for (const Setting &s : settings_)
        if (s.id == id)
            return s.value;
    return 0;
}

void Machine::setSetting(int id, double value)
{
    for (Setting &s : settings_)
        if (s.id == id)
            s.value = s.decimals ? value : std::trunc(value);
}

std::string Machine::settingsText() const
{
    std::string out;
    for (const Setting &s : settings_)
        out += "$" + std::to_string(s.id) + "=" + number(s.value, s.decimals ? 3 : 0) + "\r\n";
    return out;
}

std::string Machine::takeOutput()
{
    std::string out;
    out.swap(out_);
    return out;
}

void Machine::write(const std::string &text)
{
    if (!off_)
        out_ += text + "\r\n";
}

void Machine::answer(const std::string &text)
{
    if (off_)
        return;
    write(text);
    ++answers_;
    if (answerLimit >= 0 && answers_ >= answerLimit)
        off_ = true;
}

// ---------------------------------------------------------------------------
// Time

double Machine::nextEvent() const
{
    if (off_)
        return kNever;
    double t = std::min({bootUntil_, homingUntil_, dwellUntil_});
    if (!planner_.empty() && planner_.front().started && !hold_)
        t = std::min(t, endTime(planner_.front()));
    return t;
}

void Machine::advance(double now)
{
    for (;;) {
        const double t = nextEvent();
        if (!(t <= now))
            return;
        if (t == bootUntil_) {
            bootUntil_ = kNever;
            if (bootFresh_) {
                write("error:7");
                out_ += settingsText();
                eepromWritten_ = true;
                bootFresh_ = false;
            }
            startUp();
        } else if (t == homingUntil_ || t == dwellUntil_) {
            // The waiting line goes on below; nothing else waits for these.
            if (!pending_ || (t == homingUntil_ && !pending_->homing) || (t == dwellUntil_ && !pending_->dwelling))
                homingUntil_ = dwellUntil_ = kNever;
        } else {
            const double exit = planner_.front().exitSpeed;
            for (int a = 0; a < 3; ++a)
                position_[a] = planner_.front().target[a];
            planner_.pop_front();
            if (!planner_.empty())
                startFront(t, exit);
        }
        run(t);
    }
}

// ---------------------------------------------------------------------------
// The serial line

void Machine::receive(unsigned char byte, double now)
{
    advance(now);
    if (off_ || bootUntil_ != kNever)
        return; // switched off, or in the boot loader: the byte is lost
    switch (byte) {
    case 0x18:
        reset(now);
        return;
    case '?':
        status(now);
        return;
    case '!':
        hold(now);
        return;
    case '~':
        cycleStart(now);
        return;
    default:
        break;
    }
    if (byte > 0x7F)
        return; // GRBL takes only realtime commands from above 0x7F
    if (ring_.size() >= kReceiveBytes)
        return; // the receive buffer is full: the byte is lost
    ring_.push_back(char(byte));
    run(now);
}

void Machine::opened(double now, double bootSeconds, bool freshEeprom)
{
    advance(now);
    if (off_)
        return;
    const bool fresh = freshEeprom && !eepromWritten_;
    if (bootSeconds >= 0) {
        // A hardware reset: nothing of before survives but the settings.
        planner_.clear();
        pending_.reset();
        ring_.clear();
        raw_.clear();
        line_.clear();
        paren_ = semicolon_ = overflow_ = false;
        for (int a = 0; a < 3; ++a)
            position_[a] = planned_[a] = 0;
        alarm_ = critical_ = hold_ = false;
        homingUntil_ = dwellUntil_ = kNever;
        resetParser();
        bootFresh_ = fresh;
        bootUntil_ = now + bootSeconds;
        advance(now);
    } else if (fresh) {
        write("error:7");
        out_ += settingsText();
        eepromWritten_ = true;
    }
}

void Machine::run(double t)
{
    while (!off_ && !critical_ && bootUntil_ == kNever) {
        if (pending_) {
            if (!resume(t))
                return;
            continue;
        }
        if (ring_.empty())
            return;
        const char c = ring_.front();
        ring_.pop_front();
        take(c, t);
    }
}

// One character of a line, as GRBL's main loop reads it: blanks and control
// characters go, comments go, letters are taken in upper case and what does
// not fit the line buffer marks the line as too long.
void Machine::take(char c, double t)
{
    if (c == '\n' || c == '\r') {
        if (onRecord)
            onRecord(raw_);
        execute(t);
        raw_.clear();
        line_.clear();
        paren_ = semicolon_ = overflow_ = false;
        return;
    }
    raw_.push_back(c);
    if (paren_ || semicolon_ || overflow_) {
        if (c == ')')
            paren_ = false;
        return;
    }
    if (static_cast<unsigned char>(c) <= ' ' || c == '/')
        return;
    if (c == '(')
        paren_ = true;
    else if (c == ';')
        semicolon_ = true;
    else if (line_.size() >= kLineBytes - 1)
        overflow_ = true;
    else
        line_.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
}

void Machine::execute(double t)
{
    int status = kOk;
    if (overflow_)
        status = 11;
    else if (line_.empty())
        status = kOk;
    else if (line_[0] == '$')
        status = system(t);
    else if (alarm_)
        status = kSystemLocked;
    else
        status = gcode(t);
    if (status == kWaiting) {
        resume(t);
        return;
    }
    answer(status == kOk ? "ok" : "error:" + std::to_string(status));
}

// ---------------------------------------------------------------------------
// "$" commands

int Machine::system(double t)
{
    const std::string &s = line_;
    const bool busy = !planner_.empty() || hold_;
    if (s.size() == 1) {
        write("[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]");
        return kOk;
    }
    const char c = s[1];
    if (c == '$' || c == 'G' || c == 'X') {
        if (s.size() != 2)
            return kInvalidStatement;
        if (c == '$') {
            if (busy)
                return kIdleError;
            out_ += settingsText();
        } else if (c == 'G') {
            write("[GC:G" + std::to_string(motion_) + " G" + std::to_string(coordinates_) + " G"
                  + std::to_string(plane_) + (inches_ ? " G20" : " G21") + (absolute_ ? " G90" : " G91")
                  + " G94 M" + std::to_string(spindle_) + " M" + std::to_string(coolant_) + " T"
                  + std::to_string(tool_) + " F" + number(feed_, 0) + " S" + number(speed_, 0) + "]");
        } else if (alarm_) {
            write("[MSG:Caution: Unlocked]");
            alarm_ = false;
        }
        return kOk;
    }
    if (busy)
        return kIdleError;
    switch (c) {
    case '#': {
        if (s.size() != 2)
            return kInvalidStatement;
        for (int g = 54; g <= 59; ++g)
            write("[G" + std::to_string(g) + ":0.000,0.000,0.000]");
        write("[G28:0.000,0.000,0.000]");
        write("[G30:0.000,0.000,0.000]");
        write("[G92:" + number(offset_[0], 3) + "," + number(offset_[1], 3) + "," + number(offset_[2], 3) + "]");
        write("[TLO:0.000]");
        write("[PRB:0.000,0.000,0.000:0]");
        return kOk;
    }
    case 'H':
        if (setting(22) == 0)
            return kSettingDisabled;
        if (s.size() != 2)
            return kInvalidStatement;
        pending_ = Pending{};
        pending_->homing = true;
        homingUntil_ = t + options_.homingSeconds;
        return kWaiting;
    case 'I':
        if (s.size() != 2)
            return kInvalidStatement;
        write("[VER:1.1h.20190830:]");
        write("[OPT:V,15,128]");
        return kOk;
    case 'N':
        if (s.size() != 2)
            break; // a start-up line to store: not kept by this machine
        write("$N0=");
        write("$N1=");
        return kOk;
    default:
        break;
    }
    // "$<number>=<value>": a setting.
    double id = 0, value = 0;
    size_t i = 1;
    size_t n = readNumber(s, i, id);
    if (n == 0)
        return kBadNumberFormat;
    i += n;
    if (i >= s.size() || s[i] != '=')
        return kInvalidStatement;
    ++i;
    n = readNumber(s, i, value);
    if (n == 0 || i + n != s.size())
        return kBadNumberFormat;
    if (value < 0)
        return kNegativeValue;
    const int key = int(id);
    if (double(key) != id || std::none_of(settings_.begin(), settings_.end(), [&](const Setting &x) { return x.id == key; }))
        return kInvalidStatement;
    if (key == 20 && value != 0 && setting(22) == 0)
        return kSoftLimitNeedsHoming;
    setSetting(key, value);
    if (key == 22 && value == 0)
        setSetting(20, 0);
    return kOk;
}

// ---------------------------------------------------------------------------
// G-code

int Machine::gcode(double t)
{
    (void)t;
    enum Group { kMotion, kPlane, kDistance, kFeedMode, kUnits, kCoordinates, kNonModal, kStop, kSpindle, kCoolant };
    enum AxisCommand { kNone, kMotionMode, kNonModalAxes };
    unsigned groups = 0;
    int motion = -1, nonModal = -1, plane = -1, distance = -1, units = -1, coordinates = -1;
    int stop = -1, spindle = -1, coolant = -1;
    AxisCommand axisCommand = kNone;
    unsigned seen = 0; // value words, one bit a letter
    double value[26] = {};

    const std::string &s = line_;
    size_t i = 0;
    while (i < s.size()) {
        const char letter = s[i];
        if (letter < 'A' || letter > 'Z')
            return kExpectedCommandLetter;
        ++i;
        double v = 0;
        const size_t n = readNumber(s, i, v);
        if (n == 0)
            return kBadNumberFormat;
        i += n;
        const int whole = int(std::trunc(v));
        const int mantissa = int(std::lround(100 * (v - whole)));
        Group group;
        if (letter == 'G') {
            switch (whole) {
            case 0:
            case 1:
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
            continue;
        }
        if (groups & (1u << group))
            return kModalGroupViolation;
        groups |= 1u << group;
    }

    const auto has = [&](char l) { return (seen & (1u << (l - 'A'))) != 0; };
    const bool axisWords = has('X') || has('Y') || has('Z');
    if (axisWords && axisCommand == kNone)
        axisCommand = kMotionMode;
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
            if (motionMode == 1 && feed == 0)
                return kUndefinedFeedRate;
            moves = axisWords;
        }
    }
    if (has('P') && nonModal != 4)
        return kUnusedWords;
    if (has('I') || has('J') || has('K') || has('L') || has('R'))
        return kUnusedWords;

    // The line is good: it takes effect.
    Pending p;
    if (has('F'))
        feed_ = feed;
    if (has('T'))
        tool_ = int(value['T' - 'A']);
    if (has('S')) {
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
                offset_[a] = planned_[a] - value['X' + a - 'A'] * unit;
        }
        wcoShown_ = false;
    }
    if (motion >= 0)
        motion_ = motion;
    if (moves) {
        double target[3];
        for (int a = 0; a < 3; ++a) {
            const char l = char('X' + a);
            if (!has(l))
                target[a] = planned_[a];
            else if (absolute_)
                target[a] = value[l - 'A'] * unit + offset_[a];
            else
                target[a] = planned_[a] + value[l - 'A'] * unit;
        }
        p.block = makeBlock(target, motionMode == 0, feed_);
    }
    if (stop >= 0) {
        p.sync = true;
        p.programEnd = true;
    }
    pending_ = p;
    return kWaiting;
}

// Takes the waiting line as far as it can go; true when it was answered.
bool Machine::resume(double t)
{
    Pending &p = *pending_;
    if (p.homing) {
        if (t < homingUntil_)
            return false;
        homingUntil_ = kNever;
        // X and Y (bits set in $23) home towards their minimum, the others
        // up; each stops the pull-off short of its switch.
        const int mask = int(setting(23));
        const double pullOff = setting(27);
        for (int a = 0; a < 3; ++a) {
            const double travel = setting(130 + a);
            position_[a] = planned_[a] = (mask & (1 << a)) ? -travel + pullOff : -pullOff;
        }
        alarm_ = false;
        pending_.reset();
        answer("ok");
        return true;
    }
    if (p.sync) {
        if (!planner_.empty())
            return false;
        p.sync = false;
        if (p.dwell > 0) {
            p.dwelling = true;
            dwellUntil_ = t + p.dwell * options_.timeScale;
        }
        if (p.programEnd) {
            motion_ = 1;
            plane_ = 17;
            absolute_ = true;
            coordinates_ = 54;
            spindle_ = 5;
            coolant_ = 9;
            write("[MSG:Pgm End]");
        }
    }
    if (p.dwelling) {
        if (t < dwellUntil_)
            return false;
        dwellUntil_ = kNever;
        p.dwelling = false;
    }
    if (p.block) {
        const Block &b = *p.block;
        if (setting(20) != 0) {
            for (int a = 0; a < 3; ++a) {
                const double travel = setting(130 + a);
                if (b.target[a] > 1e-9 || b.target[a] < -travel - 1e-9) {
                    softLimitAlarm(t);
                    return false;
                }
            }
        }
        if (int(planner_.size()) >= kPlannerBlocks)
            return false;
        append(*p.block, t);
        p.block.reset();
    }
    pending_.reset();
    answer("ok");
    return true;
}

void Machine::resetParser()
{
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
    wcoShown_ = false;
}

void Machine::startUp()
{
    write("");
    write(kStartUp);
    if (alarm_)
        write(kUnlock);
}

// The stop byte: everything stops at once, the waiting line is answered,
// what waited in the receive buffer is thrown away and the controller starts
// again; if it was moving (or homing) the position is lost and it locks.
void Machine::reset(double t)
{
    if (onRecord)
        onRecord("<0x18>");
    if (!critical_) {
        if (homingUntil_ != kNever) {
            write("ALARM:6");
            alarm_ = true;
        } else if (!planner_.empty()) {
            write("ALARM:3");
            alarm_ = true;
        }
    }
    critical_ = false;
    stopMotion(t);
    homingUntil_ = dwellUntil_ = kNever;
    if (pending_) {
        pending_.reset();
        answer("ok");
    }
    ring_.clear();
    raw_.clear();
    line_.clear();
    paren_ = semicolon_ = overflow_ = false;
    hold_ = false;
    resetParser();
    startUp();
}

void Machine::softLimitAlarm(double t)
{
    stopMotion(t);
    alarm_ = true;
    critical_ = true;
    write("ALARM:2");
    write("[MSG:Reset to continue]");
}

void Machine::status(double t)
{
    const char *state = "Idle";
    if (alarm_ || critical_)
        state = "Alarm";
    else if (homingUntil_ != kNever)
        state = "Home";
    else if (hold_)
        state = "Hold:1"; // the tool stops at once here
    else if (!planner_.empty())
        state = "Run";
    const std::array<double, 3> p = position(t);
    double speed = 0;
    if (!planner_.empty() && planner_.front().started && !hold_) {
        double s = 0;
        progress(planner_.front(), t, s, speed);
    }
    std::string text = std::string("<") + state + "|MPos:" + number(p[0], 3) + "," + number(p[1], 3) + ","
                       + number(p[2], 3) + "|Bf:" + std::to_string(kPlannerBlocks - int(planner_.size())) + ","
                       + std::to_string(kReceiveBytes - ring_.size()) + "|FS:" + number(speed * 60, 0) + "," + number(spindle_ == 5 ? 0 : speed_, 0);
    if (!wcoShown_) {
        text += "|WCO:" + number(offset_[0], 3) + "," + number(offset_[1], 3) + "," + number(offset_[2], 3);
        wcoShown_ = true;
    }
    write(text + ">");
}

void Machine::hold(double t)
{
    if (hold_ || planner_.empty() || alarm_ || critical_)
        return;
    Block &f = planner_.front();
    if (f.started) {
        double s = 0, v = 0;
        progress(f, t, s, v);
        profile(f, t, s, 0, 0);
    }
    hold_ = true;
}

void Machine::cycleStart(double t)
{
    if (!hold_)
        return;
    hold_ = false;
    if (!planner_.empty() && planner_.front().started) {
        Block &f = planner_.front();
        f.t0 = t;
        f.v0 = 0;
        replan(t);
    }
}

// ---------------------------------------------------------------------------
// Motion: GRBL's planner in short. Each block runs at its nominal speed with
// the axes' accelerations, enters at the speed the block before left with,
// and leaves as fast as the corner to the next block and the blocks still
// planned (which must be able to stop) allow.

std::array<double, 3> Machine::position(double now) const
{
    std::array<double, 3> p = {position_[0], position_[1], position_[2]};
    if (!planner_.empty() && planner_.front().started) {
        const Block &f = planner_.front();
        double s = 0, v = 0;
        progress(f, now, s, v);
        for (int a = 0; a < 3; ++a)
            p[a] = f.start[a] + f.unit[a] * s;
    }
    return p;
}

Machine::Block Machine::makeBlock(const double target[3], bool rapid, double feed) const
{
    Block b;
    const double *from = planned_;
    double d[3];
    double length2 = 0;
    for (int a = 0; a < 3; ++a) {
        b.target[a] = target[a];
        d[a] = target[a] - from[a];
        length2 += d[a] * d[a];
    }
    b.length = std::sqrt(length2);
    double rate = kNever, accel = kNever;
    for (int a = 0; a < 3; ++a) {
        b.unit[a] = b.length > 0 ? d[a] / b.length : 0;
        const double u = std::fabs(b.unit[a]);
        if (u > 1e-12) {
            rate = std::min(rate, setting(110 + a) / 60.0 / u);
            accel = std::min(accel, setting(120 + a) / u);
        }
    }
    b.nominal = rapid ? rate : std::min(rate, feed / 60.0);
    b.accel = std::max(accel, 1e-3);
    b.move.rapid = rapid;
    b.move.x = target[0] - offset_[0];
    b.move.y = target[1] - offset_[1];
    b.move.z = target[2] - offset_[2];
    return b;
}

void Machine::append(Block b, double t)
{
    if (onMove)
        onMove(b.move);
    // A move shorter than a step is no block (GRBL plans it as nothing).
    bool steps = false;
    for (int a = 0; a < 3; ++a)
        steps = steps || std::lround(b.target[a] * setting(100 + a)) != std::lround(planned_[a] * setting(100 + a));
    for (int a = 0; a < 3; ++a)
        planned_[a] = b.target[a];
    if (!steps)
        return;
    if (planner_.empty()) {
        b.junctionMax = 0;
    } else {
        // The corner: the tighter it turns, the slower it is taken.
        const double cosTheta = -(lastUnit_[0] * b.unit[0] + lastUnit_[1] * b.unit[1] + lastUnit_[2] * b.unit[2]);
        double vj;
        if (cosTheta > 0.999999) {
            vj = 0;
        } else if (cosTheta < -0.999999) {
            vj = kNever;
        } else {
            const double sinHalf = std::sqrt(0.5 * (1 - cosTheta));
            const double a = std::min(b.accel, planner_.back().accel);
            vj = std::sqrt(a * setting(11) * sinHalf / (1 - sinHalf));
        }
        b.junctionMax = std::min({vj, b.nominal, lastNominal_});
    }
    for (int a = 0; a < 3; ++a)
        lastUnit_[a] = b.unit[a];
    lastNominal_ = b.nominal;
    planner_.push_back(b);
    if (planner_.size() == 1)
        startFront(t, 0);
    else
        replan(t);
}

void Machine::startFront(double t, double entry)
{
    Block &f = planner_.front();
    f.started = true;
    for (int a = 0; a < 3; ++a)
        f.start[a] = f.target[a] - f.unit[a] * f.length;
    f.t0 = t;
    f.s0 = 0;
    f.v0 = entry;
    replan(t);
}

// The fastest speed the block in motion may leave with, from the last block
// planned (which must be able to stop) backwards; its profile from where it
// is now.
void Machine::replan(double t)
{
    if (planner_.empty() || !planner_.front().started || hold_)
        return;
    double exitMax = 0;
    for (size_t k = planner_.size() - 1; k >= 1; --k) {
        const Block &b = planner_[k];
        exitMax = std::min(b.junctionMax, std::sqrt(exitMax * exitMax + 2 * b.accel * b.length));
    }
    Block &f = planner_.front();
    double s = f.s0, v = f.v0;
    if (t > f.t0)
        progress(f, t, s, v);
    profile(f, std::max(t, f.t0), s, v, exitMax);
}

void Machine::profile(Block &b, double t, double s, double v, double exit) const
{
    const double a = b.accel;
    const double r = std::max(0.0, b.length - s);
    exit = std::min(exit, std::sqrt(v * v + 2 * a * r));
    exit = std::max(exit, std::sqrt(std::max(0.0, v * v - 2 * a * r)));
    double peak = std::min(b.nominal, std::sqrt((2 * a * r + v * v + exit * exit) / 2));
    peak = std::max({peak, v, exit});
    b.t0 = t;
    b.s0 = s;
    b.v0 = v;
    b.exitSpeed = exit;
    b.peak = peak;
    const double sa = (peak * peak - v * v) / (2 * a);
    const double sd = (peak * peak - exit * exit) / (2 * a);
    b.tAccel = (peak - v) / a;
    b.tDecel = (peak - exit) / a;
    b.tCruise = peak > 0 ? std::max(0.0, r - sa - sd) / peak : 0;
}

double Machine::endTime(const Block &b) const
{
    return b.t0 + (b.tAccel + b.tCruise + b.tDecel) * options_.timeScale;
}

void Machine::progress(const Block &b, double t, double &s, double &v) const
{
    const double a = b.accel;
    const double total = b.tAccel + b.tCruise + b.tDecel;
    const double tau = options_.timeScale > 0 ? std::max(0.0, (t - b.t0) / options_.timeScale) : total;
    if (hold_) {
        s = b.s0;
        v = 0;
    } else if (tau >= total) {
        s = b.length;
        v = b.exitSpeed;
    } else if (tau < b.tAccel) {
        v = b.v0 + a * tau;
        s = b.s0 + b.v0 * tau + a * tau * tau / 2;
    } else if (tau < b.tAccel + b.tCruise) {
        v = b.peak;
        s = b.s0 + (b.peak * b.peak - b.v0 * b.v0) / (2 * a) + b.peak * (tau - b.tAccel);
    } else {
        const double u = tau - b.tAccel - b.tCruise;
        v = b.peak - a * u;
        s = b.s0 + (b.peak * b.peak - b.v0 * b.v0) / (2 * a) + b.peak * b.tCruise + b.peak * u - a * u * u / 2;
    }
    s = std::min(s, b.length);
}

// Everything stops where it is; what was planned is gone.
void Machine::stopMotion(double t)
{
    const std::array<double, 3> p = position(t);
    for (int a = 0; a < 3; ++a)
        position_[a] = planned_[a] = p[a];
    planner_.clear();
}

} // namespace engraver
