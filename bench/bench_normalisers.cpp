#include "BenchDesign.h"

#include <benchmark/benchmark.h>

using namespace velisto;

// The yardstick: a plain loop that reads and writes each pixel word once.
static void BM_Baseline(benchmark::State &state)
{
    QImage img = makeBitmap(520, 520, colour::kInk);
    for (auto _ : state) {
        for (int y = 0; y < img.height(); ++y) {
            colour::Word *row = rowWords(img, y);
            for (int x = 0; x < img.width(); ++x)
                row[x] = row[x] ^ 0x00000100u;
        }
        benchmark::DoNotOptimize(img.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline)->Name("Baseline/520");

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
