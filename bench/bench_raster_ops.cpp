// Impression preview, labelling and paint bucket on a dense square design
// (a lattice of 3-pixel strokes every 8 pixels and scattered dots: thousands
// of small regions), each beside its traffic loop.
#include "bench/BenchDesign.h"
#include "bench/Traffic.h"
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/Fill.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"
#include "raster/Preview.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <random>

using namespace velisto;
using namespace velisto::bench;

namespace {

// Each iteration: `setup` untimed, then `work` timed alone, by the clock read
// just around it (the benchmarks that use it run with UseManualTime). A
// PauseTiming/ResumeTiming pair costs about 2 us here (a thread CPU-time
// system call each), which counted as part of the routine.
template <class Setup, class Work>
void timeEach(benchmark::State &state, Setup setup, Work work)
{
    for (auto _ : state) {
        setup();
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        work();
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// An empty design with its square blank and ring: a click anywhere off the
// ring fills the whole raster.
DesignState emptyDesign(int side)
{
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(side, side, colour::kEmpty);
    const double mm = (side - 40) / 20.0;
    kakuwaku(s, mm, mm, 0.5);
    MyClearner(s);
    return s;
}

DesignState denseDesign(int side)
{
    DesignState s = emptyDesign(side);
    std::mt19937 rng(3);
    std::bernoulli_distribution dot(0.08);
    for (int y = 40; y < side - 40; ++y)
        for (int x = 40; x < side - 40; ++x)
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

// The 4-connected region of equal ink around (x0, y0), as row spans.
std::vector<Span> regionSpans(const DesignState &s, int x0, int y0)
{
    const int w = s.width(), h = s.height();
    const std::uint8_t v = s.BmpAry1(x0, y0);
    std::vector<std::uint8_t> seen(std::size_t(w) * h, 0);
    std::vector<std::pair<int, int>> todo{{x0, y0}};
    seen[std::size_t(y0) * w + x0] = 1;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &[nx, ny] : next)
            if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[std::size_t(ny) * w + nx] &&
                s.BmpAry1(nx, ny) == v) {
                seen[std::size_t(ny) * w + nx] = 1;
                todo.emplace_back(nx, ny);
            }
    }
    std::vector<Span> spans;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            if (!seen[std::size_t(y) * w + x]) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < w && seen[std::size_t(y) * w + x])
                ++x;
            spans.push_back({y, first, x});
        }
    return spans;
}

void floatOver(DesignState &s, int side)
{
    for (int x = side / 5; x < side * 3 / 5; ++x)
        for (int y = side / 5; y < side * 3 / 5; ++y)
            s.BmpAry4(x, y) = s.BmpAry1(x, y);
}

// range(0): the raster side; range(1): the transform panel shown (the
// floating selection prints darker).
void previewRun(benchmark::State &state)
{
    const int side = int(state.range(0));
    const bool panel4 = state.range(1) != 0;
    DesignState s = denseDesign(side);
    if (panel4)
        floatOver(s, side);
    preview(s, panel4);
    for (auto _ : state) {
        preview(s, panel4);
        benchmark::ClobberMemory();
    }
}

// Reads ink, frame and material cells (and the floating cells with the
// panel); writes the carve-map cell and the preview word.
void previewTraffic(benchmark::State &state)
{
    const int side = int(state.range(0));
    const bool panel4 = state.range(1) != 0;
    DesignState s = denseDesign(side);
    preview(s, panel4);
    const std::vector<Span> spans = wholeRaster(side, side);
    colour::Word *words = reinterpret_cast<colour::Word *>(s.bmp5.bits());
    const qsizetype stride = s.bmp5.bytesPerLine() / 4;
    for (auto _ : state) {
        if (panel4)
            traffic<4, 1, false>({s.BmpAry1.data(), s.BmpAryWaku.data(), s.BmpAryInzai.data(), s.BmpAry4.data()},
                                 {s.BmpAryHori.data()}, words, stride, spans);
        else
            traffic<3, 1, false>({s.BmpAry1.data(), s.BmpAryWaku.data(), s.BmpAryInzai.data()},
                                 {s.BmpAryHori.data()}, words, stride, spans);
        benchmark::ClobberMemory();
    }
}

// range(0): the raster side; range(1): the click, (k, k) with k = 41 on
// the lattice (erases the whole lattice), 0 on the margin (the margin and
// the outside of the blank: an open region), 45 in one small cell; -1 the
// whole raster of an empty design.
DesignState fillDesign(benchmark::State &state, int &x0, int &y0)
{
    const int side = int(state.range(0));
    const int k = int(state.range(1));
    x0 = y0 = k < 0 ? side / 2 : k;
    return k < 0 ? emptyDesign(side) : denseDesign(side);
}

void fillRun(benchmark::State &state)
{
    int x0, y0;
    const DesignState pristine = fillDesign(state, x0, y0);
    DesignState s = pristine;
    s.bmp1 = pristine.bmp1.copy();
    timeEach(state, [&] { restore(s, pristine); }, [&] { MyFloodFill(s, x0, y0, false); });
}

// Over the region: reads the ink, frame and material cells; writes the ink
// cell and the raster word.
void fillTraffic(benchmark::State &state)
{
    int x0, y0;
    DesignState s = fillDesign(state, x0, y0);
    const std::vector<Span> spans = regionSpans(s, x0, y0);
    std::int64_t cells = 0;
    for (const Span &sp : spans)
        cells += sp.last - sp.first;
    colour::Word *words = reinterpret_cast<colour::Word *>(s.bmp1.bits());
    const qsizetype stride = s.bmp1.bytesPerLine() / 4;
    for (auto _ : state) {
        traffic<2, 1, false, true>({s.BmpAryWaku.data(), s.BmpAryInzai.data()}, {s.BmpAry1.data()}, words, stride,
                                   spans);
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = double(cells);
}

void labelRun(benchmark::State &state)
{
    const int side = int(state.range(0));
    DesignState s = denseDesign(side);
    LabelPlane walls;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            walls(x, y) = s.BmpAry1(x, y) == 1 ? 1 : 0;
    timeEach(state, [&] { s.dataAry = walls; }, [&] { MyFloodBase(s); });
}

void sidesAndFlags(benchmark::internal::Benchmark *b, std::initializer_list<int> flags)
{
    for (const int side : {250, 520})
        for (const int f : flags)
            b->Args({side, f});
}

} // namespace

BENCHMARK(previewRun)->Name("preview")->ArgNames({"", "panel4"})->Apply([](auto *b) { sidesAndFlags(b, {0, 1}); });
BENCHMARK(previewTraffic)->Name("previewTraffic")->ArgNames({"", "panel4"})->Apply([](auto *b) { sidesAndFlags(b, {0, 1}); });
BENCHMARK(fillRun)->Name("MyFloodFill")->ArgNames({"", "xy"})->UseManualTime()->Apply([](auto *b) { sidesAndFlags(b, {-1, 0, 41, 45}); });
BENCHMARK(fillTraffic)->Name("MyFloodFillTraffic")->ArgNames({"", "xy"})->Apply([](auto *b) { sidesAndFlags(b, {-1, 0, 41, 45}); });
BENCHMARK(labelRun)->Name("MyFloodBase")->UseManualTime()->Arg(250)->Arg(520);

// A thresholded photo at 520: many more, and more ragged, regions.
void labelNoisy(benchmark::State &state)
{
    DesignState s;
    s.create();
    s.bmp1 = makeBitmap(520, 520, colour::kEmpty);
    const LabelPlane walls = bench::noisyPhoto();
    timeEach(state, [&] { s.dataAry = walls; }, [&] { MyFloodBase(s); });
}
BENCHMARK(labelNoisy)->Name("MyFloodBase_Noisy520")->UseManualTime();
