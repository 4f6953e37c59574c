#pragma once
// Paint box geometry and undo snapshots: pure functions over plain values and
// the design state, without widgets.
#include "raster/DesignState.h"

#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <array>

namespace velisto {

// The platform's shift state of a pointer event: modifier keys and buttons.
struct ShiftState {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    bool left = false;
    bool right = false;
    bool middle = false;
};

// The raster pixel under a pointer position in the paint box's own units:
// (Round(X), Round(Y)), halves to even. Not limited to the raster.
QPoint pointerPixel(QPointF position);

// True when the pixel lies inside a raster of width w and height h that the
// planes can hold.
bool pixelInRaster(QPoint p, int w, int h);

// A stroke of the pen or the line tool on a canvas of scale factor k: the end
// points are pixel centres for an odd width and pixel corners for an even one.
struct Segment {
    QPointF from;
    QPointF to;
    double width = 1;
};
Segment penSegment(QPoint stored, QPoint current, int penWidth, double k = 1);

// The line tool's two white guide lines through the centre of pixel p across
// an overlay of width w and height h.
std::array<QLineF, 2> lineGuides(QPoint p, int w, int h, double k = 1);

// The end point of a line from `stored` towards `current`: with Shift the
// line is locked to the nearer axis (a tie goes vertical); then each
// coordinate within 9 pixels of the stored point snaps to it.
QPoint lineEnd(QPoint stored, QPoint current, bool shift);

// Draws a segment (ARGB colour) on the design raster: flat ends, antialiased.
void drawSegment(QImage &raster, const Segment &segment, unsigned int argb);

// The points at which the undo snapshots bmp1bak and bmp1prebak are written.
enum class SnapshotPoint {
    PenEnd,          // after the normaliser
    LineSecondClick, // after the normaliser
    FillBefore,      // before the fill
    FillAfter,       // after the fill
    PolygonClick,    // each polygon click after the first
    CornerBeforeEdit,
    BeforeLift,      // a lift into a floating selection
    NewDesign,       // compose, size change, design file opened, autosave restored
    TransformOk,     // "ＯＫ" of the transform panel
    Undo,            // after bmp1 was restored
};
void writeSnapshots(DesignState &s, SnapshotPoint point);

} // namespace velisto
