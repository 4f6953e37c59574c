#pragma once
#include "raster/DesignState.h"

namespace velisto {

// Rebuilds the ink plane from the raster's green channel and repaints every
// raster pixel in the design colour code from the ink, frame and material planes.
void MyClearner(DesignState &s);

// Rebuilds the selection plane and the floating selection plane from the
// overlay's alpha and repaints the overlay (grey where selected, else transparent).
void MyClearner2(DesignState &s);

} // namespace velisto
