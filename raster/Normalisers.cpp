#include "raster/Normalisers.h"

#include "raster/Bitmap.h"
#include "raster/RowKernels.h"

#include <algorithm>

namespace velisto {

using namespace colour;

namespace {

// Calls row(words, y) for each raster row inside the planes, the words
// reached from one detach of the image rather than one per row.
template <typename Row>
void forEachRow(QImage &bmp, Row &&row)
{
    const int w = std::min(bmp.width(), kPlaneSide);
    const int h = std::min(bmp.height(), kPlaneSide);
    if (w <= 0 || h <= 0)
        return;
    const BitmapRows rows(bmp);
    for (int y = 0; y < h; ++y)
        row(rows[y], y, w);
}

} // namespace

void MyClearner(DesignState &s)
{
    forEachRow(s.bmp1, [&](Word *words, int y, int w) {
        rowkernels::clearnerRow(words, s.BmpAry1.row(y), s.BmpAryWaku.row(y), s.BmpAryInzai.row(y), w);
    });
}

void MyClearner2(DesignState &s)
{
    forEachRow(s.bmp3, [&](Word *words, int y, int w) {
        rowkernels::clearner2Row(words, s.BmpAry3.row(y), s.BmpAry4.row(y), w);
    });
}

} // namespace velisto
