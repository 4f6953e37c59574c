/*
 * Checks the seal size table: each of the fifteen labels in order, whether it is a square kind,
 * its raster side and its size text. It then draws a ring of that size on a blank raster and
 * checks that the probes report the ring and its shape. Further tests cover the ladder from a
 * width and kind to a size, reading labels with a point under a comma locale, and side lookups
 * that keep the two kinds apart.
 */
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/FrameRings.h"
#include "raster/SealSizes.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <gtest/gtest.h>

using namespace velisto;
using namespace velisto::seal;

// Row i is compared with sizeLabels()[i], so the table must follow that order; index 8, "角10.5",
// shares side 250 and value "210" with the round index 1.
TEST(SealSizes, LabelsSidesAndProbesOverAllFifteen)
{
    struct Row { const char *label; bool square; int side; const char *sizeValue; };
    const Row rows[] = {
        {"10", false, 240, "200"},    {"10.5", false, 250, "210"},  {"12", false, 280, "240"},
        {"13.5", false, 310, "270"},  {"15", false, 340, "300"},    {"16.5", false, 370, "330"},
        {"18", false, 400, "360"},    {"角9", true, 220, "180"},    {"角10.5", true, 250, "210"},
        {"角12", true, 280, "240"},   {"角13.5", true, 310, "270"}, {"角15", true, 340, "300"},
        {"角18", true, 400, "360"},   {"角21", true, 460, "420"},   {"角24", true, 520, "480"},
    };
    ASSERT_EQ(sizeLabels().size(), 15);
    DesignState s;
    s.create();
    for (int i = 0; i < 15; ++i) {
        const Row &r = rows[i];
        const QString label = QString::fromUtf8(r.label);
        SCOPED_TRACE(r.label);
        EXPECT_EQ(sizeLabels()[i], label);
        EXPECT_EQ(isSquareLabel(label), r.square);
        EXPECT_EQ(sideForIndex(i), r.side);
        EXPECT_EQ(sizeValueText(label), QString::fromLatin1(r.sizeValue));

        // A blank square raster of the row's side; the ring is drawn at the label's millimetre
        // size for both width and height.
        s.bmp1 = makeBitmap(r.side, r.side, colour::kEmpty);
        const double mm = sizeMm(label);
        if (r.square)
            kakuwaku(s, mm, mm, 0.5);
        else
            maruwaku(s, mm, mm, 0.5);
        EXPECT_EQ(kakumaru_hanbetsu(s), r.square);
        EXPECT_TRUE(waku_hanbetsu(s));
        // The point (35, 35) is expected to lie off the ring for every size, from side 220 up to
        // 520.
        EXPECT_EQ(s.BmpAryWaku(35, 35), 0);
        // Without the ring (the frame toggle's removal) the probes still tell the kind.
        for (int x = 0; x < r.side; ++x)
            for (int y = 0; y < r.side; ++y)
                if (s.BmpAryWaku(x, y)) {
                    // Each ring pixel is cleared from both BmpAryInzai and the ring plane.
                    s.BmpAryInzai(x, y) = 0;
                    s.BmpAryWaku(x, y) = 0;
                }
        // With no ring pixels left, kakumaru_hanbetsu is still expected to give the kind, so the
        // kind cannot rest on the ring plane alone.
        EXPECT_FALSE(waku_hanbetsu(s));
        EXPECT_EQ(kakumaru_hanbetsu(s), r.square);
    }
}

// Boundaries: round 250 gives 10.5 and 251 gives 12; round widths past 400 stay at 18; square 490
// gives 21 and 491 gives 24.
TEST(SealSizes, Ladder)
{
    struct Row { int w; bool square; double n; };
    const Row rows[] = {
        {220, true, 10.5}, {240, false, 10.5}, {250, false, 10.5}, {251, false, 12},
        {280, false, 12},  {310, true, 13.5},  {340, false, 15},   {370, false, 16.5},
        {400, false, 18},  {460, false, 18},   {520, false, 18},   {460, true, 21},
        {490, true, 21},   {491, true, 24},    {520, true, 24},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ladder(r.w, r.square), r.n) << r.w << " " << r.square;
    // ladderKey gives the same size as text, with no trailing ".0".
    EXPECT_EQ(ladderKey(250, false), "10.5");
    EXPECT_EQ(ladderKey(520, true), "24");
}

TEST(SealSizes, LabelsReadWithAPointWhateverTheLocale)
{
    // A locale that writes numbers with a comma (installed by locales-all).
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // The destructor restores the numeric locale on every exit, including an ASSERT that returns
    // early. The name is copied into a std::string because the pointer setlocale returns can be
    // overwritten by the next call.
    struct Restore {
        std::string saved;
        ~Restore() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    } restore{old ? old : "C"};
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
    // Confirms the comma locale is in effect before sizeMm is tested.
    ASSERT_EQ(std::strtod("13,5", nullptr), 13.5) << "the locale reads a comma";
    EXPECT_EQ(sizeMm(QStringLiteral("13.5")), 13.5);
    EXPECT_EQ(sizeMm(QStringLiteral("角10.5")), 10.5);
    // The locale is put back first, so the comma string is rejected under the saved locale as
    // well.
    std::setlocale(LC_NUMERIC, restore.saved.c_str());
    EXPECT_THROW(sizeMm(QStringLiteral("13,5")), std::runtime_error);
}

// 250 is index 1 as a round size and index 8 as a square one; 370 exists only as a round size, so
// the square lookup gives -1. Out-of-range codes give an empty string.
TEST(SealSizes, IndexForSideKeepsTheKind)
{
    EXPECT_EQ(indexForSide(250, false), 1);
    EXPECT_EQ(indexForSide(250, true), 8);
    EXPECT_EQ(indexForSide(370, true), -1);
    EXPECT_EQ(indexForSide(520, true), 14);
    EXPECT_EQ(typefaceCode(2), "ko");
    EXPECT_EQ(typefaceCode(6), "");
    EXPECT_EQ(directionCode(2), "hidari");
    EXPECT_EQ(directionCode(-1), "");
}
