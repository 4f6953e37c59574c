/*
 * Reads and prints numbers as GRBL does.
 */
#include "engraver/Grbl.h"

#include <cstdio>

namespace engraver {

size_t readNumber(const std::string &s, size_t i, double &value)
{
    const size_t begin = i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    double v = 0, scale = 0;
    bool digit = false;
    // Before any '.', scale is 0 and each digit extends the integer part. A '.' sets scale to 0.1,
    // and scale never returns to 0, so a second '.' ends the number. For example, "-1.25" gives 1,
    // then 1.2, then 1.25, and 5 characters are read.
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
    // A lone sign or '.' counts as no number and leaves value untouched.
    if (!digit)
        return 0;
    value = negative ? -v : v;
    return i - begin;
}

std::string formatNumber(double v, int decimals)
{
    char buf[64];
    // The '*' takes the precision from decimals, so formatNumber(2.5, 3) gives "2.500".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string formatPoint(const double p[3])
{
    return formatNumber(p[0], 3) + "," + formatNumber(p[1], 3) + "," + formatNumber(p[2], 3);
}

} // namespace engraver
