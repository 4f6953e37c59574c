#pragma once
// Row kernels of the raster operations: one raster row against the same row
// of the planes (both stored row by row), 16 pixels at a time with SSE2 and
// a plain loop for the rest and for machines without it.
#include "raster/ColourCode.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velisto::rowkernels {

using colour::Word;

#if defined(__SSE2__)
namespace sse {

// Four vectors of 32-bit masks narrowed into 16 byte masks.
inline __m128i narrow(__m128i a, __m128i b, __m128i c, __m128i d)
{
    return _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}
inline __m128i load(const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); }
inline void store(void *p, __m128i v) { _mm_storeu_si128(static_cast<__m128i *>(p), v); }
inline __m128i splat(Word w) { return _mm_set1_epi32(int(w)); }
inline __m128i bytes(std::uint8_t b) { return _mm_set1_epi8(char(b)); }

// Byte C of Base ^ (m1 & X1) ^ (m2 & X2) ^ (m3 & X3) for 16 pixels, m1..m3
// byte masks (0x00 / 0xFF) of the pixels.
template <Word Base, Word X1, Word X2, Word X3, int C>
inline __m128i channel(__m128i m1, __m128i m2, __m128i m3)
{
    constexpr auto byteOf = [](Word w) { return std::uint8_t(w >> (8 * C)); };
    __m128i v = bytes(byteOf(Base));
    if constexpr (byteOf(X1) != 0)
        v = _mm_xor_si128(v, _mm_and_si128(m1, bytes(byteOf(X1))));
    if constexpr (byteOf(X2) != 0)
        v = _mm_xor_si128(v, _mm_and_si128(m2, bytes(byteOf(X2))));
    if constexpr (byteOf(X3) != 0)
        v = _mm_xor_si128(v, _mm_and_si128(m3, bytes(byteOf(X3))));
    return v;
}

// The words Base ^ (m1 & X1) ^ (m2 & X2) ^ (m3 & X3) of 16 pixels, built a
// byte plane at a time and interleaved (bytes R, G, B, A in memory).
template <Word Base, Word X1, Word X2 = 0, Word X3 = 0>
inline void storeWords(Word *out, __m128i m1, __m128i m2 = _mm_setzero_si128(), __m128i m3 = _mm_setzero_si128())
{
    const __m128i r = channel<Base, X1, X2, X3, 0>(m1, m2, m3), g = channel<Base, X1, X2, X3, 1>(m1, m2, m3);
    const __m128i b = channel<Base, X1, X2, X3, 2>(m1, m2, m3), a = channel<Base, X1, X2, X3, 3>(m1, m2, m3);
    const __m128i rgLo = _mm_unpacklo_epi8(r, g), rgHi = _mm_unpackhi_epi8(r, g);
    const __m128i baLo = _mm_unpacklo_epi8(b, a), baHi = _mm_unpackhi_epi8(b, a);
    store(out, _mm_unpacklo_epi16(rgLo, baLo));
    store(out + 4, _mm_unpackhi_epi16(rgLo, baLo));
    store(out + 8, _mm_unpacklo_epi16(rgHi, baHi));
    store(out + 12, _mm_unpackhi_epi16(rgHi, baHi));
}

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
        const __m128i inkMask = narrow(isInk[0], isInk[1], isInk[2], isInk[3]);
        store(ink + x, _mm_and_si128(inkMask, one));
        const __m128i isFrame = _mm_cmpeq_epi8(load(frame + x), one);
        const __m128i isOutside = _mm_andnot_si128(isFrame, _mm_cmpeq_epi8(load(material + x), zero));
        storeWords<colour::kEmpty, colour::kInk - colour::kEmpty, colour::kRedAddition, colour::kBlueAddition>(
            words + x, inkMask, isFrame, isOutside);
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

#if defined(__SSE2__)
namespace sse {

inline void fill16(Word *at, __m128i v)
{
    store(at, v);
    store(at + 4, v);
    store(at + 8, v);
    store(at + 12, v);
}

// paintRow's 16 pixels; most such stretches lie off the frame and wholly
// inside or wholly outside the blank.
template <Word Base>
inline void paint16(Word *words, const std::uint8_t *frame, const std::uint8_t *material)
{
    const __m128i isFrame = _mm_cmpeq_epi8(load(frame), bytes(1));
    const __m128i isOutside = _mm_cmpeq_epi8(load(material), _mm_setzero_si128());
    const int frameBits = _mm_movemask_epi8(isFrame), outsideBits = _mm_movemask_epi8(isOutside);
    if (frameBits == 0 && (outsideBits == 0 || outsideBits == 0xFFFF))
        fill16(words, splat(outsideBits ? Base + colour::kBlueAddition : Base));
    else
        storeWords<Base, colour::kRedAddition, colour::kBlueAddition>(words, isFrame,
                                                                      _mm_andnot_si128(isFrame, isOutside));
}

} // namespace sse
#endif

// A stretch of filled cells repainted: Base (ink or empty) plus the frame's
// red where the frame cell is 1, else the blue where the material cell is 0.
template <Word Base>
inline void paintRow(Word *words, const std::uint8_t *frame, const std::uint8_t *material, int n)
{
    int x = 0;
#if defined(__SSE2__)
    using namespace sse;
    const __m128i one = bytes(1), zero = _mm_setzero_si128();
    const __m128i inside = splat(Base), outside = splat(Base + colour::kBlueAddition);
    // 32 pixels of one colour at a time where they come so.
    for (; x + 32 <= n; x += 32) {
        const __m128i onFrame =
            _mm_or_si128(_mm_cmpeq_epi8(load(frame + x), one), _mm_cmpeq_epi8(load(frame + x + 16), one));
        const unsigned outsideBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load(material + x), zero))) |
                                     unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load(material + x + 16), zero))) << 16;
        if (_mm_movemask_epi8(onFrame) == 0 && (outsideBits == 0 || outsideBits == 0xFFFFFFFFu)) {
            const __m128i v = outsideBits ? outside : inside;
            fill16(words + x, v);
            fill16(words + x + 16, v);
        } else {
            paint16<Base>(words + x, frame + x, material + x);
            paint16<Base>(words + x + 16, frame + x + 16, material + x + 16);
        }
    }
    for (; x + 16 <= n; x += 16)
        paint16<Base>(words + x, frame + x, material + x);
#endif
    for (; x < n; ++x) {
        Word out = Base;
        if (frame[x] == 1)
            out += colour::kRedAddition;
        else if (material[x] == 0)
            out += colour::kBlueAddition;
        words[x] = out;
    }
}

#if defined(__SSE2__)
namespace sse {

// The 16 bits of `bits` as byte masks: byte i is 0xFF where bit i is set.
inline __m128i bitsToBytes(unsigned bits)
{
    __m128i v = _mm_cvtsi32_si128(int(bits));
    v = _mm_unpacklo_epi8(v, v);                         // b0 b0 b1 b1 ...
    v = _mm_unpacklo_epi16(v, v);                        // b0 x4, b1 x4, ...
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 0, 0));   // b0 x8, b1 x8
    const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    return _mm_cmpeq_epi8(_mm_and_si128(v, bit), bit);
}

// a where the mask byte is 0, b where it is 0xFF.
inline __m128i select(__m128i a, __m128i b, __m128i mask) { return _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, b), mask)); }

} // namespace sse
#endif

// The filled cells of a row repainted: every column x < n whose bit is set
// in `cells` (bit x % 64 of word x / 64) takes the ink `inkValue` and the
// word that paintRow gives it; the other columns keep their ink and word.
// The frame and material rows are read up to column `readable` (>= n),
// nothing is written at or past n.
template <Word Base>
inline void paintMaskedRow(Word *words, std::uint8_t *ink, std::uint8_t inkValue, const std::uint8_t *frame,
                           const std::uint8_t *material, const std::uint64_t *cells, int n, int readable)
{
    for (int k = 0; k * 64 < n; ++k) {
        if (~cells[k] == 0 && k * 64 + 64 <= n) { // whole words of filled cells at once
            int end = k + 1;
            while (end * 64 + 64 <= n && ~cells[end] == 0)
                ++end;
            paintRow<Base>(words + k * 64, frame + k * 64, material + k * 64, (end - k) * 64);
            std::memset(ink + k * 64, inkValue, std::size_t(end - k) * 64);
            k = end - 1;
            continue;
        }
        for (std::uint64_t word = cells[k]; word;) {
            const int g = std::countr_zero(word) / 16; // the next 16 columns with a filled cell
            const unsigned bits = unsigned(word >> (16 * g)) & 0xFFFFu;
            word &= ~(std::uint64_t(0xFFFF) << (16 * g));
            const int x = k * 64 + g * 16;
#if defined(__SSE2__)
            if (x + 16 <= n) {
                using namespace sse;
                if (bits == 0xFFFFu) { // the ink after the loads of the other planes' cells, whose addresses it may alias
                    paint16<Base>(words + x, frame + x, material + x);
                    store(ink + x, bytes(inkValue));
                    continue;
                }
                const __m128i filled = bitsToBytes(bits);
                alignas(16) Word painted[16];
                paint16<Base>(painted, frame + x, material + x);
                store(ink + x, select(load(ink + x), bytes(inkValue), filled));
                const __m128i lo = _mm_unpacklo_epi8(filled, filled), hi = _mm_unpackhi_epi8(filled, filled);
                const __m128i quads[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo),
                                          _mm_unpacklo_epi16(hi, hi), _mm_unpackhi_epi16(hi, hi)};
                store(words + x, select(load(words + x), load(painted), quads[0]));
                store(words + x + 4, select(load(words + x + 4), load(painted + 4), quads[1]));
                store(words + x + 8, select(load(words + x + 8), load(painted + 8), quads[2]));
                store(words + x + 12, select(load(words + x + 12), load(painted + 12), quads[3]));
                continue;
            }
            if (x + 16 <= readable) { // the row's last cells: their words reckoned 16 at a time, stored one by one
                alignas(16) Word painted[16];
                sse::paint16<Base>(painted, frame + x, material + x);
                const int count = n - x;
                if (bits == (1u << count) - 1) { // all of them: copied as a stretch
                    std::memcpy(words + x, painted, std::size_t(count) * sizeof(Word));
                    std::memset(ink + x, inkValue, std::size_t(count));
                    continue;
                }
                for (unsigned b = bits; b; b &= b - 1) {
                    const int i = std::countr_zero(b);
                    ink[x + i] = inkValue;
                    words[x + i] = painted[i];
                }
                continue;
            }
#endif
            for (unsigned b = bits; b; b &= b - 1) {
                const int at = x + std::countr_zero(b);
                ink[at] = inkValue;
                paintRow<Base>(words + at, frame + at, material + at, 1);
            }
        }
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
// the floating selection (floating cell 1) as kPrintsFloating. The rows are
// read up to 16 bytes past column n + 1.
template <Word kBlank, Word kPrints, Word kPrintsFloating>
inline void erodeRow(const std::uint8_t *a, const std::uint8_t *b, const std::uint8_t *c, const std::uint8_t *d,
                     const std::uint8_t *floating, Word *words, int n)
{
    int x = 0;
#if defined(__SSE2__)
    using namespace sse;
    const __m128i one = bytes(1);
    // a & b & c of this block and the next; the columns x .. x + 3 by shifts.
    const auto vertical = [&](int i) { return _mm_and_si128(_mm_and_si128(load(a + i), load(b + i)), load(c + i)); };
    __m128i cur = n >= 16 ? vertical(0) : _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        const __m128i next = vertical(x + 16);
        const __m128i s1 = _mm_or_si128(_mm_srli_si128(cur, 1), _mm_slli_si128(next, 15));
        const __m128i s2 = _mm_or_si128(_mm_srli_si128(cur, 2), _mm_slli_si128(next, 14));
        const __m128i s3 = _mm_or_si128(_mm_srli_si128(cur, 3), _mm_slli_si128(next, 13));
        __m128i p = _mm_and_si128(_mm_and_si128(cur, s1), _mm_and_si128(s2, s3));
        cur = next;
        p = _mm_and_si128(p, _mm_and_si128(_mm_and_si128(load(d + x), load(d + x + 1)), load(d + x + 2)));
        const __m128i printing = _mm_cmpeq_epi8(p, one);
        if (floating)
            storeWords<kBlank, kBlank ^ kPrints, kPrints ^ kPrintsFloating>(
                words + x, printing, _mm_and_si128(printing, _mm_cmpeq_epi8(load(floating + x), one)));
        else
            storeWords<kBlank, kBlank ^ kPrints>(words + x, printing);
    }
#endif
    for (; x < n; ++x) {
        const std::uint8_t p = a[x] & b[x] & c[x] & a[x + 1] & b[x + 1] & c[x + 1] & a[x + 2] & b[x + 2] & c[x + 2] &
                               a[x + 3] & b[x + 3] & c[x + 3] & d[x] & d[x + 1] & d[x + 2];
        words[x] = p ? (floating && floating[x] == 1 ? kPrintsFloating : kPrints) : kBlank;
    }
}

} // namespace velisto::rowkernels
