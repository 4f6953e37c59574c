// The yardstick for the raster operations: read and write every pixel word
// of the 520 x 520 raster once.
#include "raster/Bitmap.h"

#include <benchmark/benchmark.h>

using namespace velisto;

static void BM_Baseline(benchmark::State &state)
{
    QImage raster = makeBitmap(520, 520, colour::kEmpty);
    for (auto _ : state) {
        const int w = raster.width(), h = raster.height();
        for (int y = 0; y < h; ++y) {
            colour::Word *row = rowWords(raster, y);
            for (int x = 0; x < w; ++x)
                row[x] ^= 0x0000FF00u;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 520 * 520);
}
BENCHMARK(BM_Baseline);
