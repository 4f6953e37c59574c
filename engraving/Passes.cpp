#include "engraving/Passes.h"

#include "engraving/CarveMap.h"

#include <algorithm>
#include <vector>

namespace velisto::engraving {

bool isBoundary(const Plane &carve, int x, int y)
{
    const std::uint8_t *l = carve.column(x - 1), *c = carve.column(x), *r = carve.column(x + 1);
    return l[y - 1] == 0 || l[y] == 0 || l[y + 1] == 0 || c[y - 1] == 0 || c[y + 1] == 0 ||
           r[y - 1] == 0 || r[y] == 0 || r[y + 1] == 0;
}

namespace {

RoundTrip roundTripOf(const NcSettings &settings) { return {settings.roundTrip, settings.programFeed}; }

// Fills the pass's maps from the carve map: the pixels of rows 1..H-2 and
// columns 1..W-2 that the carve map removes, inner ones when `inner` allows
// them and boundary ones when `boundary` does.
void fillTargets(const Plane &carve, int W, int H, bool inner, bool boundary, TraceMaps &maps)
{
    if (W < 3 || H < 3)
        return;
    // The carve map row by row (it is stored column by column).
    std::vector<std::uint8_t> rows(std::size_t(W) * H);
    // In blocks of 16 columns, so each pass over the rows writes whole runs.
    for (int x0 = 0; x0 < W; x0 += 16) {
        const int x1 = std::min(W, x0 + 16);
        for (int y = 0; y < H; ++y) {
            std::uint8_t *row = rows.data() + std::size_t(y) * W;
            for (int x = x0; x < x1; ++x)
                row[x] = carve.column(x)[y] == 1;
        }
    }
    const std::uint8_t innerOk = inner, boundaryOk = boundary;
    for (int y = 1; y <= H - 2; ++y) {
        const std::uint8_t *__restrict up = rows.data() + std::size_t(y - 1) * W;
        const std::uint8_t *__restrict mid = up + W;
        const std::uint8_t *__restrict down = mid + W;
        std::uint8_t *__restrict remaining = maps.remainingRow(y);
        std::uint8_t *__restrict target = maps.targetRowForFill(y);
        for (int x = 1; x <= W - 2; ++x) {
            // 1 when all eight neighbours are removed too: not a boundary pixel.
            const std::uint8_t all = up[x - 1] & up[x] & up[x + 1] & mid[x - 1] & mid[x + 1] & down[x - 1] &
                                     down[x] & down[x + 1];
            const std::uint8_t t = mid[x] & ((all & innerOk) | ((all ^ 1) & boundaryOk));
            remaining[x] = t;
            target[x] = t;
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
