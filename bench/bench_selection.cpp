// The transform pipeline of the floating selection.
#include "bench/BenchDesign.h"
#include "raster/Bitmap.h"
#include "raster/Selection.h"

#include <benchmark/benchmark.h>

using namespace velisto;

// One arrow press on a large floating selection (the dark cells of a
// thresholded photo): move, zoom, both bends and the thickness.
static void BM_TransformPipeline520(benchmark::State &state)
{
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(520, 520, colour::kEmpty);
    s.bmp3 = makeBitmap(520, 520);
    const LabelPlane photo = bench::noisyPhoto();
    for (int x = 0; x < 520; ++x)
        for (int y = 0; y < 520; ++y)
            s.BmpAry3(x, y) = photo(x, y) == 1 && x > 100 && x < 420 && y > 100 && y < 420;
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
