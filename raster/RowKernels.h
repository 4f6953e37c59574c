#pragma once
// Row kernels of the raster operations: one raster row against the same row
// of the planes (both stored row by row), 16 pixels at a time with SSE2 and
// a plain loop for the rest and for machines without it.
#include "raster/ColourCode.h"

#include <algorithm>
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
inline void words16(__m128i out[4], __m128i m1, __m128i m2 = _mm_setzero_si128(), __m128i m3 = _mm_setzero_si128())
{
    const __m128i r = channel<Base, X1, X2, X3, 0>(m1, m2, m3), g = channel<Base, X1, X2, X3, 1>(m1, m2, m3);
    const __m128i b = channel<Base, X1, X2, X3, 2>(m1, m2, m3), a = channel<Base, X1, X2, X3, 3>(m1, m2, m3);
    const __m128i rgLo = _mm_unpacklo_epi8(r, g), rgHi = _mm_unpackhi_epi8(r, g);
    const __m128i baLo = _mm_unpacklo_epi8(b, a), baHi = _mm_unpackhi_epi8(b, a);
    out[0] = _mm_unpacklo_epi16(rgLo, baLo);
    out[1] = _mm_unpackhi_epi16(rgLo, baLo);
    out[2] = _mm_unpacklo_epi16(rgHi, baHi);
    out[3] = _mm_unpackhi_epi16(rgHi, baHi);
}

template <Word Base, Word X1, Word X2 = 0, Word X3 = 0>
inline void storeWords(Word *out, __m128i m1, __m128i m2 = _mm_setzero_si128(), __m128i m3 = _mm_setzero_si128())
{
    __m128i v[4];
    words16<Base, X1, X2, X3>(v, m1, m2, m3);
    store(out, v[0]);
    store(out + 4, v[1]);
    store(out + 8, v[2]);
    store(out + 12, v[3]);
}

} // namespace sse
#endif

// The design normaliser's row: ink := green > 128, and the word rewritten in
// the design colour code from the ink, the frame (1) and the material (0 =
// outside the blank, unless on the frame). The rewrite is idempotent (a
// rewritten word keeps its ink), so a row of at least 16 pixels ends with
// one block over its last 16 pixels, some of them done twice, instead of a
// plain loop.
inline void clearnerRow(Word *words, std::uint8_t *ink, const std::uint8_t *frame, const std::uint8_t *material,
                        int n)
{
#if defined(__SSE2__)
    if (n >= 16) {
        using namespace sse;
        // Green > 128 as the low halfword (green:red) above 0x80FF: the
        // saturating difference is nonzero just then, and the high halfword
        // (alpha:blue) always saturates to 0. Narrowed (saturating, so
        // nonzero stays nonzero), the bytes are 1..127 for ink, 0 else.
        const __m128i inkFloor = splat(0xFFFF80FFu);
        const __m128i one = bytes(1), zero = _mm_setzero_si128();
        const auto above = [&](const Word *w) { return _mm_subs_epu16(load(w), inkFloor); };
        const auto block = [&](int x) {
            const Word *w = words + x; // the four vectors written out: the compiler need not unroll a loop
            const __m128i inkBytes = narrow(above(w), above(w + 4), above(w + 8), above(w + 12));
            store(ink + x, _mm_min_epu8(inkBytes, one));
            const __m128i inkMask = _mm_cmpgt_epi8(inkBytes, zero);
            const __m128i isFrame = colour::lanes::onFrame(load(frame + x));
            const __m128i isOutside = colour::lanes::outsideBlank(isFrame, load(material + x));
            storeWords<colour::kEmpty, colour::kInkAddition, colour::kRedAddition, colour::kBlueAddition>(
                words + x, inkMask, isFrame, isOutside);
        };
        int x = 0;
        for (; x + 16 <= n; x += 16)
            block(x);
        if (x < n)
            block(n - 16);
        return;
    }
#endif
    for (int x = 0; x < n; ++x) {
        const bool isInkPixel = colour::isInk(words[x]);
        ink[x] = std::uint8_t(isInkPixel);
        words[x] = colour::encodeOn(isInkPixel ? colour::kInk : colour::kEmpty, frame[x], material[x]);
    }
}

// The selection normaliser's row: selected := alpha > 120 into both
// selection planes, the overlay word rewritten selected grey or transparent.
// Idempotent as well (grey is selected, transparent is not), so a row ends
// the same way, with 8 pixels. 32 pixels a turn, so that each plane's two
// stores come side by side (stores to one cache line in a row retire faster
// than stores that alternate between lines).
inline void clearner2Row(Word *words, std::uint8_t *selection, std::uint8_t *floating, int n)
{
#if defined(__SSE2__)
    if (n >= 16) {
        using namespace sse;
        const __m128i threshold = _mm_set1_epi32(120), one = bytes(1), grey = splat(colour::kOverlaySelected);
        // Four words rewritten grey or 0, and returned.
        const auto rewrite = [&](Word *w) {
            const __m128i out = _mm_and_si128(_mm_cmpgt_epi32(_mm_srli_epi32(load(w), 24), threshold), grey);
            store(w, out);
            return out;
        };
        // Sixteen words rewritten; their cells returned (grey and 0 narrow
        // to 0x80 and 0, capped at 1).
        const auto words16 = [&](Word *w) {
            const __m128i a = rewrite(w), b = rewrite(w + 4), c = rewrite(w + 8), d = rewrite(w + 12);
            return _mm_min_epu8(narrow(a, b, c, d), one);
        };
        // Eight pixels, for the end of a row: the cells in the low 8 bytes.
        const auto block8 = [&](int x) {
            const __m128i a = rewrite(words + x), b = rewrite(words + x + 4);
            const __m128i halves = _mm_packs_epi32(a, b);
            const __m128i cells = _mm_min_epu8(_mm_packs_epi16(halves, halves), one);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(selection + x), cells);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(floating + x), cells);
        };
        int x = 0;
        for (; x + 32 <= n; x += 32) {
            const __m128i lo = words16(words + x), hi = words16(words + x + 16);
            store(selection + x, lo);
            store(selection + x + 16, hi);
            store(floating + x, lo);
            store(floating + x + 16, hi);
        }
        if (x + 16 <= n) {
            const __m128i cells = words16(words + x);
            store(selection + x, cells);
            store(floating + x, cells);
            x += 16;
        }
        if (x + 8 <= n) {
            block8(x);
            x += 8;
        }
        if (x < n)
            block8(n - 8); // n >= 16: within the row
        return;
    }
#endif
    for (int x = 0; x < n; ++x) {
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
    const __m128i isFrame = colour::lanes::onFrame(load(frame));
    const __m128i isOutside = colour::lanes::outsideBlank(isFrame, load(material));
    const int frameBits = _mm_movemask_epi8(isFrame), outsideBits = _mm_movemask_epi8(isOutside);
    if (frameBits == 0 && (outsideBits == 0 || outsideBits == 0xFFFF))
        fill16(words, splat(colour::encodeOn(Base, 0, outsideBits ? 0 : 1)));
    else
        storeWords<Base, colour::kRedAddition, colour::kBlueAddition>(words, isFrame, isOutside);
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
    const __m128i inside = splat(colour::encodeOn(Base, 0, 1)), outside = splat(colour::encodeOn(Base, 0, 0));
    // 32 pixels of one colour at a time where they come so: off the frame,
    // and all inside the blank or all outside.
    for (; x + 32 <= n; x += 32) {
        const __m128i frameLo = colour::lanes::onFrame(load(frame + x));
        const __m128i frameHi = colour::lanes::onFrame(load(frame + x + 16));
        const unsigned outsideBits =
            unsigned(_mm_movemask_epi8(colour::lanes::outsideBlank(frameLo, load(material + x)))) |
            unsigned(_mm_movemask_epi8(colour::lanes::outsideBlank(frameHi, load(material + x + 16)))) << 16;
        if (_mm_movemask_epi8(_mm_or_si128(frameLo, frameHi)) == 0 && (outsideBits == 0 || outsideBits == 0xFFFFFFFFu)) {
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
    if (x < n && n >= 16) { // the last 16 again: the same words
        paint16<Base>(words + n - 16, frame + n - 16, material + n - 16);
        return;
    }
#endif
    for (; x < n; ++x)
        words[x] = colour::encodeOn(Base, frame[x], material[x]);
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

// paintRow's words of 16 pixels, in registers.
template <Word Base>
inline void paintedWords(__m128i v[4], const std::uint8_t *frame, const std::uint8_t *material)
{
    const __m128i isFrame = colour::lanes::onFrame(load(frame));
    words16<Base, colour::kRedAddition, colour::kBlueAddition>(v, isFrame, colour::lanes::outsideBlank(isFrame, load(material)));
}

// Fewer than 16 pixels of paintRow, len of them (1..15): their words
// reckoned 16 at a time, in registers, and stored by 8, 4, 2 and 1; the ink
// cells set by two overlapping stores. The frame and material cells are
// read 16 from `frame` and `material`.
template <Word Base>
inline void paintShort(Word *words, std::uint8_t *ink, std::uint8_t inkValue, const std::uint8_t *frame,
                       const std::uint8_t *material, int len)
{
    __m128i v[4];
    paintedWords<Base>(v, frame, material);
    Word *w = words;
    __m128i a = v[0], b = v[1];
    if (len & 8) {
        store(w, v[0]);
        store(w + 4, v[1]);
        w += 8;
        a = v[2];
        b = v[3];
    }
    if (len & 4) {
        store(w, a);
        w += 4;
        a = b;
    }
    if (len & 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w), a);
        w += 2;
        a = _mm_srli_si128(a, 8);
    }
    if (len & 1)
        *w = Word(_mm_cvtsi128_si32(a));
    const std::uint64_t inks = 0x0101010101010101u * inkValue;
    if (len >= 8) {
        std::memcpy(ink, &inks, 8);
        std::memcpy(ink + len - 8, &inks, 8);
    } else if (len >= 4) {
        std::memcpy(ink, &inks, 4);
        std::memcpy(ink + len - 4, &inks, 4);
    } else if (len >= 2) {
        std::memcpy(ink, &inks, 2);
        std::memcpy(ink + len - 2, &inks, 2);
    } else {
        ink[0] = inkValue;
    }
}

// 16 pixels of which those whose bit is set in `bits` are filled as by
// paintShort; the others keep their ink and word (read and written back).
template <Word Base>
inline void paintMasked16(Word *words, std::uint8_t *ink, std::uint8_t inkValue, const std::uint8_t *frame,
                          const std::uint8_t *material, unsigned bits)
{
    __m128i v[4];
    paintedWords<Base>(v, frame, material);
    const __m128i filled = bitsToBytes(bits);
    store(ink, select(load(ink), bytes(inkValue), filled));
    const __m128i lo = _mm_unpacklo_epi8(filled, filled), hi = _mm_unpackhi_epi8(filled, filled);
    store(words, select(load(words), v[0], _mm_unpacklo_epi16(lo, lo)));
    store(words + 4, select(load(words + 4), v[1], _mm_unpackhi_epi16(lo, lo)));
    store(words + 8, select(load(words + 8), v[2], _mm_unpacklo_epi16(hi, hi)));
    store(words + 12, select(load(words + 12), v[3], _mm_unpackhi_epi16(hi, hi)));
}

} // namespace sse
#endif

// The columns from..to-1 of a row filled: the ink `inkValue` and the word
// that paintRow gives them. The frame and material rows are read up to
// column `readable` (>= to).
template <Word Base>
inline void paintSpan(Word *words, std::uint8_t *ink, std::uint8_t inkValue, const std::uint8_t *frame,
                      const std::uint8_t *material, int from, int to, int readable)
{
    const int len = to - from;
#if defined(__SSE2__)
    using namespace sse;
    if (len >= 16) {
        paintRow<Base>(words + from, frame + from, material + from, len);
        if (len >= 64) {
            std::memset(ink + from, inkValue, std::size_t(len));
        } else {
            const __m128i v = bytes(inkValue);
            for (int x = from; x + 16 <= to; x += 16)
                store(ink + x, v);
            store(ink + to - 16, v);
        }
        return;
    }
    if (from + 16 <= readable) {
        paintShort<Base>(words + from, ink + from, inkValue, frame + from, material + from, len);
        return;
    }
#endif
    (void)readable;
    for (int x = from; x < to; ++x) {
        ink[x] = inkValue;
        paintRow<Base>(words + x, frame + x, material + x, 1);
    }
}

// The filled cells of a row repainted: every column x < n whose bit is set
// in `cells` (bit x % 64 of word x / 64) takes the ink `inkValue` and the
// word that paintRow gives it; the other columns keep their ink and word.
// A run at a time, but where a run ends within the 16 columns (from a
// multiple of 16) that hold its start, those 16 columns with all the runs
// they hold (a cell painted twice gets the same ink and word). The frame and
// material rows are read up to column `readable` (>= n), nothing is written
// at or past n.
template <Word Base>
inline void paintMaskedRow(Word *words, std::uint8_t *ink, std::uint8_t inkValue, const std::uint8_t *frame,
                           const std::uint8_t *material, const std::uint64_t *cells, int n, int readable)
{
    const int count = (n + 63) / 64;
    int x = 0; // the columns below x are done
    while (x < n) {
        // The next filled column at or after x.
        int k = x / 64;
        std::uint64_t rest = cells[k] & (~std::uint64_t(0) << (x % 64));
        while (rest == 0) {
            if (++k >= count)
                return;
            rest = cells[k];
        }
        const int from = k * 64 + std::countr_zero(rest);
        if (from >= n)
            return;
#if defined(__SSE2__)
        // A run that ends within its group of 16, the group at once.
        const int group = from & ~15;
        if (group + 16 <= n) {
            const unsigned bits = unsigned(cells[group / 64] >> (group % 64)) & 0xFFFFu;
            if ((bits >> (from % 16)) != (0xFFFFu >> (from % 16))) {
                sse::paintMasked16<Base>(words + group, ink + group, inkValue, frame + group, material + group, bits);
                x = group + 16;
                continue;
            }
        }
#endif
        // Its run ends at the first unset bit after it.
        std::uint64_t gaps = ~cells[k] & (~std::uint64_t(0) << (from % 64));
        while (gaps == 0 && k + 1 < count)
            gaps = ~cells[++k];
        const int end = gaps == 0 ? n : std::min(n, k * 64 + std::countr_zero(gaps));
        paintSpan<Base>(words, ink, inkValue, frame, material, from, end, readable);
        x = end;
    }
}

// A row's cells as a bit row: bit x % 64 of word x / 64 stands for column x.
// `lanes(x)` gives the bits of the 16 cells from column x and may read up to
// column `readable` (>= n); `cell(x)` gives one cell's bit. Where the last 16
// cells would reach past `readable`, the 16 before it are read again. Bits
// at and past n are 0; `word(k, bits)` takes each word.
template <typename Lanes, typename Cell, typename Word64>
inline void rowBits(int n, int readable, Lanes lanes, Cell cell, Word64 word)
{
    for (int k = 0; 64 * k < n; ++k) {
        std::uint64_t bits = 0;
#if defined(__SSE2__)
        if (64 * k + 64 <= n && 64 * k + 64 <= readable) {
#pragma GCC unroll 4
            for (int g = 0; g < 4; ++g)
                bits |= std::uint64_t(lanes(64 * k + 16 * g)) << 16 * g;
            word(k, bits);
            continue;
        }
#endif
        for (int g = 0; g < 4 && 64 * k + 16 * g < n; ++g) {
            const int x0 = 64 * k + 16 * g;
            std::uint32_t m = 0;
#if defined(__SSE2__)
            if (x0 + 16 <= readable)
                m = lanes(x0);
            else if (readable >= 16)
                m = lanes(readable - 16) >> (x0 - (readable - 16));
            else
#endif
                for (int x = x0; x < std::min(n, x0 + 16); ++x)
                    m |= std::uint32_t(cell(x)) << (x - x0);
            if (n - x0 < 16)
                m &= (1u << (n - x0)) - 1;
            bits |= std::uint64_t(m) << 16 * g;
        }
        word(k, bits);
    }
}

} // namespace velisto::rowkernels
