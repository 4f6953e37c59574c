#pragma once
// Region selection and the floating selection: lifting ink into the
// selection planes, the transform pipeline (move and zoom, the two bends,
// thickness), duplicate and mirror, and the commands that merge, lift again
// or swap the selection. The editor's transform state and stretch mode come
// in as plain values; the transform panel itself belongs to the editor.
#include "raster/DesignState.h"

#include <QImage>

namespace velisto {

// Marks in the selection plane the region of equal selection value that
// holds (x0, y0): b := 0 where the plane holds 1 there, else 1; the region's
// cells get b (with `new_` every other cell 0). False, and nothing changed,
// for a point outside the raster.
bool MyFloodFill2(DesignState &s, int x0, int y0, bool new_);

// Lifts the ink of every pixel not marked in the selection plane (the inside
// and the outline of a closed outline) into both selection planes, paints it
// green on the overlay and empty in the raster; the marked outside is
// dropped from the selection.
void bunkai(DesignState &s);

// Lifts the 4-connected ink region under (x0, y0) into the floating
// selection (the selection plane's cells are walls); every other pixel
// leaves the selection. False, and nothing changed, for a point outside the
// raster. The caller opens the transform phase. `new_` is not read.
bool MyFloodsentaku(DesignState &s, int x0, int y0, bool new_ = false);

// Move and zoom: rebuilds the floating selection plane from the selection
// plane into the destination box (x1, y1)-(x2, y2); `stretch` is the stretch
// mode ("CtrolキーON").
void kakutyo2(DesignState &s, int x1, int y1, int x2, int y2, bool stretch);
// Vertical bend by wanY about the anchor wanpos ("left", "right", "center").
void wankyokut(DesignState &s, bool stretch);
// Horizontal bend by wanX about the anchor wanpos ("top", "buttom", "center").
void wankyokuy(DesignState &s, bool stretch);
// Thickness by futoX and futoY, then the overlay repainted from the floating
// selection plane.
void senfutoy(DesignState &s);

// The transform pipeline of one arrow press, in its order: kakutyo2 with the
// box of the transform state, wankyokut, wankyokuy, senfutoy.
void transformPipeline(DesignState &s, bool stretch);

// Duplicate: stamps the selection into the design where it was lifted and
// leaves a copy floating 10 pixels to the right (at most to the last column),
// or mirrored left to right in place. The floating selection plane and the
// overlay are emptied first, so no pixel of an earlier transform floats on.
void fukusei(DesignState &s, bool mirror);

// "ＯＫ"'s merge: the overlay emptied at the raster's size, the floating
// selection drawn into the ink plane, the selection plane emptied and the
// raster repainted from the planes. The floating selection plane is kept.
void mergeFloating(DesignState &s);

// Select all: every ink pixel lifted into both selection planes.
void liftAll(DesignState &s);
// Reselect: the ink where the floating selection plane holds 1 lifted anew;
// everything else leaves the selection.
void liftFloatingArea(DesignState &s);
// Invert: the selection (where it was lifted) becomes the design's ink and
// the design's ink becomes the selection.
void invertSelection(DesignState &s);

// The design raster as the user sees it: a copy of bmp1 with the floating
// selection drawn in as ink. The design itself is not changed.
QImage rasterWithFloating(const DesignState &s);

} // namespace velisto
