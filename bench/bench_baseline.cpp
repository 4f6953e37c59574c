// The yardstick for the raster operations: read and write every pixel word
// of the raster once, through one pointer to its words.
#include "raster/Bitmap.h"

#include <benchmark/benchmark.h>

using namespace velisto;

static void BM_Baseline(benchmark::State &state)
{
    const int side = int(state.range(0));
    QImage raster = makeBitmap(side, side, colour::kEmpty);
    colour::Word *words = reinterpret_cast<colour::Word *>(raster.bits());
    const std::size_t n = std::size_t(side) * side;
    for (auto _ : state) {
        benchmark::DoNotOptimize(words);
        for (std::size_t i = 0; i < n; ++i)
            words[i] ^= 0x0000FF00u;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(n) * 8);
}
BENCHMARK(BM_Baseline)->Name("Baseline")->Arg(250)->Arg(520);
