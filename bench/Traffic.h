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
// `stores` written (and read first when ReadStores), the raster word read
// (when ReadWord) and written. What
// is written is folded from what was read, so nothing can be left out.
template <std::size_t L, std::size_t S, bool ReadWord, bool ReadStores = false>
void traffic(const std::array<const std::uint8_t *, L> &loads, const std::array<std::uint8_t *, S> &stores,
             colour::Word *words, qsizetype stride, const std::vector<Span> &spans)
{
    static_assert(L <= 4 && S <= 2);
    for (const Span &sp : spans) {
        const std::size_t at = std::size_t(sp.y) * kPlaneSide + std::size_t(sp.first);
        const int n = sp.last - sp.first;
        // Every buffer through its own restricted pointer, so the loop vectorises.
        const std::uint8_t *__restrict l0 = L > 0 ? loads[0] + at : nullptr;
        const std::uint8_t *__restrict l1 = L > 1 ? loads[1] + at : nullptr;
        const std::uint8_t *__restrict l2 = L > 2 ? loads[2] + at : nullptr;
        const std::uint8_t *__restrict l3 = L > 3 ? loads[3] + at : nullptr;
        std::uint8_t *__restrict s0 = S > 0 ? stores[0] + at : nullptr;
        std::uint8_t *__restrict s1 = S > 1 ? stores[1] + at : nullptr;
        colour::Word *__restrict w = words + sp.y * stride + sp.first;
        for (int x = 0; x < n; ++x) {
            const colour::Word word = ReadWord ? w[x] : 0u;
            std::uint8_t v = std::uint8_t(word >> 8);
            if constexpr (L > 0) v ^= l0[x];
            if constexpr (L > 1) v ^= l1[x];
            if constexpr (L > 2) v ^= l2[x];
            if constexpr (L > 3) v ^= l3[x];
            if constexpr (ReadStores) { // the stored planes are read first
                if constexpr (S > 0) s0[x] ^= v;
                if constexpr (S > 1) s1[x] ^= v;
            } else {
                if constexpr (S > 0) s0[x] = v;
                if constexpr (S > 1) s1[x] = v;
            }
            w[x] = word + v;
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
