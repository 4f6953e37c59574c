#include "raster/PictureGuard.h"

#include "raster/Bitmap.h"
#include "raster/Plane.h"

namespace velisto {

namespace {
// The decoder's own allocation limit, in megabytes: far above a 601 x 601
// picture at 16 bits a channel (under 3 MB), far below what a forged header asks.
constexpr int kDecoderAllocationLimitMb = 16;
} // namespace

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

GuardedPicture readDesignPicture(QImageReader &reader)
{
    GuardedPicture result;
    const QSize size = reader.size();
    if (size.isValid() && !fitsPlanes(size)) {
        result.verdict = GuardedPicture::Verdict::Refused;
        return result;
    }
    reader.setAllocationLimit(kDecoderAllocationLimitMb);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        result.errorText = reader.errorString();
        result.error = reader.error();
        return result;
    }
    const std::optional<QImage> accepted = acceptDesignPicture(picture);
    if (!accepted) {
        result.verdict = GuardedPicture::Verdict::Refused;
        return result;
    }
    result.verdict = GuardedPicture::Verdict::Accepted;
    result.picture = *accepted;
    return result;
}

} // namespace velisto
