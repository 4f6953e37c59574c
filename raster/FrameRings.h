#pragma once
#include "raster/DesignState.h"

namespace velisto {

// Round (elliptic) blank and frame ring: size1 vertical diameter, size2
// horizontal diameter, wakuatu ring width, all in millimetres. Writes the
// material and frame planes over the raster's W x H area.
void maruwaku(DesignState &s, double size1, double size2, double wakuatu);

// Square blank of side size1 mm with rounded corners and a 10-pixel ring;
// size2 and wakuatu are ignored.
void kakuwaku(DesignState &s, double size1, double size2, double wakuatu);

} // namespace velisto
