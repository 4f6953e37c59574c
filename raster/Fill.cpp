#include "raster/Fill.h"

#include "raster/Bitmap.h"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <vector>

namespace velisto {

namespace {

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

    // Each column splits into vertical runs of fillable cells; every run is
    // one provisional label (its index), joined with the runs of the column
    // to its left that it touches. The runs are found from a bit mask of the
    // column, so the cost goes with the runs rather than with each cell's
    // wall test.
    struct Run {
        std::int16_t top, bottom; // rows, both included
        std::int32_t parent;      // union-find over run indexes; a root is its set's smallest run
    };
    using Pair = std::pair<std::int32_t, std::int32_t>; // touching runs: left column, this column
    thread_local std::vector<Run> runsStore;
    thread_local std::vector<std::size_t> firstStore, pairCountStore;
    thread_local std::vector<Pair> touchingStore;
    std::vector<Run> &runs = runsStore;
    std::vector<std::size_t> &first = firstStore;     // the first run of each column
    std::vector<std::size_t> &pairCount = pairCountStore; // touching pairs found per column
    std::vector<Pair> &touching = touchingStore;
    runs.clear();
    first.assign(std::size_t(w) + 1, 0);
    pairCount.assign(std::size_t(w), 0);

    // 1. The runs of every column.
    constexpr int kWords = (kPlaneSide + 63) / 64;
    const int words = (h + 63) / 64;
    std::uint64_t bits[kWords];
    for (int x = 0; x < w; ++x) {
        const std::int32_t *col = s.dataAry.column(x);
        // Bit y of the mask: cell y is fillable. Sixteen cells at a time
        // where all sixteen lie in the raster, one by one at its end.
        for (int k = 0; k < words; ++k) {
            std::uint64_t word = 0;
            for (int g = 0; g < 4; ++g) {
                const int y0 = k * 64 + g * 16;
                std::uint64_t part = 0;
#if defined(__SSE2__)
                if (y0 + 16 <= h) {
                    const __m128i wall = _mm_set1_epi32(kWall);
                    const auto isWall = [&](int i) {
                        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(col + y0 + 4 * i)), wall);
                    };
                    const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(isWall(0), isWall(1)),
                                                           _mm_packs_epi32(isWall(2), isWall(3)));
                    part = ~std::uint64_t(_mm_movemask_epi8(packed)) & 0xFFFFu;
                } else
#endif
                    for (int y = y0; y < std::min(h, y0 + 16); ++y)
                        part |= std::uint64_t(col[y] != kWall) << (y - y0);
                word |= part << (g * 16);
            }
            bits[k] = word;
        }
        first[x] = runs.size();
        std::size_t ending = runs.size(); // the next run to take its bottom row
        for (int k = 0; k < words; ++k) {
            const std::uint64_t b = bits[k];
            const std::uint64_t below = k > 0 ? bits[k - 1] >> 63 : 0;        // row 64k - 1
            const std::uint64_t above = k + 1 < words ? bits[k + 1] << 63 : 0; // row 64k + 64
            std::uint64_t starts = b & ~((b << 1) | below);
            std::uint64_t ends = b & ~((b >> 1) | above);
            for (; starts; starts &= starts - 1)
                runs.push_back({std::int16_t(k * 64 + std::countr_zero(starts)), -1, std::int32_t(runs.size())});
            for (; ends; ends &= ends - 1)
                runs[ending++].bottom = std::int16_t(k * 64 + std::countr_zero(ends));
        }
    }
    first[w] = runs.size();

    // 2. The touching pairs of neighbouring columns. Both columns' runs lie
    // in row order, and the run that ends first can touch nothing further:
    // one walk per column pair, without a branch on the pattern. Column x
    // writes its pairs from first[x - 1] + first[x] - first[1] on; two walks
    // go side by side, which hides each one's wait for its next run.
    touching.resize(2 * runs.size() + 2);
    struct Walk {
        std::size_t a, aEnd, b, bEnd, n;
        Pair *out;
    };
    const auto walkFor = [&](int x) {
        return Walk{first[x - 1], first[x], first[x], first[x + 1], 0,
                    touching.data() + first[x - 1] + first[x] - first[1]};
    };
    const auto step = [&runs](Walk &k) {
        const Run &ra = runs[k.a], &rb = runs[k.b];
        k.out[k.n] = {std::int32_t(k.a), std::int32_t(k.b)};
        k.n += (ra.top <= rb.bottom) & (rb.top <= ra.bottom);
        const bool leftEndsFirst = ra.bottom < rb.bottom;
        k.a += leftEndsFirst;
        k.b += !leftEndsFirst;
    };
    const auto going = [](const Walk &k) { return k.a < k.aEnd && k.b < k.bEnd; };
    const int half = (w + 1) / 2;
    for (int x = 1; x < half; ++x) {
        Walk p = walkFor(x);
        Walk q = walkFor(x + half - 1);
        while (going(p) && going(q)) {
            step(p);
            step(q);
        }
        while (going(p))
            step(p);
        while (going(q))
            step(q);
        pairCount[x] = p.n;
        pairCount[x + half - 1] = q.n;
    }
    if (w > 1 && w % 2 == 0) {
        Walk p = walkFor(w - 1);
        while (going(p))
            step(p);
        pairCount[w - 1] = p.n;
    }

    // 3. The joins, column by column in this column's run order, with the
    // current run's root kept as it changes.
    const auto find = [&runs](std::int32_t a) {
        while (runs[a].parent != a) {
            runs[a].parent = runs[runs[a].parent].parent;
            a = runs[a].parent;
        }
        return a;
    };
    for (int x = 1; x < w; ++x) {
        const Pair *pairs = touching.data() + first[x - 1] + first[x] - first[1];
        std::int32_t current = -1, root = -1;
        for (std::size_t i = 0; i < pairCount[x]; ++i) {
            const auto [left, right] = pairs[i];
            if (right != current)
                current = root = right; // a fresh run is its own root
            const std::int32_t p = find(left);
            if (p < root) {
                runs[root].parent = p;
                root = p;
            } else if (root < p) {
                runs[p].parent = root;
            }
        }
    }

    // 4. Every run takes its set's root, the set's smallest run: a parent is
    // never larger than its child, so walking upwards in index order finds
    // every parent already resolved. The label is the root's index plus 3.
    for (std::size_t i = 0; i < runs.size(); ++i)
        runs[i].parent = runs[runs[i].parent].parent;

    // 5. Each run is written with eight stores at once (most runs of a busy
    // design are short) and the wall cells that the overshoot covered get
    // their 1 back the same way; a later run rewrites what the repair
    // covered of it. Nothing is written at or beyond row h.
    const auto put = [h](std::int32_t *col, int from, int to, std::int32_t v) { // rows from..to-1
        if (from + 8 <= h) {
            for (int k = 0; k < 8; ++k)
                col[from + k] = v;
            if (to > from + 8)
                std::fill(col + from + 8, col + to, v);
        } else {
            for (int y = from; y < to; ++y)
                col[y] = v;
        }
    };
    for (int x = 0; x < w; ++x) {
        std::int32_t *col = s.dataAry.column(x);
        for (std::size_t r = first[x]; r < first[x + 1]; ++r) {
            const Run &run = runs[r];
            put(col, run.top, run.bottom + 1, run.parent + kFirstLabel);
            put(col, run.bottom + 1, std::min(h, run.top + 8), kWall);
        }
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
