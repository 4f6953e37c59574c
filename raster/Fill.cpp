#include "raster/Fill.h"

#include "raster/Bitmap.h"

#include <algorithm>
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

    // First pass, column by column (the plane's contiguous direction): each
    // vertical run of fillable cells takes one provisional label, joined with
    // the labels of the run's left neighbours.
    for (int x = 0; x < w; ++x) {
        std::int32_t *col = s.dataAry.column(x);
        const std::int32_t *left = x > 0 ? s.dataAry.column(x - 1) : nullptr;
        int y = 0;
        while (y < h) {
            if (col[y] == kWall) {
                ++y;
                continue;
            }
            const std::int32_t label = sets.make();
            std::int32_t joined = kWall; // the left run last joined: one join per run pair
            for (; y < h && col[y] != kWall; ++y) {
                col[y] = label + kFirstLabel;
                if (left && left[y] != kWall && left[y] != joined) {
                    sets.join(label, left[y] - kFirstLabel);
                    joined = left[y];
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
    for (int x = 0; x < w; ++x) {
        std::int32_t *col = s.dataAry.column(x);
        for (int y = 0; y < h; ++y)
            if (col[y] != kWall)
                col[y] = -parent[col[y] - kFirstLabel];
    }
}

bool MyFloodFill(DesignState &s, int x0, int y0, bool new_)
{
    const int w = std::min(s.bmp1.width(), kPlaneSide);
    const int h = std::min(s.bmp1.height(), kPlaneSide);
    if (x0 < 0 || y0 < 0 || x0 >= w || y0 >= h)
        return false;

    // The region: the 4-connected cells whose ink differs from v, v being the
    // value the region takes. A scanline fill over vertical runs; a filled
    // cell holds v and so is a wall from then on.
    const std::uint8_t v = s.BmpAry1(x0, y0) == 1 ? 0 : 1;
    struct Run { int x, top, bottom; }; // rows top..bottom inclusive
    thread_local std::vector<Run> runsStore;
    thread_local std::vector<std::pair<int, int>> seedsStore;
    std::vector<Run> &runs = runsStore;
    std::vector<std::pair<int, int>> &seeds = seedsStore;
    runs.clear();
    seeds.clear();
    seeds.emplace_back(x0, y0);
    while (!seeds.empty()) {
        const auto [x, y] = seeds.back();
        seeds.pop_back();
        std::uint8_t *col = s.BmpAry1.column(x);
        if (col[y] == v)
            continue;
        int top = y, bottom = y;
        col[y] = v;
        while (top > 0 && col[top - 1] != v)
            col[--top] = v;
        // Downwards eight cells at a time while none of them is a wall.
        const std::uint64_t walls = kOnes * v;
        while (bottom + 9 <= h) {
            std::uint64_t cells;
            std::memcpy(&cells, col + bottom + 1, sizeof cells);
            const std::uint64_t diff = cells ^ walls;
            if (((diff - kOnes) & ~diff & kHighBits) != 0)
                break; // a wall among them
            std::memcpy(col + bottom + 1, &walls, sizeof walls);
            bottom += 8;
        }
        while (bottom + 1 < h && col[bottom + 1] != v)
            col[++bottom] = v;
        runs.push_back({x, top, bottom});
        // One seed for each stretch of fillable cells beside the run.
        for (const int nx : {x - 1, x + 1}) {
            if (nx < 0 || nx >= w)
                continue;
            const std::uint8_t *n = s.BmpAry1.column(nx);
            bool open = false;
            int ny = top;
            // Eight cells at a time where they are all walls, or all
            // fillable within an open stretch.
            for (; ny + 8 <= bottom + 1; ny += 8) {
                std::uint64_t cells;
                std::memcpy(&cells, n + ny, sizeof cells);
                const std::uint64_t diff = cells ^ (kOnes * v); // non-zero byte: fillable
                if (diff == 0) {
                    open = false;
                    continue;
                }
                const bool noWall = ((diff - kOnes) & ~diff & kHighBits) == 0;
                if (noWall && open)
                    continue;
                for (int k = 0; k < 8; ++k) {
                    const bool fillable = n[ny + k] != v;
                    if (fillable && !open)
                        seeds.emplace_back(nx, ny + k);
                    open = fillable;
                }
            }
            for (; ny <= bottom; ++ny) {
                const bool fillable = n[ny] != v;
                if (fillable && !open)
                    seeds.emplace_back(nx, ny);
                open = fillable;
            }
        }
    }

    // Repaint the region's pixels (and no other) from the planes, in bands
    // of 8 rows: within a band the raster rows stay in the first-level cache
    // while each plane column gives one 8-byte segment. The mask marks the
    // region; it is all zero between calls.
    thread_local Plane maskStore;
    Plane &mask = maskStore;
    int left = w, right = -1, top = h, bottom = -1;
    for (const Run &r : runs) {
        std::fill(mask.column(r.x) + r.top, mask.column(r.x) + r.bottom + 1, std::uint8_t(1));
        left = std::min(left, r.x);
        right = std::max(right, r.x);
        top = std::min(top, r.top);
        bottom = std::max(bottom, r.bottom);
    }
    if (new_) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t *ink = s.BmpAry1.column(x);
            const std::uint8_t *m = mask.column(x);
            for (int y = 0; y < h; ++y)
                ink[y] = m[y] ? v : std::uint8_t(0);
        }
    }
    colour::Word *base = rowWords(s.bmp1, 0);
    const qsizetype stride = s.bmp1.bytesPerLine() / 4;
    const colour::Word inkBase = v ? colour::kInk : colour::kEmpty;
    const std::uint8_t *const maskCells = mask.data();
    const std::uint8_t *const frameCells = s.BmpAryWaku.data();
    const std::uint8_t *const materialCells = s.BmpAryInzai.data();
    constexpr int kBand = 8;
    for (int y0 = top; y0 <= bottom; y0 += kBand) {
        const int n = std::min(kBand, bottom + 1 - y0);
        colour::Word *band = base + y0 * stride;
        for (int x = left; x <= right; ++x) {
            const std::size_t first = std::size_t(x) * kPlaneSide + y0;
            std::uint64_t any = 0;
            if (n == kBand)
                std::memcpy(&any, maskCells + first, sizeof any);
            else
                for (int j = 0; j < n; ++j)
                    any |= maskCells[first + j];
            if (!any)
                continue;
            colour::Word *px = band + x;
            for (int j = 0; j < n; ++j, px += stride) {
                const std::size_t cell = first + j;
                if (!maskCells[cell])
                    continue;
                colour::Word out = inkBase;
                if (frameCells[cell] == 1)
                    out += colour::kRedAddition;
                else if (materialCells[cell] == 0)
                    out += colour::kBlueAddition;
                *px = out;
            }
        }
    }
    for (const Run &r : runs)
        std::fill(mask.column(r.x) + r.top, mask.column(r.x) + r.bottom + 1, std::uint8_t(0));
    return true;
}

} // namespace velisto
