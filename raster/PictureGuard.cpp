/*
 * Guards each picture that becomes the design raster: readDesignPicture refuses an oversize
 * header, sets the process-wide decoder limit, decodes, then checks the decoded size again and
 * converts it to the bitmap format.
 */
#include "raster/PictureGuard.h"

#include "raster/Bitmap.h"
#include "raster/Plane.h"

#include <mutex>

namespace velisto {

void setPictureAllocationLimit()
{
    static std::once_flag once;
    // The limit is in megabytes: 100,000,000 pixels at 8 bytes is 800,000,000 bytes, 762 after
    // integer division; call_once sets it once, even across threads.
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(kMaxPicturePixels * 8 / (1024 * 1024))); });
}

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
    // A header that gives no size passes here and is checked after decoding.
    if (size.isValid() && !fitsPlanes(size)) {
        result.verdict = GuardedPicture::Verdict::Refused;
        return result;
    }
    setPictureAllocationLimit();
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
