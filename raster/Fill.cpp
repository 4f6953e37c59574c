#include "raster/Fill.h"

#include "raster/Bitmap.h"

#include "raster/RowKernels.h"

#include <algorithm>
#include <bit>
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
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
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

// 0x80 in each byte of the word that holds a zero byte (exact, no false hits).
inline std::uint64_t zeroBytes(std::uint64_t x)
{
    return ~(((x & ~kHighBits) + ~kHighBits) | x | ~kHighBits);
}

// The paint bucket's span fill over the row-major ink plane. A cell is
// fillable while it does not hold `wall`; a filled cell takes `wall` and so
// stops the fill from then on. Each run is repainted in the raster as soon
// as it is filled.
struct SpanFill {
    std::uint8_t *ink;
    const std::uint8_t *frame, *material;
    colour::Word *words;
    qsizetype stride;
    int w, h;
    std::uint8_t wall;
    colour::Word paint;
    std::vector<std::pair<int, int>> &seeds;

    bool fillable(std::uint8_t c) const { return c != wall; }
    // 0x80 in each byte of the eight cells at p that is not fillable.
    std::uint64_t stops(const std::uint8_t *p) const
    {
        std::uint64_t cells;
        std::memcpy(&cells, p, sizeof cells);
        return zeroBytes(cells ^ (kOnes * wall));
    }

    // The last fillable cell of the stretch from x to the right.
    int rightEnd(const std::uint8_t *row, int x) const
    {
        while (x + 9 <= w) {
            const std::uint64_t s = stops(row + x + 1);
            if (s)
                return x + (std::countr_zero(s) >> 3);
            x += 8;
        }
        while (x + 1 < w && fillable(row[x + 1]))
            ++x;
        return x;
    }
    int leftEnd(const std::uint8_t *row, int x) const
    {
        while (x >= 8) {
            const std::uint64_t s = stops(row + x - 8);
            if (s)
                return x - (std::countl_zero(s) >> 3);
            x -= 8;
        }
        while (x > 0 && fillable(row[x - 1]))
            --x;
        return x;
    }

    // A seed for each stretch of fillable cells in row y over columns l..r.
    void seedRow(int y, int l, int r)
    {
        const std::uint8_t *row = ink + std::size_t(y) * kPlaneSide;
        int x = l;
        while (x <= r) {
            // Skip the cells that stop the fill, eight at a time.
            while (x + 8 <= r + 1 && stops(row + x) == kHighBits)
                x += 8;
            while (x <= r && !fillable(row[x]))
                ++x;
            if (x > r)
                return;
            seeds.emplace_back(x, y);
            x = rightEnd(row, x) + 2;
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
            if (!fillable(row[x]))
                continue;
            const int l = leftEnd(row, x), r = rightEnd(row, x);
            std::memset(row + l, wall, std::size_t(r - l + 1));
            rowkernels::paintRow(words + y * stride + l, frame + at + l, material + at + l, r - l + 1, paint);
            if (y > 0)
                seedRow(y - 1, l, r);
            if (y + 1 < h)
                seedRow(y + 1, l, r);
        }
    }
};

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
    thread_local std::vector<std::pair<int, int>> seedsStore;
    SpanFill fill{s.BmpAry1.data(), s.BmpAryWaku.data(), s.BmpAryInzai.data(), rowWords(s.bmp1, 0),
                  s.bmp1.bytesPerLine() / 4, w, h, v, v ? colour::kInk : colour::kEmpty, seedsStore};
    fill.run(x0, y0);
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
