#include "engraving/Passes.h"

#include "engraving/CarveMap.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisto::engraving {

bool isBoundary(const Plane &carve, int x, int y)
{
    const std::uint8_t *u = carve.row(y - 1), *c = carve.row(y), *d = carve.row(y + 1);
    return u[x - 1] == 0 || u[x] == 0 || u[x + 1] == 0 || c[x - 1] == 0 || c[x + 1] == 0 ||
           d[x - 1] == 0 || d[x] == 0 || d[x + 1] == 0;
}

namespace {

RoundTrip roundTripOf(const NcSettings &settings) { return {settings.roundTrip, settings.programFeed}; }

// Fills the pass's map from the carve map: the pixels of rows 1..H-2 and
// columns 1..W-2 that the carve map removes, inner ones when `inner` allows
// them and boundary ones when `boundary` does.
void fillTargets(const Plane &carve, int W, int H, bool inner, bool boundary, TraceMaps &maps)
{
    if (W < 3 || H < 3)
        return;
    static_assert(TraceMaps::kUncut == 1, "a removed target pixel is written as 1");
    const std::uint8_t innerOk = inner, boundaryOk = boundary;
    for (int y = 1; y <= H - 2; ++y) {
        const std::uint8_t *__restrict up = carve.row(y - 1);
        const std::uint8_t *__restrict mid = carve.row(y);
        const std::uint8_t *__restrict down = carve.row(y + 1);
        std::uint8_t *__restrict cells = maps.row(y);
        // Removed means the cell holds 1.
        const auto at = [](const std::uint8_t *row, int x) { return std::uint8_t(row[x] == 1); };
        int x = 1;
#if defined(__SSE2__)
        // 16 pixels at a time while the block ends before the last column.
        const __m128i one = _mm_set1_epi8(1);
        const __m128i innerMask = inner ? _mm_set1_epi8(-1) : _mm_setzero_si128();
        const __m128i boundaryMask = boundary ? _mm_set1_epi8(-1) : _mm_setzero_si128();
        const auto removed = [one](const std::uint8_t *row, int at) {
            return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + at)), one);
        };
        for (; x + 16 <= W - 1; x += 16) {
            __m128i all = _mm_and_si128(removed(up, x - 1), removed(up, x));
            all = _mm_and_si128(all, removed(up, x + 1));
            all = _mm_and_si128(all, removed(mid, x - 1));
            all = _mm_and_si128(all, removed(mid, x + 1));
            all = _mm_and_si128(all, removed(down, x - 1));
            all = _mm_and_si128(all, removed(down, x));
            all = _mm_and_si128(all, removed(down, x + 1));
            const __m128i wanted =
                _mm_or_si128(_mm_and_si128(all, innerMask), _mm_andnot_si128(all, boundaryMask));
            const __m128i t = _mm_and_si128(_mm_and_si128(removed(mid, x), wanted), one);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + x), t);
        }
#endif
        for (; x <= W - 2; ++x) {
            // 1 when all eight neighbours are removed too: not a boundary pixel.
            const std::uint8_t all = at(up, x - 1) & at(up, x) & at(up, x + 1) & at(mid, x - 1) & at(mid, x + 1) &
                                     at(down, x - 1) & at(down, x) & at(down, x + 1);
            const std::uint8_t t = at(mid, x) & ((all & innerOk) | ((all ^ 1) & boundaryOk));
            cells[x] = t; // 1 is TraceMaps::kUncut
        }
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
