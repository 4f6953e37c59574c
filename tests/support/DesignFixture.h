#pragma once
// A design for tests and benchmarks: the blank and frame ring of a seal of
// the given raster side (square or round), ink wherever `ink(x, y)` says,
// normalised into the planes.
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"

#include <functional>

namespace velisto::test {

inline void paintDesign(DesignState &s, int side, bool square, const std::function<bool(int, int)> &ink)
{
    s.create();
    s.bmp1 = makeBitmap(side, side, colour::kEmpty);
    const double mm = (side - 40) / 20.0;
    if (square)
        kakuwaku(s, mm, mm, 0.5);
    else
        maruwaku(s, mm, mm, 0.5);
    for (int y = 0; y < side; ++y) {
        colour::Word *row = rowWords(s.bmp1, y);
        for (int x = 0; x < side; ++x)
            row[x] = ink(x, y) ? colour::kInk : colour::kEmpty;
    }
    MyClearner(s);
    s.bmp3 = makeBitmap(side, side, colour::kTransparent);
}

} // namespace velisto::test
