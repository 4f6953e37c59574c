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

#include "tests/support/SealDesigns.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>

using namespace velisto;

namespace {

// "10.5" on the 250 raster, "角24" on the 520 raster.
void sealDesign(DesignState &s, int side) { test::sealDesign(s, side, side != 250); }

// Square blanks on both sides, so the carved share of the raster is alike.
void latticeDesign(DesignState &s, int side) { test::latticeDesign(s, side); }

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
