#pragma once
// A dense design on a round raster for the normaliser benchmarks: a ring,
// stripes of ink and a checker of isolated pixels.
#include "tests/support/DesignFixture.h"

#include <cmath>
#include <random>

namespace velisto::bench {

inline void makeDenseDesign(DesignState &s, int side, bool square = false)
{
    test::paintDesign(s, side, square, [](int x, int y) {
        const bool stripe = (x / 6) % 2 == 0 && (y / 9) % 3 != 0;
        const bool dot = (x % 5 == 0) && (y % 7 == 0);
        return stripe || dot;
    });
}

// A thresholded photograph of side 520, as the image import makes them: a
// smooth picture with grain, cut at mid-grey, so that thousands of small
// regions of both values lie side by side. 1 marks the dark cells.
inline LabelPlane noisyPhoto()
{
    LabelPlane cells;
    std::mt19937 random(520);
    std::normal_distribution<double> grain(0.0, 0.35);
    for (int x = 0; x < 520; ++x)
        for (int y = 0; y < 520; ++y) {
            const double picture = std::sin(x * 0.05) * std::cos(y * 0.07) + 0.5 * std::sin((x + y) * 0.013);
            cells(x, y) = picture + grain(random) > 0.1 ? 1 : 0;
        }
    return cells;
}

} // namespace velisto::bench
