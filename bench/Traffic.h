#pragma once
// Traffic loops: each loads and stores exactly the bytes a routine must
// touch, row by row through the buffers, and does nothing else. The floor a
// routine is measured against.
#include "raster/Bitmap.h"
#include "raster/DesignState.h"

#include <array>
#include <vector>

namespace velisto::bench {

// Rows of a raster: per row the half-open column ranges [first, last).
struct Span {
    int y, first, last;
};

// Per pixel of each span: the byte planes `loads` read, the byte planes
// `stores` written, the raster word read (when ReadWord) and written. What
// is written is folded from what was read, so nothing can be left out.
template <std::size_t L, std::size_t S, bool ReadWord>
void traffic(const std::array<const std::uint8_t *, L> &loads, const std::array<std::uint8_t *, S> &stores,
             colour::Word *words, qsizetype stride, const std::vector<Span> &spans)
{
    for (const Span &sp : spans) {
        const std::size_t row = std::size_t(sp.y) * kPlaneSide;
        colour::Word *w = words + sp.y * stride;
        for (int x = sp.first; x < sp.last; ++x) {
            std::uint8_t v = 0;
            for (std::size_t i = 0; i < L; ++i)
                v ^= loads[i][row + x];
            for (std::size_t i = 0; i < S; ++i)
                stores[i][row + x] = v;
            w[x] = (ReadWord ? w[x] : 0u) ^ v;
        }
    }
}

inline std::vector<Span> wholeRaster(int w, int h)
{
    std::vector<Span> spans;
    for (int y = 0; y < h; ++y)
        spans.push_back({y, 0, w});
    return spans;
}

} // namespace velisto::bench
