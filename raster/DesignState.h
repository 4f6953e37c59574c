#pragma once
// The design: raster planes, bitmaps and the editor state the raster
// operations share. Owned by the editor for the whole run.
#include "raster/Plane.h"

#include <QImage>
#include <QString>

namespace velisto {

struct TransformState {
    int offx = 0, offy = 0; // move
    int zmX = 0, zmY = 0;   // growth per side
    int wanX = 0, wanY = 0; // bend
    int futoX = 0, futoY = 0; // thickness
    QString wanpos;         // bend anchor: "top", "buttom", "left", "right", "center"
};

struct DesignState {
    // Planes.
    Plane BmpAry1;     // ink
    Plane BmpAryWaku;  // frame ring
    Plane BmpAryInzai; // inside the seal blank
    Plane BmpAry3;     // selection
    Plane BmpAry4;     // floating selection
    Plane BmpAryHori;  // carve map / preview working map
    LabelPlane dataAry; // fill labels

    // Bitmaps (Format_RGBA8888).
    QImage bmp1;       // design raster
    QImage bmp3;       // selection overlay
    QImage bmp5;       // impression preview
    QImage bmp1bak;    // undo snapshot
    QImage bmp1prebak; // undo snapshot before the last one

    int previewmode = 0;
    TransformState transform;

    int width() const { return bmp1.width(); }
    int height() const { return bmp1.height(); }

    // The editor's creation: every cell of the six byte planes 0, the raster
    // 250 x 250 opaque black, the other bitmaps at its size, previewmode 0,
    // the transform state zeroed.
    void create();
};

} // namespace velisto
