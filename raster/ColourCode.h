#pragma once
// The design colour code: how ink, frame and the seal blank are painted into
// the design raster. Pixels are QImage::Format_RGBA8888, i.e. bytes R, G, B, A
// in memory; read as a little-endian 32-bit word that is $AABBGGRR.
#include <bit>
#include <cstdint>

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

// Frame wins over "outside": a frame pixel never carries the blue.
constexpr Word encode(bool ink, bool frame, bool inside)
{
    const Word base = ink ? kInk : kEmpty;
    if (frame)
        return base + kRedAddition;
    if (!inside)
        return base + kBlueAddition;
    return base;
}

// The same from plane cells (frame plane 1, material plane 0/1).
constexpr Word encodeCells(std::uint8_t inkCell, std::uint8_t frameCell, std::uint8_t materialCell)
{
    return encode(inkCell != 0, frameCell == 1, materialCell != 0);
}

} // namespace velisto::colour
