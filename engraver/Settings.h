#pragma once
// The machine's settings as GRBL 1.1 keeps them in its EEPROM: listed by
// "$$", changed by "$<n>=<value>", read by the planner, homing and the soft
// limits. They survive every reset.
#include <string>
#include <vector>

namespace engraver {

class Settings {
public:
    // GRBL's defaults with this machine's travel, homing ($22) and soft
    // limits ($20, which need homing).
    Settings(const double travel[3], bool homing, bool softLimits);

    double value(int id) const;
    // "$<n>=<value>" (the whole line, "$" included): GRBL's status code.
    int assign(const std::string &line);
    // The "$$" listing, each line with its line end.
    std::string text() const;

    bool homing() const { return value(22) != 0; }
    bool softLimits() const { return value(20) != 0; }
    int homingDirections() const { return int(value(23)); } // bit set: the axis homes to its minimum
    double pullOff() const { return value(27); }
    double junctionDeviation() const { return value(11); }
    double stepsPerMm(int axis) const { return value(100 + axis); }
    double rate(int axis) const { return value(110 + axis) / 60; } // mm/s
    double acceleration(int axis) const { return value(120 + axis); } // mm/s²
    double travel(int axis) const { return value(130 + axis); }

private:
    struct Setting {
        int id;
        double value;
        bool decimals;
    };
    void set(int id, double value);

    std::vector<Setting> table_;
};

} // namespace engraver
