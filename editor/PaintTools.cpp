/*
 * Turns pointer positions into raster pixels, builds pen and line-tool strokes and their guide
 * lines scaled down by the canvas factor k, snaps line ends to the stored point, draws strokes
 * onto the raster and writes the two undo snapshots. Only drawSegment and writeSnapshots change
 * anything; the rest compute values.
 */
#include "editor/PaintTools.h"

#include "raster/Rounding.h"

#include <QPainter>
#include <cstdlib>

namespace velisto {

QPoint pointerPixel(QPointF position)
{
    return {roundInt(position.x()), roundInt(position.y())};
}

bool pixelInRaster(QPoint p, int w, int h)
{
    // Each bound is the smaller of the raster's size and kPlaneSide, so a raster larger than the
    // planes only accepts pixels the planes can hold.
    return p.x() >= 0 && p.y() >= 0 && p.x() < std::min(w, kPlaneSide) && p.y() < std::min(h, kPlaneSide);
}

Segment penSegment(QPoint stored, QPoint current, int penWidth, double k)
{
    // The half-pixel offset centres an odd-width stroke on its pixels. For example, width 3 at k =
    // 2 turns pixel (4, 6) into (2.25, 3.25) with a stroke width of 1.5.
    const double offset = penWidth % 2 == 1 ? 0.5 : 0.0;
    return {QPointF((stored.x() + offset) / k, (stored.y() + offset) / k),
            QPointF((current.x() + offset) / k, (current.y() + offset) / k), penWidth / k};
}

std::array<QLineF, 2> lineGuides(QPoint p, int w, int h, double k)
{
    const double cx = (p.x() + 0.5) / k;
    const double cy = (p.y() + 0.5) / k;
    return {QLineF(cx, 0, cx, h / k), QLineF(0, cy, w / k, cy)};
}

QPoint lineEnd(QPoint stored, QPoint current, bool shift)
{
    int x1 = current.x();
    int y1 = current.y();
    if (shift) {
        // The axis lock runs before the snap. From (0, 0) to (5, 5) the tie sets x to 0, and then
        // y, being 5 away, snaps too, which gives (0, 0).
        if (std::abs(x1 - stored.x()) <= std::abs(y1 - stored.y()))
            x1 = stored.x();
        else
            y1 = stored.y();
    }
    // The snap also applies without Shift. From (100, 0), the point (105, 8) becomes (100, 0).
    if (std::abs(x1 - stored.x()) < 10)
        x1 = stored.x();
    if (std::abs(y1 - stored.y()) < 10)
        y1 = stored.y();
    return {x1, y1};
}

void drawSegment(QImage &raster, const Segment &segment, unsigned int argb)
{
    // The painter finishes its work on the raster when it is destroyed on return.
    QPainter painter(&raster);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(1.0);
    // Flat caps keep the stroke from reaching past its end points; the width is already in the
    // raster's units.
    painter.setPen(QPen(QColor::fromRgba(argb), segment.width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(segment.from, segment.to);
}

void writeSnapshots(DesignState &s, SnapshotPoint point)
{
    switch (point) {
    case SnapshotPoint::PenEnd:
    case SnapshotPoint::LineSecondClick:
        // The order matters: bmp1bak takes the previous state from bmp1prebak before that is
        // overwritten. Swapped, both would hold the current raster.
        s.bmp1bak = s.bmp1prebak.copy();
        s.bmp1prebak = s.bmp1.copy();
        break;
    case SnapshotPoint::FillBefore:
        s.bmp1bak = s.bmp1.copy();
        break;
    case SnapshotPoint::FillAfter:
    case SnapshotPoint::TransformOk:
    case SnapshotPoint::Undo:
        // Only bmp1prebak moves here; bmp1bak keeps the state it had.
        s.bmp1prebak = s.bmp1.copy();
        break;
    case SnapshotPoint::PolygonClick:
    case SnapshotPoint::CornerBeforeEdit:
    case SnapshotPoint::BeforeLift:
    case SnapshotPoint::NewDesign:
        // Both snapshots equal the current raster, so undo has nothing earlier to return to.
        s.bmp1bak = s.bmp1.copy();
        s.bmp1prebak = s.bmp1.copy();
        break;
    }
}

} // namespace velisto
