#include "raster/Preview.h"

#include "raster/Bitmap.h"
#include "raster/Rounding.h"
#include "raster/DesignText.h"
#include "raster/RowKernels.h"

#include <algorithm>
#include <vector>

namespace velisto {

void preview(DesignState &s, bool panel4Visible)
{
    const int w = std::min(s.bmp1.width(), kPlaneSide);
    const int h = std::min(s.bmp1.height(), kPlaneSide);
    setBitmapSize(s.bmp5, std::max(w, 0), std::max(h, 0));
    if (w <= 0 || h <= 0)
        return;

    // The frame probe's cell: the middle of the ring's top band.
    const bool frame = s.BmpAryWaku.get(roundInt(w / 2.0), 25) != 0;

    // One pass over the rows. A non-printing pixel q clears q + d for the 15
    // offsets d (dx, dy in -2..1 without (-2, -2)), so pixel p stays printing
    // exactly when every p - d inside the raster prints: columns x-1..x+2 over
    // rows y-1..y+2 without the cell (x+2, y+2). The printing map of rows
    // y-1..y+2 is kept in a ring of four rows padded by one column before and
    // two after; outside the raster everything prints (nothing is taken off).
    // Each row's printing map also goes into the carve map as it is made.
    constexpr int kRing = 4;
    const int pitch = (w + 3 + 15) & ~15;
    thread_local std::vector<std::uint8_t> ringStore;
    ringStore.assign(std::size_t(kRing) * pitch + 16, 1); // the row kernels read a block ahead
    const auto ringRow = [&](int y) { return ringStore.data() + std::size_t((y + kRing) % kRing) * pitch; };
    const auto makeRow = [&](int y) {
        std::uint8_t *out = ringRow(y);
        if (y >= h) {
            std::fill_n(out, pitch, std::uint8_t(1));
            return;
        }
        const std::uint8_t *floating = panel4Visible ? s.BmpAry4.row(y) : nullptr;
        if (frame)
            rowkernels::printingRow<true>(s.BmpAry1.row(y), floating, s.BmpAryInzai.row(y), s.BmpAryWaku.row(y),
                                          s.BmpAryHori.row(y), out + 1, w);
        else
            rowkernels::printingRow<false>(s.BmpAry1.row(y), floating, s.BmpAryInzai.row(y), s.BmpAryWaku.row(y),
                                           s.BmpAryHori.row(y), out + 1, w);
    };
    makeRow(0); // row -1 is all ones already
    makeRow(1);
    for (int y = 0; y < h; ++y) {
        makeRow(y + 2);
        using namespace previewcolour;
        rowkernels::erodeRow<kBlank, kPrints, kPrintsFloating>(ringRow(y - 1), ringRow(y), ringRow(y + 1), ringRow(y + 2),
                             panel4Visible ? s.BmpAry4.row(y) : nullptr, rowWords(s.bmp5, y), w);
    }
}

QStringList bmptostr(const DesignState &s)
{
    const int w = std::min(s.bmp3.width(), kPlaneSide);
    const int h = std::min(s.bmp3.height(), kPlaneSide);
    QStringList lines;
    lines.reserve(std::max(h, 0));
    QString line;
    for (int y = 0; y < h; ++y) {
        line.resize(w);
        QChar *out = line.data();
        for (int x = 0; x < w; ++x) {
            const bool ink = s.BmpAry1(x, y) == 1;
            char letter = ink ? designtext::kInk : designtext::kEmpty;
            if (s.BmpAryWaku(x, y) == 1)
                letter = ink ? designtext::kInkFrame : designtext::kFrame;
            if (s.BmpAryInzai(x, y) == 0)
                letter = ink ? designtext::kInkOutside : designtext::kOutside;
            out[x] = QLatin1Char(letter);
        }
        lines << line;
    }
    return lines;
}

} // namespace velisto
