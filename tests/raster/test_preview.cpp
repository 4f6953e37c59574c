/*
 * Checks the print preview that preview writes into bmp5 and BmpAryHori against referencePreview,
 * a direct rule. The rule first decides for each pixel whether it prints, then blanks every pixel
 * within reach of a non-printing one. The random and odd-size tests compare whole images and the
 * plane, while the footprint, stroke and line tests trace the reach by hand. The ring test checks
 * the frame, the outside and the floating selection, and bmptostr is checked to turn each raster
 * row into one string of letters.
 */
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"
#include "raster/Preview.h"
#include "raster/Rounding.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>

using namespace velisto;
using namespace velisto::previewcolour;

namespace {

// The preview exactly as described: clear the reach neighbourhood of every
// non-printing pixel, with bounds tests.
QImage referencePreview(const DesignState &s, bool panel4, Plane &hori)
{
    const int w = s.width(), h = s.height();
    // The design counts as framed when the frame cell at the middle column of row 25 is set, where
    // a ring's band lies 20 to 29 pixels from the top.
    const bool frame = s.BmpAryWaku(roundInt(w / 2.0), 25) != 0;
    Plane printMap;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With a frame the ink prints; without one everything but ink prints and the ink is
            // carved away, and a plane value other than 0 and 1 counts as not ink.
            bool prints = frame ? s.BmpAry1(x, y) == 1 : s.BmpAry1(x, y) != 1;
            // The overrides apply in order: a floating-selection pixel prints only with a frame,
            // but only while the panel shows. Nothing outside the blank prints, and a frame pixel
            // always prints, even outside the blank.
            if (panel4 && s.BmpAry4(x, y) == 1)
                prints = frame;
            if (s.BmpAryInzai(x, y) == 0)
                prints = false;
            if (s.BmpAryWaku(x, y) == 1)
                prints = true;
            hori(x, y) = prints;
            // printMap starts as all ones inside the raster and is then cleared around each
            // non-printing pixel.
            printMap(x, y) = 1;
        }
    // The reach covers fifteen cells and is not symmetric: dx -1..1 on the row two above, and dx
    // -2..1 on the row above, the row itself and the row below. So a lone non-printing pixel at
    // (100, 100) blanks (99..101, 98) and (98..101, 99..101).
    const int offsets[][2] = {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {-2, 0},
                              {-1, 0},  {0, 0},  {1, 0},  {-2, 1}, {-1, 1},  {0, 1},  {1, 1}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (hori(x, y) == 0)
                for (const auto &d : offsets) {
                    const int tx = x + d[0], ty = y + d[1];
                    // Targets beyond the raster are skipped, which clips the footprint at every
                    // edge.
                    if (tx >= 0 && tx < w && ty >= 0 && ty < h)
                        printMap(tx, ty) = 0;
                }
    QImage out = makeBitmap(w, h);
    // Surviving pixels under a floating selection get the darker word while the panel shows; all
    // others are kPrints or kBlank.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setWordAt(out, x, y,
                      printMap(x, y) ? (panel4 && s.BmpAry4(x, y) == 1 ? kPrintsFloating : kPrints) : kBlank);
    return out;
}

// A raster of the given side with everything inside the blank, no frame.
DesignState openBlank(int side = 250)
{
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(side, side, colour::kEmpty);
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            s.BmpAryInzai(x, y) = 1;
    return s;
}

// Uses width() / 2, which for even sides equals the roundInt(w / 2.0) column the preview probes.
void setFrameProbe(DesignState &s) { s.BmpAryWaku(s.width() / 2, 25) = 1; }

std::set<std::pair<int, int>> pixelsOf(const QImage &img, colour::Word word)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (wordAt(img, x, y) == word)
                out.insert({x, y});
    return out;
}

} // namespace

TEST(Preview, EqualsTheNeighbourhoodClearingOnRandomDesigns)
{
    std::mt19937 rng(7);
    for (int side : {220, 250, 340, 520}) {
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(testing::Message() << "side " << side << " variant " << variant);
            DesignState s;
            s.create();
            s.bmp1 = makeBitmap(side, side, colour::kEmpty);
            const double mm = (side - 40) / 20.0;
            if (variant & 1)
                kakuwaku(s, mm, mm, 0.5);
            else
                maruwaku(s, mm, mm, 0.5);
            // Clearing both planes on the ring leaves the probe cell at 0, so these variants take
            // the unframed rule.
            if (variant >= 2) // frame removed: the ring lies outside the blank
                for (int x = 0; x < side; ++x)
                    for (int y = 0; y < side; ++y)
                        if (s.BmpAryWaku(x, y)) {
                            s.BmpAryInzai(x, y) = 0;
                            s.BmpAryWaku(x, y) = 0;
                        }
            // Blobs of ink of several widths and a floating selection.
            std::uniform_int_distribution<int> pos(0, side - 1), len(1, 12);
            for (int i = 0; i < 400; ++i) {
                const int x = pos(rng), y = pos(rng), a = len(rng), b = len(rng);
                for (int dx = 0; dx < a; ++dx)
                    for (int dy = 0; dy < b; ++dy)
                        s.BmpAry1.set(std::min(x + dx, side - 1), std::min(y + dy, side - 1), 1);
            }
            for (int i = 0; i < 40; ++i)
                s.BmpAry4.set(pos(rng), pos(rng), 1);
            for (bool panel4 : {false, true}) {
                Plane hori;
                const QImage expected = referencePreview(s, panel4, hori);
                preview(s, panel4);
                ASSERT_EQ(s.bmp5.size(), expected.size());
                ASSERT_EQ(s.bmp5.format(), kBitmapFormat);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        ASSERT_EQ(wordAt(s.bmp5, x, y), wordAt(expected, x, y)) << x << "," << y;
                        ASSERT_EQ(s.BmpAryHori(x, y), hori(x, y)) << x << "," << y;
                    }
            }
        }
    }
}

TEST(Preview, EqualsTheNeighbourhoodClearingOnOddSizesAndCellValues)
{
    // Widths on both sides of each 16 and 64 columns, down to one pixel, up to
    // the planes' last column and row; cells of 2 are neither ink nor frame nor
    // outside the blank.
    const std::pair<int, int> sizes[] = {{1, 1},   {2, 5},   {3, 3},   {5, 2},   {7, 9},    {8, 1},    {9, 30},
                                         {13, 4},  {15, 15}, {16, 16}, {17, 3},  {18, 40},  {19, 19},  {20, 7},
                                         {31, 28}, {33, 33}, {47, 29}, {48, 2},  {63, 63},  {64, 27},  {65, 65},
                                         {79, 30}, {127, 5}, {128, 1}, {129, 40}, {250, 3}, {601, 601}};
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(0, 2), rare(0, 7);
    for (const auto &[w, h] : sizes)
        for (int variant = 0; variant < 2; ++variant) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << " variant " << variant);
            DesignState s;
            s.create();
            s.bmp1 = makeBitmap(w, h, colour::kEmpty);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Mostly ink (or mostly empty) so that some pixels survive the reach.
                    s.BmpAry1(x, y) = rare(rng) ? std::uint8_t(variant) : std::uint8_t(cell(rng));
                    s.BmpAry4(x, y) = rare(rng) ? 0 : std::uint8_t(cell(rng));
                    s.BmpAryInzai(x, y) = rare(rng) ? 1 : std::uint8_t(cell(rng));
                    s.BmpAryWaku(x, y) = rare(rng) ? 0 : std::uint8_t(cell(rng));
                }
            if (h > 25) // with a frame when the probe cell is set
                s.BmpAryWaku.set(roundInt(w / 2.0), 25, std::uint8_t(variant));
            for (bool panel4 : {false, true}) {
                Plane hori;
                const QImage expected = referencePreview(s, panel4, hori);
                preview(s, panel4);
                ASSERT_EQ(s.bmp5.size(), QSize(w, h));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        ASSERT_EQ(wordAt(s.bmp5, x, y), wordAt(expected, x, y)) << x << "," << y;
                        ASSERT_EQ(s.BmpAryHori(x, y), hori(x, y)) << x << "," << y;
                    }
            }
        }
}

TEST(Preview, FootprintOfOneNonPrintingPixel)
{
    // Without a frame the background prints and an ink pixel is carved away.
    struct Row { int x, y; };
    const Row rows[] = {{100, 100}, {0, 0}, {249, 249}, {1, 248}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        DesignState s = openBlank();
        s.BmpAry1(r.x, r.y) = 1;
        preview(s, false);
        std::set<std::pair<int, int>> expected;
        // The expected blank set is the reach around the single ink pixel, clipped to 250 x 250;
        // everything else prints, because without a frame the empty background prints.
        for (int dx = -1; dx <= 1; ++dx)
            expected.insert({r.x + dx, r.y - 2});
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -2; dx <= 1; ++dx)
                expected.insert({r.x + dx, r.y + dy});
        std::erase_if(expected, [](auto p) { return p.first < 0 || p.second < 0 || p.first >= 250 || p.second >= 250; });
        EXPECT_EQ(pixelsOf(s.bmp5, kBlank), expected);
        EXPECT_EQ(pixelsOf(s.bmp5, kPrints).size(), 250u * 250u - expected.size());
        EXPECT_EQ(s.BmpAryHori(r.x, r.y), 0);
    }
}

TEST(Preview, StrokeWidthsWithAFrame)
{
    // Printing strokes: widths up to 3 vanish, from 4 they show 3 narrower.
    struct Row { int width; int shown; };
    const Row rows[] = {{1, 0}, {3, 0}, {4, 1}, {5, 2}, {8, 5}};
    // With a frame the stroke prints and its surroundings do not. For a vertical stroke at x =
    // 100..99 + w, the pixel at x = 99 blanks up to column 100 and the one at 100 + w blanks from
    // 98 + w, leaving columns 101..97 + w, which is w - 3. Along the stroke, y = 59 blanks up to
    // 60 and y = 201 from 199, leaving 61..198.
    for (const Row &r : rows) {
        for (bool vertical : {true, false}) {
            SCOPED_TRACE(testing::Message() << "width " << r.width << (vertical ? " vertical" : " horizontal"));
            DesignState s = openBlank();
            setFrameProbe(s);
            for (int along = 60; along <= 200; ++along)
                for (int k = 0; k < r.width; ++k) {
                    if (vertical)
                        s.BmpAry1(100 + k, along) = 1;
                    else
                        s.BmpAry1(along, 100 + k) = 1;
                }
            preview(s, false);
            auto red = pixelsOf(s.bmp5, kPrints);
            red.erase({125, 25}); // the probe pixel itself is frame and prints
            std::set<std::pair<int, int>> expected;
            for (int k = 0; k < r.shown; ++k)
                for (int along = 61; along <= 198; ++along)
                    expected.insert(vertical ? std::pair{101 + k, along} : std::pair{along, 101 + k});
            EXPECT_EQ(red, expected);
        }
    }
}

TEST(Preview, CarvedLineShowsAsABandFourWide)
{
    DesignState s = openBlank();
    // Without a frame the ink column 120 does not print, and its reach of dx -2..1 blanks columns
    // 118..121.
    for (int y = 0; y < 250; ++y)
        s.BmpAry1(120, y) = 1;
    preview(s, false);
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 250; ++x)
            ASSERT_EQ(wordAt(s.bmp5, x, y), (x >= 118 && x <= 121) ? kBlank : kPrints) << x << "," << y;
}

TEST(Preview, FrameRingPrintsOutsideNeverAndFloatingSelection)
{
    DesignState s;
    s.create();
    maruwaku(s, 10.5, 10.5, 0.5);
    MyClearner(s);
    preview(s, false);
    EXPECT_EQ(wordAt(s.bmp5, 0, 0), kBlank);       // outside the blank
    EXPECT_EQ(wordAt(s.bmp5, 125, 25), kPrints);   // middle of the ring's band
    // Rows 20..29 at column 125 are the band: the outside pixel at row 19 blanks up to row 20, and
    // the empty inside at row 30 blanks from row 28, so row 25 survives.
    EXPECT_EQ(wordAt(s.bmp5, 125, 20), kBlank);    // the ring's outer row is within reach of the outside
    EXPECT_EQ(wordAt(s.bmp5, 125, 125), kBlank);   // empty inside: carved away

    // A floating selection over the framed design prints darker, but only
    // while the transform panel is shown.
    for (int x = 100; x < 140; ++x)
        for (int y = 100; y < 140; ++y)
            s.BmpAry4(x, y) = 1;
    preview(s, true);
    EXPECT_EQ(wordAt(s.bmp5, 120, 120), kPrintsFloating);
    // The non-printing pixel at column 99 reaches one column to the right, into column 100.
    EXPECT_EQ(wordAt(s.bmp5, 100, 120), kBlank); // its edge within reach of the carved inside
    preview(s, false);
    // With the panel hidden the selection is ignored, and the empty interior is carved as before.
    EXPECT_EQ(wordAt(s.bmp5, 120, 120), kBlank);

    // Without a frame the floating selection's pixels do not print.
    DesignState n = openBlank();
    for (int x = 100; x < 140; ++x)
        for (int y = 100; y < 140; ++y)
            n.BmpAry4(x, y) = 1;
    preview(n, true);
    // Without a frame a floating pixel does not print, so the selection shows blank while the
    // background at (60, 60) prints.
    EXPECT_EQ(wordAt(n.bmp5, 120, 120), kBlank);
    EXPECT_EQ(wordAt(n.bmp5, 60, 60), kPrints);
}

TEST(Preview, FollowsTheRasterSize)
{
    DesignState s = openBlank(520);
    preview(s, false);
    EXPECT_EQ(s.bmp5.size(), QSize(520, 520));
    // openBlank(520) already marked these cells as material and no frame cell was set, so the
    // unframed rule prints every empty pixel of the smaller raster.
    s.bmp1 = makeBitmap(250, 250, colour::kEmpty);
    preview(s, false);
    EXPECT_EQ(s.bmp5.size(), QSize(250, 250));
    EXPECT_EQ(pixelsOf(s.bmp5, kPrints).size(), 250u * 250u);
}

TEST(DesignText, LettersByInkFrameAndBlank)
{
    struct Row { int ink, frame, material; char letter; };
    // Outside the blank the letter depends on ink alone, l or b, even on a frame cell; inside, the
    // four combinations of ink and frame give g, k, y and r.
    const Row rows[] = {
        {1, 0, 1, 'g'}, {0, 0, 1, 'k'}, {1, 1, 1, 'y'}, {0, 1, 1, 'r'},
        {1, 0, 0, 'l'}, {0, 0, 0, 'b'}, {1, 1, 0, 'l'}, {0, 1, 0, 'b'}, // the outside test wins
    };
    DesignState s;
    s.create();
    s.bmp3 = makeBitmap(8, 3);
    s.bmp1 = makeBitmap(8, 3);
    for (int i = 0; i < 8; ++i) {
        s.BmpAry1(i, 1) = rows[i].ink;
        s.BmpAryWaku(i, 1) = rows[i].frame;
        s.BmpAryInzai(i, 1) = rows[i].material;
    }
    const QStringList lines = bmptostr(s);
    // One line per row, each its letters alone: the memo joins them.
    EXPECT_EQ(lines, (QStringList{"bbbbbbbb", "gkyrlblb", "bbbbbbbb"}));
}

TEST(DesignText, RoundSealOfSide250)
{
    DesignState s;
    s.create();
    maruwaku(s, 10.5, 10.5, 0.5);
    s.BmpAry1(125, 25) = 1; // ink on the ring
    s.BmpAry1(125, 125) = 1;
    const QStringList lines = bmptostr(s);
    ASSERT_EQ(lines.size(), 250);
    for (const QString &l : lines)
        ASSERT_EQ(l.size(), 250);
    EXPECT_EQ(lines[0][0], 'b');
    // Lines are indexed by row, then column: (125, 25) is ink on the ring, giving y, and the ring
    // cell below it without ink gives r.
    EXPECT_EQ(lines[25][125], 'y');
    EXPECT_EQ(lines[26][125], 'r');
    EXPECT_EQ(lines[125][125], 'g');
    EXPECT_EQ(lines[125][126], 'k');
    for (const QString &l : lines)
        for (QChar c : l)
            ASSERT_TRUE(QStringLiteral("gkyrlb").contains(c));
}
