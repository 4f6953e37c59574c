#pragma once
// What every fuzz target shares: the offscreen Qt application, the platform
// seam answered in memory, and a finding that stops the run with its reason.
#include "tests/support/QtApp.h"
#include "tests/support/RecordingPlatform.h"

#include <cstdio>
#include <cstdlib>

namespace velisto::fuzz {

// A broken invariant: libFuzzer keeps the input as a crash.
[[noreturn]] inline void finding(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char *what)
{
    if (!ok)
        finding(what);
}

// Qt with fonts on the offscreen platform, the shop host fixed (no settings
// file read per input) and the platform seam recording.
inline test::RecordingPlatform &setUp()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELISTO_SHOP_HOST", "127.0.0.1:9");
    // The decoders' warnings about broken input would drown the fuzzer's own lines.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    test::ensureGuiApp();
    static test::RecordingPlatform *platform = new test::RecordingPlatform; // lives to the end
    return *platform;
}

} // namespace velisto::fuzz

#include "raster/Bitmap.h"
#include "raster/DesignState.h"
#include "raster/PictureGuard.h"

namespace velisto::fuzz {

// The raster and the three design planes, as the user's design stands.
inline bool sameDesign(const DesignState &a, const DesignState &b)
{
    return a.bmp1 == b.bmp1 && a.BmpAry1 == b.BmpAry1 && a.BmpAryWaku == b.BmpAryWaku
        && a.BmpAryInzai == b.BmpAryInzai;
}

// A design the editor can go on with: the raster fits the planes, is in the
// design's pixel format, and is painted in the design colour code from its
// ink, frame and material cells.
inline void checkDesign(const DesignState &s)
{
    check(fitsPlanes(s.bmp1.size()), "the raster fits the planes");
    check(s.bmp1.format() == kBitmapFormat, "the raster is RGBA8888");
    for (int y = 0; y < s.height(); ++y) {
        const colour::Word *row = rowWords(s.bmp1, y);
        for (int x = 0; x < s.width(); ++x)
            if (row[x] != colour::encodeCells(s.BmpAry1(x, y), s.BmpAryWaku(x, y), s.BmpAryInzai(x, y)))
                finding("a raster pixel is not the colour of its plane cells");
    }
}

} // namespace velisto::fuzz
