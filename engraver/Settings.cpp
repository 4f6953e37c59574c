/*
 * Keeps the settings as a table of id, value and whether the value takes decimals, filled with
 * defaults and then this machine's travel and homing choices. value and set find a setting by its
 * id; assign parses a whole "$<n>=<value>" line into one checked set call, and text lists the
 * table in order.
 */
#include "engraver/Settings.h"

#include "engraver/Grbl.h"

#include <algorithm>
#include <cmath>

namespace engraver {

Settings::Settings(const double travel[3], bool homing, bool softLimits)
{
    // GRBL 1.1's settings in its order; this machine homes X and Y towards
    // their minimum and Z up ($23=3).
    table_ = {
        {0, 10, false},     {1, 25, false},     {2, 0, false},      {3, 0, false},      {4, 0, false},
        {5, 0, false},      {6, 0, false},      {10, 1, false},     {11, 0.010, true},  {12, 0.002, true},
        {13, 0, false},     {20, 1, false},     {21, 0, false},     {22, 1, false},     {23, 3, false},
        {24, 25, true},     {25, 500, true},    {26, 250, false},   {27, 1, true},      {30, 1000, false},
        {31, 0, false},     {32, 0, false},     {100, 250, true},   {101, 250, true},   {102, 250, true},
        {110, 1000, true},  {111, 1000, true},  {112, 500, true},   {120, 10, true},    {121, 10, true},
        {122, 10, true},    {130, 0, true},     {131, 0, true},     {132, 0, true},
    };
    for (int a = 0; a < 3; ++a)
        set(130 + a, travel[a]);
    if (!homing)
        set(22, 0);
    // Soft limits stay off unless homing is on, as assign also requires.
    if (!homing || !softLimits)
        set(20, 0);
}

double Settings::value(int id) const
{
    for (const Setting &s : table_)
        if (s.id == id)
            return s.value;
    return 0;
}

void Settings::set(int id, double value)
{
    for (Setting &s : table_)
        if (s.id == id)
            s.value = s.decimals ? value : std::trunc(value);
}

int Settings::assign(const std::string &line)
{
    double id = 0, value = 0;
    // Reading starts after the "$".
    size_t i = 1;
    size_t n = readNumber(line, i, id);
    if (n == 0)
        return kBadNumberFormat;
    i += n;
    if (i >= line.size() || line[i] != '=')
        return kInvalidStatement;
    ++i;
    n = readNumber(line, i, value);
    // The value must end the line.
    if (n == 0 || i + n != line.size())
        return kBadNumberFormat;
    if (value < 0)
        return kNegativeValue;
    const int key = int(id);
    // The id must be whole and in the table: "$1.5=2" and "$99=1" are invalid statements.
    if (double(key) != id || std::none_of(table_.begin(), table_.end(), [&](const Setting &s) { return s.id == key; }))
        return kInvalidStatement;
    if (key == 20 && value != 0 && !homing())
        return kSoftLimitNeedsHoming;
    set(key, value);
    // Turning homing off also turns soft limits off.
    if (key == 22 && value == 0)
        set(20, 0);
    return kOk;
}

std::string Settings::text() const
{
    std::string out;
    for (const Setting &s : table_)
        out += "$" + std::to_string(s.id) + "=" + formatNumber(s.value, s.decimals ? 3 : 0) + "\r\n";
    return out;
}

} // namespace engraver
