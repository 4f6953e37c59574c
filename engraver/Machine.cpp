#include "engraver/Machine.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engraver {

namespace {

std::string error(int code) { return "error:" + std::to_string(code); }

// GRBL's number: an optional sign, digits and one optional '.'; no exponent,
// no hexadecimal. Returns the characters read (0: no number).
size_t readNumber(const char *s, double &value)
{
    size_t i = 0;
    bool negative = false;
    if (s[i] == '-' || s[i] == '+')
        negative = s[i++] == '-';
    double v = 0, scale = 0;
    bool digit = false;
    for (;; ++i) {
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
    return i;
}

const char *const kSettings[] = {
    "$0=10", "$1=25", "$2=0", "$3=0", "$4=0", "$5=0", "$6=0", "$10=1", "$11=0.010", "$12=0.002", "$13=0",
    "$20=1", "$21=0", "$22=1", "$23=0", "$24=25.000", "$25=500.000", "$26=250", "$27=1.000", "$30=1000",
    "$31=0", "$32=0", "$100=800.000", "$101=800.000", "$102=800.000", "$110=1000.000", "$111=1000.000",
    "$112=500.000", "$120=500.000", "$121=500.000", "$122=500.000", "$130=300.000", "$131=300.000",
    "$132=80.000",
};

} // namespace

std::vector<std::string> Machine::reset(bool inMotion)
{
    std::vector<std::string> out;
    motion_ = 0;
    absolute_ = true;
    if (inMotion) {
        // The position is lost: homing or unlocking is needed.
        alarm_ = true;
        out.push_back("ALARM:3");
    }
    out.push_back("");
    out.push_back("Grbl 1.1h ['$' for help]");
    if (alarm_)
        out.push_back("[MSG:'$H'|'$X' to unlock]");
    return out;
}

std::vector<std::string> Machine::line(const std::string &raw, const std::function<bool(const Move &)> &onMove)
{
    // Blanks and comments go; letters are read in upper case.
    std::string text;
    bool paren = false;
    for (char c : raw) {
        if (paren) {
            paren = c != ')';
            continue;
        }
        if (c == '(') {
            paren = true;
            continue;
        }
        if (c == ';')
            break;
        if (c == ' ' || c == '\t')
            continue;
        text.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    }
    if (text.empty())
        return {"ok"};
    if (text[0] == '$') {
        if (text == "$$") {
            std::vector<std::string> out(std::begin(kSettings), std::end(kSettings));
            out.push_back("ok");
            return out;
        }
        if (text == "$H") {
            for (double &m : machine_)
                m = 0;
            alarm_ = false;
            return {"ok"};
        }
        if (text == "$X") {
            alarm_ = false;
            return {"[MSG:Caution: Unlocked]", "ok"};
        }
        return {error(3)};
    }
    if (alarm_)
        return {error(9)};
    return gcode(text, onMove);
}

std::vector<std::string> Machine::gcode(const std::string &text, const std::function<bool(const Move &)> &onMove)
{
    bool has[3] = {false, false, false};
    double value[3] = {0, 0, 0};
    bool g92 = false;
    int motion = motion_;
    bool absolute = absolute_;
    double feed = feed_;
    size_t i = 0;
    while (i < text.size()) {
        const char letter = text[i++];
        if (!std::isalpha(static_cast<unsigned char>(letter)))
            return {error(1)};
        double v = 0;
        const size_t n = readNumber(text.c_str() + i, v);
        if (n == 0)
            return {error(2)};
        i += n;
        switch (letter) {
        case 'G':
            if (v == 0 || v == 1)
                motion = int(v);
            else if (v == 92)
                g92 = true;
            else if (v == 90)
                absolute = true;
            else if (v == 91)
                absolute = false;
            else if (v != 21 && v != 17 && v != 94 && v != 54)
                return {error(20)};
            break;
        case 'M':
            if (!(v == 3 || v == 4 || v == 5 || v == 2 || v == 30 || v == 8 || v == 9))
                return {error(20)};
            break;
        case 'S':
        case 'N':
            break;
        case 'F':
            if (v < 0)
                return {error(4)};
            feed = v;
            break;
        case 'X':
        case 'Y':
        case 'Z': {
            const int a = letter - 'X';
            has[a] = true;
            value[a] = v;
            break;
        }
        default:
            return {error(20)};
        }
    }
    const bool axes = has[0] || has[1] || has[2];
    if (g92) {
        for (int a = 0; a < 3; ++a)
            if (has[a])
                offset_[a] = machine_[a] - value[a];
    } else if (axes) {
        if (motion == 1 && feed <= 0)
            return {error(22)};
        double target[3];
        for (int a = 0; a < 3; ++a) {
            const double work = machine_[a] - offset_[a];
            target[a] = has[a] ? (absolute ? value[a] : work + value[a]) + offset_[a] : machine_[a];
            if (std::fabs(target[a]) > travel[a] + 1e-9) {
                alarm_ = true;
                return {"ALARM:2", "[MSG:Reset to continue]"};
            }
        }
        const double dx = target[0] - machine_[0], dy = target[1] - machine_[1], dz = target[2] - machine_[2];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        Move m;
        m.rapid = motion == 0;
        m.x = target[0] - offset_[0];
        m.y = target[1] - offset_[1];
        m.z = target[2] - offset_[2];
        m.seconds = d / (motion == 0 ? rapidFeed : feed) * 60.0;
        for (int a = 0; a < 3; ++a)
            machine_[a] = target[a];
        feed_ = feed;
        motion_ = motion;
        absolute_ = absolute;
        if (!onMove(m))
            return {}; // cut short by a reset: its replies follow from reset()
        return {"ok"};
    }
    feed_ = feed;
    motion_ = motion;
    absolute_ = absolute;
    return {"ok"};
}

} // namespace engraver
