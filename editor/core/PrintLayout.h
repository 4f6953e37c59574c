#pragma once
// Where the printed impression lies on the page, in printer dots.
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>

namespace velisto::files {

struct PrintGeometry {
    int corner = 0; // dots from the canvas origin to the square's top-left corner, on both axes
    int side = 0;   // the square's side in dots
    QRect target() const { return QRect(corner, corner, side, side); }
};

// For a raster of side D at `dpi` dots per inch: side Round(D x (dpi / 25.4)
// x 0.05) (a raster pixel is 0.05 mm) and corner Round(dpi / 25.4 x 20)
// (20 mm), both computed in this order; at 600 dpi 472 dots and, for D = 250,
// 295 dots.
PrintGeometry printGeometry(int rasterSide, int dpi);

// The resolution of `supported` nearest `wanted` (the finer one of two equally
// near); `current` when the list is empty.
int nearestResolution(const QList<int> &supported, int current, int wanted = 600);

// Draws the whole preview bmp5 with smoothing, at full opacity, into the
// square of printGeometry(side of bmp5, dpi) on a canvas of `dpi` dots per inch.
void drawImpression(QPainter &painter, const QImage &bmp5, int dpi);

} // namespace velisto::files
