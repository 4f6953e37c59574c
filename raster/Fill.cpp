#include "raster/Fill.h"

#include "raster/Bitmap.h"

#include "raster/RowKernels.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <vector>

namespace velisto {

namespace {

// Union-find over provisional labels; the root of a set is its smallest member.
struct LabelSets {
    std::vector<std::int32_t> parent;

    std::int32_t make()
    {
        parent.push_back(std::int32_t(parent.size()));
        return parent.back();
    }
    std::int32_t find(std::int32_t a)
    {
        while (parent[a] != a) {
            parent[a] = parent[parent[a]];
            a = parent[a];
        }
        return a;
    }
    void join(std::int32_t a, std::int32_t b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return;
        if (a < b)
            parent[b] = a;
        else
            parent[a] = b;
    }
};

constexpr std::int32_t kWall = 1;
constexpr std::int32_t kFirstLabel = 3;

} // namespace

void MyFloodBase(DesignState &s, bool /*border2*/)
{
    const int w = std::min(s.bmp1.width(), kPlaneSide);
    const int h = std::min(s.bmp1.height(), kPlaneSide);
    if (w <= 0 || h <= 0)
        return;
    thread_local LabelSets sets;
    sets.parent.clear();

    // First pass, row by row (the plane's contiguous direction): each
    // horizontal run of fillable cells takes one provisional label, joined
    // with the labels of the run's upper neighbours.
    for (int y = 0; y < h; ++y) {
        std::int32_t *row = s.dataAry.row(y);
        const std::int32_t *up = y > 0 ? s.dataAry.row(y - 1) : nullptr;
        int x = 0;
        while (x < w) {
            if (row[x] == kWall) {
                ++x;
                continue;
            }
            const std::int32_t label = sets.make();
            std::int32_t joined = kWall; // the upper run last joined: one join per run pair
            for (; x < w && row[x] != kWall; ++x) {
                row[x] = label + kFirstLabel;
                if (up && up[x] != kWall && up[x] != joined) {
                    sets.join(label, up[x] - kFirstLabel);
                    joined = up[x];
                }
            }
        }
    }

    // Second pass: every provisional label becomes its set's final label,
    // numbered from 3 in order of first appearance.
    // A parent is never larger than its child, so walking upwards in index
    // order finds every parent already resolved to -(final label).
    std::vector<std::int32_t> &parent = sets.parent;
    std::int32_t next = kFirstLabel;
    for (std::size_t i = 0; i < parent.size(); ++i) {
        if (parent[i] == std::int32_t(i))
            parent[i] = -(next++);
        else
            parent[i] = parent[parent[i]];
    }
    for (int y = 0; y < h; ++y) {
        std::int32_t *row = s.dataAry.row(y);
        for (int x = 0; x < w; ++x)
            if (row[x] != kWall)
                row[x] = -parent[row[x] - kFirstLabel];
    }
}

namespace {

// Scans along a row of the ink plane for cells that hold `wall` (stops) or
// not (open), 16 cells at a time.
struct RowScan {
    const std::uint8_t *row;
    std::uint8_t wall;

#if defined(__SSE2__)
    // Bit i: cell from + i holds the wall value.
    unsigned wallBits(int from) const
    {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + from));
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, _mm_set1_epi8(char(wall)))));
    }
#endif
    // The first column in from..to whose wall test is `isWall`; to + 1 when none.
    template <bool isWall>
    int first(int from, int to) const
    {
        int x = from;
#if defined(__SSE2__)
        for (; x + 16 <= to + 1; x += 16) {
            const unsigned bits = isWall ? wallBits(x) : ~wallBits(x) & 0xFFFFu;
            if (bits)
                return x + std::countr_zero(bits);
        }
#endif
        for (; x <= to; ++x)
            if ((row[x] == wall) == isWall)
                return x;
        return to + 1;
    }
    // The last wall column in from..to; from - 1 when none.
    int lastWall(int from, int to) const
    {
        int x = to;
#if defined(__SSE2__)
        for (; x - 15 >= from; x -= 16) {
            const unsigned bits = wallBits(x - 15);
            if (bits)
                return x - 15 + (31 - std::countl_zero(bits));
        }
#endif
        for (; x >= from; --x)
            if (row[x] == wall)
                return x;
        return from - 1;
    }
};

// The paint bucket's span fill over the row-major ink plane. A cell is
// fillable while it does not hold `wall`; a filled cell takes `wall` and so
// stops the fill from then on. Each run is repainted in the raster as soon
// as it is filled.
template <colour::Word Paint>
struct SpanFill {
    std::uint8_t *ink;
    const std::uint8_t *frame, *material;
    colour::Word *words;
    qsizetype stride;
    int w, h;
    std::uint8_t wall;
    std::vector<std::pair<int, int>> &seeds;

    // A seed for each stretch of fillable cells in row y over columns l..r.
    void seedRow(int y, int l, int r)
    {
        const RowScan scan{ink + std::size_t(y) * kPlaneSide, wall};
        for (int x = scan.first<false>(l, r); x <= r; x = scan.first<false>(x, r)) {
            seeds.emplace_back(x, y);
            x = scan.first<true>(x, r);
        }
    }

    void run(int x0, int y0)
    {
        seeds.clear();
        seeds.emplace_back(x0, y0);
        while (!seeds.empty()) {
            const auto [x, y] = seeds.back();
            seeds.pop_back();
            const std::size_t at = std::size_t(y) * kPlaneSide;
            std::uint8_t *row = ink + at;
            if (row[x] == wall)
                continue;
            const RowScan scan{row, wall};
            const int l = scan.lastWall(0, x - 1) + 1, r = scan.first<true>(x + 1, w - 1) - 1;
            std::memset(row + l, wall, std::size_t(r - l + 1));
            rowkernels::paintRow<Paint>(words + y * stride + l, frame + at + l, material + at + l, r - l + 1);
            if (y > 0)
                seedRow(y - 1, l, r);
            if (y + 1 < h)
                seedRow(y + 1, l, r);
        }
    }
};

template <colour::Word Paint>
void spanFill(DesignState &s, int w, int h, std::uint8_t wall, int x0, int y0)
{
    thread_local std::vector<std::pair<int, int>> seeds;
    SpanFill<Paint> fill{s.BmpAry1.data(), s.BmpAryWaku.data(), s.BmpAryInzai.data(), rowWords(s.bmp1, 0),
                         s.bmp1.bytesPerLine() / 4, w, h, wall, seeds};
    fill.run(x0, y0);
}

} // namespace

bool MyFloodFill(DesignState &s, int x0, int y0, bool new_)
{
    const int w = std::min(s.bmp1.width(), kPlaneSide);
    const int h = std::min(s.bmp1.height(), kPlaneSide);
    if (x0 < 0 || y0 < 0 || x0 >= w || y0 >= h)
        return false;

    // The region: the 4-connected cells whose ink differs from v, v being the
    // value the region takes.
    const std::uint8_t v = s.BmpAry1(x0, y0) == 1 ? 0 : 1;
    // With `new_` everything outside the region is cleared afterwards: the
    // region is then told from the walls by the plane as it was before.
    thread_local Plane before;
    if (new_)
        before = s.BmpAry1;
    if (v)
        spanFill<colour::kInk>(s, w, h, v, x0, y0);
    else
        spanFill<colour::kEmpty>(s, w, h, v, x0, y0);
    if (new_) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t *row = s.BmpAry1.row(y);
            const std::uint8_t *old = before.row(y);
            for (int x = 0; x < w; ++x)
                row[x] = (old[x] != v && row[x] == v) ? v : std::uint8_t(0);
        }
    }
    return true;
}

} // namespace velisto
