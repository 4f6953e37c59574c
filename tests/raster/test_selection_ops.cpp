// Region labelling, the floating selection's transforms, duplicate and the
// corner tools, on designs made for each case.
#include "raster/Bitmap.h"
#include "raster/Corners.h"
#include "raster/Fill.h"
#include "raster/Normalisers.h"
#include "raster/Selection.h"
#include "tests/support/DesignFixture.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <gtest/gtest.h>

using namespace velisto;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// An empty design (no ring) of the given size with ink where `ink` says.
void plainDesign(DesignState &s, int w, int h, const std::function<bool(int, int)> &ink = {})
{
    // Every cell is marked in BmpAryInzai, and ink is written into bmp1 as colour words.
    // MyClearner runs after the ink is drawn, and the tests then read BmpAry1 as the ink plane.
    s.create();
    s.bmp1 = makeBitmap(w, h, colour::kEmpty);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            s.BmpAryInzai(x, y) = 1;
    if (ink)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (ink(x, y))
                    setWordAt(s.bmp1, x, y, colour::kInk);
    MyClearner(s);
    // The overlay starts fully transparent, so overlay checks see only what the operations draw.
    s.bmp3 = makeBitmap(w, h, colour::kTransparent);
}

// Only cells equal to 1 are collected, so labels or other values are not counted. A std::set is
// ordered, so two results compare equal whatever order they were built in.
Pixels cellsOf(const Plane &p, int w, int h)
{
    Pixels out;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (p(x, y) == 1)
                out.insert({x, y});
    return out;
}

// A floating selection lifted where it stands: both selection planes.
void lift(DesignState &s, const Pixels &pixels)
{
    // The tests read BmpAry3 as where the selection was lifted and BmpAry4 as where it now floats;
    // setting both puts it at zero offset.
    for (const auto &[x, y] : pixels) {
        s.BmpAry3(x, y) = 1;
        s.BmpAry4(x, y) = 1;
    }
}

// ---- labelling ----

// The reference: a plain breadth-first flood from every unlabelled cell.
std::vector<int> referenceRegions(const std::vector<std::uint8_t> &wall, int w, int h)
{
    // -1 marks walls and unreached cells. Walls keep -1, so the test treats -1 as a wall.
    std::vector<int> region(std::size_t(w) * h, -1);
    int next = 0;
    // Cells are indexed row by row as y * w + x. Each unreached open cell starts a new region
    // number, so numbers rise in first-seen order.
    for (int start = 0; start < w * h; ++start) {
        if (wall[start] || region[start] >= 0)
            continue;
        std::deque<int> queue{start};
        region[start] = next;
        while (!queue.empty()) {
            const int c = queue.front();
            queue.pop_front();
            // For example, w = 250 and c = 501 give x = 1 and y = 2.
            const int x = c % w, y = c / w;
            // Only the four edge neighbours are used, so cells touching at a corner stay in
            // separate regions.
            const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : around) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                    continue;
                const int k = n[1] * w + n[0];
                // Marking a cell when it is queued, not when it is taken out, queues each cell
                // only once.
                if (!wall[k] && region[k] < 0) {
                    region[k] = next;
                    queue.push_back(k);
                }
            }
        }
        ++next;
    }
    return region;
}

// The instantiation turns name into the test name, so each name must be unique and alphanumeric.
struct LabelCase {
    const char *name;
    int w, h;
    std::function<bool(int, int)> wall;
};

class Labelling : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Labelling, RegionsMatchAPlainFloodFill)
{
    const LabelCase &c = GetParam();
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(c.w, c.h, colour::kEmpty);
    // Filling first with 7 lets the final loop catch writes outside the w × h area.
    s.dataAry.fill(7); // cells beyond the raster keep this
    std::vector<std::uint8_t> wall(std::size_t(c.w) * c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            wall[std::size_t(y) * c.w + x] = c.wall(x, y);
            // MyFloodBase gets 1 for a wall and 0 for an open cell.
            s.dataAry(x, y) = c.wall(x, y) ? 1 : 0;
        }
    MyFloodBase(s);
    const std::vector<int> ref = referenceRegions(wall, c.w, c.h);

    // One label per reference region and one region per label.
    std::map<int, int> labelOf, regionOf;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // Walls must stay 1 and open cells get labels of 3 or more. Label values need not
            // equal reference numbers; only the one-to-one pairing is checked.
            const std::int32_t label = s.dataAry(x, y);
            const int region = ref[std::size_t(y) * c.w + x];
            if (region < 0) {
                ASSERT_EQ(label, 1) << "wall at " << x << "," << y;
                continue;
            }
            ASSERT_GE(label, 3) << x << "," << y;
            // emplace keeps the first mapping it saw. A different stored label means one reference
            // region got two labels.
            const auto [l, newRegion] = labelOf.emplace(region, label);
            ASSERT_EQ(l->second, label) << "region split at " << x << "," << y;
            // The reverse map catches one label covering two reference regions.
            const auto [r, newLabel] = regionOf.emplace(label, region);
            ASSERT_EQ(r->second, region) << "regions merged at " << x << "," << y;
        }
    // Every plane cell outside the w × h raster must still hold 7.
    for (int x = 0; x < kPlaneSide; ++x)
        for (int y = 0; y < kPlaneSide; ++y)
            if (x >= c.w || y >= c.h)
                ASSERT_EQ(s.dataAry(x, y), 7) << x << "," << y;
}

// Returns true for roughly a density share of cells: v % 1000 is compared with density × 1000, so
// 0.40 makes a wall where v % 1000 < 400.
bool noise(int x, int y, double density)
{
    // A fixed pseudo-random field: the same for every run.
    std::uint32_t v = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return (v % 1000) < density * 1000;
}

// Each wall pattern is compared with the reference flood. NoWalls should give one region and
// AllWalls none.
INSTANTIATE_TEST_SUITE_P(
    ManyMerges, Labelling,
    ::testing::Values(
        // Teeth that only join at the bottom row: every tooth merges late.
        LabelCase{"Comb", 250, 250, [](int x, int y) { return x % 4 == 1 && y < 248; }},
        // Teeth joined at the bottom and hanging from the top, interleaved.
        LabelCase{"Zigzag", 251, 200,
                  [](int x, int y) { return (x % 8 == 2 && y < 196) || (x % 8 == 6 && y > 3); }},
        // Nested square rings with one gap each on alternating sides.
        LabelCase{"Rings", 220, 220,
                  [](int x, int y) {
                      // r is the larger of the two distances from (110, 110), so cells with equal
                      // r form a square ring; every fourth ring is a wall.
                      const int r = std::max(std::abs(x - 110), std::abs(y - 110));
                      // Rings with an odd r / 4 have their gap right of the centre on row 110,
                      // even ones left. For example, r = 4 has its gap at (114, 110), so a path
                      // inward must switch sides at every ring.
                      const bool gap = (r / 4) % 2 ? (y == 110 && x > 110) : (y == 110 && x < 110);
                      return r % 4 == 0 && !gap;
                  }},
        LabelCase{"Noise40", 310, 280, [](int x, int y) { return noise(x, y, 0.40); }},
        LabelCase{"Noise55", 280, 310, [](int x, int y) { return noise(x, y, 0.55); }},
        LabelCase{"NoWalls", 240, 240, [](int, int) { return false; }},
        LabelCase{"AllWalls", 240, 240, [](int, int) { return true; }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- bends ----

struct BendCase {
    const char *name;
    // Copied into transform.wanpos; an empty string means no anchor.
    QString anchor;
    bool vertical; // wanY on a horizontal stroke; otherwise wanX on a vertical one
    int amount;
    int last; // the stroke runs from 100 to `last`
    // The expected offset across the stroke for each position from 100 to last.
    std::vector<int> shifts;
};

class Bend : public ::testing::TestWithParam<BendCase> {};

TEST_P(Bend, ShiftsEachColumnOrRowAlongItsArc)
{
    const BendCase &c = GetParam();
    DesignState s;
    plainDesign(s, 250, 250);
    Pixels stroke;
    for (int i = 100; i <= c.last; ++i)
        stroke.insert(c.vertical ? std::pair{i, 100} : std::pair{100, i});
    lift(s, stroke);
    s.transform.wanpos = c.anchor;
    (c.vertical ? s.transform.wanY : s.transform.wanX) = c.amount;
    // false turns the stretch mode off; the stretch test below runs the same bend with true.
    transformPipeline(s, false);

    std::vector<int> shifts;
    for (int i = 100; i <= c.last; ++i) {
        int found = 0, at = 0;
        // For each position along the stroke, the 41 cells across it are scanned. Exactly one must
        // be set, and its offset d is recorded.
        for (int d = -20; d <= 20; ++d)
            if (c.vertical ? s.BmpAry4(i, 100 + d) : s.BmpAry4(100 + d, i)) {
                ++found;
                at = d;
            }
        ASSERT_EQ(found, 1) << i;
        shifts.push_back(at);
    }
    EXPECT_EQ(shifts, c.shifts);
}

// CenterEven has 11 columns with shifts rising to 4 in the middle. CenterOdd has 12 and ends at 2
// on the right. Left puts the full shift at the left end, falling to 0; Right mirrors it. A
// negative amount flips the sign.
INSTANTIATE_TEST_SUITE_P(
    Worked, Bend,
    ::testing::Values(
        BendCase{"CenterEven", "center", true, 4, 110, {0, 2, 3, 4, 4, 4, 4, 4, 3, 2, 0}},
        BendCase{"CenterOdd", "center", true, 4, 111, {0, 2, 3, 3, 4, 4, 4, 4, 4, 3, 3, 2}},
        BendCase{"Left", "left", true, 4, 110, {4, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0}},
        BendCase{"Right", "right", true, 4, 110, {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 4}},
        BendCase{"LeftUp", "left", true, -4, 110, {-4, -2, -2, -1, -1, -1, 0, 0, 0, 0, 0}},
        BendCase{"RowsCenter", "center", false, 4, 110, {0, 2, 3, 4, 4, 4, 4, 4, 3, 2, 0}},
        // Each bend only with its anchors, and none before an anchor is chosen.
        BendCase{"TopKeepsTheVerticalBendOff", "top", true, 4, 110, std::vector<int>(11, 0)},
        BendCase{"NoAnchor", "", true, 4, 110, std::vector<int>(11, 0)},
        // One pixel across: no extent to bend over (and no division by zero).
        BendCase{"OneColumnWide", "center", true, 4, 100, {0}},
        BendCase{"OneRowTall", "center", false, 4, 100, {0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Bend, StretchJoinsTheBentColumnsToTheInkTheyTouch)
{
    // Design ink on row 99 above a floating line on row 100 (x 100..110);
    // columns 100..104 only: the others touch no ink.
    DesignState s;
    // Ink lies only on row 99 above columns 100..104, touching the top of the floating line.
    plainDesign(s, 250, 250, [](int x, int y) { return y == 99 && x >= 100 && x <= 104; });
    Pixels line;
    for (int x = 100; x <= 110; ++x)
        line.insert({x, 100});
    lift(s, line);
    s.transform.wanpos = "center";
    s.transform.wanY = 4;
    transformPipeline(s, true);
    // The same shifts as the CenterEven bend case.
    const int shifts[] = {0, 2, 3, 4, 4, 4, 4, 4, 3, 2, 0};
    Pixels expected;
    for (int x = 100; x <= 110; ++x)
        for (int y = x <= 104 ? 100 : 100 + shifts[x - 100]; y <= 100 + shifts[x - 100]; ++y)
            expected.insert({x, y});
    EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250), expected);
}

// ---- thickness ----

struct ThicknessCase {
    const char *name;
    // Copied into transform.futoX and futoY; positive values spread and negative values thin.
    int fx, fy;
    Pixels floating;
    Pixels expected;
};

// An inclusive range.
Pixels run(int x0, int x1, int y) // a row of pixels
{
    Pixels p;
    for (int x = x0; x <= x1; ++x)
        p.insert({x, y});
    return p;
}
// An inclusive column, y0 to y1.
Pixels column(int x, int y0, int y1)
{
    Pixels p;
    for (int y = y0; y <= y1; ++y)
        p.insert({x, y});
    return p;
}
// a is taken by value, so the result is a new set and the argument is left alone.
Pixels unite(Pixels a, const Pixels &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

class Thickness : public ::testing::TestWithParam<ThicknessCase> {};

TEST_P(Thickness, SpreadsOrThinsTheFloatingPixels)
{
    const ThicknessCase &c = GetParam();
    DesignState s;
    plainDesign(s, 250, 250);
    lift(s, c.floating);
    s.transform.futoX = c.fx;
    s.transform.futoY = c.fy;
    transformPipeline(s, false);
    // Besides BmpAry4, the pipeline must redraw bmp3. Only the 40..59 window is checked, which
    // holds every pixel of these cases.
    EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250), c.expected);
    // The overlay shows exactly the floating selection.
    for (int x = 40; x < 60; ++x)
        for (int y = 40; y < 60; ++y)
            ASSERT_EQ(wordAt(s.bmp3, x, y), s.BmpAry4(x, y) ? colour::kOverlayLifted : colour::kTransparent);
}

// X3 spreads one pixel to 49..52 (one left, two right), and Y3 to 48..51 (two up, one down).
// ThinX1 drops the run's last pixel and the lone pixel at (55, 52). X2ThinY2 widens 45..47 to
// 44..48 and leaves the single row standing.
INSTANTIATE_TEST_SUITE_P(
    Worked, Thickness,
    ::testing::Values(
        ThicknessCase{"X3", 3, 0, {{50, 50}}, run(49, 52, 50)},
        ThicknessCase{"Y3", 0, 3, {{50, 50}}, column(50, 48, 51)},
        ThicknessCase{"Cross", 3, 3, {{50, 50}}, unite(run(49, 52, 50), column(50, 48, 51))},
        ThicknessCase{"ThinX1", -1, 0, unite(run(42, 47, 50), {{55, 52}}), run(42, 46, 50)},
        ThicknessCase{"X2ThinY2", 2, -2, run(45, 47, 50), run(44, 48, 50)}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- move and zoom ----

TEST(MoveAndZoom, MovesExactlyAndLosesTheOutermostPixels)
{
    DesignState s;
    plainDesign(s, 250, 250);
    // Besides the run, one pixel near the top-left corner and one on column 248.
    const Pixels block = unite(run(100, 104, 60), {{1, 1}, {248, 30}});
    lift(s, block);

    s.transform.offx = 1;
    s.transform.offy = -2;
    transformPipeline(s, true);
    Pixels moved;
    for (const auto &[x, y] : run(100, 104, 60))
        moved.insert({x + 1, y - 2});
    // (1, 1) and (248, 30) lie on or next to the edge: (1, 1) would land
    // off the raster and (248, 30) on its last column, which is never written.
    EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250), moved) << "the edge pixels are not sources";

    // Offsets count from the lift position, not from the last result. After moving to 3, setting 0
    // again rebuilds the block exactly, edge pixels included.
    s.transform.offx = 3;
    s.transform.offy = 0;
    transformPipeline(s, true);
    s.transform.offx = 0;
    transformPipeline(s, true);
    EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250), block) << "back at 0: an exact copy";
}

TEST(MoveAndZoom, ZoomIsAboutTheRasterCentre)
{
    DesignState s;
    plainDesign(s, 250, 250);
    lift(s, run(100, 149, 125)); // centred on the raster
    s.transform.zmX = 10;
    s.transform.zmY = 10;
    transformPipeline(s, false);
    // kx = 271 / 250: the run grows in place, symmetric about 125.
    const Pixels grown = cellsOf(s.BmpAry4, 250, 250);
    ASSERT_FALSE(grown.empty());
    // Symmetry about the raster centre: column x must have a twin at 249 − x.
    for (const auto &[x, y] : grown)
        EXPECT_TRUE(grown.count({249 - x, y})) << x << "," << y;
    // More than the original 50 pixels, so the run did grow.
    EXPECT_GT(grown.size(), 50u);

    DesignState left;
    plainDesign(left, 250, 250);
    lift(left, run(20, 29, 125));
    left.transform = s.transform;
    transformPipeline(left, false);
    // The set is ordered, so begin() holds the smallest x.
    EXPECT_LT(cellsOf(left.BmpAry4, 250, 250).begin()->first, 20) << "near the left edge it moves left";
}

TEST(MoveAndZoom, StretchJoinsTheMovedEndToTheStroke)
{
    // A horizontal stroke 100..130 on rows 80..83; its end 121..130 lifted.
    DesignState s;
    // The remaining ink covers columns 100..120, so the lifted end starts right next to it.
    plainDesign(s, 250, 250, [](int x, int y) { return x >= 100 && x <= 120 && y >= 80 && y <= 83; });
    Pixels end;
    for (int y = 80; y <= 83; ++y)
        end = unite(end, run(121, 130, y));
    lift(s, end);
    s.transform.offx = 5;
    // Moving 5 right would leave columns 121..125 empty; stretch mode fills them.
    transformPipeline(s, true);
    Pixels expected;
    for (int y = 80; y <= 83; ++y)
        expected = unite(expected, run(121, 135, y)); // the 5-pixel gap filled
    EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250), expected);
    // Rerun with the same offset but no stretch: the moved end starts at column 126, so column 123
    // stays empty.
    transformPipeline(s, false);
    EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250).count({123, 80}), 0u) << "without the stretch mode a gap";
}

// ---- duplicate ----

TEST(Duplicate, StampsAndCopiesTheSelection)
{
    struct Case {
        const char *name;
        // shift is the expected horizontal offset of the copy when mirror is off.
        int left, right; // the selection's columns on row 60
        bool mirror;
        int shift;
    };
    // Ten shifts by 10, NearTheEdge by 4 and AtTheEdge (reaching column 249) by 0. Mirror reflects
    // the selection about its own centre.
    for (const Case &c : {Case{"Ten", 100, 139, false, 10}, Case{"NearTheEdge", 200, 245, false, 4},
                          Case{"AtTheEdge", 230, 249, false, 0}, Case{"Mirror", 100, 109, true, 0}}) {
        SCOPED_TRACE(c.name);
        DesignState s;
        plainDesign(s, 250, 250);
        // The extra pixel at (left, 61) makes the copy's direction visible.
        const Pixels sel = unite(run(c.left, c.right, 60), {{c.left, 61}});
        lift(s, sel);
        fukusei(s, c.mirror);
        EXPECT_EQ(cellsOf(s.BmpAry1, 250, 250), sel) << "stamped where it was lifted";
        Pixels copy;
        for (const auto &[x, y] : sel)
            copy.insert({c.mirror ? c.left + c.right - x : x + c.shift, y});
        EXPECT_EQ(cellsOf(s.BmpAry3, 250, 250), copy);
        EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250), copy);
        // On row 61 the overlay must show only the copy's pixel.
        for (int x = 0; x < 250; ++x)
            ASSERT_EQ(wordAt(s.bmp3, x, 61), copy.count({x, 61}) ? colour::kOverlayLifted : colour::kTransparent);
        EXPECT_EQ(wordAt(s.bmp1, c.left, 61), colour::kInk);
    }
}

TEST(Duplicate, NothingOfAnEarlierTransformFloatsOn)
{
    DesignState s;
    plainDesign(s, 250, 250);
    // Columns 100..109, with an offset of 60 it floats at 160..169.
    lift(s, run(100, 109, 60));
    s.transform.offx = 60; // floating far from where it was lifted
    transformPipeline(s, false);
    ASSERT_EQ(s.BmpAry4(165, 60), 1);
    // fukusei works from the lift position, so the copy lands at 110..119, the same shift as the
    // Ten case.
    fukusei(s, false);
    EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250), run(110, 119, 60));
    EXPECT_EQ(wordAt(s.bmp3, 165, 60), colour::kTransparent);
    mergeFloating(s);
    // Only the copy is merged, joining the stamped original: 100..119.
    EXPECT_EQ(cellsOf(s.BmpAry1, 250, 250), run(100, 119, 60)) << "\"ＯＫ\" merges only the copy";
}

// ---- region selection ----

TEST(RegionSelection, LiftsOneStrokeWithTheSelectionAsWalls)
{
    // Two strokes joined by a bridge at x = 130..131; the bridge is selected.
    DesignState s;
    // One stroke at rows 100..103, columns 100..160.
    plainDesign(s, 250, 250, [](int x, int y) { return y >= 100 && y <= 103 && x >= 100 && x <= 160; });
    s.BmpAry3(130, 101) = 1;
    for (int y = 100; y <= 103; ++y)
        s.BmpAry3(130, y) = 1;
    // Flooding from (110, 101) stops at the selected column 130. It lifts 100..129 and replaces
    // the earlier selection.
    ASSERT_TRUE(MyFloodsentaku(s, 110, 101));
    Pixels left;
    for (int y = 100; y <= 103; ++y)
        left = unite(left, run(100, 129, y));
    EXPECT_EQ(cellsOf(s.BmpAry3, 250, 250), left);
    EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250), left);
    // Lifted ink leaves the design plane and bmp1, while the part past the bridge stays.
    EXPECT_EQ(s.BmpAry1(110, 101), 0);
    EXPECT_EQ(s.BmpAry1(150, 101), 1);
    EXPECT_EQ(wordAt(s.bmp1, 110, 101), colour::kEmpty);
    EXPECT_EQ(wordAt(s.bmp3, 110, 101), colour::kOverlayLifted);

    // On empty space nothing is lifted; outside the raster nothing happens.
    ASSERT_TRUE(MyFloodsentaku(s, 20, 20));
    EXPECT_TRUE(cellsOf(s.BmpAry3, 250, 250).empty());
    EXPECT_FALSE(MyFloodsentaku(s, 250, 20));
    EXPECT_FALSE(MyFloodFill2(s, -1, 0, true));
}

TEST(RegionSelection, AnOutlineLiftsTheInkInsideAndOnIt)
{
    // Ink: a block at 100..109 and one at 150..159 (rows 100..109).
    const auto ink = [](int x, int y) { return y >= 100 && y <= 109 && ((x >= 100 && x <= 109) || (x >= 150 && x <= 159)); };
    struct Case {
        const char *name;
        Pixels outline;
        Pixels lifted;
    };
    Pixels square; // around the first block, through its last column
    for (int i = 95; i <= 109; ++i)
        square = unite(square, {{i, 95}, {i, 109}, {95, i}, {109, i}});
    Pixels inkPixels;
    for (int x = 0; x < 250; ++x)
        for (int y = 0; y < 250; ++y)
            if (ink(x, y))
                inkPixels.insert({x, y});
    Pixels firstBlock, openLine;
    for (const auto &p : inkPixels)
        if (p.first < 130)
            firstBlock.insert(p);
    for (int x = 90; x <= 120; ++x)
        openLine.insert({x, 104});
    // Closed lifts the enclosed first block. Open lifts only the ink on its line (row 104). With
    // (0, 0) added, the flood starts on the selection and every ink pixel is lifted.
    for (const Case &c : {Case{"Closed", square, firstBlock},
                          Case{"Open", openLine, run(100, 109, 104)},
                          Case{"ThroughTheCorner", unite(square, {{0, 0}}), inkPixels}}) {
        SCOPED_TRACE(c.name);
        DesignState s;
        plainDesign(s, 250, 250, ink);
        lift(s, c.outline); // as the overlay normaliser leaves an outline
        // Flood from the top-left corner before bunkai splits the result.
        ASSERT_TRUE(MyFloodFill2(s, 0, 0, true));
        bunkai(s);
        EXPECT_EQ(cellsOf(s.BmpAry3, 250, 250), c.lifted);
        EXPECT_EQ(cellsOf(s.BmpAry4, 250, 250), c.lifted);
        // Ink that was not lifted must remain in BmpAry1.
        Pixels rest = inkPixels;
        for (const auto &p : c.lifted)
            rest.erase(p);
        EXPECT_EQ(cellsOf(s.BmpAry1, 250, 250), rest);
    }
}

// ---- corner tools ----

struct CornerCase {
    const char *name;
    bool rounding;
    int x1, y1, x2, y2;
    std::function<bool(int, int)> ink;
    std::function<bool(int, int)> expected; // inside the rectangle
    // The texts kadomaru hands to its notice callback, in order.
    QStringList notices;
};

class Corner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(Corner, RebuildsTheRectangleFromItsEdges)
{
    const CornerCase &c = GetParam();
    // Both click orders must give the same result.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "clicks reversed" : "clicks in order");
        DesignState s;
        plainDesign(s, 250, 250, c.ink);
        QStringList notices;
        const bool ran = c.rounding
            ? (reversed ? kadomaru(s, c.x2, c.y2, c.x1, c.y1, [&](const QString &t) { notices << t; })
                        : kadomaru(s, c.x1, c.y1, c.x2, c.y2, [&](const QString &t) { notices << t; }))
            : (reversed ? tyokkaku(s, c.x2, c.y2, c.x1, c.y1) : tyokkaku(s, c.x1, c.y1, c.x2, c.y2));
        ASSERT_TRUE(ran);
        EXPECT_EQ(notices, c.notices);
        const Plane before = s.BmpAry1;
        // As in plainDesign, BmpAry1 is read after MyClearner.
        MyClearner(s);
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 250; ++x) {
                // The rectangle is inclusive whichever corner came first. Outside it the original
                // ink must be unchanged.
                const bool inside = x >= std::min(c.x1, c.x2) && x <= std::max(c.x1, c.x2)
                    && y >= std::min(c.y1, c.y2) && y <= std::max(c.y1, c.y2);
                const bool want = inside ? c.expected(x, y) : c.ink(x, y);
                ASSERT_EQ(s.BmpAry1(x, y), want ? 1 : 0) << x << "," << y;
            }
    }
}

// Squares of distances from a point, for the circles below.
int d2(int x, int y, int cx, int cy) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); }
// The Part's elliptic test with the half-pixel terms: inside when <= 1.
double ellipse(int x, int y, int cx, int cy, int rx, int ry)
{
    // Negative radii give the same result, since both are squared. For example, centre 25 with rx
    // = −5 at x = 29 gives dx = 4.5, and 4.5² / 25 = 0.81.
    const double dx = x - cx + 0.5, dy = y - cy + 0.5;
    return dy * dy / (ry * ry) + dx * dx / (rx * rx);
}

// CapEven's 10-wide stroke (20..29) gives centre 25 and radius 5; CapOdd's 9-wide stroke gives
// centre 24 and radius 4. In Hollow the 10 × 10 gap inside the rectangle becomes a circle of
// radius 10 cut from the ink.
INSTANTIATE_TEST_SUITE_P(
    Worked, Corner,
    ::testing::Values(
        // A stroke end through the top edge only: a half-ellipse cap, rule 1.
        CornerCase{"CapEven", true, 10, 50, 40, 70,
                   [](int x, int y) { return x >= 20 && x <= 29 && y >= 40 && y <= 60; },
                   [](int x, int y) { return ellipse(x, y, 25, 50, -5, 20) <= 1; }, {}},
        CornerCase{"CapOdd", true, 10, 50, 40, 70,
                   [](int x, int y) { return x >= 20 && x <= 28 && y >= 40 && y <= 60; },
                   [](int x, int y) { return ellipse(x, y, 24, 50, -4, 20) <= 1; }, {}},
        // Ink except a 10 x 10 square at the top-left: a hollow, rule 5, with its notices.
        CornerCase{"Hollow", true, 100, 100, 139, 139,
                   [](int x, int y) { return x >= 90 && y >= 90 && x < 150 && y < 150 && (x >= 110 || y >= 110); },
                   [](int x, int y) { return ellipse(x, y, 100, 100, 10, 10) > 1; }, {"ra2:10", "rb2:10"}},
        // An L whose arms leave through the bottom and right edges: rule 16
        // beats rule 12, a quarter ring between radii 20 and 30.
        CornerCase{"RingBeatsOuterCorner", true, 100, 100, 140, 140,
                   [](int x, int y) {
                       // One arm runs down columns 110..119 and the other right along rows
                       // 110..119. The result is a quarter ring about (140, 140) between radii 20
                       // and 30.
                       return (x >= 110 && x <= 119 && y >= 110) || (y >= 110 && y <= 119 && x >= 110);
                   },
                   [](int x, int y) {
                       return ellipse(x, y, 140, 140, -30, -30) <= 1 && ellipse(x, y, 140, 140, -20, -20) > 1;
                   },
                   {}},
        // The same at the top-left: rule 13 beats rule 9.
        CornerCase{"RingBeatsOuterCornerTopLeft", true, 100, 100, 140, 140,
                   [](int x, int y) {
                       // The arms are at 121..130 and the ring is about (100, 100), between radii
                       // 21 and 31.
                       return (x >= 121 && x <= 130 && y <= 130) || (y >= 121 && y <= 130 && x <= 130);
                   },
                   [](int x, int y) {
                       return ellipse(x, y, 100, 100, 31, 31) <= 1 && ellipse(x, y, 100, 100, 21, 21) > 1;
                   },
                   {}},
        CornerCase{"NoInkOnTheEdgesClears", true, 100, 100, 140, 140,
                   [](int x, int y) { return d2(x, y, 120, 120) < 50; }, [](int, int) { return false; }, {}},
        CornerCase{"InkOnEveryWholeEdgeClears", true, 100, 100, 140, 140,
                   [](int x, int y) { return x >= 95 && y >= 95 && x <= 145 && y <= 145; },
                   [](int, int) { return false; }, {}},
        // A quarter-circular stroke 9 wide through the top and left edges:
        // rule C, a right-angled corner.
        CornerCase{"SquaredQuarterCircle", false, 100, 100, 140, 140,
                   [](int x, int y) { return d2(x, y, 100, 100) >= 400 && d2(x, y, 100, 100) < 841; },
                   [](int x, int y) {
                       // The result is an L: columns 120..128 above row 120 and rows 120..128 to
                       // their left.
                       return (y <= 119 && x >= 120 && x <= 128) || (y >= 120 && y <= 128 && x <= 128);
                   },
                   {}},
        // A slanted stroke through top and bottom: rule A, the top crossing's columns.
        CornerCase{"StraightenedStroke", false, 100, 100, 140, 140,
                   [](int x, int y) {
                       // The stroke moves one pixel right every 8 rows. At row 100 it covers
                       // 110..119, the columns the result keeps on every row.
                       const int off = (y - 100) / 8;
                       return y >= 90 && x >= 110 + off && x <= 119 + off;
                   },
                   [](int x, int) { return x >= 110 && x <= 119; }, {}},
        // A stroke end through the bottom edge: rule G, from the first ink row down.
        CornerCase{"SquaredEnd", false, 100, 100, 140, 140,
                   [](int x, int y) { return (y >= 125 && x >= 116 && x <= 124) || d2(x, y, 120, 125) <= 20; },
                   [](int x, int y) { return y >= 121 && x >= 116 && x <= 124; }, {}},
        CornerCase{"SquaringWithoutEdgeInkClears", false, 100, 100, 140, 140,
                   [](int x, int y) { return d2(x, y, 120, 120) < 50; }, [](int, int) { return false; }, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CornerTools, ACornerOutsideTheRasterWritesNothing)
{
    DesignState s;
    // The ink corner fills x and y above 200, so both corner calls would touch ink.
    plainDesign(s, 250, 250, [](int x, int y) { return x > 200 && y > 200; });
    // copy() takes a deep copy, so the comparison below cannot share bmp1's data.
    const QImage before = s.bmp1.copy();
    // 250 is one past the last column and −1 is one before the first. Both calls return false, and
    // bmp1 must be unchanged.
    EXPECT_FALSE(kadomaru(s, 230, 230, 250, 240));
    EXPECT_FALSE(tyokkaku(s, -1, 230, 240, 240));
    EXPECT_EQ(s.bmp1, before);
}

} // namespace
