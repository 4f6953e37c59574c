// Impression preview, labelling and paint bucket on the 520 raster with a
// dense design.
#include "bench/BenchDesign.h"
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/Fill.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"
#include "raster/Preview.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>

using namespace velisto;

namespace {

// A square 24 mm seal with its frame, a lattice of 3-pixel strokes every 8
// pixels and scattered dots in the cells: thousands of small regions.
DesignState denseDesign()
{
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(520, 520, colour::kEmpty);
    kakuwaku(s, 24, 24, 0.5);
    std::mt19937 rng(3);
    std::bernoulli_distribution dot(0.08);
    for (int y = 40; y < 480; ++y)
        for (int x = 40; x < 480; ++x)
            if (x % 8 < 3 || y % 8 < 3 || dot(rng))
                setWordAt(s.bmp1, x, y, colour::kInk);
    MyClearner(s);
    return s;
}

void restore(DesignState &s, const DesignState &from)
{
    // Into the existing buffers, as the editor's raster stays in place.
    s.BmpAry1 = from.BmpAry1;
    std::memcpy(s.bmp1.bits(), from.bmp1.constBits(), std::size_t(from.bmp1.sizeInBytes()));
}

} // namespace

static void BM_preview_Dense520(benchmark::State &state)
{
    DesignState s = denseDesign();
    const bool panel4 = state.range(0) != 0;
    if (panel4)
        for (int x = 100; x < 300; ++x)
            for (int y = 100; y < 300; ++y)
                s.BmpAry4(x, y) = s.BmpAry1(x, y);
    preview(s, panel4);
    for (auto _ : state) {
        preview(s, panel4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 520 * 520);
}
BENCHMARK(BM_preview_Dense520)->ArgName("panel4")->Arg(0)->Arg(1);

// x0, y0: (41, 41) on the lattice erases the whole lattice; (0, 0) fills the
// margin and the outside of the blank; (45, 45) fills one small cell.
static void BM_MyFloodFill_Dense520(benchmark::State &state)
{
    const DesignState pristine = denseDesign();
    DesignState s = pristine;
    s.bmp1 = pristine.bmp1.copy();
    const int x0 = int(state.range(0)), y0 = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        restore(s, pristine);
        state.ResumeTiming();
        MyFloodFill(s, x0, y0, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 520 * 520);
}
BENCHMARK(BM_MyFloodFill_Dense520)->ArgName("xy")->Arg(41)->Arg(0)->Arg(45);

// Labels the walls of a 520 design again and again.
static void labelling(benchmark::State &state, DesignState &s, const LabelPlane &walls)
{
    for (auto _ : state) {
        state.PauseTiming();
        s.dataAry = walls;
        state.ResumeTiming();
        MyFloodBase(s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 520 * 520);
}

static void BM_MyFloodBase_Dense520(benchmark::State &state)
{
    DesignState s = denseDesign();
    LabelPlane walls;
    for (int x = 0; x < 520; ++x)
        for (int y = 0; y < 520; ++y)
            walls(x, y) = s.BmpAry1(x, y) == 1 ? 1 : 0;
    labelling(state, s, walls);
}
BENCHMARK(BM_MyFloodBase_Dense520);

// A thresholded photo: many more, and more ragged, regions.
static void BM_MyFloodBase_Noisy520(benchmark::State &state)
{
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(520, 520, colour::kEmpty);
    labelling(state, s, bench::noisyPhoto());
}
BENCHMARK(BM_MyFloodBase_Noisy520);

// A fill of the whole raster (an empty 520 design with its blank and ring):
// each click toggles every pixel, so the state needs no restoring.
static void BM_MyFloodFill_Whole520(benchmark::State &state)
{
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(520, 520, colour::kEmpty);
    kakuwaku(s, 24, 24, 0.5);
    MyClearner(s);
    for (auto _ : state) {
        MyFloodFill(s, 260, 260, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 520 * 520);
}
BENCHMARK(BM_MyFloodFill_Whole520);
