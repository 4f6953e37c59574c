#pragma once
// The design colour code: how ink, frame and the seal blank are painted into
// the design raster. Pixels are QImage::Format_RGBA8888, i.e. bytes R, G, B, A
// in memory; read as a little-endian 32-bit word that is $AABBGGRR.
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little,
              "pixel words assume a little-endian machine");

namespace velisto::colour {

using Word = std::uint32_t;

constexpr Word kEmpty = 0xFF000000u;        // empty, inside the blank
constexpr Word kInk = 0xFF00FF00u;          // ink, inside the blank
constexpr Word kRedAddition = 0x000000FFu;  // frame pixel
constexpr Word kBlueAddition = 0x00FF0000u; // outside the blank (never with red)
constexpr Word kOutside = kEmpty + kBlueAddition;
constexpr Word kInkOutside = kInk + kBlueAddition;
constexpr Word kFrame = kEmpty + kRedAddition;
constexpr Word kInkFrame = kInk + kRedAddition;
constexpr Word kInkAddition = kInk - kEmpty; // the additions lie on separate bits

// Selection overlay colours.
constexpr Word kOverlayLifted = 0xFF00FF00u;
constexpr Word kOverlaySelected = 0xFF888888u;
constexpr Word kTransparent = 0u;

constexpr std::uint8_t red(Word w) { return std::uint8_t(w); }
constexpr std::uint8_t green(Word w) { return std::uint8_t(w >> 8); }
constexpr std::uint8_t blue(Word w) { return std::uint8_t(w >> 16); }
constexpr std::uint8_t alpha(Word w) { return std::uint8_t(w >> 24); }

// Read-back thresholds.
constexpr bool isInk(Word w) { return green(w) > 128; }
constexpr bool isInside(Word w) { return blue(w) < 128; }
constexpr bool isFrame(Word w) { return red(w) > 128; }
constexpr bool isOverlaySelected(Word w) { return alpha(w) > 120; }

struct Decoded {
    bool ink;
    bool frame;
    bool inside;
};

constexpr Decoded decode(Word w) { return {isInk(w), isFrame(w), isInside(w)}; }

// The planes' cells as the code reads them: a frame pixel where the frame
// plane holds 1; outside the blank where the material plane holds 0 and the
// pixel is not on the frame (the frame wins: a frame pixel never carries the
// blue).
constexpr bool onFrame(std::uint8_t frameCell) { return frameCell == 1; }
constexpr bool outsideBlank(std::uint8_t frameCell, std::uint8_t materialCell)
{
    return materialCell == 0 && !onFrame(frameCell);
}

// The word of a pixel from its cells, `base` being its ink's word (kInk or
// kEmpty).
constexpr Word encodeOn(Word base, std::uint8_t frameCell, std::uint8_t materialCell)
{
    return base + (onFrame(frameCell) ? kRedAddition : 0) + (outsideBlank(frameCell, materialCell) ? kBlueAddition : 0);
}

// The same from plane cells (ink plane non-zero for ink).
constexpr Word encodeCells(std::uint8_t inkCell, std::uint8_t frameCell, std::uint8_t materialCell)
{
    return encodeOn(inkCell != 0 ? kInk : kEmpty, frameCell, materialCell);
}

// The same from the three tests.
constexpr Word encode(bool ink, bool frame, bool inside)
{
    return encodeOn(ink ? kInk : kEmpty, frame ? 1 : 0, inside ? 1 : 0);
}

#if defined(__SSE2__)
// The cell tests for 16 cells side by side: byte masks, 0xFF where the test holds.
namespace lanes {
inline __m128i onFrame(__m128i frameCells) { return _mm_cmpeq_epi8(frameCells, _mm_set1_epi8(1)); }
inline __m128i outsideBlank(__m128i onFrameMask, __m128i materialCells)
{
    return _mm_andnot_si128(onFrameMask, _mm_cmpeq_epi8(materialCells, _mm_setzero_si128()));
}
} // namespace lanes
#endif

} // namespace velisto::colour
