// Region labelling on a noisy design and the transform pipeline.
#include "raster/Bitmap.h"
#include "raster/Fill.h"
#include "raster/Selection.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

using namespace velisto;

namespace {

// A thresholded photograph, as the image import makes them: a smooth picture
// with grain, cut at mid-grey, so that thousands of small regions of both
// values lie side by side. The label plane holds the walls (ink).
void noisyWalls(DesignState &s, LabelPlane &walls)
{
    s.create();
    s.bmp1 = makeBitmap(520, 520, colour::kEmpty);
    std::mt19937 random(520);
    std::normal_distribution<double> grain(0.0, 0.35);
    for (int x = 0; x < 520; ++x)
        for (int y = 0; y < 520; ++y) {
            const double picture = std::sin(x * 0.05) * std::cos(y * 0.07) + 0.5 * std::sin((x + y) * 0.013);
            walls(x, y) = picture + grain(random) > 0.1 ? 1 : 0;
        }
}

} // namespace

static void BM_MyFloodBase_Noisy520(benchmark::State &state)
{
    DesignState s;
    LabelPlane walls;
    noisyWalls(s, walls);
    for (auto _ : state) {
        state.PauseTiming();
        s.dataAry = walls;
        state.ResumeTiming();
        MyFloodBase(s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 520 * 520);
}
BENCHMARK(BM_MyFloodBase_Noisy520);

// One arrow press on a large floating selection: move, zoom, both bends and
// the thickness.
static void BM_TransformPipeline520(benchmark::State &state)
{
    DesignState s;
    LabelPlane walls;
    noisyWalls(s, walls);
    for (int x = 0; x < 520; ++x)
        for (int y = 0; y < 520; ++y)
            s.BmpAry3(x, y) = walls(x, y) == 1 && x > 100 && x < 420 && y > 100 && y < 420;
    s.bmp3 = makeBitmap(520, 520);
    s.transform.offx = 7;
    s.transform.zmX = s.transform.zmY = 12;
    s.transform.wanX = s.transform.wanY = 9;
    s.transform.wanpos = QStringLiteral("center");
    s.transform.futoX = 2;
    for (auto _ : state) {
        transformPipeline(s, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 520 * 520);
}
BENCHMARK(BM_TransformPipeline520);
