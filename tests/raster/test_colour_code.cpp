/*
 * Checks the colour code that stores ink, frame and blank membership in one raster word. It covers
 * the encode and decode table, the per-channel read-back thresholds and MyClearner rebuilding bmp1
 * and the ink plane from green alone, reading the frame and material planes without writing them.
 * It also covers MyClearner2 rebuilding the overlay from alpha, and a PNG round trip that must
 * return the same words.
 */
#include "raster/Bitmap.h"
#include "raster/ColourCode.h"
#include "raster/DesignState.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::colour;

namespace {
// Packs red into the low byte and alpha into the high one, so rgba(0, 255, 0, 255) gives
// 0xFF00FF00, the plain ink word of the table below.
Word rgba(int r, int g, int b, int a) { return Word(r) | Word(g) << 8 | Word(b) << 16 | Word(a) << 24; }

struct Fixture : ::testing::Test {
    DesignState s;
    void SetUp() override { s.create(); }
};
} // namespace

TEST(ColourCode, EncodeTable)
{
    // In these words green 0xFF marks ink, red 0xFF the frame and blue 0xFF outside the blank; the
    // last row shows blue dropped when frame and outside meet, which is why decode reports inside
    // for every frame word.
    struct Row { bool ink, frame, inside; Word word; };
    const Row rows[] = {
        {false, false, true, 0xFF000000u}, {true, false, true, 0xFF00FF00u},
        {false, false, false, 0xFFFF0000u}, {true, false, false, 0xFFFFFF00u},
        {false, true, true, 0xFF0000FFu}, {true, true, true, 0xFF00FFFFu},
        {true, true, false, 0xFF00FFFFu}, // a frame pixel never carries the blue
    };
    for (const Row &r : rows) {
        EXPECT_EQ(encode(r.ink, r.frame, r.inside), r.word);
        const Decoded d = decode(r.word);
        EXPECT_EQ(d.ink, r.ink);
        EXPECT_EQ(d.frame, r.frame);
        EXPECT_EQ(d.inside, r.inside || r.frame);
    }
}

TEST(ColourCode, ReadBackThresholds)
{
    // Each test reads one channel against its threshold and ignores the rest: green above 128 is
    // ink even at alpha 0, blue below 128 is inside, red above 128 is the frame, alpha above 120
    // is a selected overlay.
    EXPECT_FALSE(isInk(rgba(255, 128, 255, 255)));
    EXPECT_TRUE(isInk(rgba(0, 129, 0, 0)));
    EXPECT_TRUE(isInside(rgba(0, 0, 127, 255)));
    EXPECT_FALSE(isInside(rgba(0, 0, 128, 255)));
    EXPECT_FALSE(isFrame(rgba(128, 0, 0, 255)));
    EXPECT_TRUE(isFrame(rgba(129, 0, 0, 255)));
    EXPECT_FALSE(isOverlaySelected(rgba(255, 255, 255, 120)));
    EXPECT_TRUE(isOverlaySelected(rgba(0, 0, 0, 121)));
}

TEST_F(Fixture, MyClearnerUsesOnlyGreenAndThePlanes)
{
    // Column 0..3 of row 0: green 128, green 129, ink on frame, ink outside.
    setWordAt(s.bmp1, 0, 0, rgba(255, 128, 255, 255));
    // Green 129 is ink whatever the other channels hold, and MyClearner rewrites the word to the
    // canonical kInk.
    setWordAt(s.bmp1, 1, 0, rgba(7, 129, 200, 3));
    setWordAt(s.bmp1, 2, 0, kInk);
    setWordAt(s.bmp1, 3, 0, kInk);
    for (int x = 0; x < 4; ++x)
        s.BmpAryInzai(x, 0) = 1;
    s.BmpAryWaku(2, 0) = 1;
    s.BmpAryInzai(3, 0) = 0;
    const Plane frameBefore = s.BmpAryWaku, materialBefore = s.BmpAryInzai;

    MyClearner(s);

    EXPECT_EQ(s.BmpAry1(0, 0), 0);
    EXPECT_EQ(wordAt(s.bmp1, 0, 0), kEmpty);
    EXPECT_EQ(s.BmpAry1(1, 0), 1);
    EXPECT_EQ(wordAt(s.bmp1, 1, 0), kInk);
    EXPECT_EQ(s.BmpAry1(2, 0), 1);
    EXPECT_EQ(wordAt(s.bmp1, 2, 0), 0xFF00FFFFu);
    EXPECT_EQ(s.BmpAry1(3, 0), 1);
    EXPECT_EQ(wordAt(s.bmp1, 3, 0), 0xFFFFFF00u);
    // Material plane 0 elsewhere: outside the blank.
    EXPECT_EQ(wordAt(s.bmp1, 10, 10), kOutside);
    EXPECT_EQ(s.BmpAryWaku, frameBefore);
    EXPECT_EQ(s.BmpAryInzai, materialBefore);
}

TEST_F(Fixture, MyClearner2ReadsAlphaAndLeavesTheRasterAlone)
{
    // Alpha 120 sits on the threshold and is cleared; alpha 121 is selected and marks both the
    // selection and floating planes.
    setWordAt(s.bmp3, 5, 6, rgba(0, 255, 0, 120));
    setWordAt(s.bmp3, 7, 8, rgba(255, 255, 255, 121));
    s.BmpAry3(5, 6) = 1;
    s.BmpAry1(9, 9) = 1;
    const QImage rasterBefore = s.bmp1.copy();
    MyClearner2(s);
    EXPECT_EQ(s.BmpAry3(5, 6), 0);
    EXPECT_EQ(wordAt(s.bmp3, 5, 6), kTransparent);
    EXPECT_EQ(s.BmpAry3(7, 8), 1);
    EXPECT_EQ(s.BmpAry4(7, 8), 1);
    EXPECT_EQ(wordAt(s.bmp3, 7, 8), kOverlaySelected);
    EXPECT_EQ(s.BmpAry1(9, 9), 1);
    EXPECT_EQ(s.bmp1, rasterBefore);
}

TEST_F(Fixture, CellsBeyondAShrunkRasterAreKept)
{
    // Cells the later 250 x 250 raster does not cover keep the ink the 520 x 520 pass wrote; only
    // the covered cells are recomputed.
    s.bmp1 = makeBitmap(520, 520, kInk);
    MyClearner(s);
    s.bmp1 = makeBitmap(250, 250, kEmpty);
    MyClearner(s);
    EXPECT_EQ(s.BmpAry1(249, 249), 0);
    EXPECT_EQ(s.BmpAry1(250, 10), 1);
    EXPECT_EQ(s.BmpAry1(519, 519), 1);
}

TEST_F(Fixture, PngRoundTripKeepsTheByteOrder)
{
    maruwaku(s, 10.5, 10.5, 0.5);
    setWordAt(s.bmp1, 125, 125, kInk); // ink inside
    setWordAt(s.bmp1, 125, 24, kInk);  // ink on the frame
    setWordAt(s.bmp1, 2, 2, kInk);     // ink outside
    MyClearner(s);
    QTemporaryDir dir;
    const QString path = dir.filePath("design.png");
    ASSERT_TRUE(s.bmp1.save(path, "PNG"));

    QImage loaded(path);
    ASSERT_FALSE(loaded.isNull());
    // Converts back to the bitmap format so the words compare with the constants; the colour
    // checks on the loaded image show the stored channels follow the code's byte order.
    const QImage rgba8888 = toBitmapFormat(loaded);
    EXPECT_EQ(wordAt(rgba8888, 125, 125), kInk);
    EXPECT_EQ(wordAt(rgba8888, 125, 24), kInkFrame);
    EXPECT_EQ(wordAt(rgba8888, 2, 2), kInkOutside);
    EXPECT_EQ(wordAt(rgba8888, 125, 30), kEmpty);
    EXPECT_EQ(wordAt(rgba8888, 0, 0), kOutside);
    // Blue outside the blank, red on the frame, as the bytes of the file say.
    EXPECT_EQ(loaded.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(loaded.pixelColor(125, 25), QColor(255, 0, 0));
}
