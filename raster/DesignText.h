#pragma once
// The design text: one letter per pixel of the design raster, one row of
// letters per raster row. What a pixel is (ink or empty; on the frame, inside
// or outside the blank) decides its letter.
namespace velisto::designtext {

inline constexpr char kInk = 'g';
inline constexpr char kEmpty = 'k';
inline constexpr char kInkFrame = 'y';
inline constexpr char kFrame = 'r';
inline constexpr char kInkOutside = 'l';
inline constexpr char kOutside = 'b';
inline constexpr char kAlphabet[] = "gkyrlb";

} // namespace velisto::designtext
