#include "engraving/Passes.h"

#include "engraving/CarveMap.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisto::engraving {

namespace {

RoundTrip roundTripOf(const NcSettings &settings) { return {settings.roundTrip, settings.programFeed}; }

// The target rule over one cell (Cells) or 16 side by side (Lanes): a pixel
// the carve map removes (it holds 1) is a boundary pixel when one of its
// eight neighbours is not removed, an inner pixel otherwise; it is a target
// where the pass takes its kind. Written to `cells` as 1 (TraceMaps::kUncut)
// or 0.
template <typename L>
inline void targets(const L &l, const std::uint8_t *up, const std::uint8_t *mid, const std::uint8_t *down, int x,
                    std::uint8_t *cells)
{
    auto all = l.both(l.removed(up, x - 1), l.removed(up, x));
    all = l.both(all, l.removed(up, x + 1));
    all = l.both(all, l.removed(mid, x - 1));
    all = l.both(all, l.removed(mid, x + 1));
    all = l.both(all, l.removed(down, x - 1));
    all = l.both(all, l.removed(down, x));
    all = l.both(all, l.removed(down, x + 1));
    l.put(cells + x, l.both(l.removed(mid, x), l.either(l.both(all, l.inner), l.butNot(l.boundary, all))));
}

struct Cells {
    std::uint8_t inner, boundary; // 1 where the pass takes the kind
    static std::uint8_t removed(const std::uint8_t *row, int x) { return row[x] == 1; }
    static std::uint8_t both(std::uint8_t a, std::uint8_t b) { return a & b; }
    static std::uint8_t either(std::uint8_t a, std::uint8_t b) { return a | b; }
    static std::uint8_t butNot(std::uint8_t a, std::uint8_t b) { return a & (b ^ 1); }
    static void put(std::uint8_t *at, std::uint8_t v) { *at = v; }
};

#if defined(__SSE2__)
struct Lanes {
    static constexpr int kWidth = 16;
    __m128i inner, boundary; // 0xFF where the pass takes the kind
    static __m128i removed(const std::uint8_t *row, int x)
    {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x)), _mm_set1_epi8(1));
    }
    static __m128i both(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
    static __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
    static __m128i butNot(__m128i a, __m128i b) { return _mm_andnot_si128(b, a); }
    static void put(std::uint8_t *at, __m128i v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm_and_si128(v, _mm_set1_epi8(1)));
    }
};
#endif

// Fills the pass's map from the carve map: the pixels of rows 1..H-2 and
// columns 1..W-2 that the target rule takes, inner ones when `inner` allows
// them and boundary ones when `boundary` does.
void fillTargets(const Plane &carve, int W, int H, bool inner, bool boundary, TraceMaps &maps)
{
    if (W < 3 || H < 3)
        return;
    static_assert(TraceMaps::kUncut == 1, "a removed target pixel is written as 1");
    const Cells cell{std::uint8_t(inner), std::uint8_t(boundary)};
#if defined(__SSE2__)
    const Lanes lanes{inner ? _mm_set1_epi8(-1) : _mm_setzero_si128(), boundary ? _mm_set1_epi8(-1) : _mm_setzero_si128()};
#endif
    for (int y = 1; y <= H - 2; ++y) {
        const std::uint8_t *__restrict up = carve.row(y - 1);
        const std::uint8_t *__restrict mid = carve.row(y);
        const std::uint8_t *__restrict down = carve.row(y + 1);
        std::uint8_t *__restrict cells = maps.row(y);
        int x = 1;
#if defined(__SSE2__)
        // 16 pixels at a time while the block ends before the last column.
        for (; x + Lanes::kWidth <= W - 1; x += Lanes::kWidth)
            targets(lanes, up, mid, down, x, cells);
#endif
        for (; x <= W - 2; ++x)
            targets(cell, up, mid, down, x, cells);
    }
}

} // namespace

void HonBori2(DesignState &s, const NcSettings &settings, NcMemos &memos)
{
    const int W = planeWidth(s), H = planeHeight(s);
    const Geometry g = readGeometry(settings, W, H);
    // The two depth texts compared as texts.
    const bool boundaryToo = settings.outlineDepth == settings.mainDepth;
    TraceMaps maps(W, H);
    fillTargets(s.BmpAryHori, W, H, true, boundaryToo, maps);
    const PassStyle style{QStringLiteral("(1honbori-1)"), QStringLiteral("(2honbori-2)"), settings.mainDepth,
                          settings.mainFeed, StepOrder::Main};
    runTraces(maps, g, style, roundTripOf(settings), memos);
}

void rinkakuHori(DesignState &s, const NcSettings &settings, NcMemos &memos)
{
    const int W = planeWidth(s), H = planeHeight(s);
    const Geometry g = readGeometry(settings, W, H);
    TraceMaps maps(W, H);
    fillTargets(s.BmpAryHori, W, H, false, true, maps);
    const PassStyle style{QStringLiteral("(3rinkaku-1)"), QStringLiteral("(4rinkaku-2)"), settings.outlineDepth,
                          settings.outlineFeed, StepOrder::Outline};
    runTraces(maps, g, style, roundTripOf(settings), memos);
}

} // namespace velisto::engraving
