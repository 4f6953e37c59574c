/*
 * Each test gets a fresh design from SetUp, sets its bitmap to an empty square with side(), marks
 * cells with carve() or block(), then runs rinkakuHori through outline() or HonBori2 through
 * main() and gets back the lines written to Nccode.
 */
#pragma once
// A design whose carve map is set pixel by pixel, for running the passes directly.
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "engraving/NcSettings.h"
#include "engraving/Passes.h"

#include <gtest/gtest.h>

namespace velisto::engraving::test {

inline QStringList linesOf(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

struct CarveFixture : ::testing::Test {
    DesignState s;
    NcSettings settings;
    NcMemos memos;

    void SetUp() override { s.create(); }
    void side(int d) { s.bmp1 = makeBitmap(d, d, colour::kEmpty); }
    void carve(int x, int y) { s.BmpAryHori(x, y) = 1; }
    // Both ranges are inclusive: block(2, 3, 0, 1) carves four cells, x 2 to 3 by y 0 to 1.
    void block(int x0, int x1, int y0, int y1)
    {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                carve(x, y);
    }
    QStringList outline()
    {
        // Clearing the memos first keeps lines from an earlier outline() or main() call out of
        // this result.
        memos = {};
        rinkakuHori(s, settings, memos);
        return memos.Nccode.lines();
    }
    QStringList main()
    {
        memos = {};
        HonBori2(s, settings, memos);
        return memos.Nccode.lines();
    }
};

} // namespace velisto::engraving::test
