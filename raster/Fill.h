#pragma once
// The paint bucket.
#include "DesignState.h"

namespace velisto {

// Toggles the ink of the 4-connected region around (x0, y0) and repaints it.
void MyFloodFill(velisto::DesignState &s, int x0, int y0, bool new_);

} // namespace velisto
