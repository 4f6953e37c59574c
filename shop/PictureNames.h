#pragma once
// The names in the store's picture folder. "N.png" holds the picture of
// order N; "N.png.tmp" is one being written, put in place by a rename once
// it is whole (a crash between the write and the rename leaves it behind).
// A name counts for numbering only when it begins with a digit: "12.png",
// "12.png.tmp" and "12x" count 12, " 12.png" and "\n12" count nothing.
#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>

namespace velisto::shopserver {

using OrderNumber = qint64;

// The number at the head of a text: its leading decimal digits, the largest
// number when they name a larger one (so that such a number counts as taken
// and the store never numbers past it by wrapping); nothing when the text
// does not begin with a digit.
std::optional<OrderNumber> leadingNumber(std::string_view text);

// The number a picture name claims: what leadingNumber reads.
inline std::optional<OrderNumber> pictureNumber(std::string_view name) { return leadingNumber(name); }

// Whether the name is a picture left half written: digits, then ".png.tmp"
// and anything after it.
bool isUnfinishedPicture(std::string_view name);

std::string pictureName(OrderNumber number);
std::string unfinishedPictureName(OrderNumber number);

} // namespace velisto::shopserver
