#pragma once
// Traffic loops: each loads and stores exactly the bytes a routine must
// touch, row by row through the buffers, and does nothing else. The floor a
// routine is measured against.
#include "raster/Bitmap.h"
#include "raster/DesignState.h"

#include <array>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisto::bench {

// Rows of a raster: per row the half-open column ranges [first, last).
struct Span {
    int y, first, last;
};

// Per span, 32 or 16 pixels a turn: the byte planes `loads` read, the byte planes
// `stores` written (and read first when ReadStores), the raster words read
// (when ReadWord) and written. Each buffer is moved at its own width (16
// bytes of a plane, 4 words of the raster a vector) and nothing converts
// between the widths: the planes written are folded from the planes read,
// the words from the words, so nothing can be left out and nothing is done
// beyond the loads and stores themselves. That makes it the floor a routine
// is measured against: a routine touches the same bytes and computes too.
template <std::size_t L, std::size_t S, bool ReadWord, bool ReadStores = false>
void traffic(const std::array<const std::uint8_t *, L> &loads, const std::array<std::uint8_t *, S> &stores,
             colour::Word *words, qsizetype stride, const std::vector<Span> &spans)
{
    static_assert(L <= 4 && S <= 2);
    for (const Span &sp : spans) {
        const std::size_t at = std::size_t(sp.y) * kPlaneSide + std::size_t(sp.first);
        const int n = sp.last - sp.first;
        const std::uint8_t *l[4] = {};
        for (std::size_t i = 0; i < L; ++i)
            l[i] = loads[i] + at;
        std::uint8_t *st[2] = {};
        for (std::size_t i = 0; i < S; ++i)
            st[i] = stores[i] + at;
        colour::Word *w = words + sp.y * stride + sp.first;
        const std::uint8_t seed = std::uint8_t(sp.y);
        const colour::Word add = colour::Word(sp.y) << 8 | 1u;
        int x = 0;
#if defined(__SSE2__)
        const __m128i seedBytes = _mm_set1_epi8(char(seed));
        const __m128i addWords = _mm_set1_epi32(int(add));
        // 32 pixels a turn where the row allows, then 16: each plane's two
        // stores side by side, as the routines store them.
        const auto turn = [&](int x0, int blocks) {
            __m128i v[2];
            for (int b = 0; b < blocks; ++b) {
                v[b] = seedBytes;
                for (std::size_t i = 0; i < L; ++i)
                    v[b] = _mm_xor_si128(v[b], _mm_loadu_si128(reinterpret_cast<const __m128i *>(l[i] + x0 + 16 * b)));
            }
            for (std::size_t i = 0; i < S; ++i)
                for (int b = 0; b < blocks; ++b) {
                    auto *out = reinterpret_cast<__m128i *>(st[i] + x0 + 16 * b);
                    _mm_storeu_si128(out, ReadStores ? _mm_xor_si128(_mm_loadu_si128(out), v[b]) : v[b]);
                }
            for (int k = 0; k < 16 * blocks; k += 4) {
                auto *word = reinterpret_cast<__m128i *>(w + x0 + k);
                _mm_storeu_si128(word, ReadWord ? _mm_add_epi32(_mm_loadu_si128(word), addWords) : addWords);
            }
        };
        for (; x + 32 <= n; x += 32)
            turn(x, 2);
        for (; x + 16 <= n; x += 16)
            turn(x, 1);
#endif
        for (; x < n; ++x) {
            std::uint8_t v = seed;
            for (std::size_t i = 0; i < L; ++i)
                v ^= l[i][x];
            for (std::size_t i = 0; i < S; ++i)
                st[i][x] = ReadStores ? std::uint8_t(st[i][x] ^ v) : v;
            w[x] = ReadWord ? w[x] + add : add;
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
