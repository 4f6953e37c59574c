#include "Passes.h"

#include "CarveMap.h"

namespace velisto::engraving {

bool isBoundary(const Plane &carve, int x, int y)
{
    const std::uint8_t *l = carve.column(x - 1), *c = carve.column(x), *r = carve.column(x + 1);
    return l[y - 1] == 0 || l[y] == 0 || l[y + 1] == 0 || c[y - 1] == 0 || c[y + 1] == 0 ||
           r[y - 1] == 0 || r[y] == 0 || r[y + 1] == 0;
}

namespace {

RoundTrip roundTripOf(const NcSettings &settings) { return {settings.roundTrip, settings.programFeed}; }

} // namespace

void HonBori2(DesignState &s, const NcSettings &settings, NcMemos &memos)
{
    const int W = planeWidth(s), H = planeHeight(s);
    const Geometry g = readGeometry(settings, W, H);
    const bool boundaryToo = settings.outlineDepth == settings.mainDepth;
    TraceMaps maps(W, H);
    const Plane &carve = s.BmpAryHori;
    for (int x = 1; x <= W - 2; ++x)
        for (int y = 1; y <= H - 2; ++y)
            if (carve(x, y) == 1 && (boundaryToo || !isBoundary(carve, x, y)))
                maps.setTarget(x, y);
    const PassStyle style{QStringLiteral("(1honbori-1)"),
                          QStringLiteral("(2honbori-2)"),
                          settings.mainDepth,
                          settings.mainFeed,
                          {StepTest::ShorterSideBack, StepTest::ForwardX, StepTest::BackwardX, StepTest::JumpRight,
                           StepTest::JumpLeft, StepTest::ForwardY, StepTest::SlideRight, StepTest::SlideLeft,
                           StepTest::BackwardY}};
    runTraces(maps, g, style, roundTripOf(settings), memos);
}

void rinkakuHori(DesignState &s, const NcSettings &settings, NcMemos &memos)
{
    const int W = planeWidth(s), H = planeHeight(s);
    const Geometry g = readGeometry(settings, W, H);
    TraceMaps maps(W, H);
    const Plane &carve = s.BmpAryHori;
    for (int x = 1; x <= W - 2; ++x)
        for (int y = 1; y <= H - 2; ++y)
            if (carve(x, y) == 1 && isBoundary(carve, x, y))
                maps.setTarget(x, y);
    const PassStyle style{QStringLiteral("(3rinkaku-1)"),
                          QStringLiteral("(4rinkaku-2)"),
                          settings.outlineDepth,
                          settings.outlineFeed,
                          {StepTest::ForwardX, StepTest::ForwardY, StepTest::BackwardX, StepTest::BackwardY,
                           StepTest::JumpRight, StepTest::JumpLeft, StepTest::SlideRight, StepTest::SlideLeft}};
    runTraces(maps, g, style, roundTripOf(settings), memos);
}

} // namespace velisto::engraving
