/*
 * Creates, clears, resizes and converts the bitmaps whose pixels the raster code reads as
 * $AABBGGRR words.
 */
#include "raster/Bitmap.h"

namespace velisto {

QImage makeBitmap(int width, int height, colour::Word fill)
{
    QImage image(width, height, kBitmapFormat);
    fillBitmap(image, fill);
    return image;
}

void fillBitmap(QImage &image, colour::Word fill)
{
    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < h; ++y) {
        colour::Word *row = rowWords(image, y);
        for (int x = 0; x < w; ++x)
            row[x] = fill;
    }
}

void setBitmapSize(QImage &image, int width, int height)
{
    // Same size and format keep the pixels; going from 100x100 to 100x101 gives a new, fully
    // transparent bitmap.
    if (image.width() == width && image.height() == height && image.format() == kBitmapFormat)
        return;
    image = makeBitmap(width, height, colour::kTransparent);
}

QImage toBitmapFormat(const QImage &image)
{
    // A bitmap already in the format comes back without conversion.
    if (image.format() == kBitmapFormat)
        return image;
    return image.convertToFormat(kBitmapFormat);
}

} // namespace velisto
