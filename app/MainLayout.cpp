#include "app/MainLayout.h"

#include "raster/Rounding.h"

namespace velisto {

MainLayout computeMainLayout(double panel3Height, int windowWidth)
{
    MainLayout l;
    // Control sizes are single-precision on the original platform.
    l.u = double(float(panel3Height / 8.0));
    // The hidden camera button adds no height.
    l.columnHeight = l.u + l.u + l.u;
    l.previewHeight = l.u + l.u;
    l.columnWidth = roundInt(windowWidth / 2.0);
    const double previewWidth = l.columnWidth;
    l.thumbnailSide = previewWidth > l.previewHeight ? l.previewHeight : previewWidth;
    return l;
}

} // namespace velisto
