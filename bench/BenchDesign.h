#pragma once
// A dense design on a round raster for the normaliser benchmarks: a ring,
// stripes of ink and a checker of isolated pixels.
#include "tests/support/DesignFixture.h"

namespace velisto::bench {

inline void makeDenseDesign(DesignState &s, int side, bool square = false)
{
    test::paintDesign(s, side, square, [](int x, int y) {
        const bool stripe = (x / 6) % 2 == 0 && (y / 9) % 3 != 0;
        const bool dot = (x % 5 == 0) && (y % 7 == 0);
        return stripe || dot;
    });
}

} // namespace velisto::bench
