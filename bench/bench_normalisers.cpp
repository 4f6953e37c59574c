// The normalisers beside their traffic loops, on a dense round design.
#include "bench/BenchDesign.h"
#include "bench/Traffic.h"

#include <benchmark/benchmark.h>

using namespace velisto;
using namespace velisto::bench;

namespace {

// Builds the dense design once, so each timed iteration normalises the state the previous one
// left; range(0) is the side, 250 or 520.
void MyClearnerRun(benchmark::State &state)
{
    const int side = int(state.range(0));
    DesignState s;
    makeDenseDesign(s, side);
    for (auto _ : state) {
        MyClearner(s);
        benchmark::ClobberMemory();
    }
}

// Reads the word, the frame and material cells; writes the ink cell and the word.
void MyClearnerTraffic(benchmark::State &state)
{
    const int side = int(state.range(0));
    DesignState s;
    makeDenseDesign(s, side);
    // Spans covering every row of the side × side raster, so the traffic loop touches every cell
    // once per iteration.
    const std::vector<Span> spans = wholeRaster(side, side);
    colour::Word *words = reinterpret_cast<colour::Word *>(s.bmp1.bits());
    // Row stride in four-byte units, the units the words pointer is indexed in.
    const qsizetype stride = s.bmp1.bytesPerLine() / 4;
    for (auto _ : state) {
        // Template arguments: two planes read, one plane written.
        traffic<2, 1, true>({s.BmpAryWaku.data(), s.BmpAryInzai.data()}, {s.BmpAry1.data()}, words, stride, spans);
        benchmark::ClobberMemory();
    }
}

// Marks every third row of bmp3 as lifted overlay, from y = 0; at side 250 that is rows 0, 3, …,
// 249, so 84 rows.
void liftRows(DesignState &s, int side)
{
    for (int y = 0; y < side; y += 3)
        for (int x = 0; x < side; ++x)
            setWordAt(s.bmp3, x, y, colour::kOverlayLifted);
}

void MyClearner2Run(benchmark::State &state)
{
    const int side = int(state.range(0));
    DesignState s;
    makeDenseDesign(s, side);
    // Without lifted words, MyClearner2 would have no overlay cells to act on.
    liftRows(s, side);
    for (auto _ : state) {
        MyClearner2(s);
        benchmark::ClobberMemory();
    }
}

// Reads the overlay word; writes the two selection cells and the word.
void MyClearner2Traffic(benchmark::State &state)
{
    const int side = int(state.range(0));
    DesignState s;
    makeDenseDesign(s, side);
    liftRows(s, side);
    const std::vector<Span> spans = wholeRaster(side, side);
    colour::Word *words = reinterpret_cast<colour::Word *>(s.bmp3.bits());
    const qsizetype stride = s.bmp3.bytesPerLine() / 4;
    for (auto _ : state) {
        // No planes read; the two selection planes are written.
        traffic<0, 2, true>({}, {s.BmpAry3.data(), s.BmpAry4.data()}, words, stride, spans);
        benchmark::ClobberMemory();
    }
}

} // namespace

// Each benchmark runs at sides 250 and 520.
BENCHMARK(MyClearnerRun)->Name("MyClearner")->Arg(250)->Arg(520);
BENCHMARK(MyClearnerTraffic)->Name("MyClearnerTraffic")->Arg(250)->Arg(520);
BENCHMARK(MyClearner2Run)->Name("MyClearner2")->Arg(250)->Arg(520);
BENCHMARK(MyClearner2Traffic)->Name("MyClearner2Traffic")->Arg(250)->Arg(520);
