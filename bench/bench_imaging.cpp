// The picture import's threshold pass over a 520 x 520 crop, run on every
// change of the brightness slider.
#include "imaging/Camera.h"
#include "raster/Bitmap.h"

#include <benchmark/benchmark.h>

using namespace velisto;

static void BM_Threshold(benchmark::State &state)
{
    // A photo-like crop: every mean from dark to light, in no order.
    QImage crop = makeBitmap(520, 520, colour::kEmpty);
    std::uint32_t seed = 12345;
    for (int y = 0; y < 520; ++y) {
        colour::Word *row = rowWords(crop, y);
        for (int x = 0; x < 520; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = 0xFF000000u | (seed >> 8);
        }
    }
    QImage out;
    int value = 128;
    for (auto _ : state) {
        thresholdPicture(crop, value, out);
        value = value == 128 ? 129 : 128; // the slider moves
        benchmark::DoNotOptimize(out.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 520 * 520);
}
BENCHMARK(BM_Threshold);
