#include "raster/Preview.h"

#include "raster/Bitmap.h"
#include "raster/Rounding.h"
#include "raster/DesignText.h"

#include <algorithm>
#include <vector>

namespace velisto {

namespace {

// Working buffers, kept between renderings (the preview runs on every repaint).
struct PreviewBuffers {
    std::vector<std::uint8_t> prints; // padded printing map, columns -1..W+1, rows -1..H+1
    std::vector<std::uint8_t> reach3; // AND over rows y-1..y+1 of a padded column
    std::vector<std::uint8_t> reach4; // AND over rows y-1..y+2
    std::vector<std::uint8_t> column; // one column of the eroded map
};

template <bool Frame, bool Floating>
void printingMap(DesignState &s, int w, int h, std::uint8_t *prints, int pitch)
{
    for (int x = 0; x < w; ++x) {
        const std::uint8_t *ink = s.BmpAry1.column(x);
        const std::uint8_t *floating = s.BmpAry4.column(x);
        const std::uint8_t *material = s.BmpAryInzai.column(x);
        const std::uint8_t *frame = s.BmpAryWaku.column(x);
        std::uint8_t *hori = s.BmpAryHori.column(x);
        std::uint8_t *out = prints + (x + 1) * pitch + 1;
        // Branch-free with 0/1 bytes, so that the loop vectorises.
        for (int y = 0; y < h; ++y) {
            std::uint8_t p = Frame ? std::uint8_t(ink[y] == 1) : std::uint8_t(ink[y] != 1);
            if (Floating) {
                // The floating selection counts as ink: prints with a frame, not without.
                if (Frame)
                    p |= std::uint8_t(floating[y] == 1);
                else
                    p &= std::uint8_t(floating[y] != 1);
            }
            p &= std::uint8_t(material[y] != 0);
            p |= std::uint8_t(frame[y] == 1);
            hori[y] = p;
            out[y] = p;
        }
    }
}

} // namespace

void preview(DesignState &s, bool panel4Visible)
{
    const int w = std::min(s.bmp1.width(), kPlaneSide);
    const int h = std::min(s.bmp1.height(), kPlaneSide);
    setBitmapSize(s.bmp5, std::max(w, 0), std::max(h, 0));
    if (w <= 0 || h <= 0)
        return;

    // The frame probe's cell: the middle of the ring's top band.
    const bool frame = s.BmpAryWaku.get(roundInt(w / 2.0), 25) != 0;

    // Pass 1: the printing map, into the carve map and into a buffer padded by
    // one column/row before and two after with "prints" (outside the raster
    // nothing is taken off).
    thread_local PreviewBuffers buf;
    const int pitch = h + 3;
    const int columns = w + 3;
    buf.prints.assign(std::size_t(columns) * pitch, 1);
    if (frame) {
        if (panel4Visible)
            printingMap<true, true>(s, w, h, buf.prints.data(), pitch);
        else
            printingMap<true, false>(s, w, h, buf.prints.data(), pitch);
    } else {
        if (panel4Visible)
            printingMap<false, true>(s, w, h, buf.prints.data(), pitch);
        else
            printingMap<false, false>(s, w, h, buf.prints.data(), pitch);
    }

    // Pass 2: the reach erosion. A non-printing pixel q clears q + d for the
    // 15 offsets d (dx, dy in -2..1 without (-2, -2)). So pixel p stays
    // printing exactly when every p - d inside the raster prints: columns
    // x-1..x+2 over rows y-1..y+2, without the cell (x+2, y+2). Vertical runs
    // first (per padded column), then the four columns together.
    buf.reach3.resize(std::size_t(columns) * h);
    buf.reach4.resize(std::size_t(columns) * h);
    for (int c = 0; c < columns; ++c) {
        const std::uint8_t *p = buf.prints.data() + std::size_t(c) * pitch; // row -1
        std::uint8_t *r3 = buf.reach3.data() + std::size_t(c) * h;
        std::uint8_t *r4 = buf.reach4.data() + std::size_t(c) * h;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t a = p[y] & p[y + 1] & p[y + 2];
            r3[y] = a;
            r4[y] = a & p[y + 3];
        }
    }

    // Pass 3: paint the preview in tiles of kTile columns, so that each row
    // segment of the bitmap is written once as a whole.
    using namespace previewcolour;
    constexpr int kTile = 16;
    colour::Word *base = rowWords(s.bmp5, 0);
    const qsizetype stride = s.bmp5.bytesPerLine() / 4;
    buf.column.resize(std::size_t(kTile) * h);
    for (int x0 = 0; x0 < w; x0 += kTile) {
        const int n = std::min(kTile, w - x0);
        for (int k = 0; k < n; ++k) {
            const int x = x0 + k; // padded column index of x is x + 1
            const std::uint8_t *a = buf.reach4.data() + std::size_t(x) * h;     // x - 1
            const std::uint8_t *b = buf.reach4.data() + std::size_t(x + 1) * h; // x
            const std::uint8_t *c = buf.reach4.data() + std::size_t(x + 2) * h; // x + 1
            const std::uint8_t *d = buf.reach3.data() + std::size_t(x + 3) * h; // x + 2
            std::uint8_t *pm = buf.column.data() + std::size_t(k) * h;
            if (panel4Visible) {
                // 2 marks a printing pixel of the floating selection.
                const std::uint8_t *floating = s.BmpAry4.column(x);
                for (int y = 0; y < h; ++y) {
                    const std::uint8_t printing = a[y] & b[y] & c[y] & d[y];
                    pm[y] = std::uint8_t(printing + (printing & std::uint8_t(floating[y] == 1)));
                }
            } else {
                for (int y = 0; y < h; ++y)
                    pm[y] = a[y] & b[y] & c[y] & d[y];
            }
        }
        const colour::Word words[3] = {kBlank, kPrints, kPrintsFloating};
        const std::uint8_t *pm = buf.column.data();
        for (int y = 0; y < h; ++y) {
            colour::Word *row = base + y * stride + x0;
            for (int k = 0; k < n; ++k)
                row[k] = words[pm[std::size_t(k) * h + y]];
        }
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
