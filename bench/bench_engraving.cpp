// The whole engraving program of a dense design on the smallest round raster
// and the largest square one, against the normaliser MyClearner on the same
// raster.
//
// Program/<side>: a seal-like design, its frame ring and four "characters" of
// many strokes filling the blank, scaled to the raster as a composed name is.
// ProgramLattice/<side>: a harder case, a lattice of short strokes and dots
// over a square blank at a fixed pixel pitch, so the number of traces (and
// of program lines) grows with the pixels.
#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"
#include "engraving/ProgramDriver.h"

#include "tests/support/DesignFixture.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>

using namespace velisto;

namespace {

using test::paintDesign;

// Four characters in a 2 x 2 grid inside the ring: horizontal and vertical
// bars and a diagonal sweep, a different subset of them in each character.
bool sealStroke(int side, int x, int y)
{
    const double inner = side - 60.0, cell = inner / 2;
    const double px = x - 30.0, py = y - 30.0;
    if (px < 0 || py < 0 || px >= inner || py >= inner)
        return false;
    const int k = int(px / cell) + 2 * int(py / cell);
    const double u = std::fmod(px, cell) / cell, v = std::fmod(py, cell) / cell;
    const double t = 0.03; // half a stroke
    for (int i = 0; i < 6; ++i) { // horizontal bars
        if ((i + k) % 4 == 3)
            continue;
        const double at = 0.1 + 0.16 * i;
        if (std::fabs(v - at) < t && u > 0.08 + 0.04 * ((i * k) % 3) && u < 0.92)
            return true;
    }
    for (int i = 0; i < 5; ++i) { // vertical bars
        if ((i + 2 * k) % 5 == 4)
            continue;
        const double at = 0.1 + 0.2 * i;
        if (std::fabs(u - at) < t && v > 0.1 && v < 0.9 - 0.1 * ((i + k) % 2))
            return true;
    }
    // A sweep from the lower left to the upper right.
    return std::fabs(u + v - 1.0 - 0.1 * (k % 2)) < 1.4 * t && u > 0.05 && u < 0.95;
}

bool latticeStroke(int x, int y) { return (x / 9 + y / 13) % 3 == 0 || (x * 7 + y * 3) % 41 < 4; }

void sealDesign(DesignState &s, int side)
{
    // "10.5" on the 250 raster, "角24" on the 520 raster.
    paintDesign(s, side, side != 250, [side](int x, int y) { return sealStroke(side, x, y); });
}

// Square blanks on both sides, so the carved share of the raster is alike.
void latticeDesign(DesignState &s, int side) { paintDesign(s, side, true, latticeStroke); }

void runProgram(benchmark::State &state, void (*design)(DesignState &, int))
{
    const int side = int(state.range(0));
    DesignState s;
    design(s, side);
    engraving::NcSettings settings;
    engraving::NcMemos memos;
    for (auto _ : state) {
        engraving::buildProgram(s, settings, memos);
        benchmark::DoNotOptimize(memos.Nccode.size());
    }
    state.counters["lines"] = double(memos.Nccode.size());
}

void Program(benchmark::State &state) { runProgram(state, sealDesign); }
void ProgramLattice(benchmark::State &state) { runProgram(state, latticeDesign); }

void MyClearnerOnRaster(benchmark::State &state)
{
    const int side = int(state.range(0));
    DesignState s;
    sealDesign(s, side);
    for (auto _ : state) {
        MyClearner(s);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(Program)->Name("Program")->Arg(250)->Arg(520)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProgramLattice)->Name("ProgramLattice")->Arg(250)->Arg(520)->Unit(benchmark::kMicrosecond);
BENCHMARK(MyClearnerOnRaster)->Name("MyClearner")->Arg(250)->Arg(520)->Unit(benchmark::kMicrosecond);
