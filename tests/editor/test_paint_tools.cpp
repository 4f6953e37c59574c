/*
 * Tests the paint tools' helpers: how pointer positions become pixels and which pixels lie on the
 * raster, the geometry of pen segments and the rows they cover once normalised, line-end snapping,
 * the guide lines, and what writeSnapshots copies at each snapshot point. Each test runs a table
 * of rows through one helper and checks every result.
 */
#include "raster/Bitmap.h"
#include "raster/Normalisers.h"
#include "editor/PaintTools.h"

#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::colour;

TEST(PointerPixel, RoundsHalfToEvenAndIsNotLimited)
{
    struct Row { double x, y; int px, py; };
    // Halves round to even (0.5 to 0, 1.5 to 2, -1.5 to -2), and 700.2 still gives 700 because
    // pointerPixel does not clip to any raster.
    const Row rows[] = {{0.5, 1.5, 0, 2}, {2.5, 3.5, 2, 4}, {-0.5, -1.5, 0, -2}, {10.49, 10.51, 10, 11},
                        {700.2, -3.7, 700, -4}};
    for (const Row &r : rows)
        EXPECT_EQ(pointerPixel({r.x, r.y}), QPoint(r.px, r.py)) << r.x << "," << r.y;
    EXPECT_TRUE(pixelInRaster({0, 0}, 250, 250));
    EXPECT_TRUE(pixelInRaster({249, 249}, 250, 250));
    EXPECT_FALSE(pixelInRaster({250, 10}, 250, 250));
    EXPECT_FALSE(pixelInRaster({10, -1}, 250, 250));
    EXPECT_FALSE(pixelInRaster({-1, 10}, 250, 250));
    EXPECT_TRUE(pixelInRaster({600, 600}, 700, 700));
    EXPECT_FALSE(pixelInRaster({601, 10}, 700, 700)); // the planes end at 600
}

TEST(PenSegment, CentresForOddWidthsCornersForEven)
{
    for (int w = 1; w <= 10; ++w) {
        SCOPED_TRACE(w);
        const Segment s = penSegment({3, 4}, {13, 24}, w);
        // Odd widths move both ends to the pixel centre, so width 3 runs from (3.5, 4.5); even
        // widths stay on the pixel corner.
        const double o = w % 2 ? 0.5 : 0.0;
        EXPECT_EQ(s.from, QPointF(3 + o, 4 + o));
        EXPECT_EQ(s.to, QPointF(13 + o, 24 + o));
        EXPECT_EQ(s.width, w);
    }
    // With a fourth argument of 2, the centred ends and the width are halved: (3.5, 4.5) becomes
    // (1.75, 2.25) and width 3 becomes 1.5.
    const Segment k2 = penSegment({3, 4}, {13, 24}, 3, 2);
    EXPECT_EQ(k2.from, QPointF(1.75, 2.25));
    EXPECT_EQ(k2.width, 1.5);
}

// A horizontal stroke of width w covers exactly w whole pixel rows once the
// normaliser has turned the raster into ink.
TEST(PenSegment, HorizontalStrokesCoverWholeRows)
{
    struct Row { int width; int firstRow; };
    // The first covered row is 100 - width / 2 in integer division, so widths 4 and 5 both start
    // at row 98.
    const Row rows[] = {{1, 100}, {2, 99}, {3, 99}, {4, 98}, {5, 98}, {10, 95}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.width);
        DesignState s;
        s.create();
        drawSegment(s.bmp1, penSegment({50, 100}, {80, 100}, r.width), 0xFF00FF00u);
        MyClearner(s);
        for (int y = 90; y < 112; ++y) {
            const bool inStroke = y >= r.firstRow && y < r.firstRow + r.width;
            // Column 65 lies midway between the end points at 50 and 80, so the flat ends cannot
            // affect it.
            EXPECT_EQ(s.BmpAry1(65, y), inStroke ? 1 : 0) << "row " << y;
        }
        // Flat ends: nothing before the first end point or past the last.
        EXPECT_EQ(s.BmpAry1(49, 100), 0);
        EXPECT_EQ(s.BmpAry1(81, 100), 0);
        EXPECT_EQ(s.BmpAry1(51, 100), 1);
        EXPECT_EQ(s.BmpAry1(79, 100), 1);
    }
}

TEST(LineEnd, AxisLockAndSnap)
{
    struct Row { QPoint current; bool shift; QPoint expected; };
    const QPoint stored(100, 100);
    const Row rows[] = {
        {{105, 108}, false, {100, 100}}, // within 9 in both: zero length
        {{109, 150}, false, {100, 150}}, // within 9 in x only: vertical
        {{150, 91}, false, {150, 100}},  // within 9 in y only: horizontal
        {{110, 150}, false, {110, 150}}, // 10 off: no snap
        {{140, 140}, true, {100, 140}},  // a tie goes vertical
        {{160, 130}, true, {160, 100}},  // the nearer axis
        {{130, 160}, true, {100, 160}},
        {{60, 20}, true, {100, 20}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(lineEnd(stored, r.current, r.shift), r.expected)
            << r.current.x() << "," << r.current.y() << " shift " << r.shift;
}

TEST(LineGuides, ThroughThePixelCentreAcrossTheOverlay)
{
    const auto g = lineGuides({10, 20}, 250, 240);
    // Both guides span the whole overlay, 250 wide and 240 high, and pass through the pixel centre
    // 10.5, 20.5.
    EXPECT_EQ(g[0], QLineF(10.5, 0, 10.5, 240));
    EXPECT_EQ(g[1], QLineF(0, 20.5, 250, 20.5));
}

TEST(Snapshots, EveryWriterOfTheTable)
{
    // bmp1, bmp1bak and bmp1prebak start as three different pictures.
    const QImage A = makeBitmap(8, 8, kInk), B = makeBitmap(8, 8, kFrame), C = makeBitmap(8, 8, kOutside);
    enum Src { a, b, c };
    struct Row { SnapshotPoint point; Src bak; Src prebak; };
    // Each row names which starting picture must end up in each copy: PenEnd moves C into bmp1bak
    // and bmp1 into bmp1prebak, while FillAfter keeps bmp1bak and only refreshes bmp1prebak.
    const Row rows[] = {
        {SnapshotPoint::PenEnd, c, a},          {SnapshotPoint::LineSecondClick, c, a},
        {SnapshotPoint::FillBefore, a, c},      {SnapshotPoint::FillAfter, b, a},
        {SnapshotPoint::PolygonClick, a, a},    {SnapshotPoint::CornerBeforeEdit, a, a},
        {SnapshotPoint::NewDesign, a, a},       {SnapshotPoint::TransformOk, b, a},
        {SnapshotPoint::Undo, b, a},
    };
    const QImage *src[] = {&A, &B, &C};
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.point));
        DesignState s;
        s.bmp1 = A.copy();
        s.bmp1bak = B.copy();
        s.bmp1prebak = C.copy();
        writeSnapshots(s, r.point);
        // No snapshot point ever changes bmp1 itself.
        EXPECT_EQ(s.bmp1, A);
        EXPECT_EQ(s.bmp1bak, *src[r.bak]);
        EXPECT_EQ(s.bmp1prebak, *src[r.prebak]);
    }
}
