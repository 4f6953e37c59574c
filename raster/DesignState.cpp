/*
 * Resets the design: the six byte planes are zeroed, a 250 x 250 raster is made in colour::kEmpty,
 * and the other four bitmaps are sized from it.
 */
#include "raster/DesignState.h"

#include "raster/Bitmap.h"

namespace velisto {

void DesignState::create()
{
    for (Plane *p : {&BmpAry1, &BmpAry3, &BmpAry4, &BmpAryHori, &BmpAryWaku, &BmpAryInzai})
        p->fill(0);
    bmp1 = makeBitmap(250, 250, colour::kEmpty);
    // These read the raster's size, so they must come after it.
    bmp3 = makeBitmap(bmp1.width(), bmp1.height());
    bmp1bak = makeBitmap(bmp1.width(), bmp1.height());
    bmp1prebak = makeBitmap(bmp1.width(), bmp1.height());
    bmp5 = makeBitmap(bmp1.width(), bmp1.height());
    previewmode = 0;
    transform = TransformState{};
}

} // namespace velisto
