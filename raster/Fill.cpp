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

// A row's cells as bits: bit x % 64 of word x / 64 stands for column x.
constexpr int kRowWords = (kPlaneSide + 63) / 64;
struct RowBits {
    std::uint64_t word[kRowWords];
};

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
    const int words = (w + 63) / 64;
    RowBits bits;
    for (int y = 0; y < h; ++y) {
        const std::int32_t *line = s.dataAry.row(y);
        // Bit x of the mask: cell x is fillable. Only the raster's cells are read.
        rowkernels::rowBits(
            w, w,
            [line](int x) {
#if defined(__SSE2__)
                const __m128i wall = _mm_set1_epi32(kWall);
                const auto isWall = [&](int i) {
                    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(line + x + 4 * i)), wall);
                };
                const __m128i packed =
                    _mm_packs_epi16(_mm_packs_epi32(isWall(0), isWall(1)), _mm_packs_epi32(isWall(2), isWall(3)));
                return ~std::uint32_t(_mm_movemask_epi8(packed)) & 0xFFFFu;
#else
                (void)x; // not called without SSE2
                return 0u;
#endif
            },
            [line](int x) { return line[x] != kWall; },
            [&bits](int k, std::uint64_t word) { bits.word[k] = word; });
        first[y] = runs.size();
        std::size_t ending = runs.size(); // the next run to take its last column
        for (int k = 0; k < words; ++k) {
            const std::uint64_t b = bits.word[k];
            const std::uint64_t below = k > 0 ? bits.word[k - 1] >> 63 : 0;        // column 64k - 1
            const std::uint64_t above = k + 1 < words ? bits.word[k + 1] << 63 : 0; // column 64k + 64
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

// Bit x: cell x of the ink row does not hold `wall`; no bit at or beyond w.
// The plane's row is read past w (those cells dropped).
void fillableBits(const std::uint8_t *row, std::uint8_t wall, int w, RowBits &out)
{
    int k = 0;
    rowkernels::rowBits(
        w, kPlaneSide,
        [row, wall](int x) {
#if defined(__SSE2__)
            const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x));
            return ~std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, _mm_set1_epi8(char(wall))))) & 0xFFFFu;
#else
            (void)x; // not called without SSE2
            return 0u;
#endif
        },
        [row, wall](int x) { return row[x] != wall; },
        [&](int at, std::uint64_t word) {
            out.word[at] = word;
            k = at + 1;
        });
    for (; k < kRowWords; ++k)
        out.word[k] = 0;
}

// The first column of the run of `cells` that holds column x (x itself set).
int runStart(const RowBits &cells, int x)
{
    int k = x / 64;
    std::uint64_t gaps = ~cells.word[k] & ((std::uint64_t(1) << (x % 64)) - 1); // unset columns below x
    while (!gaps) {
        if (k == 0)
            return 0;
        gaps = ~cells.word[--k];
    }
    return k * 64 + 64 - std::countl_zero(gaps);
}

// Sets the columns from..to-1 of `bits`.
void setColumns(RowBits &bits, int from, int to)
{
    for (int x = from; x < to;) {
        const int end = std::min(to, (x / 64 + 1) * 64);
        const std::uint64_t high = end % 64 ? (std::uint64_t(1) << (end % 64)) - 1 : ~std::uint64_t(0);
        bits.word[x / 64] |= high & ~((std::uint64_t(1) << (x % 64)) - 1);
        x = end;
    }
}

// The paint bucket's fill over the rows as bit masks. A row's fillable cells
// (ink not `wall`) are taken once, when the fill first comes next to the
// row; the filled cells grow by whole runs: those that touch, in the same
// column, a filled cell of the row above or below. Each new run is
// repainted (ink and raster word) as it is filled, and a row is queued again
// only when a new run of its neighbour lies over fillable cells of it.
struct FillRows {
    std::vector<RowBits> fillable = std::vector<RowBits>(kPlaneSide), filled = std::vector<RowBits>(kPlaneSide);
    std::vector<std::uint8_t> state = std::vector<std::uint8_t>(kPlaneSide); // kTaken | kQueued
    std::vector<int> queue;
};
constexpr std::uint8_t kTaken = 1, kQueued = 2;

template <colour::Word Paint>
struct MaskFill {
    std::uint8_t *ink;
    const std::uint8_t *frame, *material;
    BitmapRows words;
    int w, h, rowWords;
    std::uint8_t wall;
    FillRows &rows;

    void take(int y)
    {
        if (rows.state[y] & kTaken)
            return;
        fillableBits(ink + std::size_t(y) * kPlaneSide, wall, w, rows.fillable[y]);
        rows.filled[y] = RowBits{};
        rows.state[y] |= kTaken;
    }

    void queue(int y)
    {
        if (rows.state[y] & kQueued)
            return;
        rows.state[y] |= kQueued;
        rows.queue.push_back(y);
    }

    // Fills the runs of row y that hold a cell of `seed` or a cell under a
    // filled cell of a neighbour row. From the lowest such cell of a run up
    // to the run's end an addition does it: adding that cell flips the run's
    // cells above it to 0 up to the first unfillable column. A run that goes
    // on into the next word goes on there from its first column. Below that
    // cell the run's first column is searched, which a seed on the run's
    // first column (most seeds of a fill) spares.
#if defined(__SSE2__)
    static __m128i pair(const RowBits &bits, int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bits.word + 2 * i)); }
    static bool zero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }

    // The runs of a row as the addition finds them, two words at a time, for
    // the seeds under the filled cells of the rows above and below: true
    // when they are whole runs, false when a run goes on below its lowest
    // seed or past its word, which the word-by-word fill then finds.
    // Also says whether a run lies over fillable cells of the row above or
    // below that are not filled yet, and whether there is any run.
    static bool quickRuns(const RowBits &cells, const RowBits &above, const RowBits &below, const RowBits &done,
                          const RowBits &aboveCells, const RowBits &belowCells, RowBits &runs, bool &any,
                          bool &openAbove, bool &openBelow)
    {
        // The columns' left neighbours: bits shifted up by one across the two words and from the pair before.
        const auto left = [](__m128i v, __m128i in) {
            return _mm_or_si128(_mm_or_si128(_mm_slli_epi64(v, 1), _mm_srli_epi64(_mm_slli_si128(v, 8), 63)), in);
        };
        const auto top = [](__m128i v) { return _mm_srli_epi64(_mm_srli_si128(v, 8), 63); };
        __m128i split = _mm_setzero_si128(), runIn = _mm_setzero_si128(), cellIn = _mm_setzero_si128();
        __m128i anyPair = _mm_setzero_si128(), abovePair = anyPair, belowPair = anyPair;
        for (int i = 0; i < kRowWords / 2; ++i) {
            const __m128i c = pair(cells, i), a = pair(above, i), b = pair(below, i);
            const __m128i s = _mm_andnot_si128(pair(done, i), _mm_and_si128(_mm_or_si128(a, b), c));
            const __m128i r = _mm_or_si128(_mm_andnot_si128(_mm_add_epi64(c, s), c), s);
            anyPair = _mm_or_si128(anyPair, r);
            abovePair = _mm_or_si128(abovePair, _mm_andnot_si128(a, _mm_and_si128(r, pair(aboveCells, i))));
            belowPair = _mm_or_si128(belowPair, _mm_andnot_si128(b, _mm_and_si128(r, pair(belowCells, i))));
            // A run is split where two neighbouring fillable cells differ in r.
            const __m128i joined = _mm_and_si128(c, left(c, cellIn));
            split = _mm_or_si128(split, _mm_and_si128(joined, _mm_xor_si128(r, left(r, runIn))));
            runIn = top(r);
            cellIn = top(c);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(runs.word + 2 * i), r);
        }
        any = !zero(anyPair);
        openAbove = !zero(abovePair);
        openBelow = !zero(belowPair);
        return zero(split);
    }
#endif

    void fill(int y, const RowBits &seed, bool seeded)
    {
        static const RowBits none{};
        const bool hasAbove = y > 0, hasBelow = y + 1 < h;
        if (hasAbove)
            take(y - 1);
        if (hasBelow)
            take(y + 1);
        const RowBits &above = hasAbove ? rows.filled[y - 1] : none, &below = hasBelow ? rows.filled[y + 1] : none;
        const RowBits &aboveCells = hasAbove ? rows.fillable[y - 1] : none;
        const RowBits &belowCells = hasBelow ? rows.fillable[y + 1] : none;
        const RowBits &cells = rows.fillable[y];
        RowBits &done = rows.filled[y];
        RowBits runs;
        std::uint64_t any = 0, openAbove = 0, openBelow = 0;
#if defined(__SSE2__)
        bool anyRun, quickAbove, quickBelow;
        if (!seeded && quickRuns(cells, above, below, done, aboveCells, belowCells, runs, anyRun, quickAbove, quickBelow)) {
            if (!anyRun)
                return;
            for (int i = 0; i < kRowWords / 2; ++i)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(done.word + 2 * i), _mm_or_si128(pair(done, i), pair(runs, i)));
            paintAndQueue(y, runs, quickAbove, quickBelow);
            return;
        }
#endif
        std::uint64_t runBelow = 0, cellBelow = 0; // column 64k - 1 of the runs and of the cells
        bool back = false; // a run found its first column in an earlier word
        for (int k = 0; k < rowWords; ++k) {
            const std::uint64_t c = cells.word[k];
            const std::uint64_t s = (above.word[k] | below.word[k] | seed.word[k]) & c & ~done.word[k];
            if ((s | runBelow) == 0) { // nothing new in this word
                runs.word[k] = 0;
                cellBelow = c >> 63;
                continue;
            }
            std::uint64_t r = (c & ~(c + s)) | s;
            if (runBelow & c & ~r & 1)
                r |= c & ~(c + 1); // the run of the word below goes on
            // The first columns of the stretches found whose left neighbour is fillable.
            for (std::uint64_t open = r & ~((r << 1) | runBelow) & ((c << 1) | cellBelow); open; open &= open - 1) {
                const int to = k * 64 + std::countr_zero(open), from = runStart(cells, to);
                if (from < k * 64) {
                    back = true;
                    runs.word[k] = r;
                    setColumns(runs, from, to);
                    r = runs.word[k];
                } else {
                    r |= (std::uint64_t(1) << (to % 64)) - (std::uint64_t(1) << (from % 64));
                }
            }
            runBelow = r >> 63;
            cellBelow = c >> 63;
            runs.word[k] = r;
            any |= r;
            done.word[k] |= r;
            openAbove |= r & aboveCells.word[k] & ~above.word[k];
            openBelow |= r & belowCells.word[k] & ~below.word[k];
        }
        if (!any)
            return;
        if (back) // the earlier words again, with what was added to them
            for (int k = 0; k < rowWords; ++k) {
                const std::uint64_t r = runs.word[k];
                done.word[k] |= r;
                openAbove |= r & aboveCells.word[k] & ~above.word[k];
                openBelow |= r & belowCells.word[k] & ~below.word[k];
            }
        paintAndQueue(y, runs, openAbove != 0, openBelow != 0);
    }

    void paintAndQueue(int y, const RowBits &runs, bool openAbove, bool openBelow)
    {
        const std::size_t at = std::size_t(y) * kPlaneSide;
        rowkernels::paintMaskedRow<Paint>(words[y], ink + at, wall, frame + at, material + at, runs.word,
                                          w, kPlaneSide);
        if (openAbove)
            queue(y - 1);
        if (openBelow)
            queue(y + 1);
    }

    void run(int x0, int y0)
    {
        rows.queue.clear();
        std::memset(rows.state.data(), 0, std::size_t(h));
        take(y0);
        RowBits seed{};
        seed.word[x0 / 64] = std::uint64_t(1) << (x0 % 64);
        fill(y0, seed, true);
        seed = RowBits{};
        while (!rows.queue.empty()) {
            const int y = rows.queue.back();
            rows.queue.pop_back();
            rows.state[y] &= ~kQueued;
            fill(y, seed, false);
        }
    }
};

template <colour::Word Paint>
void maskFill(DesignState &s, FillRows &rows, int w, int h, std::uint8_t wall, int x0, int y0)
{
    MaskFill<Paint> fill{s.BmpAry1.data(), s.BmpAryWaku.data(), s.BmpAryInzai.data(), BitmapRows(s.bmp1), w, h, (w + 63) / 64, wall, rows};
    fill.run(x0, y0);
}

// The ink row after a fill with `new_`: v on the filled cells, 0 elsewhere.
void keepOnlyFilled(std::uint8_t *row, const RowBits &filled, std::uint8_t v, int w)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= w; x += 16) {
        const unsigned bits = unsigned(filled.word[x / 64] >> (x % 64)) & 0xFFFFu;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(row + x),
                         _mm_and_si128(rowkernels::sse::bitsToBytes(bits), _mm_set1_epi8(char(v))));
    }
#endif
    for (; x < w; ++x)
        row[x] = (filled.word[x / 64] >> (x % 64)) & 1 ? v : std::uint8_t(0);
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
    thread_local FillRows rows;
    if (v)
        maskFill<colour::kInk>(s, rows, w, h, v, x0, y0);
    else
        maskFill<colour::kEmpty>(s, rows, w, h, v, x0, y0);
    // With `new_` everything outside the region is cleared afterwards.
    if (new_)
        for (int y = 0; y < h; ++y) {
            std::uint8_t *row = s.BmpAry1.row(y);
            if (rows.state[y] & kTaken)
                keepOnlyFilled(row, rows.filled[y], v, w);
            else
                std::memset(row, 0, std::size_t(w));
        }
    return true;
}

} // namespace velisto
