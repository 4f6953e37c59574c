// The engraving program of a dense design on the smallest round raster and
// the largest square one, in three parts: building the text (ProgramText),
// writing the program file from it (ProgramFile) and turning it into lines
// (ProgramLines), as the engraver window's preview does.
//
// seal: a seal-like design, its frame ring and four "characters" of many
// strokes filling the blank, scaled to the raster as a composed name is.
// lattice: a harder case, a lattice of short strokes and dots over a square
// blank at a fixed pixel pitch, so the number of traces (and of program
// lines) grows with the pixels.
#include "engraving/ProgramDriver.h"
#include "platform/TextFile.h"

#include "tests/support/SealDesigns.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velisto;

namespace {

// "10.5" on the 250 raster, "角24" on the 520 raster.
void sealDesign(DesignState &s, int side) { test::sealDesign(s, side, side != 250); }

// Square blanks on both sides, so the carved share of the raster is alike.
void latticeDesign(DesignState &s, int side) { test::latticeDesign(s, side); }

using Design = void (*)(DesignState &, int);

struct Built {
    DesignState s;
    engraving::NcSettings settings;
    engraving::NcMemos memos;
    Built(Design design, int side)
    {
        design(s, side);
        engraving::buildProgram(s, settings, memos);
    }
};

void countProgram(benchmark::State &state, const engraving::NcMemos &memos)
{
    state.counters["lines"] = double(memos.Nccode.size());
    state.counters["bytes"] = double(memos.Nccode.text().size());
}

void programText(benchmark::State &state, Design design)
{
    Built b(design, int(state.range(0)));
    for (auto _ : state) {
        engraving::buildProgram(b.s, b.settings, b.memos);
        benchmark::DoNotOptimize(b.memos.Nccode.size());
    }
    countProgram(state, b.memos);
}

void programFile(benchmark::State &state, Design design)
{
    Built b(design, int(state.range(0)));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(engraving::kProgramFileName);
    for (auto _ : state)
        writeLineText(path, b.memos.Nccode);
    countProgram(state, b.memos);
}

void programLines(benchmark::State &state, Design design)
{
    Built b(design, int(state.range(0)));
    for (auto _ : state) {
        const QStringList lines = b.memos.Nccode.lines();
        benchmark::DoNotOptimize(lines.size());
    }
    countProgram(state, b.memos);
}

} // namespace

BENCHMARK_CAPTURE(programText, seal, sealDesign)->Name("ProgramText/seal")->Arg(250)->Arg(520)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(programText, lattice, latticeDesign)->Name("ProgramText/lattice")->Arg(250)->Arg(520)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(programFile, seal, sealDesign)->Name("ProgramFile/seal")->Arg(250)->Arg(520)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(programFile, lattice, latticeDesign)->Name("ProgramFile/lattice")->Arg(250)->Arg(520)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(programLines, seal, sealDesign)->Name("ProgramLines/seal")->Arg(250)->Arg(520)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(programLines, lattice, latticeDesign)->Name("ProgramLines/lattice")->Arg(250)->Arg(520)->Unit(benchmark::kMicrosecond);
