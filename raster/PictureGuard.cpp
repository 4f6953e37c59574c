#include "raster/PictureGuard.h"

#include "raster/Bitmap.h"
#include "raster/Plane.h"

namespace velisto {

bool fitsPlanes(const QSize &size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kPlaneSide
        && size.height() <= kPlaneSide;
}

std::optional<QImage> acceptDesignPicture(const QImage &picture)
{
    if (picture.isNull() || !fitsPlanes(picture.size()))
        return std::nullopt;
    return toBitmapFormat(picture);
}

} // namespace velisto
