/*
 * Builds small red-on-white PNG impressions of design pictures and keeps them per order number.
 * impressionPng decodes each pixel of a design picture into three DesignState planes, runs preview
 * on that state, then scales bmp5 to `side` and writes it through a 16-shade palette.
 * ImpressionCache looks an order up under its mutex, draws a missing one from the store's picture
 * outside the lock, and keeps at most capacity_ pictures, dropping the oldest arrival first.
 */
#include "shop/Impressions.h"

#include "raster/ColourCode.h"
#include "raster/DesignState.h"
#include "raster/Preview.h"

#include <QBuffer>

#include <memory>

namespace velisto::shopserver {

QByteArray impressionPng(const QImage &picture, int side)
{
    if (picture.isNull() || picture.width() > kPlaneSide || picture.height() > kPlaneSide)
        return {};
    // The planes read back from the colour code, then the impression preview
    // the application shows for the same design.
    auto s = std::make_unique<DesignState>();
    s->create();
    s->bmp1 = picture.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < s->bmp1.height(); ++y) {
        const auto *line = reinterpret_cast<const colour::Word *>(s->bmp1.constScanLine(y));
        for (int x = 0; x < s->bmp1.width(); ++x) {
            const colour::Decoded d = colour::decode(line[x]);
            s->BmpAry1(x, y) = d.ink ? 1 : 0;
            s->BmpAryWaku(x, y) = d.frame ? 1 : 0;
            s->BmpAryInzai(x, y) = d.inside ? 1 : 0;
        }
    }
    preview(*s, false);

    // Shades from white to red: the scaled strokes keep their edges.
    QList<QRgb> shades;
    // Sixteen steps of 17: i = 0 gives white (255, 255, 255) and i = 15 gives pure red (255, 0,
    // 0).
    for (int i = 0; i < 16; ++i)
        shades.append(qRgb(255, 255 - i * 17, 255 - i * 17));
    const QImage small = s->bmp5.convertToFormat(QImage::Format_RGB32)
                             .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Indexed8, shades, Qt::ThresholdDither);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!small.save(&buffer, "PNG"))
        return {};
    return png;
}

QByteArray ImpressionCache::impressionOf(const OrderStore &store, OrderNumber number)
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        const auto it = pictures_.constFind(number);
        if (it != pictures_.constEnd())
            return *it;
    }
    // Drawn outside the lock so other lookups are not held up; two threads may draw the same
    // order, and the check below keeps only the first.
    const QByteArray png = impressionPng(QImage(store.imagePath(number), "PNG"));
    if (png.isEmpty())
        return png;
    const std::lock_guard<std::mutex> guard(lock_);
    if (!pictures_.contains(number)) {
        // Only the cache's size limits it: at capacity_ entries the oldest arrival is removed
        // before the new one goes in.
        if (arrival_.size() >= capacity_)
            pictures_.remove(arrival_.takeFirst());
        pictures_.insert(number, png);
        arrival_.append(number);
    }
    return png;
}

} // namespace velisto::shopserver
