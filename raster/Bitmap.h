#pragma once
// Small helpers for the 32-bit bitmaps of the design (QImage, Format_RGBA8888).
#include "raster/ColourCode.h"

#include <QImage>

namespace velisto {

constexpr QImage::Format kBitmapFormat = QImage::Format_RGBA8888;

// A new bitmap of the given size with every pixel set to `fill` (a $AABBGGRR word).
QImage makeBitmap(int width, int height, colour::Word fill = colour::kTransparent);

// Sets every pixel of the bitmap to `fill`, keeping its size.
void fillBitmap(QImage &image, colour::Word fill);

// Resizes the bitmap; a bitmap whose size changes loses its pixels (all 0).
void setBitmapSize(QImage &image, int width, int height);

// The bitmap converted to Format_RGBA8888 (loaded pictures often come as ARGB32).
QImage toBitmapFormat(const QImage &image);

inline colour::Word *rowWords(QImage &image, int y)
{
    return reinterpret_cast<colour::Word *>(image.scanLine(y));
}
inline const colour::Word *rowWords(const QImage &image, int y)
{
    return reinterpret_cast<const colour::Word *>(image.constScanLine(y));
}
// The rows of a bitmap reached from one detach of the image, rather than
// one a row as scanLine does: for loops over every row.
class BitmapRows {
public:
    explicit BitmapRows(QImage &image) : bits_(image.bits()), bytesPerLine_(image.bytesPerLine()) {}
    colour::Word *operator[](int y) const { return reinterpret_cast<colour::Word *>(bits_ + y * bytesPerLine_); }

private:
    uchar *bits_;
    qsizetype bytesPerLine_;
};

inline colour::Word wordAt(const QImage &image, int x, int y) { return rowWords(image, y)[x]; }
inline void setWordAt(QImage &image, int x, int y, colour::Word w) { rowWords(image, y)[x] = w; }

} // namespace velisto
