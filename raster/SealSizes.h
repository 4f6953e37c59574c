#pragma once
// The seal size list, raster sides, the size ladder and the two probes.
#include "raster/DesignState.h"

#include <QString>
#include <QStringList>

namespace velisto::seal {

constexpr int kSizeCount = 15;
constexpr int kDefaultSizeIndex = 1;

// The fifteen labels, index 0 to 14.
const QStringList &sizeLabels();

// True when the label names a square seal (begins with "角").
bool isSquareLabel(const QString &label);

// The seal size in millimetres: the label without a leading "角", read with
// '.' as decimal separator whatever the locale. Throws on a malformed label.
double sizeMm(const QString &label);

// Raster side for a size: Round(20 S) + 40.
int sideForMm(double mm);
int sideForIndex(int index);
// The seal size of a raster side: (side - 40) / 20 mm.
double mmForSide(int side);

// The typeface service's size value, 20 x S as a whole decimal number ("210").
QString sizeValueText(const QString &label);

// Nominal seal size of a raster of width w (the size ladder); the square
// steps apply only when `square` is true.
double ladder(int w, bool square);

// The ladder's result as a text key: "10.5", "12", ... (no prefix).
QString ladderKey(int w, bool square);

// Frame probe: the frame plane holds 1 at (Round(W / 2), 25).
bool waku_hanbetsu(const DesignState &s);
// Material kind probe: the material plane holds 1 at (35, 35): a square blank.
bool kakumaru_hanbetsu(const DesignState &s);

// Index of the size list whose side is `side` and whose kind is `square`;
// -1 when there is none.
int indexForSide(int side, bool square);

// Typeface and direction lists (labels and service codes).
const QStringList &typefaceLabels();
QString typefaceCode(int index); // "" outside 0..5
const QStringList &directionLabels();
QString directionCode(int index); // "" outside 0..2

} // namespace velisto::seal
