#include "raster/Normalisers.h"

#include "raster/Bitmap.h"

namespace velisto {

using namespace colour;

void MyClearner(DesignState &s)
{
    QImage &bmp = s.bmp1;
    const int w = std::min(bmp.width(), kPlaneSide);
    const int h = std::min(bmp.height(), kPlaneSide);
    // Column-wise, so the planes ([x][y]) are walked contiguously; the
    // raster rows are few enough to stay in cache. Branch-free: designs mix
    // ink and empty pixels too irregularly for the branch predictor.
    Word *base = rowWords(bmp, 0);
    const qsizetype stride = bmp.bytesPerLine() / 4;
    for (int x = 0; x < w; ++x) {
        std::uint8_t *ink = s.BmpAry1.column(x);
        const std::uint8_t *frame = s.BmpAryWaku.column(x);
        const std::uint8_t *material = s.BmpAryInzai.column(x);
        Word *p = base + x;
        for (int y = 0; y < h; ++y, p += stride) {
            const Word isInkPixel = green(*p) > 128;
            ink[y] = std::uint8_t(isInkPixel);
            const Word isFrame = frame[y] == 1;
            const Word isOutside = (material[y] == 0) & (isFrame ^ 1u);
            *p = kEmpty + isInkPixel * (kInk - kEmpty) + isFrame * kRedAddition + isOutside * kBlueAddition;
        }
    }
}

void MyClearner2(DesignState &s)
{
    QImage &bmp = s.bmp3;
    const int w = std::min(bmp.width(), kPlaneSide);
    const int h = std::min(bmp.height(), kPlaneSide);
    if (w <= 0 || h <= 0)
        return;
    Word *base = rowWords(bmp, 0);
    const qsizetype stride = bmp.bytesPerLine() / 4;
    for (int x = 0; x < w; ++x) {
        std::uint8_t *sel = s.BmpAry3.column(x);
        std::uint8_t *floating = s.BmpAry4.column(x);
        Word *p = base + x;
        for (int y = 0; y < h; ++y, p += stride) {
            const std::uint8_t v = alpha(*p) > 120 ? 1 : 0;
            sel[y] = v;
            floating[y] = v;
            *p = v ? kOverlaySelected : kTransparent;
        }
    }
}

} // namespace velisto
