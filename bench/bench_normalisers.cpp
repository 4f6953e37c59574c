#include "bench/BenchDesign.h"

#include <benchmark/benchmark.h>

using namespace velisto;

// MyClearner itself is measured beside the engraving program (bench_engraving.cpp).

static void BM_MyClearner2(benchmark::State &state)
{
    DesignState s;
    bench::makeDenseDesign(s, 520);
    for (int y = 0; y < 520; y += 3)
        for (int x = 0; x < 520; ++x)
            setWordAt(s.bmp3, x, y, colour::kOverlayLifted);
    for (auto _ : state) {
        MyClearner2(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MyClearner2)->Name("MyClearner2/520");
