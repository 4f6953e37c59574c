/*
 * Checks the frame rings that maruwaku and kakuwaku write into the frame and material planes, at
 * 20 pixels per millimetre with pixel centres measured from the raster's middle. The round ring is
 * tested against its radii pixel by pixel, the ellipse on pixels either side of each edge, and the
 * square by its bands, corner arcs and symmetries. A last test shows both calls leave the ink
 * plane and the raster unchanged.
 */
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/FrameRings.h"

#include <gtest/gtest.h>

using namespace velisto;

namespace {
struct Rings : ::testing::Test {
    DesignState s;
    void SetUp() override { s.create(); }
    // Replaces the raster with an empty d x d one; the rings are centred on the raster's own size.
    void side(int d) { s.bmp1 = makeBitmap(d, d, colour::kEmpty); }
};
} // namespace

TEST_F(Rings, RoundTenPointFive)
{
    // 10.5 mm and 0.5 mm give outer radius 105 and inner radius 95 about the centre of the
    // 250-pixel raster; (125, 25) has its centre at distance 99.5, inside the band.
    maruwaku(s, 10.5, 10.5, 0.5);
    EXPECT_EQ(s.BmpAryWaku(125, 25), 1);
    EXPECT_EQ(s.BmpAryInzai(125, 25), 1);
    EXPECT_EQ(s.BmpAryInzai(125, 15), 0);
    EXPECT_EQ(s.BmpAryInzai(35, 35), 0);
    EXPECT_EQ(s.BmpAryInzai(125, 125), 1);
    EXPECT_EQ(s.BmpAryWaku(125, 125), 0);
    // Every frame pixel lies between the radii 95 and 105 (pixel centres).
    for (int x = 0; x < 250; ++x)
        for (int y = 0; y < 250; ++y) {
            const double X = x - 125 + 0.5, Y = y - 125 + 0.5, r2 = X * X + Y * Y;
            const int expectedMaterial = r2 <= 105.0 * 105.0 ? 1 : 0;
            // A pixel is material when its centre is within the outer radius, and frame only when
            // it is also beyond the inner radius.
            const int expectedFrame = expectedMaterial && r2 > 95.0 * 95.0 ? 1 : 0;
            ASSERT_EQ(s.BmpAryInzai(x, y), expectedMaterial) << x << "," << y;
            ASSERT_EQ(s.BmpAryWaku(x, y), expectedFrame) << x << "," << y;
        }
}

TEST_F(Rings, EllipseSemiAxes)
{
    side(280);
    maruwaku(s, 12, 6, 0.5); // vertical 120, horizontal 60, inner 110 and 50
    // On the middle column (140, 21) has Y = -118.5, inside the vertical semi-axis 120, while
    // (140, 19) has Y = -120.5, outside.
    EXPECT_EQ(s.BmpAryInzai(140, 21), 1);
    // Pixel centres X = x - 140 + 0.5 on the middle row.
    EXPECT_EQ(s.BmpAryInzai(79, 140), 0);  // X = -60.5
    EXPECT_EQ(s.BmpAryInzai(80, 140), 1);  // X = -59.5
    EXPECT_EQ(s.BmpAryWaku(80, 140), 1);
    EXPECT_EQ(s.BmpAryWaku(89, 140), 1);   // X = -50.5
    EXPECT_EQ(s.BmpAryWaku(90, 140), 0);   // X = -49.5
    EXPECT_EQ(s.BmpAryInzai(140, 19), 0);
    EXPECT_EQ(s.BmpAryWaku(140, 29), 1);
    EXPECT_EQ(s.BmpAryWaku(140, 30), 0);
}

TEST_F(Rings, SquareTenPointFive)
{
    kakuwaku(s, 10.5, 10.5, 0.5);
    for (int x = 0; x < 250; ++x) {
        // On the middle row the band runs 10 pixels in from the 20-pixel margin, columns 20..29,
        // and mirrored at 220..229.
        const bool band = (x >= 20 && x <= 29) || (x >= 220 && x <= 229);
        EXPECT_EQ(s.BmpAryWaku(x, 125), band ? 1 : 0) << x;
        EXPECT_EQ(s.BmpAryInzai(x, 125), x >= 20 && x <= 229 ? 1 : 0) << x;
    }
    EXPECT_EQ(s.BmpAryInzai(20, 20), 0);
    EXPECT_EQ(s.BmpAryInzai(35, 35), 1);
    EXPECT_EQ(s.BmpAryWaku(35, 35), 0);

    // The corner arcs: outer radius 15 about offset (15, 15), inner radius 5,
    // and about (N - 15, N - 15) at the far corner (N = 210); the cells on
    // either side of each arc, worked out from the pixel centres.
    struct Cell { int x, y, material, frame; };
    const Cell cells[] = {
        {24, 24, 1, 1},   {23, 24, 0, 0},   {21, 28, 1, 1},   {21, 27, 0, 0}, // outer arc
        {30, 30, 1, 1},   {31, 31, 1, 0},   {32, 30, 1, 1},   {33, 30, 1, 0}, // inner arc
        {31, 32, 1, 0},   {34, 30, 1, 0},
        {225, 225, 1, 1}, {226, 225, 0, 0}, {219, 219, 1, 1}, {218, 218, 1, 0}, // far corner
        {217, 219, 1, 1}, {216, 219, 1, 0},
    };
    for (const Cell &c : cells) {
        EXPECT_EQ(s.BmpAryInzai(c.x, c.y), c.material) << c.x << "," << c.y;
        EXPECT_EQ(s.BmpAryWaku(c.x, c.y), c.frame) << c.x << "," << c.y;
    }
}

TEST_F(Rings, SquareIsSymmetricAndIgnoresItsOtherArguments)
{
    for (double mm : {9.0, 10.5, 12.0, 13.5, 15.0, 18.0, 21.0, 24.0}) {
        // Side is 20 pixels per millimetre plus a 40-pixel margin, so 9 mm gives 220 and 24 mm
        // gives 520.
        const int d = int(20 * mm) + 40;
        side(d);
        kakuwaku(s, mm, mm, 0.5);
        const Plane material = s.BmpAryInzai, frame = s.BmpAryWaku;
        for (int x = 0; x < d; ++x)
            for (int y = 0; y < d; ++y) {
                // Mirror images across both axes and across the diagonal must agree, and every
                // frame cell must also be material.
                const int mx = d - 1 - x, my = d - 1 - y;
                ASSERT_EQ(material(x, y), material(mx, y)) << mm << ": " << x << "," << y;
                ASSERT_EQ(material(x, y), material(x, my));
                ASSERT_EQ(material(x, y), material(y, x));
                ASSERT_EQ(frame(x, y), frame(mx, y)) << mm << ": " << x << "," << y;
                ASSERT_EQ(frame(x, y), frame(x, my));
                ASSERT_EQ(frame(x, y), frame(y, x));
                if (frame(x, y)) {
                    ASSERT_EQ(material(x, y), 1);
                }
            }
        // With zero for the second and third arguments the planes must come out identical, so the
        // square follows the first size alone.
        kakuwaku(s, mm, 0, 0);
        EXPECT_EQ(s.BmpAryInzai, material);
        EXPECT_EQ(s.BmpAryWaku, frame);
    }
}

TEST_F(Rings, RingsLeaveInkAndRasterAlone)
{
    // An ink cell set before both rings must survive them, and so must every raster word.
    s.BmpAry1(100, 100) = 1;
    const QImage before = s.bmp1.copy();
    maruwaku(s, 10.5, 10.5, 0.5);
    kakuwaku(s, 10.5, 10.5, 0.5);
    EXPECT_EQ(s.BmpAry1(100, 100), 1);
    EXPECT_EQ(s.bmp1, before);
}
