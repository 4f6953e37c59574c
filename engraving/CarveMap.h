#pragma once
#include "raster/DesignState.h"

namespace velisto::engraving {

// The raster's width and height as far as the planes reach (at most 601).
int planeWidth(const DesignState &s);
int planeHeight(const DesignState &s);

// Builds the carve map BmpAryHori over the raster's W x H cells: 1 = material
// the program removes. With a frame the background inside the ring is removed,
// without one the ink; never outside the blank nor on the ring itself.
void tyokokudata(DesignState &s);

} // namespace velisto::engraving
