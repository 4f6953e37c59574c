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

constexpr std::int32_t kWall = 1;
constexpr std::int32_t kFirstLabel = 3;

} // namespace

void MyFloodBase(DesignState &s, bool /*border2*/)
{
    const int w = std::min(s.bmp1.width(), kPlaneSide);
    const int h = std::min(s.bmp1.height(), kPlaneSide);
    if (w <= 0 || h <= 0)
        return;

    // Each row (the plane's contiguous direction) splits into horizontal runs
    // of fillable cells; every run is one provisional label (its index),
    // joined with the runs of the row above that it touches. The runs are
    // found from a bit mask of the row, so the cost goes with the runs rather
    // than with each cell's wall test.
    struct Run {
        std::int16_t start, end; // columns, both included
        std::int32_t parent;      // union-find over run indexes; a root is its set's smallest run
    };
    using Pair = std::pair<std::int32_t, std::int32_t>; // touching runs: row above, this row
    thread_local std::vector<Run> runsStore;
    thread_local std::vector<std::size_t> firstStore, pairCountStore;
    thread_local std::vector<Pair> touchingStore;
    std::vector<Run> &runs = runsStore;
    std::vector<std::size_t> &first = firstStore;     // the first run of each row
    std::vector<std::size_t> &pairCount = pairCountStore; // touching pairs found per row
    std::vector<Pair> &touching = touchingStore;
    runs.clear();
    first.assign(std::size_t(h) + 1, 0);
    pairCount.assign(std::size_t(h), 0);

    // 1. The runs of every row.
    constexpr int kWords = (kPlaneSide + 63) / 64;
    const int words = (w + 63) / 64;
    std::uint64_t bits[kWords];
    for (int y = 0; y < h; ++y) {
        const std::int32_t *line = s.dataAry.row(y);
        // Bit x of the mask: cell x is fillable. Sixteen cells at a time
        // where all sixteen lie in the raster, one by one at its end.
        for (int k = 0; k < words; ++k) {
            std::uint64_t word = 0;
            for (int g = 0; g < 4; ++g) {
                const int x0 = k * 64 + g * 16;
                std::uint64_t part = 0;
#if defined(__SSE2__)
                if (x0 + 16 <= w) {
                    const __m128i wall = _mm_set1_epi32(kWall);
                    const auto isWall = [&](int i) {
                        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(line + x0 + 4 * i)), wall);
                    };
                    const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(isWall(0), isWall(1)),
                                                           _mm_packs_epi32(isWall(2), isWall(3)));
                    part = ~std::uint64_t(_mm_movemask_epi8(packed)) & 0xFFFFu;
                } else
#endif
                    for (int x = x0; x < std::min(w, x0 + 16); ++x)
                        part |= std::uint64_t(line[x] != kWall) << (x - x0);
                word |= part << (g * 16);
            }
            bits[k] = word;
        }
        first[y] = runs.size();
        std::size_t ending = runs.size(); // the next run to take its last column
        for (int k = 0; k < words; ++k) {
            const std::uint64_t b = bits[k];
            const std::uint64_t below = k > 0 ? bits[k - 1] >> 63 : 0;        // column 64k - 1
            const std::uint64_t above = k + 1 < words ? bits[k + 1] << 63 : 0; // column 64k + 64
            std::uint64_t starts = b & ~((b << 1) | below);
            std::uint64_t ends = b & ~((b >> 1) | above);
            for (; starts; starts &= starts - 1)
                runs.push_back({std::int16_t(k * 64 + std::countr_zero(starts)), -1, std::int32_t(runs.size())});
            for (; ends; ends &= ends - 1)
                runs[ending++].end = std::int16_t(k * 64 + std::countr_zero(ends));
        }
    }
    first[h] = runs.size();

    // 2. The touching pairs of neighbouring rows. Both rows' runs lie in
    // column order, and the run that ends first can touch nothing further:
    // one walk per row pair, without a branch on the pattern. Row y
    // writes its pairs from first[y - 1] + first[y] - first[1] on; two walks
    // go side by side, which hides each one's wait for its next run.
    touching.resize(2 * runs.size() + 2);
    struct Walk {
        std::size_t a, aEnd, b, bEnd, n;
        Pair *out;
    };
    const auto walkFor = [&](int y) {
        return Walk{first[y - 1], first[y], first[y], first[y + 1], 0,
                    touching.data() + first[y - 1] + first[y] - first[1]};
    };
    const auto step = [&runs](Walk &k) {
        const Run &ra = runs[k.a], &rb = runs[k.b];
        k.out[k.n] = {std::int32_t(k.a), std::int32_t(k.b)};
        k.n += (ra.start <= rb.end) & (rb.start <= ra.end);
        const bool upperEndsFirst = ra.end < rb.end;
        k.a += upperEndsFirst;
        k.b += !upperEndsFirst;
    };
    const auto going = [](const Walk &k) { return k.a < k.aEnd && k.b < k.bEnd; };
    const int half = (h + 1) / 2;
    for (int y = 1; y < half; ++y) {
        Walk p = walkFor(y);
        Walk q = walkFor(y + half - 1);
        while (going(p) && going(q)) {
            step(p);
            step(q);
        }
        while (going(p))
            step(p);
        while (going(q))
            step(q);
        pairCount[y] = p.n;
        pairCount[y + half - 1] = q.n;
    }
    if (h > 1 && h % 2 == 0) {
        Walk p = walkFor(h - 1);
        while (going(p))
            step(p);
        pairCount[h - 1] = p.n;
    }

    // 3. The joins, row by row in this row's run order, with the
    // current run's root kept as it changes.
    const auto find = [&runs](std::int32_t a) {
        while (runs[a].parent != a) {
            runs[a].parent = runs[runs[a].parent].parent;
            a = runs[a].parent;
        }
        return a;
    };
    for (int y = 1; y < h; ++y) {
        const Pair *pairs = touching.data() + first[y - 1] + first[y] - first[1];
        std::int32_t current = -1, root = -1;
        for (std::size_t i = 0; i < pairCount[y]; ++i) {
            const auto [upper, lower] = pairs[i];
            if (lower != current)
                current = root = lower; // a fresh run is its own root
            const std::int32_t p = find(upper);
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
    // covered of it. Nothing is written at or beyond column w.
    const auto put = [w](std::int32_t *line, int from, int to, std::int32_t v) { // columns from..to-1
        if (from + 8 <= w) {
            for (int k = 0; k < 8; ++k)
                line[from + k] = v;
            if (to > from + 8)
                std::fill(line + from + 8, line + to, v);
        } else {
            for (int x = from; x < to; ++x)
                line[x] = v;
        }
    };
    for (int y = 0; y < h; ++y) {
        std::int32_t *line = s.dataAry.row(y);
        for (std::size_t r = first[y]; r < first[y + 1]; ++r) {
            const Run &run = runs[r];
            put(line, run.start, run.end + 1, run.parent + kFirstLabel);
            put(line, run.end + 1, std::min(w, run.start + 8), kWall);
        }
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
