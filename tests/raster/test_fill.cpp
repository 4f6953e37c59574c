/*
 * Checks the region labelling MyFloodBase against a reference labelling, and the paint bucket
 * MyFloodFill against that labelling. In the label plane 1 is a wall and 0 an unlabelled cell, and
 * samePartition accepts any numbering as long as walls coincide and labels pair one to one.
 * framedDesign builds a round-framed seal, and ring and paintInk draw ink on it. The fill tests
 * compare ink plane, raster words and frame and material planes before and after, covering the
 * option that clears ink outside the region and clicks outside the raster.
 */
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/Fill.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace velisto;

namespace {

// The one-pass labelling with merges by rescanning the rows above, as described.
void referenceFloodBase(LabelPlane &a, int w, int h)
{
    // Labels start at 3, so label 2 never appears; c becomes 3 here only when the corner cell is
    // open, otherwise the first ++c yields 3.
    int c = 2;
    // Walls (1) and still unlabelled cells (0) both fail this test, so a cell only copies a
    // neighbour that already has a label.
    auto labelled = [&](int x, int y) { return a(x, y) >= 2; };
    if (a(0, 0) == 0)
        a(0, 0) = c = 3;
    for (int x = 1; x < w; ++x)
        if (a(x, 0) == 0)
            a(x, 0) = labelled(x - 1, 0) ? a(x - 1, 0) : ++c;
    for (int y = 1; y < h; ++y) {
        if (a(0, y) == 0)
            a(0, y) = labelled(0, y - 1) ? a(0, y - 1) : ++c;
        for (int x = 1; x < w; ++x) {
            if (a(x, y) != 0)
                continue;
            if (labelled(x - 1, y)) {
                const int l = a(x - 1, y);
                a(x, y) = l;
                // A cell whose left and upper neighbours carry different labels joins two regions;
                // every cell of the upper label is relabelled, and rows 0..y suffice because the
                // rows below are still unlabelled.
                if (labelled(x, y - 1) && a(x, y - 1) != l) {
                    const int u = a(x, y - 1);
                    for (int yy = 0; yy <= y; ++yy)
                        for (int xx = 0; xx < w; ++xx)
                            if (a(xx, yy) == u)
                                a(xx, yy) = l;
                }
            } else if (labelled(x, y - 1)) {
                a(x, y) = a(x, y - 1);
            } else {
                a(x, y) = ++c;
            }
        }
    }
}

// Two labellings agree when walls match and labels correspond one to one.
::testing::AssertionResult samePartition(const LabelPlane &a, const LabelPlane &b, int w, int h)
{
    // ab maps each label of a to the label of b first seen with it, and ba the reverse; emplace
    // keeps an earlier entry, so a later pairing that disagrees in either direction fails.
    std::map<int, int> ab, ba;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const int la = a(x, y), lb = b(x, y);
            if ((la == 1) != (lb == 1))
                return ::testing::AssertionFailure() << "wall differs at " << x << "," << y;
            if (la == 1)
                continue;
            // Open cells must carry a label of 3 or more in both planes.
            if (la < 3 || lb < 3)
                return ::testing::AssertionFailure() << "unlabelled cell at " << x << "," << y;
            if (ab.emplace(la, lb).first->second != lb || ba.emplace(lb, la).first->second != la)
                return ::testing::AssertionFailure() << "regions differ at " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

DesignState framedDesign(int side = 250)
{
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(side, side, colour::kEmpty);
    // A 20-pixel margin on each side at 20 pixels per millimetre: side 250 gives (250 - 40) / 20 =
    // 10.5 mm.
    const double mm = (side - 40) / 20.0;
    maruwaku(s, mm, mm, 0.5);
    MyClearner(s);
    return s;
}

void paintInk(DesignState &s, int x0, int y0, int x1, int y1)
{
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            setWordAt(s.bmp1, x, y, colour::kInk);
}

void ring(DesignState &s, int x0, int y0, int x1, int y1)
{
    paintInk(s, x0, y0, x1, y0);
    paintInk(s, x0, y1, x1, y1);
    paintInk(s, x0, y0, x0, y1);
    paintInk(s, x1, y0, x1, y1);
}

} // namespace

TEST(FloodBase, SamePartitionAsTheRescanningLabelling)
{
    std::mt19937 rng(11);
    struct Case { int w, h; double wallShare; };
    const Case cases[] = {{1, 1, 0.0}, {1, 1, 1.0}, {7, 1, 0.5}, {1, 9, 0.5}, {40, 30, 0.3},
                          {40, 30, 0.55}, {97, 61, 0.45}, {250, 250, 0.4}, {250, 250, 0.6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " walls " << c.wallShare);
        DesignState s;
        s.create();
        s.bmp1 = makeBitmap(c.w, c.h, colour::kEmpty);
        std::bernoulli_distribution wall(c.wallShare);
        // The whole kPlaneSide square is filled with -7 first, so that any write beyond the W x H
        // raster is caught below.
        s.dataAry.fill(-7); // beyond W x H nothing may change
        for (int x = 0; x < c.w; ++x)
            for (int y = 0; y < c.h; ++y)
                s.dataAry(x, y) = wall(rng) ? 1 : 0;
        LabelPlane expected = s.dataAry;
        referenceFloodBase(expected, c.w, c.h);
        MyFloodBase(s, false);
        EXPECT_TRUE(samePartition(s.dataAry, expected, c.w, c.h));
        for (int x = 0; x < kPlaneSide; ++x)
            for (int y = 0; y < kPlaneSide; ++y)
                if (x >= c.w || y >= c.h) {
                    ASSERT_EQ(s.dataAry(x, y), -7);
                }
    }
}

TEST(FloodBase, CombJoinedAtTheBottom)
{
    // Many regions that merge late: a comb whose teeth join at the bottom row.
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(120, 80, colour::kEmpty);
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 80; ++y)
            s.dataAry(x, y) = (y < 79 && x % 2 == 1) ? 1 : 0;
    LabelPlane expected = s.dataAry;
    referenceFloodBase(expected, 120, 80);
    MyFloodBase(s);
    EXPECT_TRUE(samePartition(s.dataAry, expected, 120, 80));
    // Column 118 is the last even column, so an equal label there and at column 0 shows the late
    // merges reached back to the first row.
    EXPECT_EQ(s.dataAry(0, 0), s.dataAry(118, 0)); // every tooth is one region
}

TEST(FloodFill, HoleRingAndBackground)
{
    DesignState s = framedDesign();
    ring(s, 100, 100, 140, 140);
    MyClearner(s);
    const Plane waku = s.BmpAryWaku, inzai = s.BmpAryInzai;

    // Inside the ring: the hole fills, the outside stays.
    ASSERT_TRUE(MyFloodFill(s, 120, 120, false));
    EXPECT_EQ(s.BmpAry1(101, 101), 1);
    EXPECT_EQ(s.BmpAry1(139, 139), 1);
    EXPECT_EQ(s.BmpAry1(99, 120), 0);
    EXPECT_EQ(wordAt(s.bmp1, 120, 120), colour::kInk);

    // On the ring (now a solid square): the whole connected ink goes.
    ASSERT_TRUE(MyFloodFill(s, 100, 100, false));
    for (int x = 100; x <= 140; ++x)
        for (int y = 100; y <= 140; ++y)
            ASSERT_EQ(s.BmpAry1(x, y), 0);
    EXPECT_EQ(wordAt(s.bmp1, 120, 120), colour::kEmpty);

    // On empty space open to the margin: everything fills, over the frame and
    // outside the blank, each pixel in its colour code.
    ASSERT_TRUE(MyFloodFill(s, 0, 0, false));
    for (int x = 0; x < 250; ++x)
        for (int y = 0; y < 250; ++y) {
            ASSERT_EQ(s.BmpAry1(x, y), 1);
            ASSERT_EQ(wordAt(s.bmp1, x, y), colour::encodeCells(1, waku(x, y), inzai(x, y)));
        }
    EXPECT_EQ(wordAt(s.bmp1, 0, 0), colour::kInkOutside);
    EXPECT_EQ(wordAt(s.bmp1, 125, 25), colour::kInkFrame);
    EXPECT_TRUE(s.BmpAryWaku == waku);
    EXPECT_TRUE(s.BmpAryInzai == inzai);
}

TEST(FloodFill, EqualsTheLabellingOnRandomDesigns)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pos(0, 249);
    for (int round = 0; round < 8; ++round) {
        DesignState s = framedDesign();
        // Ink density rises from 0.30 to 0.58 over the eight rounds, from open designs to
        // fragmented ones.
        std::bernoulli_distribution ink(0.3 + 0.04 * round);
        for (int x = 0; x < 250; ++x)
            for (int y = 0; y < 250; ++y)
                if (ink(rng))
                    setWordAt(s.bmp1, x, y, colour::kInk);
        MyClearner(s);
        const int x0 = pos(rng), y0 = pos(rng);
        // Expected: the labelling with walls where the ink equals the new value.
        const std::uint8_t v = s.BmpAry1(x0, y0) == 1 ? 0 : 1;
        LabelPlane labels;
        for (int x = 0; x < 250; ++x)
            for (int y = 0; y < 250; ++y)
                labels(x, y) = s.BmpAry1(x, y) == v ? 1 : 0;
        referenceFloodBase(labels, 250, 250);
        Plane ink2 = s.BmpAry1;
        QImage bmp = s.bmp1.copy();
        for (int x = 0; x < 250; ++x)
            for (int y = 0; y < 250; ++y)
                if (labels(x, y) == labels(x0, y0)) {
                    ink2(x, y) = v;
                    setWordAt(bmp, x, y, colour::encodeCells(v, s.BmpAryWaku(x, y), s.BmpAryInzai(x, y)));
                }
        ASSERT_TRUE(MyFloodFill(s, x0, y0, false));
        EXPECT_TRUE(s.BmpAry1 == ink2) << "round " << round;
        EXPECT_TRUE(s.bmp1 == bmp) << "round " << round;
    }
}

TEST(FloodFill, NewClearsTheInkPlaneOutsideTheRegionButNotTheRaster)
{
    DesignState s = framedDesign();
    ring(s, 100, 100, 140, 140);
    paintInk(s, 60, 60, 70, 70);
    MyClearner(s);
    // With the last argument true the ink plane is cleared everywhere outside the region, but
    // raster words outside it stay as they were.
    ASSERT_TRUE(MyFloodFill(s, 120, 120, true));
    EXPECT_EQ(s.BmpAry1(120, 120), 1);
    EXPECT_EQ(s.BmpAry1(100, 100), 0); // the ring: cleared in the plane
    EXPECT_EQ(s.BmpAry1(65, 65), 0);
    EXPECT_EQ(wordAt(s.bmp1, 100, 100), colour::kInk); // the raster keeps it
    EXPECT_EQ(wordAt(s.bmp1, 65, 65), colour::kInk);
}

TEST(FloodFill, AClickOutsideTheRasterChangesNothing)
{
    DesignState s = framedDesign();
    ring(s, 100, 100, 140, 140);
    MyClearner(s);
    // Cells beyond the raster that a former larger raster left behind.
    s.BmpAry1(300, 10) = 1;
    const Plane ink = s.BmpAry1;
    const QImage bmp = s.bmp1.copy();
    struct P { int x, y; };
    // Each point lies outside 0..249 on some axis; MyFloodFill must return false and leave the
    // plane and raster untouched.
    for (const P p : {P{-1, 10}, P{10, -1}, P{250, 10}, P{10, 250}, P{300, 10}, P{-5000, 700}, P{700, 700}}) {
        EXPECT_FALSE(MyFloodFill(s, p.x, p.y, false)) << p.x << "," << p.y;
        EXPECT_TRUE(s.BmpAry1 == ink);
        EXPECT_TRUE(s.bmp1 == bmp);
    }
    EXPECT_TRUE(MyFloodFill(s, 249, 249, false));
}
