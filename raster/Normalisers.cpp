#include "raster/Normalisers.h"

#include "raster/Bitmap.h"
#include "raster/RowKernels.h"

#include <algorithm>

namespace velisto {

using namespace colour;

void MyClearner(DesignState &s)
{
    QImage &bmp = s.bmp1;
    const int w = std::min(bmp.width(), kPlaneSide);
    const int h = std::min(bmp.height(), kPlaneSide);
    for (int y = 0; y < h; ++y)
        rowkernels::clearnerRow(rowWords(bmp, y), s.BmpAry1.row(y), s.BmpAryWaku.row(y), s.BmpAryInzai.row(y), w);
}

void MyClearner2(DesignState &s)
{
    QImage &bmp = s.bmp3;
    const int w = std::min(bmp.width(), kPlaneSide);
    const int h = std::min(bmp.height(), kPlaneSide);
    for (int y = 0; y < h; ++y)
        rowkernels::clearner2Row(rowWords(bmp, y), s.BmpAry3.row(y), s.BmpAry4.row(y), w);
}

} // namespace velisto
