#pragma once
// The one guard for every picture that becomes the design raster: a picture
// wider or taller than the 601 x 601 planes is refused.
#include <QImage>
#include <QSize>
#include <optional>

namespace velisto {

bool fitsPlanes(const QSize &size);

// The picture in Format_RGBA8888 when it fits the planes and is not empty;
// nothing otherwise (the caller shows its own failure text).
std::optional<QImage> acceptDesignPicture(const QImage &picture);

} // namespace velisto
