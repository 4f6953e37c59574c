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

// Per span: the byte planes `loads` read, the byte planes `stores` written
// (and read first when ReadStores), the raster words read (when ReadWord)
// and written. A span of 32 pixels or more goes 32, 16 or 8 pixels a turn,
// each buffer at its own width (16 bytes of a plane, 4 raster words to a
// vector) and nothing converted between the widths: the planes written are
// folded from the planes read, the words from the words, so nothing can be
// left out and nothing is done beyond the loads and stores. A shorter span
// goes through one plain loop, which the compiler makes quicker for those.
// That makes it the floor a routine is measured against: a routine touches
// the same bytes and computes too.
template <std::size_t L, std::size_t S, bool ReadWord, bool ReadStores = false>
void traffic(const std::array<const std::uint8_t *, L> &loads, const std::array<std::uint8_t *, S> &stores,
             colour::Word *words, qsizetype stride, const std::vector<Span> &spans)
{
    static_assert(L <= 4 && S <= 2);
    // What is folded in besides what is read: constants, so that a span
    // costs nothing to set up (the lattice's spans are short).
    constexpr std::uint8_t seed = 0x5A;
    constexpr colour::Word add = 0x00000101u;
#if defined(__SSE2__)
    const __m128i seedBytes = _mm_set1_epi8(char(seed));
    const __m128i addWords = _mm_set1_epi32(int(add));
#endif
    for (const Span &sp : spans) {
        const std::size_t at = std::size_t(sp.y) * kPlaneSide + std::size_t(sp.first);
        const int n = sp.last - sp.first;
        // Each buffer through its own restricted pointer.
        const std::uint8_t *__restrict l0 = L > 0 ? loads[0] + at : nullptr;
        const std::uint8_t *__restrict l1 = L > 1 ? loads[1] + at : nullptr;
        const std::uint8_t *__restrict l2 = L > 2 ? loads[2] + at : nullptr;
        const std::uint8_t *__restrict l3 = L > 3 ? loads[3] + at : nullptr;
        std::uint8_t *__restrict s0 = S > 0 ? stores[0] + at : nullptr;
        std::uint8_t *__restrict s1 = S > 1 ? stores[1] + at : nullptr;
        colour::Word *__restrict w = words + sp.y * stride + sp.first;
        int x = 0;
#if defined(__SSE2__)
        if (n >= 32) { // for shorter spans the plain loop below is the quicker
        const auto load16 = [](const std::uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
        const auto load8 = [](const std::uint8_t *p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)); };
        // The plane bytes of 16 (or 8) pixels at x0, folded.
        const auto folded = [&](int x0, const auto &load) {
            __m128i v = seedBytes;
            if constexpr (L > 0) v = _mm_xor_si128(v, load(l0 + x0));
            if constexpr (L > 1) v = _mm_xor_si128(v, load(l1 + x0));
            if constexpr (L > 2) v = _mm_xor_si128(v, load(l2 + x0));
            if constexpr (L > 3) v = _mm_xor_si128(v, load(l3 + x0));
            return v;
        };
        const auto put16 = [&](std::uint8_t *p, __m128i v) {
            auto *out = reinterpret_cast<__m128i *>(p);
            _mm_storeu_si128(out, ReadStores ? _mm_xor_si128(_mm_loadu_si128(out), v) : v);
        };
        const auto put8 = [&](std::uint8_t *p, __m128i v) {
            auto *out = reinterpret_cast<__m128i *>(p);
            _mm_storel_epi64(out, ReadStores ? _mm_xor_si128(_mm_loadl_epi64(out), v) : v);
        };
        const auto words4 = [&](int x0) {
            auto *word = reinterpret_cast<__m128i *>(w + x0);
            _mm_storeu_si128(word, ReadWord ? _mm_add_epi32(_mm_loadu_si128(word), addWords) : addWords);
        };
        // 32 pixels a turn where the row allows, then 16, then 8: each
        // plane's stores side by side, as the routines store them.
        for (; x + 32 <= n; x += 32) {
            const __m128i a = folded(x, load16), b = folded(x + 16, load16);
            if constexpr (S > 0) { put16(s0 + x, a); put16(s0 + x + 16, b); }
            if constexpr (S > 1) { put16(s1 + x, a); put16(s1 + x + 16, b); }
            for (int k = 0; k < 32; k += 4)
                words4(x + k);
        }
        if (x + 16 <= n) {
            const __m128i a = folded(x, load16);
            if constexpr (S > 0) put16(s0 + x, a);
            if constexpr (S > 1) put16(s1 + x, a);
            for (int k = 0; k < 16; k += 4)
                words4(x + k);
            x += 16;
        }
        // A row's last pixels as the routines end one: eight, then the last
        // eight again (some of them a second time).
        for (int k = 0; k < 2 && x < n && n >= 16; ++k) {
            const int x0 = x + 8 <= n ? x : n - 8;
            const __m128i a = folded(x0, load8);
            if constexpr (S > 0) put8(s0 + x0, a);
            if constexpr (S > 1) put8(s1 + x0, a);
            words4(x0);
            words4(x0 + 4);
            x = x0 + 8;
        }
        }
#endif
        // A short span, and what is left without SSE2: one loop the
        // compiler vectorises as far as the span allows.
        for (; x < n; ++x) {
            std::uint8_t v = seed;
            if constexpr (L > 0) v ^= l0[x];
            if constexpr (L > 1) v ^= l1[x];
            if constexpr (L > 2) v ^= l2[x];
            if constexpr (L > 3) v ^= l3[x];
            if constexpr (S > 0) s0[x] = ReadStores ? std::uint8_t(s0[x] ^ v) : v;
            if constexpr (S > 1) s1[x] = ReadStores ? std::uint8_t(s1[x] ^ v) : v;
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
