#pragma once
// Region labelling and the paint bucket.
#include "raster/DesignState.h"

namespace velisto {

// Labels the 4-connected regions of the label plane dataAry over the raster's
// W x H area. Before the call every cell holds 1 (wall) or 0 (fillable);
// afterwards every fillable cell holds the label of its region (3 and up,
// one label per region, different regions different labels) and walls keep 1.
// Cells beyond W x H are neither read nor written. `border2` is not read.
void MyFloodBase(DesignState &s, bool border2 = false);

// The paint bucket: toggles the ink of the 4-connected region of equal ink
// value around (x0, y0) and repaints that region in the design colour code.
// With `new_` the ink plane is also cleared everywhere outside the region
// (the raster keeps its pixels there). A point outside the raster changes
// nothing; the result tells whether the fill ran.
bool MyFloodFill(DesignState &s, int x0, int y0, bool new_);

} // namespace velisto
