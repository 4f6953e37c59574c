// The normalisers over rasters of every width near the 16-pixel blocks of
// their row kernels (1..40, and a few wide ones): each pixel against the rule
// itself, and the cells beyond the raster left alone.
#include "raster/Bitmap.h"
#include "raster/ColourCode.h"
#include "raster/DesignState.h"
#include "raster/Normalisers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace velisto;
using namespace velisto::colour;

namespace {

constexpr std::uint8_t kUntouched = 7; // a cell value the normalisers never write

// Widths around one, two and three blocks, odd and word-misaligned ones,
// and the widest the planes hold.
std::vector<int> widths()
{
    std::vector<int> w;
    for (int i = 1; i <= 40; ++i)
        w.push_back(i);
    for (int i : {47, 48, 49, 63, 64, 65, 250, 520, 601})
        w.push_back(i);
    return w;
}

// Random words whose green and alpha bytes often sit on the thresholds.
Word randomWord(std::mt19937 &random)
{
    const std::uint8_t edges[] = {0, 120, 121, 127, 128, 129, 130, 255};
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 15);
    const auto channel = [&] { const int p = pick(random); return p < 8 ? edges[p] : std::uint8_t(byte(random)); };
    const Word r = Word(byte(random)), g = channel(), b = Word(byte(random)), a = channel();
    return r | g << 8 | b << 16 | a << 24;
}

struct Widths : ::testing::Test {
    DesignState s;
    std::mt19937 random{14};
    void SetUp() override { s.create(); }

    // Every plane cell set to kUntouched, so that a write past the raster shows.
    void markPlanes()
    {
        for (Plane *p : {&s.BmpAry1, &s.BmpAry3, &s.BmpAry4})
            for (int y = 0; y < kPlaneSide; ++y)
                for (int x = 0; x < kPlaneSide; ++x)
                    (*p)(x, y) = kUntouched;
    }
    // A raster of w x h random words, returned row by row; `each(x, y)`
    // called for every pixel.
    template <typename Each>
    std::vector<Word> randomRaster(QImage &image, int w, int h, Each &&each)
    {
        image = makeBitmap(w, h, kTransparent);
        std::vector<Word> words;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                words.push_back(randomWord(random));
                setWordAt(image, x, y, words.back());
                each(x, y);
            }
        return words;
    }
    void expectUntouchedBeyond(const Plane &p, int w, int h, const char *name)
    {
        for (int y = 0; y < kPlaneSide; ++y)
            for (int x = (y < h ? w : 0); x < kPlaneSide; ++x)
                if (p(x, y) != kUntouched) {
                    ADD_FAILURE() << name << " written at (" << x << ", " << y << ") beyond " << w << " x " << h;
                    return;
                }
    }
};

} // namespace

TEST_F(Widths, MyClearnerFollowsTheRuleAtEveryWidth)
{
    std::uniform_int_distribution<int> cellValue(0, 3);
    for (const int w : widths()) {
        SCOPED_TRACE(w);
        const int h = w > 64 ? 3 : 2;
        markPlanes();
        const std::vector<Word> before = randomRaster(s.bmp1, w, h, [&](int x, int y) {
            s.BmpAryWaku(x, y) = std::uint8_t(cellValue(random)); // only 1 is the frame
            s.BmpAryInzai(x, y) = std::uint8_t(cellValue(random)); // only 0 is outside
        });
        MyClearner(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool ink = green(before[std::size_t(y * w + x)]) > 128;
                const bool frame = s.BmpAryWaku(x, y) == 1;
                const bool outside = !frame && s.BmpAryInzai(x, y) == 0;
                const Word want = (ink ? kInk : kEmpty) + (frame ? kRedAddition : 0) + (outside ? kBlueAddition : 0);
                ASSERT_EQ(s.BmpAry1(x, y), ink ? 1 : 0) << "ink at (" << x << ", " << y << ")";
                ASSERT_EQ(wordAt(s.bmp1, x, y), want) << "word at (" << x << ", " << y << ")";
            }
        expectUntouchedBeyond(s.BmpAry1, w, h, "ink");
    }
}

TEST_F(Widths, MyClearner2FollowsTheRuleAtEveryWidth)
{
    for (const int w : widths()) {
        SCOPED_TRACE(w);
        const int h = w > 64 ? 3 : 2;
        markPlanes();
        const std::vector<Word> before = randomRaster(s.bmp3, w, h, [](int, int) {});
        MyClearner2(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool selected = alpha(before[std::size_t(y * w + x)]) > 120;
                ASSERT_EQ(s.BmpAry3(x, y), selected ? 1 : 0) << "selection at (" << x << ", " << y << ")";
                ASSERT_EQ(s.BmpAry4(x, y), selected ? 1 : 0) << "floating at (" << x << ", " << y << ")";
                ASSERT_EQ(wordAt(s.bmp3, x, y), selected ? kOverlaySelected : kTransparent)
                    << "word at (" << x << ", " << y << ")";
            }
        expectUntouchedBeyond(s.BmpAry3, w, h, "selection");
        expectUntouchedBeyond(s.BmpAry4, w, h, "floating");
    }
}
