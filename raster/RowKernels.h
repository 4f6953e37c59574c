#pragma once
// Row kernels of the raster operations: one raster row against the same row
// of the planes (both stored row by row), 16 pixels at a time with SSE2 and
// a plain loop for the rest and for machines without it.
#include "raster/ColourCode.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisto::rowkernels {

using colour::Word;

#if defined(__SSE2__)
namespace sse {

// 16 byte masks (0x00 / 0xFF) widened into four vectors of 32-bit masks.
struct Wide {
    __m128i q[4];
};
inline Wide widen(__m128i bytes)
{
    const __m128i lo = _mm_unpacklo_epi8(bytes, bytes), hi = _mm_unpackhi_epi8(bytes, bytes);
    return {{_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
             _mm_unpackhi_epi16(hi, hi)}};
}
// Four vectors of 32-bit masks narrowed into 16 byte masks.
inline __m128i narrow(__m128i a, __m128i b, __m128i c, __m128i d)
{
    return _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}
inline __m128i load(const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); }
inline void store(void *p, __m128i v) { _mm_storeu_si128(static_cast<__m128i *>(p), v); }
inline __m128i splat(Word w) { return _mm_set1_epi32(int(w)); }
inline __m128i bytes(std::uint8_t b) { return _mm_set1_epi8(char(b)); }

} // namespace sse
#endif

// The design normaliser's row: ink := green > 128, and the word rewritten in
// the design colour code from the ink, the frame (1) and the material (0 =
// outside the blank, unless on the frame).
inline void clearnerRow(Word *words, std::uint8_t *ink, const std::uint8_t *frame, const std::uint8_t *material,
                        int n)
{
    int x = 0;
#if defined(__SSE2__)
    using namespace sse;
    const __m128i greenMask = splat(0x0000FF00u), threshold = splat(0x00008000u);
    const __m128i one = bytes(1), zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        __m128i isInk[4];
        for (int k = 0; k < 4; ++k) // green > 128 as a 32-bit compare of the masked green byte
            isInk[k] = _mm_cmpgt_epi32(_mm_and_si128(load(words + x + 4 * k), greenMask), threshold);
        store(ink + x, _mm_and_si128(narrow(isInk[0], isInk[1], isInk[2], isInk[3]), one));
        const __m128i isFrame = _mm_cmpeq_epi8(load(frame + x), one);
        const __m128i isOutside = _mm_andnot_si128(isFrame, _mm_cmpeq_epi8(load(material + x), zero));
        const Wide f = widen(isFrame), o = widen(isOutside);
        for (int k = 0; k < 4; ++k) {
            __m128i w = _mm_or_si128(splat(colour::kEmpty), _mm_and_si128(isInk[k], splat(colour::kInk - colour::kEmpty)));
            w = _mm_or_si128(w, _mm_and_si128(f.q[k], splat(colour::kRedAddition)));
            w = _mm_or_si128(w, _mm_and_si128(o.q[k], splat(colour::kBlueAddition)));
            store(words + x + 4 * k, w);
        }
    }
#endif
    for (; x < n; ++x) {
        const Word isInkPixel = colour::green(words[x]) > 128;
        ink[x] = std::uint8_t(isInkPixel);
        const Word isFrame = frame[x] == 1;
        const Word isOutside = (material[x] == 0) & (isFrame ^ 1u);
        words[x] = colour::kEmpty + isInkPixel * (colour::kInk - colour::kEmpty) + isFrame * colour::kRedAddition +
                   isOutside * colour::kBlueAddition;
    }
}

// The selection normaliser's row: selected := alpha > 120 into both
// selection planes, the overlay word rewritten selected grey or transparent.
inline void clearner2Row(Word *words, std::uint8_t *selection, std::uint8_t *floating, int n)
{
    int x = 0;
#if defined(__SSE2__)
    using namespace sse;
    const __m128i threshold = _mm_set1_epi32(120), one = bytes(1), grey = splat(colour::kOverlaySelected);
    for (; x + 16 <= n; x += 16) {
        __m128i sel[4];
        for (int k = 0; k < 4; ++k) {
            sel[k] = _mm_cmpgt_epi32(_mm_srli_epi32(load(words + x + 4 * k), 24), threshold);
            store(words + x + 4 * k, _mm_and_si128(sel[k], grey));
        }
        const __m128i cells = _mm_and_si128(narrow(sel[0], sel[1], sel[2], sel[3]), one);
        store(selection + x, cells);
        store(floating + x, cells);
    }
#endif
    for (; x < n; ++x) {
        const std::uint8_t v = colour::alpha(words[x]) > 120 ? 1 : 0;
        selection[x] = v;
        floating[x] = v;
        words[x] = v ? colour::kOverlaySelected : colour::kTransparent;
    }
}

// A stretch of filled cells repainted: `base` (ink or empty) plus the frame's
// red where the frame cell is 1, else the blue where the material cell is 0.
inline void paintRow(Word *words, const std::uint8_t *frame, const std::uint8_t *material, int n, Word base)
{
    int x = 0;
#if defined(__SSE2__)
    using namespace sse;
    const __m128i one = bytes(1), zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        const __m128i isFrame = _mm_cmpeq_epi8(load(frame + x), one);
        const __m128i isOutside = _mm_andnot_si128(isFrame, _mm_cmpeq_epi8(load(material + x), zero));
        const Wide f = widen(isFrame), o = widen(isOutside);
        for (int k = 0; k < 4; ++k) {
            __m128i w = _mm_or_si128(splat(base), _mm_and_si128(f.q[k], splat(colour::kRedAddition)));
            w = _mm_or_si128(w, _mm_and_si128(o.q[k], splat(colour::kBlueAddition)));
            store(words + x + 4 * k, w);
        }
    }
#endif
    for (; x < n; ++x) {
        Word out = base;
        if (frame[x] == 1)
            out += colour::kRedAddition;
        else if (material[x] == 0)
            out += colour::kBlueAddition;
        words[x] = out;
    }
}

// The impression's printing row: prints := (ink = 1) with a frame, (ink != 1)
// without; the floating selection (when `floating` is given) counts as ink;
// never outside the blank; always on the frame. Written as 0/1 into both
// `hori` and `out`.
template <bool Frame>
inline void printingRow(const std::uint8_t *ink, const std::uint8_t *floating, const std::uint8_t *material,
                        const std::uint8_t *frame, std::uint8_t *hori, std::uint8_t *out, int n)
{
    int x = 0;
#if defined(__SSE2__)
    using namespace sse;
    const __m128i one = bytes(1), zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        __m128i p = _mm_cmpeq_epi8(load(ink + x), one); // ink = 1
        if (floating) // ink or floating; without a frame inverted below
            p = _mm_or_si128(p, _mm_cmpeq_epi8(load(floating + x), one));
        if (!Frame)
            p = _mm_xor_si128(p, _mm_set1_epi8(char(0xFF)));
        p = _mm_andnot_si128(_mm_cmpeq_epi8(load(material + x), zero), p);
        p = _mm_or_si128(p, _mm_cmpeq_epi8(load(frame + x), one));
        p = _mm_and_si128(p, one);
        store(hori + x, p);
        store(out + x, p);
    }
#endif
    for (; x < n; ++x) {
        std::uint8_t p = Frame ? std::uint8_t(ink[x] == 1) : std::uint8_t(ink[x] != 1);
        if (floating) {
            if (Frame)
                p |= std::uint8_t(floating[x] == 1);
            else
                p &= std::uint8_t(floating[x] != 1);
        }
        p &= std::uint8_t(material[x] != 0);
        p |= std::uint8_t(frame[x] == 1);
        hori[x] = p;
        out[x] = p;
    }
}

// The reach erosion's row: with a, b, c, d the printing rows y - 1 .. y + 2
// padded so that index i is column i - 1, pixel x prints when a, b and c
// print over columns x - 1 .. x + 2 and d over x - 1 .. x + 1. Written as
// the words kPrints / kBlank; with `floating` given, a printing pixel of
// the floating selection (floating cell 1) as kPrintsFloating.
template <Word kBlank, Word kPrints, Word kPrintsFloating>
inline void erodeRow(const std::uint8_t *a, const std::uint8_t *b, const std::uint8_t *c, const std::uint8_t *d,
                     const std::uint8_t *floating, Word *words, int n)
{
    int x = 0;
#if defined(__SSE2__)
    using namespace sse;
    const __m128i one = bytes(1);
    for (; x + 16 <= n; x += 16) {
        const auto abc = [&](int i) { return _mm_and_si128(_mm_and_si128(load(a + i), load(b + i)), load(c + i)); };
        __m128i p = _mm_and_si128(_mm_and_si128(abc(x), abc(x + 1)), _mm_and_si128(abc(x + 2), abc(x + 3)));
        p = _mm_and_si128(p, _mm_and_si128(_mm_and_si128(load(d + x), load(d + x + 1)), load(d + x + 2)));
        const __m128i printing = _mm_cmpeq_epi8(p, one);
        const Wide m = widen(printing);
        if (floating) {
            const Wide f = widen(_mm_and_si128(printing, _mm_cmpeq_epi8(load(floating + x), one)));
            for (int k = 0; k < 4; ++k) {
                __m128i w = _mm_xor_si128(splat(kBlank), _mm_and_si128(m.q[k], splat(kBlank ^ kPrints)));
                w = _mm_xor_si128(w, _mm_and_si128(f.q[k], splat(kPrints ^ kPrintsFloating)));
                store(words + x + 4 * k, w);
            }
        } else {
            for (int k = 0; k < 4; ++k)
                store(words + x + 4 * k, _mm_xor_si128(splat(kBlank), _mm_and_si128(m.q[k], splat(kBlank ^ kPrints))));
        }
    }
#endif
    for (; x < n; ++x) {
        const std::uint8_t p = a[x] & b[x] & c[x] & a[x + 1] & b[x + 1] & c[x + 1] & a[x + 2] & b[x + 2] & c[x + 2] &
                               a[x + 3] & b[x + 3] & c[x + 3] & d[x] & d[x + 1] & d[x + 2];
        words[x] = p ? (floating && floating[x] == 1 ? kPrintsFloating : kPrints) : kBlank;
    }
}

} // namespace velisto::rowkernels
