#include "raster/Preview.h"

#include "raster/Bitmap.h"
#include "raster/DesignText.h"
#include "raster/RowKernels.h"
#include "raster/SealSizes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velisto {

namespace {

using colour::Word;

// The printing map runs on bit rows: bit x % 64 of word x / 64 is column x,
// 1 where the pixel prints. Every bit row ends in 1s (outside the raster
// everything prints) up to one whole word past the last column, so that the
// erosion reads its neighbour word without a test.
int bitWords(int w) { return (w + 63) / 64 + 1; }

// The printing row: prints := (ink = 1) with a frame, (ink != 1) without; the
// floating selection (with the panel shown) counts as ink; never outside the
// blank; always on the frame. Written as 0/1 into the carve map `hori` and
// as bits into `bits`; with Floating the floating cells (= 1) also as bits
// into `floatBits`. The word of column n - 1 gets 1s from column n on (0s in
// `floatBits`); the words after it are left as they are.
template <bool Frame, bool Floating>
void printingBits(const std::uint8_t *ink, const std::uint8_t *floating, const std::uint8_t *material,
                  const std::uint8_t *frame, std::uint8_t *hori, std::uint64_t *bits, std::uint64_t *floatBits, int n)
{
#if defined(__SSE2__)
    if (n >= 16) {
        using namespace rowkernels::sse;
        const __m128i one = bytes(1), zero = _mm_setzero_si128();
        // 16 pixels from column `at`: the carve-map cells stored, the
        // printing and the floating masks returned as bits.
        const auto block = [&](int at, unsigned &floatMask) {
            __m128i p = _mm_cmpeq_epi8(load(ink + at), one); // ink = 1
            if constexpr (Floating) { // ink or floating; without a frame inverted below
                const __m128i f = _mm_cmpeq_epi8(load(floating + at), one);
                floatMask = unsigned(_mm_movemask_epi8(f));
                p = _mm_or_si128(p, f);
            }
            if constexpr (!Frame)
                p = _mm_xor_si128(p, _mm_set1_epi8(char(0xFF)));
            p = _mm_andnot_si128(_mm_cmpeq_epi8(load(material + at), zero), p);
            p = _mm_or_si128(p, colour::lanes::onFrame(load(frame + at)));
            store(hori + at, _mm_and_si128(p, one));
            return unsigned(_mm_movemask_epi8(p));
        };
        // Whole words into the bit rows, so that the erosion's word loads
        // read from one store each.
        unsigned f = 0;
        int x = 0;
        for (; x + 64 <= n; x += 64) {
            std::uint64_t word = 0, floatWord = 0;
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                word |= std::uint64_t(block(x + 16 * k, f)) << 16 * k;
                if constexpr (Floating)
                    floatWord |= std::uint64_t(f) << 16 * k;
            }
            bits[x / 64] = word;
            if constexpr (Floating)
                floatBits[x / 64] = floatWord;
        }
        std::uint64_t word = 0, floatWord = 0; // the last word, under 64 columns
        for (; x + 16 <= n; x += 16) {
            word |= std::uint64_t(block(x, f)) << (x & 63);
            if constexpr (Floating)
                floatWord |= std::uint64_t(f) << (x & 63);
        }
        if ((x & 63) != 0 || x < n) {
            if (x < n) { // the last 16 columns again (the same carve-map cells), the new ones kept
                const int fresh = n - x;
                word |= std::uint64_t(block(n - 16, f) >> (16 - fresh)) << (x & 63);
                if constexpr (Floating)
                    floatWord |= std::uint64_t(f >> (16 - fresh)) << (x & 63);
                x = n;
            }
            if ((x & 63) != 0) // past the last column everything prints
                word |= ~std::uint64_t(0) << (x & 63);
            bits[(x - 1) / 64] = word;
            if constexpr (Floating)
                floatBits[(x - 1) / 64] = floatWord;
        }
        return;
    }
#endif
    for (int j = 0; 64 * j < n; ++j) {
        std::uint64_t word = ~std::uint64_t(0), floatWord = 0;
        for (int x = 64 * j; x < std::min(n, 64 * j + 64); ++x) {
            std::uint8_t p = Frame ? std::uint8_t(ink[x] == 1) : std::uint8_t(ink[x] != 1);
            if constexpr (Floating) {
                const bool f = floating[x] == 1;
                floatWord |= std::uint64_t(f) << (x % 64);
                if (Frame)
                    p |= std::uint8_t(f);
                else
                    p &= std::uint8_t(!f);
            }
            p &= std::uint8_t(material[x] != 0);
            p |= std::uint8_t(colour::onFrame(frame[x]));
            hori[x] = p;
            word &= ~(std::uint64_t(p ^ 1) << (x % 64));
        }
        bits[j] = word;
        if constexpr (Floating)
            floatBits[j] = floatWord;
    }
}

#if defined(__SSE2__)
// Eight words per byte value: bit i of the byte picks One (else Zero) for word i.
template <Word Zero, Word One>
struct ByteWords {
    alignas(64) Word words[256][8];
};
template <Word Zero, Word One>
constexpr ByteWords<Zero, One> makeByteWords()
{
    ByteWords<Zero, One> t{};
    for (int v = 0; v < 256; ++v)
        for (int i = 0; i < 8; ++i)
            t.words[v][i] = (v >> i) & 1 ? One : Zero;
    return t;
}
template <Word Zero, Word One>
inline constexpr ByteWords<Zero, One> kByteWords = makeByteWords<Zero, One>();

// Four words per byte value v = printing bits | printing floating bits << 4:
// word i is Floating where bit 4 + i is set, else Prints where bit i is set,
// else Blank.
template <Word Blank, Word Prints, Word Floating>
struct NibbleWords {
    alignas(64) Word words[256][4];
};
template <Word Blank, Word Prints, Word Floating>
constexpr NibbleWords<Blank, Prints, Floating> makeNibbleWords()
{
    NibbleWords<Blank, Prints, Floating> t{};
    for (int v = 0; v < 256; ++v)
        for (int i = 0; i < 4; ++i)
            t.words[v][i] = (v >> (4 + i)) & 1 ? Floating : (v >> i) & 1 ? Prints : Blank;
    return t;
}
template <Word Blank, Word Prints, Word Floating>
inline constexpr NibbleWords<Blank, Prints, Floating> kNibbleWords = makeNibbleWords<Blank, Prints, Floating>();

// The words of 8 k pixels from their printing bits and the bits of the
// printing floating pixels (a subset), 8 at a time.
template <Word kBlank, Word kPrints, Word kPrintsFloating, bool Floating>
inline void expandBytes(std::uint64_t prints, std::uint64_t printsFloating, Word *out, int k)
{
    using namespace rowkernels::sse;
    const auto put = [](Word *to, const Word *from) {
        store(to, _mm_load_si128(reinterpret_cast<const __m128i *>(from)));
    };
    if (Floating && printsFloating != 0) {
        // Per byte the printing and the floating bits of four pixels: the
        // first four of each eight, and the last four.
        constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0Full;
        const std::uint64_t first = (prints & kLow) | ((printsFloating & kLow) << 4);
        const std::uint64_t last = ((prints >> 4) & kLow) | (printsFloating & ~kLow);
        const auto &t = kNibbleWords<kBlank, kPrints, kPrintsFloating>.words;
#pragma GCC unroll 8
        for (int i = 0; i < k; ++i) {
            put(out + 8 * i, t[(first >> 8 * i) & 0xFF]);
            put(out + 8 * i + 4, t[(last >> 8 * i) & 0xFF]);
        }
    } else {
        const auto &t = kByteWords<kBlank, kPrints>.words;
#pragma GCC unroll 8
        for (int i = 0; i < k; ++i) {
            const Word *e = t[(prints >> 8 * i) & 0xFF];
            put(out + 8 * i, e);
            put(out + 8 * i + 4, e + 4);
        }
    }
}
#endif

// The words of up to 64 pixels from their printing bits and the bits of the
// printing floating pixels (a subset).
template <Word kBlank, Word kPrints, Word kPrintsFloating, bool Floating>
inline void expandWords(std::uint64_t prints, std::uint64_t printsFloating, Word *out, int n)
{
    int x = 0;
#if defined(__SSE2__)
    if (n == 64) {
        if (prints == 0) { // a run of blank pixels, common on a seal
            const __m128i blank = rowkernels::sse::splat(kBlank);
#pragma GCC unroll 16
            for (int i = 0; i < 64; i += 4)
                rowkernels::sse::store(out + i, blank);
            return;
        }
        expandBytes<kBlank, kPrints, kPrintsFloating, Floating>(prints, printsFloating, out, 8);
        return;
    }
    expandBytes<kBlank, kPrints, kPrintsFloating, Floating>(prints, printsFloating, out, n / 8);
    x = n & ~7;
#endif
    for (; x < n; ++x)
        out[x] = (prints >> x) & 1 ? ((printsFloating >> x) & 1 ? kPrintsFloating : kPrints) : kBlank;
}

// The reach erosion's row: with a, b, c, d the printing bit rows y - 1 .. y + 2,
// pixel x prints when a, b and c print over columns x - 1 .. x + 2 and d over
// x - 1 .. x + 1 (column -1 prints). Written as kPrints / kBlank, a printing
// floating pixel (bit of `floating`) as kPrintsFloating.
template <Word kBlank, Word kPrints, Word kPrintsFloating, bool Floating>
void erodeBits(const std::uint64_t *a, const std::uint64_t *b, const std::uint64_t *c, const std::uint64_t *d,
               const std::uint64_t *floating, Word *out, int n)
{
    // v = a & b & c, e = v & d: pixel x prints when e holds over x - 1 ..
    // x + 1 and v at x + 2.
    std::uint64_t v = a[0] & b[0] & c[0], e = v & d[0], ePrev = ~std::uint64_t(0);
    for (int j = 0; 64 * j < n; ++j) {
        const std::uint64_t vNext = a[j + 1] & b[j + 1] & c[j + 1], eNext = vNext & d[j + 1];
        const std::uint64_t prints = ((e << 1) | (ePrev >> 63)) & e & ((e >> 1) | (eNext << 63)) &
                                     ((v >> 2) | (vNext << 62));
        expandWords<kBlank, kPrints, kPrintsFloating, Floating>(prints, Floating ? prints & floating[j] : 0,
                                                                out + 64 * j, std::min(64, n - 64 * j));
        v = vNext;
        ePrev = e;
        e = eNext;
    }
}

template <bool Frame, bool Floating>
void previewRows(DesignState &s, int w, int h)
{
    // One pass over the rows. A non-printing pixel q clears q + d for the 15
    // offsets d (dx, dy in -2..1 without (-2, -2)), so pixel p stays printing
    // exactly when every p - d inside the raster prints: columns x-1..x+2 over
    // rows y-1..y+2 without the cell (x+2, y+2). The printing map of rows
    // y-1..y+2 is kept in a ring of four bit rows (with the floating cells of
    // the same rows beside it); outside the raster everything prints (nothing
    // is taken off). Each row's printing map also goes into the carve map as
    // it is made.
    constexpr int kRing = 4;
    const int words = bitWords(w);
    thread_local std::vector<std::uint64_t> ring;
    ring.assign(std::size_t(2 * kRing) * words, ~std::uint64_t(0));
    const auto bitRow = [&](int y) { return ring.data() + std::size_t((y + kRing) % kRing) * words; };
    const auto floatRow = [&](int y) { return bitRow(y) + std::size_t(kRing) * words; };
    const auto makeRow = [&](int y) {
        if (y >= h) {
            std::fill_n(bitRow(y), words, ~std::uint64_t(0));
            return;
        }
        printingBits<Frame, Floating>(s.BmpAry1.row(y), Floating ? s.BmpAry4.row(y) : nullptr, s.BmpAryInzai.row(y),
                                      s.BmpAryWaku.row(y), s.BmpAryHori.row(y), bitRow(y), floatRow(y), w);
    };
    makeRow(0); // row -1 is all ones already
    makeRow(1);
    const BitmapRows out(s.bmp5);
    for (int y = 0; y < h; ++y) {
        makeRow(y + 2);
        using namespace previewcolour;
        erodeBits<kBlank, kPrints, kPrintsFloating, Floating>(bitRow(y - 1), bitRow(y), bitRow(y + 1), bitRow(y + 2),
                                                              floatRow(y), out[y], w);
    }
}

} // namespace

void preview(DesignState &s, bool panel4Visible)
{
    const int w = std::min(s.bmp1.width(), kPlaneSide);
    const int h = std::min(s.bmp1.height(), kPlaneSide);
    setBitmapSize(s.bmp5, std::max(w, 0), std::max(h, 0));
    if (w <= 0 || h <= 0)
        return;

    if (seal::waku_hanbetsu(s))
        panel4Visible ? previewRows<true, true>(s, w, h) : previewRows<true, false>(s, w, h);
    else
        panel4Visible ? previewRows<false, true>(s, w, h) : previewRows<false, false>(s, w, h);
}

QStringList bmptostr(const DesignState &s)
{
    const int w = std::min(s.bmp3.width(), kPlaneSide);
    const int h = std::min(s.bmp3.height(), kPlaneSide);
    QStringList lines;
    lines.reserve(std::max(h, 0));
    QString line;
    for (int y = 0; y < h; ++y) {
        line.resize(w);
        QChar *out = line.data();
        for (int x = 0; x < w; ++x) {
            const bool ink = s.BmpAry1(x, y) == 1;
            char letter = ink ? designtext::kInk : designtext::kEmpty;
            if (s.BmpAryWaku(x, y) == 1)
                letter = ink ? designtext::kInkFrame : designtext::kFrame;
            if (s.BmpAryInzai(x, y) == 0)
                letter = ink ? designtext::kInkOutside : designtext::kOutside;
            out[x] = QLatin1Char(letter);
        }
        lines << line;
    }
    return lines;
}

} // namespace velisto
