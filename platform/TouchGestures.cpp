/*
 * Turns each touch event into pinch calls or a one-finger press, move and release, keeping the
 * gesture's state in members across the events of one sequence. A TouchBegin clears that state; a
 * TouchEnd or TouchCancel clears it too, after noting whether a drag was running.
 */
#include "platform/TouchGestures.h"

#include "raster/Rounding.h"

#include <QLineF>
#include <QTouchEvent>

#include <cstdlib>

bool TouchGestures::isTouch(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

void TouchGestures::handle(QEvent *event, const Handlers &h)
{
    if (!isTouch(event))
        return;
    auto *touch = static_cast<QTouchEvent *>(event);
    // A new sequence starts with no pinch, zoom or drag, whatever the last one left.
    if (touch->type() == QEvent::TouchBegin) {
        pinching_ = false;
        zooming_ = false;
        dragging_ = false;
    }
    const bool ending = touch->type() == QEvent::TouchEnd || touch->type() == QEvent::TouchCancel;
    const QList<QEventPoint> &points = touch->points();
    if (!ending && points.size() >= 2) {
        const int d = velisto::roundInt(QLineF(points[0].position(), points[1].position()).length());
        if (!pinching_) {
            pinching_ = true;
            zooming_ = false;
            startDistance_ = d;
        } else if (!zooming_ && std::abs(d - startDistance_) > kSlop) {
            zooming_ = true;
            h.pinch(startDistance_, true);
            h.pinch(d, false);
        } else if (zooming_) {
            h.pinch(d, false);
        }
    } else if (!ending && points.size() == 1 && !pinching_) {
        const bool first = !dragging_;
        dragging_ = true;
        if (first)
            h.press(points[0].position());
        else
            h.move(points[0].position());
    }
    if (ending) {
        // The release needs a point to report, so an ending event without points releases nothing.
        const bool dragged = dragging_ && !points.isEmpty();
        pinching_ = false;
        zooming_ = false;
        dragging_ = false;
        if (dragged)
            h.release(points[0].position());
    }
}
