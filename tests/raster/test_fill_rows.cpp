// The paint bucket on rasters of every width that its row masks split
// differently: narrower than a word of 64 columns, a word and one column,
// the plane's full 601, with runs that cross the words' boundaries and
// seeds on the first and last columns. Expected: a plain 4-connected flood
// over the cells whose ink differs from the new value.
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/Fill.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace velisto;

namespace {

struct Design {
    DesignState s;
    int w, h;
};

// Random ink, frame and material cells; raster words that no plane explains,
// so that a word written outside the region shows. Cells beyond W x H hold
// ink 1 and must stay so.
Design randomDesign(int w, int h, double inkShare, std::mt19937 &rng)
{
    Design d{DesignState{}, w, h};
    d.s.create();
    d.s.bmp1 = makeBitmap(w, h, colour::kEmpty);
    d.s.BmpAry1.fill(1);
    std::bernoulli_distribution ink(inkShare), frame(0.05), outside(0.3);
    std::uniform_int_distribution<std::uint32_t> word;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            d.s.BmpAry1(x, y) = ink(rng) ? 1 : 0;
            d.s.BmpAryWaku(x, y) = frame(rng) ? 1 : 0;
            d.s.BmpAryInzai(x, y) = outside(rng) ? 0 : 1;
            setWordAt(d.s.bmp1, x, y, word(rng));
        }
    return d;
}

// A corridor of 0 cells winding right, down, left, down... through walls of
// 1, each pass one row high: one region whose runs cross every word boundary.
Design serpentine(int w, int h)
{
    Design d{DesignState{}, w, h};
    d.s.create();
    d.s.bmp1 = makeBitmap(w, h, colour::kEmpty);
    d.s.BmpAry1.fill(1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool pass = y % 2 == 0;
            const bool turn = (y % 4 == 1 && x == w - 1) || (y % 4 == 3 && x == 0);
            d.s.BmpAry1(x, y) = pass || turn ? 0 : 1;
            d.s.BmpAryInzai(x, y) = 1;
        }
    return d;
}

// The fill by the rule, cell by cell.
void expectFill(Design d, int x0, int y0, bool new_)
{
    const int w = d.w, h = d.h;
    const Plane ink = d.s.BmpAry1;
    const QImage raster = d.s.bmp1.copy();
    const std::uint8_t v = ink(x0, y0) == 1 ? 0 : 1;
    std::vector<char> region(std::size_t(w) * h, 0);
    std::vector<std::pair<int, int>> todo{{x0, y0}};
    region[std::size_t(y0) * w + x0] = 1;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &[nx, ny] : next)
            if (nx >= 0 && ny >= 0 && nx < w && ny < h && !region[std::size_t(ny) * w + nx] && ink(nx, ny) != v) {
                region[std::size_t(ny) * w + nx] = 1;
                todo.emplace_back(nx, ny);
            }
    }

    ASSERT_TRUE(MyFloodFill(d.s, x0, y0, new_));
    for (int y = 0; y < kPlaneSide; ++y)
        for (int x = 0; x < kPlaneSide; ++x) {
            const bool inRaster = x < w && y < h;
            const bool in = inRaster && region[std::size_t(y) * w + x];
            const std::uint8_t expectedInk = in ? v : (new_ && inRaster) ? 0 : ink(x, y);
            ASSERT_EQ(d.s.BmpAry1(x, y), expectedInk) << "ink at " << x << "," << y;
            if (inRaster) {
                ASSERT_EQ(wordAt(d.s.bmp1, x, y),
                          in ? colour::encodeCells(v, d.s.BmpAryWaku(x, y), d.s.BmpAryInzai(x, y))
                             : wordAt(raster, x, y))
                    << "word at " << x << "," << y;
            }
        }
}

} // namespace

TEST(FloodFillRows, EveryWidthAgainstTheRule)
{
    struct Size { int w, h; };
    const Size sizes[] = {{1, 1}, {1, 12}, {2, 3}, {7, 5}, {15, 4}, {16, 4}, {17, 9}, {20, 20}, {63, 6},
                          {64, 6}, {65, 6}, {127, 5}, {128, 5}, {129, 5}, {250, 30}, {576, 8}, {577, 8},
                          {592, 6}, {600, 7}, {601, 601}};
    std::mt19937 rng(14);
    for (const Size &z : sizes)
        for (const double share : {0.25, 0.45, 0.6}) {
            SCOPED_TRACE(testing::Message() << z.w << "x" << z.h << " ink " << share);
            const Design d = randomDesign(z.w, z.h, share, rng);
            const std::pair<int, int> seeds[] = {{0, 0}, {z.w - 1, z.h - 1}, {z.w / 2, z.h / 2}, {z.w - 1, 0},
                                                 {std::min(64, z.w - 1), z.h / 3}};
            for (const auto &[x, y] : seeds)
                for (const bool new_ : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "seed " << x << "," << y << (new_ ? " new" : ""));
                    expectFill(d, x, y, new_);
                    if (HasFatalFailure())
                        return;
                }
        }
}

TEST(FloodFillRows, AWindingCorridorAcrossTheWords)
{
    // Seeded at either end, in the middle of a pass and on a turn on the last column.
    for (const int w : {5, 64, 65, 130, 601}) {
        SCOPED_TRACE(testing::Message() << "width " << w);
        const Design d = serpentine(w, 41);
        for (const auto &[x, y] : {std::pair{0, 0}, std::pair{w - 1, 40}, std::pair{w / 2, 20}, std::pair{w - 1, 1}})
            for (const bool new_ : {false, true}) {
                expectFill(d, x, y, new_);
                if (HasFatalFailure())
                    return;
            }
        // A click on a wall fills all the connected walls: the comb between the passes.
        expectFill(d, w / 2, 1, false);
    }
}
