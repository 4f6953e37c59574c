#include "raster/Selection.h"

#include "raster/Bitmap.h"
#include "raster/Fill.h"
#include "raster/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velisto {

namespace {

using colour::Word;

int usedWidth(const DesignState &s) { return std::min(s.bmp1.width(), kPlaneSide); }
int usedHeight(const DesignState &s) { return std::min(s.bmp1.height(), kPlaneSide); }

bool inRaster(const DesignState &s, int x, int y)
{
    return x >= 0 && y >= 0 && x < usedWidth(s) && y < usedHeight(s);
}

// The design colour code of pixel (x, y) for the given ink, with the frame's
// red or the outside's blue from the planes.
Word codeAt(const DesignState &s, int x, int y, bool ink)
{
    return colour::encodeCells(ink ? 1 : 0, s.BmpAryWaku(x, y), s.BmpAryInzai(x, y));
}

void overlayToRasterSize(DesignState &s) { setBitmapSize(s.bmp3, s.bmp1.width(), s.bmp1.height()); }

// The box of the cells holding 1; empty when there are none.
struct Box {
    int minX = 0, maxX = -1, minY = 0, maxY = -1;
    bool empty() const { return maxX < minX; }
};

Box boundingBox(const Plane &p, int w, int h)
{
    Box b;
    b.minX = w;
    b.minY = h;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *row = p.row(y);
        const void *one = std::memchr(row, 1, std::size_t(w));
        if (!one)
            continue;
        const int first = int(static_cast<const std::uint8_t *>(one) - row);
        int last = w - 1;
        while (row[last] != 1)
            --last;
        b.minX = std::min(b.minX, first);
        b.maxX = std::max(b.maxX, last);
        b.minY = std::min(b.minY, y);
        b.maxY = y;
    }
    if (b.maxX < 0) {
        b.minX = 0;
        b.minY = 0;
    }
    return b;
}

void clearCells(Plane &p, int w, int h)
{
    for (int y = 0; y < h; ++y)
        std::memset(p.row(y), 0, std::size_t(w));
}

// The stages' scratch plane, cleared over W x H.
Plane &clearedScratch(int w, int h)
{
    static Plane scratch;
    clearCells(scratch, w, h);
    return scratch;
}

void copyCells(Plane &to, const Plane &from, int w, int h)
{
    for (int y = 0; y < h; ++y)
        std::memcpy(to.row(y), from.row(y), std::size_t(w));
}

void repaintOverlayFromFloating(DesignState &s)
{
    const int w = usedWidth(s), h = usedHeight(s);
    if (w <= 0 || h <= 0)
        return;
    const BitmapRows rows(s.bmp3);
    for (int y = 0; y < h; ++y) {
        Word *row = rows[y];
        const std::uint8_t *floating = s.BmpAry4.row(y);
        for (int x = 0; x < w; ++x)
            row[x] = floating[x] == 1 ? colour::kOverlayLifted : colour::kTransparent;
    }
}

// A pixel the bends and the thickness carry: floating, and not on design ink.
bool floatingOnEmpty(const DesignState &s, int x, int y)
{
    return inRaster(s, x, y) && s.BmpAry4(x, y) == 1 && s.BmpAry1(x, y) == 0;
}

bool inkAt(const DesignState &s, int x, int y) { return inRaster(s, x, y) && s.BmpAry1(x, y) == 1; }

// The label plane: a wall wherever `wall(x, y)` holds, fillable elsewhere.
template <typename F>
void setWalls(DesignState &s, F wall)
{
    const int w = usedWidth(s), h = usedHeight(s);
    for (int y = 0; y < h; ++y) {
        std::int32_t *labels = s.dataAry.row(y);
        for (int x = 0; x < w; ++x)
            labels[x] = wall(x, y) ? 1 : 0;
    }
}

// Every pixel of the raster with its overlay and raster words, the overlay
// brought to the raster's size first.
template <typename F>
void eachPixel(DesignState &s, F f)
{
    overlayToRasterSize(s);
    const int w = usedWidth(s), h = usedHeight(s);
    for (int y = 0; y < h; ++y) {
        Word *overlay = rowWords(s.bmp3, y);
        Word *raster = rowWords(s.bmp1, y);
        for (int x = 0; x < w; ++x)
            f(x, y, overlay[x], raster[x]);
    }
}

// Lifts pixel (x, y) when `lift` holds (selection planes 1, overlay green,
// raster empty, ink plane 0); otherwise it leaves the selection (planes 0,
// overlay transparent) and the design keeps it.
void liftOrDrop(DesignState &s, int x, int y, bool lift, Word &overlay, Word &raster)
{
    if (lift) {
        s.BmpAry3(x, y) = 1;
        s.BmpAry4(x, y) = 1;
        overlay = colour::kOverlayLifted;
        raster = codeAt(s, x, y, false);
        s.BmpAry1(x, y) = 0;
    } else {
        s.BmpAry3(x, y) = 0;
        s.BmpAry4(x, y) = 0;
        overlay = colour::kTransparent;
    }
}

// The shift of a bend where (distance from the anchor / semi-axis)^2 is
// `ratio`: an elliptic arc with the amount as its other semi-axis. With
// `fromEnd` the anchor end keeps its place and the far end moves by `amount`.
int bendShift(double ratio, int amount, bool fromEnd)
{
    double h = (1.0 - ratio) * double(amount) * double(amount);
    if (h < 0)
        h = 0;
    const double root = std::sqrt(h);
    if (!fromEnd)
        return amount > 0 ? roundInt(root) : -roundInt(root);
    return amount > 0 ? roundInt(amount - root) : -roundInt(-amount - root);
}

} // namespace

bool MyFloodFill2(DesignState &s, int x0, int y0, bool new_)
{
    if (!inRaster(s, x0, y0))
        return false;
    const std::uint8_t b = s.BmpAry3(x0, y0) == 1 ? 0 : 1;
    setWalls(s, [&](int x, int y) { return s.BmpAry3(x, y) == b; });
    MyFloodBase(s);
    const std::int32_t region = s.dataAry(x0, y0);
    const int w = usedWidth(s), h = usedHeight(s);
    for (int y = 0; y < h; ++y) {
        std::uint8_t *selection = s.BmpAry3.row(y);
        const std::int32_t *labels = s.dataAry.row(y);
        for (int x = 0; x < w; ++x) {
            if (new_)
                selection[x] = 0;
            if (labels[x] == region)
                selection[x] = b;
        }
    }
    return true;
}

void bunkai(DesignState &s)
{
    eachPixel(s, [&s](int x, int y, Word &overlay, Word &raster) {
        if (s.BmpAry3(x, y) == 1) { // outside the outline
            s.BmpAry3(x, y) = 0;
            s.BmpAry4(x, y) = 0;
            overlay = colour::kTransparent;
        } else {
            liftOrDrop(s, x, y, s.BmpAry1(x, y) == 1, overlay, raster);
            raster = codeAt(s, x, y, false);
            s.BmpAry1(x, y) = 0;
        }
    });
}

bool MyFloodsentaku(DesignState &s, int x0, int y0, bool /*new_*/)
{
    if (!inRaster(s, x0, y0))
        return false;
    const std::uint8_t v = s.BmpAry1(x0, y0) == 1 ? 0 : 1;
    setWalls(s, [&](int x, int y) { return s.BmpAry1(x, y) == v || s.BmpAry3(x, y) == 1; });
    MyFloodBase(s);
    const std::int32_t region = s.dataAry(x0, y0);
    eachPixel(s, [&](int x, int y, Word &overlay, Word &raster) {
        liftOrDrop(s, x, y, s.dataAry(x, y) == region && s.BmpAry1(x, y) == 1, overlay, raster);
    });
    return true;
}

void kakutyo2(DesignState &s, int x1, int y1, int x2, int y2, bool stretch)
{
    const TransformState &t = s.transform;
    const int w = usedWidth(s), h = usedHeight(s);
    if (t.offx == 0 && t.offy == 0 && t.zmX == 0 && t.zmY == 0) {
        copyCells(s.BmpAry4, s.BmpAry3, w, h);
        return;
    }
    const double kx = double(x2 - x1 + 1) / w;
    const double ky = double(y2 - y1 + 1) / h;
    const int cx = roundInt((x1 + x2 - w) / 2.0);
    const int cy = roundInt((y1 + y2 - h) / 2.0);
    overlayToRasterSize(s);
    clearCells(s.BmpAry4, w, h);
    if (kx == 0 || ky == 0)
        return; // no source for any pixel

    // The source column of each destination column and the source row of
    // each destination row; -1 where the source lies outside 1 .. side - 2.
    const auto sources = [](int side, double k, int c) {
        std::vector<int> src(side, -1);
        for (int d = 1; d <= side - 2; ++d) {
            const int from = roundInt(((k - 1) / 2 * side + (d - c)) / k);
            if (from >= 1 && from <= side - 2)
                src[d] = from;
        }
        return src;
    };
    const std::vector<int> sxOf = sources(w, kx, cx);
    const std::vector<int> syOf = sources(h, ky, cy);
    if (!stretch) {
        // The columns with a source, and their sources.
        std::vector<int> columns, sourceColumns;
        for (int x = 1; x <= w - 2; ++x)
            if (sxOf[x] >= 0) {
                columns.push_back(x);
                sourceColumns.push_back(sxOf[x]);
            }
        for (int y = 1; y <= h - 2; ++y) {
            if (syOf[y] < 0)
                continue;
            const std::uint8_t *source = s.BmpAry3.row(syOf[y]);
            std::uint8_t *floating = s.BmpAry4.row(y);
            for (std::size_t i = 0; i < columns.size(); ++i)
                floating[columns[i]] = std::uint8_t(source[sourceColumns[i]] == 1);
        }
        return;
    }
    // Only 1s are written, so the pixels go row by row.
    for (int y = 1; y <= h - 2; ++y) {
        const int sy = syOf[y];
        if (sy < 0)
            continue;
        const std::uint8_t *source = s.BmpAry3.row(sy);
        std::uint8_t *floating = s.BmpAry4.row(y);
        for (int x = 1; x <= w - 2; ++x) {
            const int sx = sxOf[x];
            if (sx < 0 || source[sx] != 1)
                continue;
            floating[x] = 1;
            if (!stretch || s.BmpAry1(sx, sy) != 0)
                continue;
            // A design stroke touching the lifted pixel is joined to its new
            // place by a straight run in the destination's row or column.
            if (s.BmpAry1(sx - 1, sy) == 1 && sx <= x)
                for (int e = sx; e <= x; ++e)
                    s.BmpAry4(e, y) = 1;
            if (s.BmpAry1(sx + 1, sy) == 1 && x <= sx)
                for (int e = x; e <= sx; ++e)
                    s.BmpAry4(e, y) = 1;
            if (s.BmpAry1(sx, sy - 1) == 1 && sy <= y)
                for (int e = sy; e <= y; ++e)
                    s.BmpAry4(x, e) = 1;
            if (s.BmpAry1(sx, sy + 1) == 1 && y <= sy)
                for (int e = y; e <= sy; ++e)
                    s.BmpAry4(x, e) = 1;
        }
    }
}

namespace {

// The two bends are one: along the anchor axis u (columns for the vertical
// bend, rows for the horizontal one) each line of cells is shifted by d in
// the other axis v. `lowEnd` is the anchor that keeps the low end (minX or
// minY) in place, `highEnd` the one that keeps the high end.
void bend(DesignState &s, bool stretch, bool vertical)
{
    const TransformState &t = s.transform;
    const int amount = vertical ? t.wanY : t.wanX;
    const QLatin1String lowEnd(vertical ? "right" : "buttom");
    const QLatin1String highEnd(vertical ? "left" : "top");
    const bool center = t.wanpos == QLatin1String("center");
    if (amount == 0 || !(center || t.wanpos == lowEnd || t.wanpos == highEnd))
        return;
    overlayToRasterSize(s);
    const int w = usedWidth(s), h = usedHeight(s);
    const Box box = boundingBox(s.BmpAry4, w, h);
    const int lo = vertical ? box.minX : box.minY, hi = vertical ? box.maxX : box.maxY;
    const int vLast = (vertical ? h : w) - 1;
    const int span = hi - lo;
    if (box.empty() || span == 0)
        return; // a bend needs an extent
    Plane &scratch = clearedScratch(w, h);
    const auto cell = [vertical](int u, int v) { return vertical ? std::pair{u, v} : std::pair{v, u}; };
    const int c = center ? roundInt((lo + hi) / 2.0) : (t.wanpos == lowEnd ? lo : hi);
    // The shift of each line along the anchor axis.
    std::vector<int> shiftOf(std::size_t(span + 1));
    for (int u = lo; u <= hi; ++u) {
        const double du = u - c, r = center ? span / 2.0 : double(span);
        const double ratio = vertical && center ? 4 * du * du / (double(span) * span) : du * du / (r * r);
        shiftOf[std::size_t(u - lo)] = bendShift(ratio, amount, !center);
    }
    // Only 1s are written, so the pixels of the box go row by row; the box
    // lies in the raster.
    if (!stretch) {
        for (int y = box.minY; y <= box.maxY; ++y) {
            const std::uint8_t *floating = s.BmpAry4.row(y), *ink = s.BmpAry1.row(y);
            if (vertical) {
                for (int x = box.minX; x <= box.maxX; ++x)
                    if (const int ty = y + shiftOf[std::size_t(x - lo)]; ty >= 0 && ty <= vLast)
                        scratch(x, ty) |= std::uint8_t((floating[x] == 1) & (ink[x] == 0));
            } else {
                const int d = shiftOf[std::size_t(y - lo)];
                std::uint8_t *out = scratch.row(y);
                for (int x = std::max(box.minX, -d); x <= std::min(box.maxX, vLast - d); ++x)
                    out[x + d] |= std::uint8_t((floating[x] == 1) & (ink[x] == 0));
            }
        }
        copyCells(s.BmpAry4, scratch, w, h);
        return;
    }
    for (int y = box.minY; y <= box.maxY; ++y) {
        const std::uint8_t *floating = s.BmpAry4.row(y), *ink = s.BmpAry1.row(y);
        for (int x = box.minX; x <= box.maxX; ++x) {
            if (floating[x] != 1 || ink[x] != 0)
                continue;
            const int u = vertical ? x : y, v = vertical ? y : x;
            const int d = shiftOf[std::size_t(u - lo)];
            if (v + d < 0 || v + d > vLast)
                continue;
            const auto [tx, ty] = cell(u, v + d);
            scratch(tx, ty) = 1;
            if (!stretch)
                continue;
            // Joined to design ink that touches the pixel before or after it.
            if (const auto [nx, ny] = cell(u, v + 1); inkAt(s, nx, ny) && d <= 0)
                for (int e = std::max(0, v + d); e <= v; ++e) {
                    const auto [ex, ey] = cell(u, e);
                    scratch(ex, ey) = 1;
                }
            if (const auto [px, py] = cell(u, v - 1); inkAt(s, px, py) && d >= 0)
                for (int e = v; e <= std::min(vLast, v + d); ++e) {
                    const auto [ex, ey] = cell(u, e);
                    scratch(ex, ey) = 1;
                }
        }
    }
    copyCells(s.BmpAry4, scratch, w, h);
}

} // namespace

void wankyokut(DesignState &s, bool stretch) { bend(s, stretch, true); }

void wankyokuy(DesignState &s, bool stretch) { bend(s, stretch, false); }

void senfutoy(DesignState &s)
{
    const int fx = s.transform.futoX, fy = s.transform.futoY;
    overlayToRasterSize(s);
    const int w = usedWidth(s), h = usedHeight(s);
    if (fx != 0 || fy != 0) {
        const Box box = boundingBox(s.BmpAry4, w, h);
        Plane &scratch = clearedScratch(w, h);
        const int tx = std::abs(fx) / 2, ty = std::abs(fy) / 2;
        // Only 1s are written, so the pixels of the box go row by row; the
        // box lies in the raster.
        std::vector<std::uint8_t> carried(std::size_t(std::max(0, box.maxX - box.minX + 1)));
        for (int y = box.minY; y <= box.maxY; ++y) {
            const std::uint8_t *floating = s.BmpAry4.row(y), *ink = s.BmpAry1.row(y);
            for (int x = box.minX; x <= box.maxX; ++x)
                carried[std::size_t(x - box.minX)] = std::uint8_t((floating[x] == 1) & (ink[x] == 0));
            const std::uint8_t *c = carried.data() - box.minX; // c[x] for the box's columns
            // Spread: the run around each carried pixel (the odd extra pixel
            // to the right in x, upwards in y), clipped to the raster; as
            // the carried row shifted by each offset of the run.
            if (fx > 0)
                for (int j = -tx; j <= fx - tx; ++j) {
                    std::uint8_t *out = scratch.row(y);
                    for (int x = std::max(box.minX, -j); x <= std::min(box.maxX, w - 1 - j); ++x)
                        out[x + j] |= c[x];
                }
            if (fy > 0)
                for (int e = std::max(0, y - (fy - ty)); e <= std::min(h - 1, y + ty); ++e) {
                    std::uint8_t *out = scratch.row(e);
                    for (int x = box.minX; x <= box.maxX; ++x)
                        out[x] |= c[x];
                }
            std::uint8_t *out = scratch.row(y);
            for (int x = box.minX; (fx < 0 || fy < 0) && x <= box.maxX; ++x) {
                // Thin: the pixel stays when its whole window is carried.
                if (fx < 0) {
                    bool all = true;
                    for (int e = x - tx; all && e <= x + std::abs(fx) - tx; ++e)
                        all = floatingOnEmpty(s, e, y);
                    if (all)
                        out[x] = 1;
                }
                if (fy < 0) {
                    bool all = true;
                    for (int e = y - (std::abs(fy) - ty); all && e <= y + ty; ++e)
                        all = floatingOnEmpty(s, x, e);
                    if (all)
                        out[x] = 1;
                }
            }
        }
        copyCells(s.BmpAry4, scratch, w, h);
    }
    repaintOverlayFromFloating(s);
}

void transformPipeline(DesignState &s, bool stretch)
{
    const TransformState &t = s.transform;
    const int w = s.bmp1.width(), h = s.bmp1.height();
    kakutyo2(s, t.offx - t.zmX, t.offy - t.zmY, w + t.offx + t.zmX, h + t.offy + t.zmY, stretch);
    wankyokut(s, stretch);
    wankyokuy(s, stretch);
    senfutoy(s);
}

void fukusei(DesignState &s, bool mirror)
{
    const int w = usedWidth(s), h = usedHeight(s);
    const Box box = boundingBox(s.BmpAry3, w, h);
    overlayToRasterSize(s);
    if (box.empty())
        return;
    // What floats now, transformed or not, gives way to the copy.
    clearCells(s.BmpAry4, w, h);
    fillBitmap(s.bmp3, colour::kTransparent);

    const int shift = std::min(10, w - 1 - box.maxX);
    std::vector<std::uint8_t> row(std::size_t(box.maxX - box.minX + 1));
    for (int y = box.minY; y <= box.maxY; ++y) {
        Word *raster = rowWords(s.bmp1, y);
        Word *overlay = rowWords(s.bmp3, y);
        for (int x = box.minX; x <= box.maxX; ++x) {
            row[x - box.minX] = s.BmpAry3(x, y);
            s.BmpAry3(x, y) = 0;
            s.BmpAry4(x, y) = 0;
        }
        for (int x = box.minX; x <= box.maxX; ++x)
            if (row[x - box.minX] == 1) {
                s.BmpAry1(x, y) = 1;
                raster[x] = codeAt(s, x, y, true);
            }
        if (mirror) {
            for (int x = box.minX; x <= box.maxX; ++x) {
                const int to = box.minX + box.maxX - x;
                if (row[x - box.minX] == 1) {
                    s.BmpAry3(to, y) = 1;
                    s.BmpAry4(to, y) = 1;
                    overlay[to] = colour::kOverlayLifted;
                } else {
                    overlay[to] = colour::kTransparent;
                }
            }
        } else {
            for (int x = box.minX; x <= box.maxX; ++x)
                if (row[x - box.minX] == 1) {
                    s.BmpAry3(x + shift, y) = 1;
                    s.BmpAry4(x + shift, y) = 1;
                }
            for (int x = box.minX; x <= box.maxX + shift; ++x)
                overlay[x] = s.BmpAry3(x, y) == 1 ? colour::kOverlayLifted : colour::kTransparent;
        }
    }
}

void mergeFloating(DesignState &s)
{
    s.bmp3 = makeBitmap(s.bmp1.width(), s.bmp1.height(), colour::kTransparent);
    const int w = usedWidth(s), h = usedHeight(s);
    for (int y = 0; y < h; ++y) {
        Word *raster = rowWords(s.bmp1, y);
        for (int x = 0; x < w; ++x) {
            if (s.BmpAry4(x, y) == 1)
                s.BmpAry1(x, y) = 1;
            s.BmpAry3(x, y) = 0;
            raster[x] = codeAt(s, x, y, s.BmpAry1(x, y) == 1);
        }
    }
}

void liftAll(DesignState &s)
{
    eachPixel(s, [&s](int x, int y, Word &overlay, Word &raster) {
        liftOrDrop(s, x, y, s.BmpAry1(x, y) == 1, overlay, raster);
        raster = codeAt(s, x, y, false);
    });
}

void liftFloatingArea(DesignState &s)
{
    eachPixel(s, [&s](int x, int y, Word &overlay, Word &raster) {
        const bool inside = s.BmpAry4(x, y) == 1;
        liftOrDrop(s, x, y, inside && s.BmpAry1(x, y) == 1, overlay, raster);
        if (inside) {
            raster = codeAt(s, x, y, false);
            s.BmpAry1(x, y) = 0;
        }
    });
}

void invertSelection(DesignState &s)
{
    eachPixel(s, [&s](int x, int y, Word &overlay, Word &raster) {
        const std::uint8_t ink = s.BmpAry3(x, y);
        const std::uint8_t selected = s.BmpAry1(x, y);
        raster = codeAt(s, x, y, ink == 1);
        s.BmpAry3(x, y) = selected;
        s.BmpAry4(x, y) = selected;
        overlay = selected == 1 ? colour::kOverlayLifted : colour::kTransparent;
        s.BmpAry1(x, y) = ink;
    });
}

QImage rasterWithFloating(const DesignState &s)
{
    QImage out = s.bmp1.copy();
    const int w = usedWidth(s), h = usedHeight(s);
    for (int y = 0; y < h; ++y) {
        Word *raster = rowWords(out, y);
        for (int x = 0; x < w; ++x)
            if (s.BmpAry4(x, y) == 1)
                raster[x] = codeAt(s, x, y, true);
    }
    return out;
}

} // namespace velisto
