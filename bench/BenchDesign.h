#pragma once
// A dense design on a square raster for the benchmarks: a ring, stripes of
// ink and a checker of isolated pixels.
#include "Bitmap.h"
#include "DesignState.h"
#include "FrameRings.h"
#include "Normalisers.h"

namespace velisto::bench {

inline void makeDenseDesign(DesignState &s, int side, bool square = false)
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
        for (int x = 0; x < side; ++x) {
            const bool stripe = (x / 6) % 2 == 0 && (y / 9) % 3 != 0;
            const bool dot = (x % 5 == 0) && (y % 7 == 0);
            if (stripe || dot)
                row[x] = colour::kInk;
        }
    }
    MyClearner(s);
    s.bmp3 = makeBitmap(side, side, colour::kTransparent);
}

} // namespace velisto::bench
