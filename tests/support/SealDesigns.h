#pragma once
// Designs shared by the benchmarks and the result digests: a seal-like
// design of four many-stroke characters inside its ring, and a lattice of
// short strokes and dots at a fixed pixel pitch (many traces, many regions).
#include "tests/support/DesignFixture.h"

#include <cmath>

namespace velisto::test {

// Four characters in a 2 x 2 grid inside the ring: horizontal and vertical
// bars and a diagonal sweep, a different subset of them in each character.
inline bool sealStroke(int side, int x, int y)
{
    const double inner = side - 60.0, cell = inner / 2;
    const double px = x - 30.0, py = y - 30.0;
    if (px < 0 || py < 0 || px >= inner || py >= inner)
        return false;
    const int k = int(px / cell) + 2 * int(py / cell);
    const double u = std::fmod(px, cell) / cell, v = std::fmod(py, cell) / cell;
    const double t = 0.03; // half a stroke
    for (int i = 0; i < 6; ++i) { // horizontal bars
        if ((i + k) % 4 == 3)
            continue;
        const double at = 0.1 + 0.16 * i;
        if (std::fabs(v - at) < t && u > 0.08 + 0.04 * ((i * k) % 3) && u < 0.92)
            return true;
    }
    for (int i = 0; i < 5; ++i) { // vertical bars
        if ((i + 2 * k) % 5 == 4)
            continue;
        const double at = 0.1 + 0.2 * i;
        if (std::fabs(u - at) < t && v > 0.1 && v < 0.9 - 0.1 * ((i + k) % 2))
            return true;
    }
    // A sweep from the lower left to the upper right.
    return std::fabs(u + v - 1.0 - 0.1 * (k % 2)) < 1.4 * t && u > 0.05 && u < 0.95;
}

inline bool latticeStroke(int x, int y) { return (x / 9 + y / 13) % 3 == 0 || (x * 7 + y * 3) % 41 < 4; }

inline void sealDesign(DesignState &s, int side, bool square)
{
    paintDesign(s, side, square, [side](int x, int y) { return sealStroke(side, x, y); });
}

inline void latticeDesign(DesignState &s, int side) { paintDesign(s, side, true, latticeStroke); }

// The frame toggle's removal of the ring: the ring leaves the blank.
inline void removeFrame(DesignState &s)
{
    for (int x = 0; x < s.width(); ++x)
        for (int y = 0; y < s.height(); ++y) {
            if (s.BmpAryWaku(x, y) == 1)
                s.BmpAryInzai(x, y) = 0;
            s.BmpAryWaku(x, y) = 0;
        }
}

} // namespace velisto::test
